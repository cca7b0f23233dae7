// The game's art covers every sprite name the scenes and templates use: their images and world
// sprites, in every scene and every template, shown or not, and the pictures components switch
// to at run time (rank stamps, lock pictures, difficulty faces).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/scene_type.h"
#include "gameplay/screen/difficulty_button.h"
#include "lobby/lobby_song_button.h"
#include "lobby/lock_ui.h"
#include "platform/render/sprite_library.h"
#include "platform/sprite_renderer.h"
#include "platform/ui/graphics.h"
#include "popups/game/rank_ui.h"
#include "tests/support/game_app.h"

using namespace platform;

namespace {

void Collect(const Object& object, std::set<std::string>& names) {
    auto add = [&](const std::string& name) {
        if (!name.empty()) names.insert(name);
    };
    for (const auto& component : object.components()) {
        const Component* c = component.get();
        if (auto* image = dynamic_cast<const Image*>(c)) add(image->sprite());
        if (auto* sprite = dynamic_cast<const SpriteRenderer*>(c)) add(sprite->sprite);
        if (auto* row = dynamic_cast<const LobbySongButton*>(c))
            for (const auto& name : row->rankSprite)
                add(name);
        if (auto* rank = dynamic_cast<const RankUI*>(c))
            for (const auto& name : rank->spritesRank)
                add(name);
        if (auto* lock = dynamic_cast<const LockUI*>(c)) {
            add(lock->spriteAds);
            add(lock->spriteJewel);
        }
        if (auto* button = dynamic_cast<const DifficultyButton*>(c))
            for (const auto& name : button->difficultySprite)
                add(name);
    }
    for (std::size_t i = 0; i < object.child_count(); ++i)
        Collect(object.child(i), names);
}

} // namespace

TEST(SpriteArt, EverySpriteTheScenesAndTemplatesUseIsPainted) {
    tapline::testing::GameApp app;
    Engine& engine = app.engine();
    std::set<std::string> used;
    auto collect_loaded = [&] {
        engine.for_each_loaded_scene([&](const Scene& scene) {
            for (const auto& root : scene.roots())
                Collect(*root, used);
        });
    };
    for (SceneType type : {SceneType::FirstLoadScene, SceneType::Title, SceneType::Lobby,
                           SceneType::Game, SceneType::SyncRhythm}) {
        ASSERT_TRUE(engine.load_scene(SceneTypeName(type)));
        app.step();
        collect_loaded();
    }
    for (const std::string& name : engine.template_names()) {
        auto tmpl = engine.find_template(name);
        ASSERT_TRUE(tmpl);
        Collect((*tmpl)->prototype(), used);
    }
    // The walk reached the board, the popups, the song rows and the run-time pictures.
    for (const char* expected :
         {"note_touch", "note_slide_both", "popup_panel", "rank_s", "lock_ads", "difficulty_Crazy"})
        EXPECT_TRUE(used.count(expected)) << expected;

    const auto& art = engine.module<SpriteLibrary>();
    for (const std::string& name : used)
        EXPECT_TRUE(art.contains(name)) << "no picture for the sprite \"" << name << "\"";
}
