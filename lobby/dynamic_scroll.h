/*
 * Lays a list out once, then feeds a small ring of pooled views from it as the content moves.
 * SetScroll takes the data and works out counts, padding, spacing, item size and content size,
 * later steps using earlier results, and GenerateItem then makes the views. From there `update`
 * drives the list: it rescales views, recycles them in the direction travelled and starts a snap
 * when one is due. The recycling passes rely on `items` standing in ascending data index, and
 * `update` on the scroll value remembered from the frame before. Moves made by code run both
 * passes with force instead.
 */
#pragma once
// A scrolling list, or grid, of data items of any type T that keeps only as many item views as
// fit in its viewport plus two lines. Views that leave the viewport on one side move to the
// other side and take the data item that belongs at their new place.
//
// Coordinates inside the content run from its top-left corner, x to the right and y upwards,
// so items below the top have negative y. Every view is anchored at that corner and placed by
// its centre. The content's pivot is its top-left corner too, so the content position is the
// offset of that corner from the viewport's top-left corner.
//
// Views come from the object pool and go back to it; the content's size is computed once per
// SetScroll, not measured from views. Once set up, scrolling allocates nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/object_generator.h"
#include "platform/engine.h"
#include "platform/motion/tween.h"
#include "platform/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

enum class ScrollType : std::int32_t { Horizontal = 0, Vertical = 1 };

// Where content smaller than the viewport sits: vertical word first, then horizontal.
enum class ScrollContentPos : std::int32_t {
    // The values are row times three plus column. SetContentSizeAndPos takes them apart with / 3
    // and % 3, so Middle_Right, 5, gives row 1 and column 2; another order would break the
    // alignment.
    Up_Left = 0,
    Up_Center = 1,
    Up_Right = 2,
    Middle_Left = 3,
    Middle_Center = 4,
    Middle_Right = 5,
    Down_Left = 6,
    Down_Center = 7,
    Down_Right = 8,
};

// Where an item scrolled to ends up: at the start edge, at the end edge, or in the middle.
enum class MoveScrollIndexType : std::int32_t { First = 0, Last = 1, Center = 2 };

// Declared ahead because the item view holds a handle to its list, while the list names the item
// view as its `Item`.
template <class T>
class DynamicScroll;

// Base of the item views: a component on each view's root object. A derived view that overrides
// awake() calls DynamicScrollItem<T>::awake() first.
template <class T>
class DynamicScrollItem : public platform::Component {
public:
    platform::Handle<DynamicScroll<T>> parentScroll;
    // -1 until the first SetData.
    int index = -1;

    // The base only records the binding; a derived view takes the data and redraws.
    virtual void SetData(const T& newData, int index, DynamicScroll<T>* parentScroll) {
        (void)newData;
        // An override of SetData has to keep `index` up to date, by calling this base or by
        // itself: the recycling passes and RefreshItem find their way by it.
        this->index = index;
        this->parentScroll = parentScroll;
    }
    // Called without new data, by RefreshItem and RefreshAllItem, and so on each enable of the
    // list. An override can redraw only from what SetData left it.
    virtual void Refresh() {}

    platform::RectTransform& ItemRect() { return platform::rect_transform(object()); }
    // The name the pool knows this view by (its template's), whatever it is called meanwhile.
    const std::string& PoolName() const { return m_poolName; }

protected:
    void awake() override { m_poolName = object().name(); }

private:
    // Taken in `awake`. It stays empty when a derived `awake` leaves out the base call, and
    // ReturnToPool then keeps the view's current name.
    std::string m_poolName;
};

// The spacing, padding, fill and alignment settings are turned into results by SetScroll, so a
// later change to them waits for the next SetScroll. The shrink and snap settings are read while
// the list runs and take effect without one.
template <class T>
class DynamicScroll : public platform::ScrollRect {
public:
    using Item = DynamicScrollItem<T>;

    // Spacing.
    bool spacingByViewportSize_X = false;
    // With the switch above set, the distance between neighbouring item centres as a share of the
    // viewport's width; otherwise `spacing_X` is the plain gap between items.
    float spacingRatio_X = 0;
    float spacing_X = 0;
    bool spacingByViewportSize_Y = false;
    float spacingRatio_Y = 0;
    float spacing_Y = 0;
    // Shrink.
    bool shrinkItemOutFocus = false;
    // The scale of a view half a viewport or more from the centre; a view at the centre has scale
    // 1.
    float minShrinkSize = 0.5f;
    // ItemCount.
    bool setAutoItemCount = false;
    // Columns of a vertical list or rows of a horizontal one. SetScroll forces it into 1 to 100,
    // and GetItemPosition divides by it, so it must not be 0. With `setAutoItemCount` the value
    // set here is overwritten.
    int itemCountInLine = 1;
    // Padding.
    bool paddingByViewportSize = false;
    float padding_top = 0;
    float padding_bottom = 0;
    float padding_left = 0;
    float padding_right = 0;
    // The ratios measure from the viewport's edge to the centre of the nearest item, not to its
    // edge.
    float padding_top_ratio = 0;
    float padding_bottom_ratio = 0;
    float padding_left_ratio = 0;
    float padding_right_ratio = 0;
    // DynamicScrollBase.
    bool fillItemSize = false;
    bool snapItemToCenter = false;
    ScrollContentPos contentCornerPos = ScrollContentPos::Middle_Center;
    ScrollType scrollType = ScrollType::Vertical;

    // Working state.
    platform::Vec2 itemSize;
    // The most item views the list makes, spare lines included, not the number in sight.
    int itemCountInContentRect = 0;
    // Lines the content has room for, counting the slot of a trailing extra view but not that of a
    // leading one.
    int lineCount = 0;
    float resultSpacing_X = 0;
    float resultSpacing_Y = 0;
    float resultPadding_Top = 0;
    float resultPadding_Bottom = 0;
    float resultPadding_Left = 0;
    float resultPadding_Right = 0;
    platform::TweenHandle snapTween;
    // Raised when a drag ends and lowered once the snap has been started, so one drag leads to one
    // snap.
    bool readyToSnap = false;
    std::vector<platform::Handle<Item>> items; // ascending data index
    platform::Handle<platform::RectTransform> lastItemRT;
    platform::Handle<platform::RectTransform> firstItemRT;
    // No value means no list was set or Clear was called, which differs from an empty list:
    // SetScroll accepts an empty one and can still show the extra views.
    std::optional<std::vector<T>> dataList;
    // The scroll value as of the last recycling step. Its difference from the current value tells
    // the direction of travel and whether the shrink pass has work.
    float preScrollValue = 0;
    int snapSelectItem = -1;

    // Shows `list` (none: nothing happens), laid out from scratch, scrolled to the start.
    void SetScroll(std::optional<std::vector<T>> list, platform::TemplateRef itemPrefab,
                   platform::TemplateRef lastItem = nullptr,
                   platform::TemplateRef firstItem = nullptr);
    void Clear();
    void RefreshAllItem();
    void RefreshItem(int dataIndex);
    void MoveScrollByGoalPos(platform::Vec2 goal);
    virtual void SnapItem();
    virtual void MoveScrollByIndex(int index, bool isAnimation, float duration,
                                   MoveScrollIndexType moveScrollIndexType);
    platform::Vec2 GetItemPosition(int index) const;
    // items[position] (a position in `items`, not a data index), or none.
    Item* GetScrollItemByIndex(int position) const;
    // Can be -1 (nothing chosen) or DataCount() (the trailing extra view), so check the range
    // before using it as an index into the data.
    int GetSelectedItem() const { return snapSelectItem; }

    int DataCount() const { return dataList ? static_cast<int>(dataList->size()) : 0; }

    void on_begin_drag(const platform::PointerEvent& event) override;
    void on_end_drag(const platform::PointerEvent& event) override;

protected:
    void on_enable() override;
    void update() override;

    void SetAutoItemCount();
    void SetPadding();
    void SetSpacing();
    void SetItemSize();
    void SetContentSizeAndPos();
    void GenerateItem(platform::TemplateRef itemPrefab, platform::TemplateRef lastItem,
                      platform::TemplateRef firstItem);
    void SetItemTransform(platform::RectTransform& view, int index) const;
    static bool IsOverlap(const platform::RectTransform& a, const platform::RectTransform& b);
    void OnListStart(bool doForce);
    void OnListEnd(bool doForce);
    void ItemScrollRefresh();
    void ShrinkItemOutFocus();
    void DoSnap();

private:
    static constexpr float kSnapSpeed = 400;     // canvas units per second
    static constexpr float kSnapDuration = 0.5f; // seconds

    bool Vertical() const { return scrollType == ScrollType::Vertical; }
    platform::Vec2 ViewportSize() const;
    platform::Vec2 ContentPosition() const;
    float ScrollValue() const;
    // True when recycling has nothing to do or is held back at an end.
    bool HoldRecycling(bool doForce) const;
    void Rebind(Item& view, int dataIndex);
    void ReturnToPool(platform::Object& view, const std::string& poolName);
    void ReturnExtraViews();
    platform::RectTransform* TakeExtraView(platform::TemplateRef view, int index);
    void ApplyShrink(platform::RectTransform& view, float centre, float halfViewport);
};

// ---------------------------------------------------------------------------------------------

template <class T>
platform::Vec2 DynamicScroll<T>::ViewportSize() const {
    platform::RectTransform* view = view_rect();
    return view ? view->size() : platform::Vec2{};
}

template <class T>
platform::Vec2 DynamicScroll<T>::ContentPosition() const {
    platform::RectTransform* c = content();
    return c ? c->anchored_position() : platform::Vec2{};
}

template <class T>
float DynamicScroll<T>::ScrollValue() const {
    return Vertical() ? vertical_normalized_position() : horizontal_normalized_position();
}

template <class T>
void DynamicScroll<T>::SetScroll(std::optional<std::vector<T>> list,
                                 platform::TemplateRef itemPrefab, platform::TemplateRef lastItem,
                                 platform::TemplateRef firstItem) {
    if (!list) return;
    // Checked before anything is changed, so a refused call leaves the list on show as it was.
    if (!itemPrefab || !content() || !view_rect()) {
        std::fprintf(stderr, "tapline: scroll list %s: %s\n", object().path().c_str(),
                     !itemPrefab ? "no item template" : "no content or viewport rectangle");
        return;
    }
    ReturnExtraViews();
    // Read from the template afresh each time, because SetItemSize overwrites one side of it for
    // the layout.
    itemSize = platform::rect_transform(itemPrefab->prototype()).size();
    dataList = std::move(list);

    set_horizontal(!Vertical());
    set_vertical(Vertical());
    // A snap or leftover inertia from the previous list would otherwise go on moving the new
    // content.
    snapTween.kill(platform::Complete::No);
    stop_movement();
    readyToSnap = false;

    SetAutoItemCount();
    itemCountInLine = std::clamp(itemCountInLine, 1, 100);
    const int n = itemCountInLine;
    // The trailing extra view takes a slot like an item. Seven items and that view, three to a
    // line, make 8 / 3 = 2 full lines and a started one, so 3.
    const int lines = DataCount() + (lastItem ? 1 : 0);
    lineCount = lines / n + (lines % n != 0 ? 1 : 0);

    const platform::Vec2 viewport = ViewportSize();
    const float viewportLength = Vertical() ? viewport.y : viewport.x;
    const float itemLength = Vertical() ? itemSize.y : itemSize.x;
    // A 500 high viewport and 120 high items give 4 fitting lines, so 6 lines of views, or 12
    // views with two to a line. The template's length can be used this early because SetItemSize
    // only alters the size across the scroll direction.
    const int fitting = itemLength > 0 ? static_cast<int>(viewportLength / itemLength) : 0;
    itemCountInContentRect = n * (fitting + 2);

    // The order matters: padding and spacing are worked out from the template's size, the item
    // size from both of them, the content size from all three, and the views are placed with the
    // finished results.
    SetPadding();
    SetSpacing();
    SetItemSize();
    SetContentSizeAndPos();
    GenerateItem(itemPrefab, lastItem, firstItem);

    preScrollValue = -0.1f; // differs from any position, so the next shrink pass runs
    OnListStart(true);
    OnListEnd(true);
    ShrinkItemOutFocus();
    DoSnap();
}

template <class T>
void DynamicScroll<T>::SetAutoItemCount() {
    if (!setAutoItemCount) return;
    const platform::Vec2 viewport = ViewportSize();
    const float cross = Vertical() ? viewport.x : viewport.y;
    const float size = Vertical() ? itemSize.x : itemSize.y;
    int count = 1;
    if (size > 0) {
        // The largest n with n * size strictly below the cross length.
        float quotient = std::floor(cross / size);
        // The cap is applied before the conversion, since a tiny item size could give a quotient
        // too large for an int. Items of 100 in a cross length of 300 then drop from 3 to 2, while
        // 350 keeps 3.
        count = quotient > 100 ? 100 : static_cast<int>(quotient);
        if (static_cast<float>(count) * size >= cross) --count;
    }
    itemCountInLine = std::max(1, count);
}

template <class T>
void DynamicScroll<T>::SetPadding() {
    if (!paddingByViewportSize) {
        resultPadding_Top = padding_top;
        resultPadding_Bottom = padding_bottom;
        resultPadding_Left = padding_left;
        resultPadding_Right = padding_right;
        return;
    }
    const platform::Vec2 viewport = ViewportSize();
    // Leaves room for an edge item's centre to sit at the given share of the viewport: height 600,
    // ratio 0.5 and item height 100 give 300 - 50 = 250, so the first item can rest in the middle.
    // Never negative.
    resultPadding_Top = std::max(0.0f, viewport.y * padding_top_ratio - itemSize.y / 2);
    resultPadding_Bottom = std::max(0.0f, viewport.y * padding_bottom_ratio - itemSize.y / 2);
    resultPadding_Left = std::max(0.0f, viewport.x * padding_left_ratio - itemSize.x / 2);
    resultPadding_Right = std::max(0.0f, viewport.x * padding_right_ratio - itemSize.x / 2);
}

template <class T>
void DynamicScroll<T>::SetSpacing() {
    const platform::Vec2 viewport = ViewportSize();
    // The ratio gives the step from centre to centre, so the item's own size comes off: width 600,
    // ratio 0.25 and item width 100 leave a gap of 150 - 100 = 50.
    resultSpacing_X =
        spacingByViewportSize_X ? viewport.x * spacingRatio_X - itemSize.x : spacing_X;
    resultSpacing_Y =
        spacingByViewportSize_Y ? viewport.y * spacingRatio_Y - itemSize.y : spacing_Y;
}

template <class T>
void DynamicScroll<T>::SetItemSize() {
    const platform::Vec2 viewport = ViewportSize();
    const float n = static_cast<float>(itemCountInLine);
    if (Vertical()) {
        // Shares out what spacing and padding leave: width 330 with three columns, gaps of 10 and
        // padding of 5 on both sides gives (330 - 30) / 3 = 100. A 120 wide template is cut to
        // 100; an 80 wide one stays at 80 unless `fillItemSize` stretches it.
        float width =
            (viewport.x - (resultSpacing_X * (n - 1) + resultPadding_Left + resultPadding_Right)) /
            n;
        itemSize.x = fillItemSize ? width : std::min(width, itemSize.x);
    } else {
        float height =
            (viewport.y - (resultSpacing_Y * (n - 1) + resultPadding_Top + resultPadding_Bottom)) /
            n;
        itemSize.y = fillItemSize ? height : std::min(height, itemSize.y);
    }
}

template <class T>
void DynamicScroll<T>::SetContentSizeAndPos() {
    platform::RectTransform& c = *content();
    // Stretched over the parent, so the offsets set at the end are measured from the parent's
    // edges and decide the content's size. The top-left pivot is what the scroll positions
    // elsewhere in this class count on.
    c.set_anchors({0, 0}, {1, 1});
    c.set_pivot({0, 1});
    c.object().set_local_position({0, 0, 0});

    const float lines = static_cast<float>(lineCount);
    // An empty list has 0 lines, and without the lower limit it would count -1 gaps.
    const float gapsAlong = static_cast<float>(std::max(0, lineCount - 1));
    const float n = static_cast<float>(itemCountInLine);
    float width = 0;
    float height = 0;
    if (Vertical()) {
        height = lines * itemSize.y + gapsAlong * resultSpacing_Y + resultPadding_Top +
                 resultPadding_Bottom;
        width =
            n * itemSize.x + (n - 1) * resultSpacing_X + resultPadding_Left + resultPadding_Right;
    } else {
        width = lines * itemSize.x + gapsAlong * resultSpacing_X + resultPadding_Left +
                resultPadding_Right;
        height =
            n * itemSize.y + (n - 1) * resultSpacing_Y + resultPadding_Top + resultPadding_Bottom;
    }
    const platform::Vec2 viewport = ViewportSize();
    // Slack is the room left over, negative when the content is larger than the viewport. Height
    // 300 in a viewport of 500, set to the middle, gives a slack of 200 and offsets of -100 at the
    // top and 100 at the bottom. Height 650 gives -150: the top stays at 0 and the bottom hangs
    // 150 below the edge.
    const float slackV = viewport.y - height;
    const float slackH = viewport.x - width;

    // Edge offsets from the parent's edges, positive upwards and to the right. The alignment
    // places content smaller than the viewport; larger content starts at its start (top, left).
    const int vertical = slackV < 0 ? 0 : static_cast<int>(contentCornerPos) / 3;
    const int horizontal = slackH < 0 ? 0 : static_cast<int>(contentCornerPos) % 3;
    float top = 0, bottom = 0, left = 0, right = 0;
    switch (vertical) {
    case 0: // Up
        top = 0;
        bottom = slackV;
        break;
    case 1: // Middle
        top = -slackV / 2;
        bottom = slackV / 2;
        break;
    default: // Down
        top = -slackV;
        bottom = 0;
        break;
    }
    switch (horizontal) {
    case 0: // Left
        left = 0;
        right = -slackH;
        break;
    case 1: // Center
        left = slackH / 2;
        right = -slackH / 2;
        break;
    default: // Right
        left = slackH;
        right = 0;
        break;
    }
    c.set_offset_min({left, bottom});
    c.set_offset_max({right, top});
}

template <class T>
platform::Vec2 DynamicScroll<T>::GetItemPosition(int index) const {
    const int n = itemCountInLine;
    // Items fill a line before starting the next. With three to a line, index 7 gives q = 2 and r
    // = 1: row 2, column 1 in a vertical list, row 1, column 2 in a horizontal one.
    const int q = index / n;
    const int r = index % n;
    const int column = Vertical() ? r : q;
    const int row = Vertical() ? q : r;
    return {itemSize.x / 2 + resultPadding_Left +
                static_cast<float>(column) * (itemSize.x + resultSpacing_X),
            -(itemSize.y / 2 + resultPadding_Top +
              static_cast<float>(row) * (itemSize.y + resultSpacing_Y))};
}

template <class T>
void DynamicScroll<T>::SetItemTransform(platform::RectTransform& view, int index) const {
    // A size change relays out the view's children: skip it when the size is already right.
    if (view.size_delta() != itemSize) view.set_size_delta(itemSize);
    view.set_anchored_position(GetItemPosition(index));
}

template <class T>
void DynamicScroll<T>::ReturnToPool(platform::Object& view, const std::string& poolName) {
    // The pool files a view under its name; a view may have renamed itself meanwhile.
    if (!poolName.empty() && view.name() != poolName) view.set_name(poolName);
    ObjectGenerator::Instance().UnActiveObject(view);
}

template <class T>
void DynamicScroll<T>::ReturnExtraViews() {
    // The handles are reset even when the view is already gone, so a list set later without extra
    // views finds none to scale or snap to.
    for (auto* extra : {&lastItemRT, &firstItemRT}) {
        if (platform::RectTransform* rt = extra->get())
            ObjectGenerator::Instance().UnActiveObject(rt->object());
        extra->reset();
    }
}

template <class T>
platform::RectTransform* DynamicScroll<T>::TakeExtraView(platform::TemplateRef view, int index) {
    if (!view) return nullptr;
    platform::Object* made = ObjectGenerator::Instance().GenerateObject(view, &content()->object());
    if (!made) return nullptr;
    platform::RectTransform& rt = platform::rect_transform(*made);
    // GetItemPosition gives centres measured from the content's top-left corner, which holds only
    // with these anchors and this pivot.
    rt.set_anchors({0, 1}, {0, 1});
    rt.set_pivot({0.5f, 0.5f});
    SetItemTransform(rt, index);
    return &rt;
}

template <class T>
void DynamicScroll<T>::GenerateItem(platform::TemplateRef itemPrefab,
                                    platform::TemplateRef lastItem,
                                    platform::TemplateRef firstItem) {
    // The old views go back before new ones are asked for, so the pool has them to hand out again.
    for (auto& handle : items)
        if (Item* view = handle.get()) ReturnToPool(view->object(), view->PoolName());
    items.clear();

    const int count = DataCount();
    // A short list gets one view per item, a long one only the ring's worth. If a view cannot be
    // made the loop ends, and the list runs with those it has.
    for (int i = 0; static_cast<int>(items.size()) < std::min(count, itemCountInContentRect); ++i) {
        platform::Object* made =
            ObjectGenerator::Instance().GenerateObject(itemPrefab, &content()->object());
        if (!made) break;
        Item* view = made->get_component<Item>();
        if (!view) {
            std::fprintf(stderr, "tapline: scroll list %s: template %s has no item view\n",
                         object().path().c_str(), itemPrefab->name().c_str());
            ObjectGenerator::Instance().UnActiveObject(*made);
            break;
        }
        platform::RectTransform& rt = view->ItemRect();
        rt.set_anchors({0, 1}, {0, 1});
        rt.set_pivot({0.5f, 0.5f});
        SetItemTransform(rt, i);
        view->SetData((*dataList)[static_cast<std::size_t>(i)], i, this);
        items.push_back(platform::Handle<Item>(view));
    }
    // The trailing view takes the slot after the last item. The leading one takes index -1, which
    // with one item per line lies one step before the first item, in space the content's size does
    // not include.
    if (platform::RectTransform* rt = TakeExtraView(lastItem, count)) lastItemRT = rt;
    if (platform::RectTransform* rt = TakeExtraView(firstItem, -1)) firstItemRT = rt;
}

template <class T>
void DynamicScroll<T>::Clear() {
    dataList.reset();
    while (!items.empty()) {
        platform::Handle<Item> front = items.front();
        // The handle leaves `items` before its view goes to the pool, so whatever the deactivation
        // sets off no longer finds it there.
        items.erase(items.begin());
        if (Item* view = front.get()) ReturnToPool(view->object(), view->PoolName());
    }
    ReturnExtraViews();
}

template <class T>
void DynamicScroll<T>::RefreshAllItem() {
    for (auto& handle : items)
        if (Item* view = handle.get()) view->Refresh();
}

template <class T>
void DynamicScroll<T>::RefreshItem(int dataIndex) {
    // An item scrolled out of the ring has no view, and then nothing happens: it takes its data
    // anew when a view is bound to it.
    for (auto& handle : items)
        if (Item* view = handle.get(); view && view->index == dataIndex) view->Refresh();
}

template <class T>
typename DynamicScroll<T>::Item* DynamicScroll<T>::GetScrollItemByIndex(int position) const {
    if (position < 0 || position >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<std::size_t>(position)].get();
}

template <class T>
bool DynamicScroll<T>::IsOverlap(const platform::RectTransform& a,
                                 const platform::RectTransform& b) {
    auto box = [](const platform::RectTransform& rt) {
        // World corners put the view and the viewport in one space, whatever the content's offset,
        // and include the view's shrink scale. Corner 0 is taken as the minimum and corner 2 as
        // the one opposite.
        auto corners = rt.world_corners();
        platform::Vec2 min = corners[0].xy();
        platform::Vec2 size = corners[2].xy() - min;
        return platform::Rect{min.x, min.y, size.x, size.y};
    };
    platform::Rect r1 = box(a), r2 = box(b);
    float dx = std::fabs((r1.x + r1.width / 2) - (r2.x + r2.width / 2));
    float dy = std::fabs((r1.y + r1.height / 2) - (r2.y + r2.height / 2));
    // Boxes overlap unless their centres are further apart than half the summed sizes on some
    // axis. Boxes that just touch count as overlapping, so such a view is not recycled yet.
    return !(dx > (r1.width + r2.width) / 2 || dy > (r1.height + r2.height) / 2);
}

template <class T>
bool DynamicScroll<T>::HoldRecycling(bool doForce) const {
    // Comes before the force test because it must hold for forced calls too: the passes go on to
    // read the front and back of `items`, which an empty vector does not have.
    if (items.empty() || DataCount() == 0) return true;
    if (doForce) return false;
    Item* first = items.front().get();
    Item* last = items.back().get();
    if (first && first->index == 0 && preScrollValue < 0) return true;
    if (last && last->index == DataCount() - 1 && preScrollValue > 1) return true;
    return false;
}

template <class T>
void DynamicScroll<T>::Rebind(Item& view, int dataIndex) {
    SetItemTransform(view.ItemRect(), dataIndex);
    // The index must lie within the data. Both passes see to that by stopping at index 0 and at
    // DataCount() - 1 before they call here.
    view.SetData((*dataList)[static_cast<std::size_t>(dataIndex)], dataIndex, this);
    // The shrink pass runs before recycling in a frame; a view placed anew takes its scale now.
    if (shrinkItemOutFocus) {
        const platform::Vec2 viewport = ViewportSize();
        const platform::Vec2 position = ContentPosition();
        const float centre =
            Vertical() ? -viewport.y / 2 - position.y : viewport.x / 2 - position.x;
        ApplyShrink(view.ItemRect(), centre, (Vertical() ? viewport.y : viewport.x) / 2);
    }
}

template <class T>
void DynamicScroll<T>::OnListStart(bool doForce) {
    if (HoldRecycling(doForce)) return;
    platform::RectTransform* viewport = view_rect();
    while (true) {
        Item* first = items.front().get();
        Item* last = items.back().get();
        // Stops once the last view touches the viewport or the first item is reached. A destroyed
        // view also ends the pass, as its index can no longer be read.
        if (!first || !last || IsOverlap(last->ItemRect(), *viewport) || first->index <= 0) return;
        Rebind(*last, first->index - 1);
        // Moves the rebound view's handle to the front: indices 3, 4, 5 have become 3, 4, 2 and
        // turn into 2, 3, 4. Without this the next round would take the wrong views for first and
        // last.
        std::rotate(items.begin(), items.end() - 1, items.end());
    }
}

template <class T>
void DynamicScroll<T>::OnListEnd(bool doForce) {
    if (HoldRecycling(doForce)) return;
    platform::RectTransform* viewport = view_rect();
    while (!items.empty()) {
        Item* first = items.front().get();
        Item* last = items.back().get();
        // The mirror of OnListStart: the first view moves behind the last while it is out of the
        // viewport and more data follows.
        if (!first || !last || IsOverlap(first->ItemRect(), *viewport) ||
            last->index >= DataCount() - 1)
            return;
        Rebind(*first, last->index + 1);
        std::rotate(items.begin(), items.begin() + 1, items.end());
    }
}

template <class T>
void DynamicScroll<T>::ItemScrollRefresh() {
    // Runs just the pass for the direction travelled. The vertical value grows towards the top and
    // the horizontal one towards the right, hence the swapped calls.
    const float p = ScrollValue();
    if (preScrollValue < p) {
        if (Vertical()) {
            OnListStart(false); // towards the top
        } else {
            OnListEnd(false); // towards the right
        }
    } else if (preScrollValue > p) {
        if (Vertical()) {
            OnListEnd(false);
        } else {
            OnListStart(false);
        }
    }
    preScrollValue = p;
}

template <class T>
void DynamicScroll<T>::ApplyShrink(platform::RectTransform& view, float centre,
                                   float halfViewport) {
    const platform::Vec2 at = view.anchored_position();
    const float d = std::fabs((Vertical() ? at.y : at.x) - centre);
    // 1 at the centre, falling to 0 at the viewport's edge and beyond. With half a viewport of
    // 200, a view 50 away gets 0.75, and a minimum of 0.5 makes that a scale of 0.5 + 0.5 * 0.75 =
    // 0.875.
    const float t = halfViewport > 0 ? std::clamp(1 - d / halfViewport, 0.0f, 1.0f) : 1.0f;
    const float scale = minShrinkSize + (1 - minShrinkSize) * t;
    view.object().set_local_scale({scale, scale, 1});
}

template <class T>
void DynamicScroll<T>::ShrinkItemOutFocus() {
    if (!shrinkItemOutFocus) return;
    // Skips the work while the list stands still.
    if (ScrollValue() == preScrollValue) return;
    const platform::Vec2 viewport = ViewportSize();
    // A content moved up by 250 in a 400 high viewport has the viewport's centre at -200 - 250 =
    // -450.
    const platform::Vec2 position = ContentPosition();
    // The viewport's centre in content coordinates.
    const float centre = Vertical() ? -viewport.y / 2 - position.y : viewport.x / 2 - position.x;
    const float half = (Vertical() ? viewport.y : viewport.x) / 2;
    for (auto& handle : items)
        if (Item* view = handle.get()) ApplyShrink(view->ItemRect(), centre, half);
    if (platform::RectTransform* rt = lastItemRT.get()) ApplyShrink(*rt, centre, half);
    // The vertical pass leaves a leading extra view as it is.
    if (!Vertical())
        if (platform::RectTransform* rt = firstItemRT.get()) ApplyShrink(*rt, centre, half);
}

template <class T>
void DynamicScroll<T>::DoSnap() {
    // Waits until a fling has slowed below the limit, so a snap does not cut a fast scroll short.
    if (snapItemToCenter && readyToSnap && velocity().length() < kSnapSpeed) SnapItem();
}

template <class T>
void DynamicScroll<T>::SnapItem() {
    const platform::Vec2 viewport = ViewportSize();
    const platform::Vec2 position = ContentPosition();
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    auto consider = [&](platform::RectTransform& rt, int dataIndex) {
        const platform::Vec2 centre = rt.anchored_position();
        // The content position that would put this view in the middle: a centre at y = -250 in a
        // 400 high viewport needs 250 - 200 = 50. The view whose goal is nearest to the present
        // position wins, the earlier one on a tie.
        const platform::Vec2 goal{viewport.x / 2 - centre.x, -centre.y - viewport.y / 2};
        const float distance = (goal - position).length();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = dataIndex;
        }
    };
    for (auto& handle : items)
        if (Item* view = handle.get()) consider(view->ItemRect(), view->index);
    if (platform::RectTransform* rt = lastItemRT.get()) consider(*rt, DataCount());
    snapSelectItem = best;
    // Without views `best` is still -1, which MoveScrollByIndex turns away.
    MoveScrollByIndex(best, true, kSnapDuration, MoveScrollIndexType::Center);
    readyToSnap = false;
}

template <class T>
void DynamicScroll<T>::MoveScrollByIndex(int index, bool isAnimation, float duration,
                                         MoveScrollIndexType moveScrollIndexType) {
    // DataCount() itself is allowed: it is the slot of the trailing extra view, which SnapItem can
    // choose.
    if (!dataList || index < 0 || index > DataCount() || !content()) return;
    const platform::Vec2 p = GetItemPosition(index);
    const platform::Vec2 viewport = ViewportSize();
    const platform::Vec2 contentSize = content()->size();
    platform::Vec2 goal = ContentPosition();
    if (Vertical()) {
        float y = 0;
        switch (moveScrollIndexType) {
        case MoveScrollIndexType::First:
            // Keeps the top padding in view above the item. With height 100, gaps of 10 and
            // padding of 20, item 3 has its centre at -400, so y = 400 - 50 - 20 = 330.
            y = -p.y - itemSize.y / 2 - resultPadding_Top;
            break;
        case MoveScrollIndexType::Last:
            y = -p.y + itemSize.y / 2 + resultPadding_Bottom - viewport.y;
            break;
        case MoveScrollIndexType::Center:
            y = -p.y - viewport.y / 2;
            break;
        }
        // Holds the goal within the scrollable range: content of 1000 in a viewport of 400 allows
        // 0 to 600, so a goal of 750 becomes 600. Content that fits gives 0.
        goal.y = std::min(std::max(0.0f, contentSize.y - viewport.y), std::max(0.0f, y));
    } else {
        float target = 0;
        switch (moveScrollIndexType) {
        case MoveScrollIndexType::First:
            target = itemSize.x / 2 + resultPadding_Left;
            break;
        case MoveScrollIndexType::Last:
            target = viewport.x - itemSize.x / 2 - resultPadding_Right;
            break;
        case MoveScrollIndexType::Center:
            target = viewport.x / 2;
            break;
        }
        // Scrolling right moves the content left, so the range is negative here: content of 1000
        // in a viewport of 400 allows -600 to 0.
        goal.x = std::max(std::min(0.0f, viewport.x - contentSize.x), std::min(0.0f, target - p.x));
    }
    // Inertia left from a drag would otherwise pull against the move.
    stop_movement();
    if (isAnimation) {
        snapTween.kill(platform::Complete::No);
        // The tween can outlast the content rectangle, so its callback goes through a handle and
        // does nothing once that is gone.
        platform::Handle<platform::RectTransform> target(content());
        snapTween = platform::Tweener::of(engine()).value(
            content()->object(), ContentPosition(), goal,
            [target](platform::Vec2 at) {
                if (platform::RectTransform* rt = target.get()) rt->set_anchored_position(at);
            },
            {.duration = duration, .ease = platform::Ease::OutCubic});
    } else {
        content()->set_anchored_position(goal);
    }
    // Both passes run because the jump may have gone either way. During an animation `update` goes
    // on recycling as the content moves.
    OnListStart(true);
    OnListEnd(true);
    ShrinkItemOutFocus();
    snapSelectItem = index;
}

template <class T>
void DynamicScroll<T>::MoveScrollByGoalPos(platform::Vec2 goal) {
    // The goal is taken as given, without the limits MoveScrollByIndex puts on it.
    if (platform::RectTransform* c = content()) c->set_anchored_position(goal);
    OnListStart(true);
    OnListEnd(true);
    ShrinkItemOutFocus();
}

template <class T>
void DynamicScroll<T>::on_enable() {
    platform::ScrollRect::on_enable();
    // Views redraw on each enable, so changes made to what they show while the list was inactive
    // appear.
    RefreshAllItem();
}

template <class T>
void DynamicScroll<T>::update() {
    // Shrinking must come before recycling: ItemScrollRefresh stores the current scroll value,
    // after which the shrink pass would see no movement and skip.
    ShrinkItemOutFocus();
    ItemScrollRefresh();
    DoSnap();
}

template <class T>
void DynamicScroll<T>::on_begin_drag(const platform::PointerEvent& event) {
    platform::ScrollRect::on_begin_drag(event);
    // The finger takes over from a running snap, which stops where it is instead of jumping to its
    // goal.
    snapTween.kill(platform::Complete::No);
}

template <class T>
void DynamicScroll<T>::on_end_drag(const platform::PointerEvent& event) {
    platform::ScrollRect::on_end_drag(event);
    // Only asks for the snap; DoSnap carries it out in a later `update`, once the speed allows.
    if (snapItemToCenter) readyToSnap = true;
}
