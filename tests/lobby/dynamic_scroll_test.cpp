// The recycling scroll list on a plain engine: layout, recycling, move-to-index, snapping and
// shrinking, with a list of ints and a cell that records what it was given.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/object_generator.h"
#include "lobby/dynamic_scroll.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

using namespace platform;
using tapline::testing::TestEngine;

namespace {

// A list cell that keeps the last value it was given and counts its redraws. The initial -1 never
// occurs in Range(), so a view that got no data cannot pass for item 0.
struct Cell : DynamicScrollItem<int> {
    int data = -1;
    int refreshes = 0;
    void SetData(const int& newData, int newIndex, DynamicScroll<int>* list) override {
        // The base call has to stay: this override stores the value alone and leaves the index and
        // the list to the base class.
        DynamicScrollItem<int>::SetData(newData, newIndex, list);
        data = newData;
    }
    void Refresh() override { ++refreshes; }
};

// Each value is ten times its index (index 7 holds 70), so a mix-up of index and data shows. A
// count of 0 gives an empty list.
std::vector<int> Range(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i * 10);
    return values;
}

// A screen-sized canvas holding one list view of `viewport` at the screen's centre. The cell
// template is `cell` units big; "Tail" is a trailing extra view of the same size.
class ScrollList : public ::testing::Test {
protected:
    // Call it once per engine and before Show(): it registers the templates, builds the scene and
    // stores the references that Show() hands to the list.
    void Build(Vec2 viewport, Vec2 cell) {
        Engine& e = tp->engine();
        // The size is captured by value because the engine keeps this function and runs it for
        // views created after Build() has returned.
        e.register_template("Cell", [cell](Object& root) {
            rect_transform(root).set_size_delta(cell);
            root.add_component<Cell>();
        });
        e.register_template("Tail",
                            [cell](Object& root) { rect_transform(root).set_size_delta(cell); });
        e.begin_build();
        Object& canvas = e.create_object("Canvas");
        rect_transform(canvas);
        canvas.add_component<Canvas>();
        canvas.add_component<CanvasScaler>().set_reference_resolution({720, 1280});
        Object& view = e.create_object("List", &canvas);
        rect_transform(view).set_size_delta(viewport);
        view.add_component<Image>();
        list = &view.add_component<DynamicScroll<int>>();
        Object& content = e.create_object("Content", &view);
        // The content is attached while the build is still open, so the list is complete when
        // end_build() closes it.
        list->set_content(&rect_transform(content));
        e.end_build();
        cellTemplate = *e.find_template("Cell");
        tailTemplate = *e.find_template("Tail");
    }
    // A null tail template means a list without a trailing view. Settings made on the list before
    // this call take part in the layout it produces.
    void Show(int count, bool withTail = false) {
        list->SetScroll(Range(count), cellTemplate, withTail ? tailTemplate : nullptr);
    }

    // Data indexes in the order of the views, which is also their order on screen as
    // ExpectViewsInPlace() demands.
    std::vector<int> Indexes() const {
        std::vector<int> out;
        for (auto& item : list->items)
            out.push_back(item->index);
        return out;
    }
    // The cast holds because every list here is filled from the "Cell" template. The argument is a
    // view's position in the list, not its data index.
    Cell& CellAt(std::size_t position) const { return static_cast<Cell&>(*list->items[position]); }
    float ContentY() const { return list->content()->anchored_position().y; }
    // Moves the content as a drag would and lets one frame run.
    void ScrollTo(float y) {
        // The other axis keeps its value. Recycling happens in the frame, so moving the content
        // without the step would leave the old views in place.
        RectTransform& c = *list->content();
        c.set_anchored_position({c.anchored_position().x, y});
        tp->step();
    }
    // Every view stands where its data index belongs and shows that index's data.
    void ExpectViewsInPlace() const {
        // An empty list passes without a check, so tests that expect views also compare their
        // number.
        for (std::size_t i = 0; i < list->items.size(); ++i) {
            Cell& cell = CellAt(i);
            Vec2 at = cell.ItemRect().anchored_position();
            Vec2 want = list->GetItemPosition(cell.index);
            EXPECT_NEAR(at.x, want.x, 1e-3f);
            EXPECT_NEAR(at.y, want.y, 1e-3f);
            EXPECT_EQ(cell.data, cell.index * 10);
            if (i > 0) {
                EXPECT_EQ(cell.index, CellAt(i - 1).index + 1) << "ascending, no gaps";
            }
        }
    }
    // Counts what is switched on, trailing view included. Pooled views may still hang under the
    // content, but they are inactive.
    std::size_t ActiveViewsUnderContent() const {
        std::size_t count = 0;
        Object& content = list->content()->object();
        for (std::size_t i = 0; i < content.child_count(); ++i)
            if (content.child(i).active_self()) ++count;
        return count;
    }

    // Held by pointer so that a test can swap the engine. The three pointers below belong to the
    // current engine and are stale after a swap until Build() runs again.
    std::unique_ptr<TestEngine> tp = std::make_unique<TestEngine>();
    DynamicScroll<int>* list = nullptr;
    TemplateRef cellTemplate = nullptr;
    TemplateRef tailTemplate = nullptr;
};

} // namespace

TEST_F(ScrollList, CountsViewsLinesAndItemsPerLine) {
    struct Case {
        const char* what;
        Vec2 viewport, cell;
        int count;
        bool tail;
        int perLine, lines, most, views;
    };
    // Lines are items over items per line, rounded up, plus one for a tail: 30 items one by one
    // with a tail make 31. Views are the smaller of the item count and the most that fit: 8 lines
    // of 3 give 24, while 3 items need 3. The tail is not counted among the views.
    const Case cases[] = {
        {"a phone-sized list", {720, 1280}, {700, 200}, 30, true, 1, 31, 8, 8},
        {"three across", {1000, 1280}, {300, 200}, 30, false, 3, 10, 24, 24},
        {"an exact multiple gives one fewer", {900, 1280}, {300, 200}, 30, false, 2, 15, 16, 16},
        {"wider than the view", {250, 1280}, {300, 200}, 5, false, 1, 5, 8, 5},
        {"empty", {720, 1280}, {700, 200}, 0, false, 1, 0, 8, 0},
        {"empty with a tail", {720, 1280}, {700, 200}, 0, true, 1, 1, 8, 0},
        {"shorter than the view", {720, 1280}, {700, 200}, 3, true, 1, 4, 8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old engine is gone before the next is made. The assignment alone would build the new
        // one while the old still lived.
        tp.reset(); // a fresh engine per case
        tp = std::make_unique<TestEngine>();
        Build(c.viewport, c.cell);
        // With this set the list works out the items per line from the widths, overriding any
        // fixed number; it has to be set before Show().
        list->setAutoItemCount = true;
        Show(c.count, c.tail);
        EXPECT_EQ(list->itemCountInLine, c.perLine);
        EXPECT_EQ(list->lineCount, c.lines);
        EXPECT_EQ(list->itemCountInContentRect, c.most);
        EXPECT_EQ(list->items.size(), static_cast<std::size_t>(c.views));
        EXPECT_EQ(static_cast<bool>(list->lastItemRT), c.tail);
        EXPECT_EQ(ActiveViewsUnderContent(), static_cast<std::size_t>(c.views + (c.tail ? 1 : 0)));
        ExpectViewsInPlace();
    }
}

TEST_F(ScrollList, PlacesItemsByPaddingSpacingAndSize) {
    Build({720, 1280}, {200, 100});
    list->itemCountInLine = 3;
    list->spacing_X = 10;
    list->spacing_Y = 20;
    list->padding_left = 5;
    list->padding_top = 7;
    Show(10);
    // With three per line, item 4 is in column 1 of row 1. Its centre is at x = 5 + (200 + 10) +
    // 100 = 315 and y = -(7 + (100 + 20) + 50) = -177; y runs negative downwards.
    Vec2 at = list->GetItemPosition(4);
    EXPECT_FLOAT_EQ(at.x, 315);
    EXPECT_FLOAT_EQ(at.y, -177);
    // Three items share 720 less the padding of 5 and two gaps of 10, about 231 each, so a width
    // of 200 fits and is left alone.
    EXPECT_EQ(list->itemSize, (Vec2{200, 100})) << "narrower than the share of the width: kept";

    // Paddings and gaps from the viewport: a ratio of 0.5 centres the first item.
    list->paddingByViewportSize = true;
    list->padding_top_ratio = 0.5f;
    list->padding_left_ratio = 0.5f;
    list->spacingByViewportSize_Y = true;
    list->spacingRatio_Y = 0.25f;
    list->itemCountInLine = 1;
    Show(10);
    // Ratios are measured to item centres: half of 1280 is 640, less half an item gives 590. The
    // gap is a quarter of 1280 less one item, 320 - 100 = 220, so the centres lie 320 apart, at
    // -640 and -960.
    EXPECT_FLOAT_EQ(list->resultPadding_Top, 590);
    EXPECT_FLOAT_EQ(list->resultSpacing_Y, 220);
    EXPECT_FLOAT_EQ(list->GetItemPosition(0).y, -640);
    EXPECT_FLOAT_EQ(list->GetItemPosition(1).y, -960);
    // The cross axis shrinks items to fit; fillItemSize also stretches them.
    EXPECT_FLOAT_EQ(list->itemSize.x, 200);
    list->fillItemSize = true;
    // Back to paddings in units: 720 less 10 on either side leaves the 700 that the item is
    // stretched to. Its height stays 100.
    list->paddingByViewportSize = false;
    list->padding_left = 10;
    list->padding_right = 10;
    Show(10);
    EXPECT_FLOAT_EQ(list->itemSize.x, 700);
    EXPECT_EQ(CellAt(0).ItemRect().size(), (Vec2{700, 100}));
}

TEST_F(ScrollList, AlignsContentSmallerThanTheViewport) {
    // Two 700 x 200 items in a 720 x 1280 view: 880 units of vertical slack, 20 across.
    struct Case {
        ScrollContentPos pos;
        float left, top; // the content's top-left corner from the view's top-left corner
    };
    const Case cases[] = {
        {ScrollContentPos::Up_Left, 0, 0},           {ScrollContentPos::Up_Center, 10, 0},
        {ScrollContentPos::Up_Right, 20, 0},         {ScrollContentPos::Middle_Left, 0, -440},
        {ScrollContentPos::Middle_Center, 10, -440}, {ScrollContentPos::Middle_Right, 20, -440},
        {ScrollContentPos::Down_Left, 0, -880},      {ScrollContentPos::Down_Center, 10, -880},
        {ScrollContentPos::Down_Right, 20, -880},
    };
    Build({720, 1280}, {700, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pos));
        // The corner has to be set before Show(), which places the content. One engine serves all
        // nine cases because each Show() lays the list out again.
        list->contentCornerPos = c.pos;
        Show(2);
        RectTransform& content = *list->content();
        // The content is as big as its two rows, so centring takes half of the slack: 10 across
        // and 440 down.
        EXPECT_EQ(content.size(), (Vec2{700, 400}));
        EXPECT_NEAR(content.anchored_position().x, c.left, 1e-3f);
        EXPECT_NEAR(content.anchored_position().y, c.top, 1e-3f);
    }
}

TEST_F(ScrollList, RecyclesViewsAcrossTheWholeListAndBack) {
    Build({720, 1280}, {700, 200});
    Show(100, true);
    ASSERT_EQ(list->items.size(), 8u);
    std::vector<int> start = Indexes();

    // Half a row down: the top view still shows its lower half.
    ScrollTo(150);
    EXPECT_EQ(Indexes(), start);
    // Past the first row: it no longer overlaps the view and goes to the bottom.
    ScrollTo(250);
    EXPECT_EQ(Indexes(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    ExpectViewsInPlace();
    ScrollTo(0);
    EXPECT_EQ(Indexes(), start) << "scrolling back reverses it";

    // A row per frame to the end: never more views, every index shown in turn.
    std::set<int> seen;
    // 20000 units of rows and 200 of tail less the view give 18920.
    const float end = 100 * 200 + 200 - 1280; // content height less the view
    // The last step is at 18800, where the view reaches down to 20080, so item 99 at 19800 ..
    // 20000 is on screen. Steps longer than the views cover could skip an index and break the
    // count of 100.
    for (float y = 0; y <= end; y += 200) {
        ScrollTo(y);
        EXPECT_EQ(list->items.size(), 8u);
        // Eight rows and the trailing view, which is neither recycled nor listed in items.
        EXPECT_EQ(ActiveViewsUnderContent(), 9u);
        for (int index : Indexes())
            seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(list->items.back()->index, 99);
    ExpectViewsInPlace();
    EXPECT_NEAR(list->lastItemRT->anchored_position().y, list->GetItemPosition(100).y, 1e-3f)
        << "the trailing view keeps its place after the last item";

    // Pulling past either end recycles nothing.
    std::vector<int> atEnd = Indexes();
    ScrollTo(end + 400);
    EXPECT_EQ(Indexes(), atEnd);
    // This jump recycles at once: the indexes are read without a frame in between.
    list->MoveScrollByGoalPos({0, 0});
    std::vector<int> atTop = Indexes();
    EXPECT_EQ(atTop, start);
    ScrollTo(-400);
    EXPECT_EQ(Indexes(), atTop);
}

TEST_F(ScrollList, HorizontalListsRecycleTowardsTheRight) {
    Build({720, 400}, {200, 300});
    list->scrollType = ScrollType::Horizontal;
    list->contentCornerPos = ScrollContentPos::Middle_Left;
    Show(50);
    tp->step(); // the first frame after SetScroll holds recycling at the start
    // 720 / 200 is 3.6 items across, and five views cover that in any scroll position.
    EXPECT_EQ(list->itemCountInContentRect, 5);
    EXPECT_EQ(list->items.size(), 5u);
    RectTransform& content = *list->content();
    // Horizontal content moves to negative x. At -250 the first item, 0 .. 200, is wholly outside,
    // so its view goes to the right end.
    content.set_anchored_position({-250, content.anchored_position().y});
    tp->step();
    EXPECT_EQ(Indexes(), (std::vector<int>{1, 2, 3, 4, 5}));
    ExpectViewsInPlace();
    list->MoveScrollByIndex(49, false, 0, MoveScrollIndexType::Last);
    // Last puts the item's right edge at the view's right edge, and for item 49 that is the end of
    // the 10000 wide content: 720 - 10000 = -9280.
    EXPECT_NEAR(content.anchored_position().x, 720 - 50 * 200, 1e-2f);
    EXPECT_EQ(list->items.back()->index, 49);
}

TEST_F(ScrollList, MovesToAnIndexAtTheChosenPlace) {
    Build({720, 1280}, {700, 200});
    list->padding_top = 30;
    list->padding_bottom = 30;
    Show(100, true); // content: 101 rows + paddings = 20260 units
    struct Case {
        int index;
        MoveScrollIndexType type;
        float y;
    };
    // Item 50 spans 10030 .. 10230. First: 10030 - 30 = 10000. Center: 10130 - 640 = 9490. Last:
    // 10230 + 30 - 1280 = 8980. The furthest scroll is 20260 - 1280 = 18980, which caps item 99,
    // whose First place would be 19800.
    const Case cases[] = {
        {50, MoveScrollIndexType::First, 10000}, // top edge one padding below the top
        {50, MoveScrollIndexType::Center, 9490}, // centre at the middle
        {50, MoveScrollIndexType::Last, 8980},   // bottom edge one padding above the bottom
        {0, MoveScrollIndexType::Center, 0},     // clamped at the top
        {99, MoveScrollIndexType::First, 18980}, // clamped at the bottom
        {100, MoveScrollIndexType::Last, 18980}, // the trailing view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        list->MoveScrollByIndex(c.index, false, 0, c.type);
        EXPECT_NEAR(ContentY(), c.y, 1e-2f);
        // The selection is the index asked for, even where clamping keeps that item from reaching
        // its place.
        EXPECT_EQ(list->GetSelectedItem(), c.index);
        ExpectViewsInPlace();
        // Index 100 is the trailing view, which has no entry in items to look for.
        if (c.index < 100) {
            std::vector<int> shown = Indexes();
            EXPECT_NE(std::find(shown.begin(), shown.end(), c.index), shown.end());
        }
    }
    // Outside 0 .. data count nothing happens.
    list->MoveScrollByIndex(101, false, 0, MoveScrollIndexType::First);
    // The selection stays at 100 as well: a refused index changes neither position nor choice.
    list->MoveScrollByIndex(-1, false, 0, MoveScrollIndexType::First);
    EXPECT_NEAR(ContentY(), 18980, 1e-2f);
    EXPECT_EQ(list->GetSelectedItem(), 100);

    // Animated: an ease-out over the duration, recycling on the way.
    list->MoveScrollByIndex(10, true, 0.5f, MoveScrollIndexType::First);
    EXPECT_NEAR(ContentY(), 18980, 1e-2f) << "it starts where it is";
    tp->step(13);
    // The way is 18980 - 2000 = 16980 units, and an ease-out has covered over three quarters of it
    // by now. A linear move would still be near the middle and fail.
    EXPECT_LT(ContentY(), 18980 - (18980 - 2000) * 0.75f) << "more than half-way by mid-time";
    tp->step(13);
    EXPECT_NEAR(ContentY(), 2000, 1e-2f);
    EXPECT_FALSE(list->snapTween.active());
    ExpectViewsInPlace();
    // Item 9 ends at 2030, so with the content at 2000 its last 30 units still show in the padding
    // above item 10.
    EXPECT_EQ(list->items.front()->index, 9);
}

TEST_F(ScrollList, SnapsTheNearestItemOnceAFlingSlowsDown) {
    Build({720, 1280}, {700, 200});
    list->snapItemToCenter = true;
    Show(100);
    // One finger at the middle of the width. Each call queues a single event and runs its frame,
    // so the speed of the fling follows from the distance per call.
    auto touch = [&](TouchPhase phase, float y) {
        tp->next_input().touches.push_back({0, phase, {360, y}, {}});
        tp->step();
    };
    touch(TouchPhase::Began, 400);
    // Five moves of 70 units, then a release at the last point with no pause, so the content keeps
    // gliding.
    for (int i = 1; i <= 5; ++i)
        touch(TouchPhase::Moved, 400.0f + 70 * i);
    touch(TouchPhase::Ended, 750);
    EXPECT_TRUE(list->readyToSnap);
    EXPECT_GT(list->velocity().length(), 400);
    EXPECT_FALSE(list->snapTween.active()) << "no snap while it glides fast";
    int frames = 0;
    // The count of 200 frames bounds the wait, in case the glide never slows enough for a snap.
    while (!list->snapTween.active() && frames++ < 200)
        tp->step();
    ASSERT_TRUE(list->snapTween.active());
    EXPECT_FALSE(list->readyToSnap);
    int chosen = list->GetSelectedItem();
    tp->step(26);
    // The chosen item's centre stands at the view's centre.
    EXPECT_NEAR(-list->GetItemPosition(chosen).y - ContentY(), 640, 0.5f);
    EXPECT_EQ(list->velocity().length(), 0);

    // A new drag stops a running snap where it is.
    list->MoveScrollByIndex(60, true, 0.5f, MoveScrollIndexType::Center);
    tp->step(5);
    touch(TouchPhase::Began, 600);
    touch(TouchPhase::Moved, 640);
    EXPECT_FALSE(list->snapTween.active());
    // The finger now rests. A snap still running would keep pulling the content away from this
    // height.
    float held = ContentY();
    touch(TouchPhase::Moved, 640);
    EXPECT_NEAR(ContentY(), held, 1e-3f);
    touch(TouchPhase::Ended, 640);
}

TEST_F(ScrollList, ShrinksItemsWithTheirDistanceFromTheCentre) {
    Build({720, 1280}, {700, 200});
    list->shrinkItemOutFocus = true;
    list->minShrinkSize = 0.5f;
    Show(20, true);
    // The same scale worked out on its own: 1 at the view's centre, falling evenly to the minimum
    // of 0.5 at 640 units, and clamped there for views further out.
    auto expected = [&](RectTransform& rt) {
        float centre = -640 - ContentY();
        float d = std::fabs(rt.anchored_position().y - centre);
        float tt = std::clamp(1 - d / 640, 0.0f, 1.0f);
        return 0.5f + 0.5f * tt;
    };
    auto check = [&] {
        for (auto& item : list->items)
            EXPECT_NEAR(item->object().local_scale().x, expected(item->ItemRect()), 1e-4f);
    };
    check();
    // One case in plain numbers: the first item's centre is 100 below the top, 540 from the
    // middle, so the scale is about 0.578.
    EXPECT_NEAR(CellAt(0).object().local_scale().x, 0.5f + 0.5f * (1 - 540.0f / 640), 1e-4f);
    // The frame after Show() holds recycling at the start, so it is spent before the scroll below.
    tp->step();
    ScrollTo(740); // recycles the top views to the bottom
    // Rows 0 to 2 end at 600 and are out of view at 740, while row 3 reaches to 800 and still
    // shows.
    EXPECT_EQ(list->items.front()->index, 3);
    check();
    // Index 20 equals the item count and so means the trailing view, which shrinks by the same
    // rule.
    list->MoveScrollByIndex(20, false, 0, MoveScrollIndexType::Center);
    EXPECT_NEAR(list->lastItemRT->object().local_scale().x, expected(*list->lastItemRT), 1e-4f);
}

TEST_F(ScrollList, ClearReturnsEveryViewToThePool) {
    Build({720, 1280}, {700, 200});
    Show(30, true);
    // There are 30 items but fewer views, and an index without a view gives null.
    EXPECT_EQ(list->GetScrollItemByIndex(static_cast<int>(list->items.size())), nullptr);
    EXPECT_EQ(list->GetScrollItemByIndex(-1), nullptr);
    EXPECT_EQ(list->GetScrollItemByIndex(0), list->items[0].get());
    // Handles rather than plain pointers, so a view that was destroyed instead of pooled would
    // show up as an empty handle below.
    std::vector<Handle<Object>> views;
    for (auto& item : list->items)
        views.push_back(&item->object());
    list->Clear();
    EXPECT_TRUE(list->items.empty());
    EXPECT_FALSE(list->lastItemRT);
    EXPECT_FALSE(list->dataList.has_value());
    EXPECT_EQ(ActiveViewsUnderContent(), 0u);
    for (auto& view : views) {
        ASSERT_TRUE(view);
        EXPECT_FALSE(view->active_self());
    }
    // A new list takes the same views back from the pool.
    Show(30);
    for (auto& item : list->items)
        EXPECT_NE(std::find(views.begin(), views.end(), Handle<Object>(&item->object())),
                  views.end());
}

TEST_F(ScrollList, EnablingTheListRedrawsItsViews) {
    Build({720, 1280}, {700, 200});
    Show(5);
    // Switching off and on again redraws each view once. A count of exactly 1 also shows that
    // filling the list did not call Refresh().
    list->object().set_active(false);
    list->object().set_active(true);
    for (std::size_t i = 0; i < list->items.size(); ++i)
        EXPECT_EQ(CellAt(i).refreshes, 1);
    // Redraws a single view: item 3 goes to 2 while its neighbour stays at 1.
    list->RefreshItem(3);
    EXPECT_EQ(CellAt(3).refreshes, 2);
    EXPECT_EQ(CellAt(2).refreshes, 1);
}
