// The game scene: the board on the judgement line with its note container, the cameras, the
// game controller and the scene controller, the difficulty buttons' row and the screen's
// interface on the canvas.

#include "gameplay/board_sprite.h"
#include "gameplay/game_board_manager.h"
#include "gameplay/game_manager.h"
#include "gameplay/scene_game.h"
#include "gameplay/screen/move.h"
#include "platform/camera.h"
#include "platform/motion/animator.h"
#include "platform/motion/particle_effect.h"
#include "scenes/game_screen.h"
#include "scenes/game_templates.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

using platform::Animator;
using platform::Camera;
using platform::Engine;
using platform::Handle;
using platform::Object;
using platform::Vec3;

namespace {

// World units. The judgement line is the board's origin; the camera looks a little above it.
constexpr float kCameraHeight = 5;
// The background camera draws this layer only, the game camera everything else.
constexpr int kBackgroundLayer = 8;
// Half the height a camera shows: centred on y = 5, the view runs from -2 to 12, so the judgement
// line at 0 sits 2 units above the bottom edge. The lane's size is derived from this too.
constexpr float kCameraSize = 7;
constexpr float kButtonRowHeight = 4;

// Gives null for a name with no template rather than failing, so a missing registration shows up
// only as a null prefab field. The templates have to be registered before this is called.
platform::TemplateRef Find(Engine& engine, const char* name) {
    auto found = engine.find_template(name);
    return found ? *found : nullptr;
}

// Sets what the three cameras have in common, including one orthographic size, which keeps the two
// world cameras at the same scale. Clear mode and layer mask are left to the caller.
Camera& AddCamera(Engine& engine, const char* name, platform::CameraSpace space, float depth,
                  Vec3 position) {
    Object& object = engine.create_object(name);
    object.set_local_position(position);
    auto& camera = object.add_component<Camera>();
    camera.space = space;
    camera.depth = depth;
    camera.orthographic_size = kCameraSize;
    return camera;
}

// The box on the judgement line, which pulses at every new touch; hidden until a game starts.
Animator& BuildJudgementLine(Engine& engine, Object& board) {
    Object& line = engine.create_object("JudgementLine", &board);
    auto& sprite = line.add_component<BoardSprite>();
    sprite.sprite = "judgement_line";
    sprite.size = {game_templates::kNoteWidth + 0.6f, 0.3f};
    auto& animator = line.add_component<Animator>();
    // The track is kept by the animator after this function returns, so it holds a handle and
    // skips the write once the line is gone.
    Handle<Object> self(line);
    // Shrinks from 1.15 to 1 in 0.15 s, the same as the state's length, so the pulse ends with the
    // line at its normal size.
    platform::PropertyTrack pulse{[self](float s) {
                                      if (Object* o = self.get()) o->set_local_scale({s, s, 1});
                                  },
                                  {{0, 1.15f}, {0.15f, 1}}};
    (void)animator.add_state({.name = "Pulse", .length = 0.15f, .tracks = {pulse}});
    line.set_active(false);
    return animator;
}

// The lane the notes fall along, behind them, over the whole height the camera shows.
void BuildLane(Engine& engine, Object& board) {
    Object& lane = engine.create_object("Lane", &board);
    // The bottom edge lies at 5 - 7 - 0.5 = -2.5 and the height is 15, so the lane reaches 12.5
    // and passes the view by half a unit at both ends. A z of 1 is further from the cameras at -10
    // than the judgement line at 0.
    lane.set_local_position({0, kCameraHeight - kCameraSize - 0.5f, 1});
    auto& sprite = lane.add_component<BoardSprite>();
    sprite.sprite = "board_lane";
    sprite.size = {game_templates::kNoteWidth + 0.5f, 2 * kCameraSize + 1};
    // The pivot on the bottom edge is what makes the position above the lane's lower end; a
    // centred one would drop the lane by 7.5 units.
    sprite.pivot = {0.5f, 0};
}

// With PlayOnAwake::No the burst does not go off as the scene is built; it waits until it is
// played through the reference returned here.
platform::ParticleEffect& BuildComboParticle(Engine& engine, Object& board) {
    Object& holder = engine.create_object("ComboParticle", &board);
    holder.set_local_position({0, 2, 0});
    return holder.add_component<platform::ParticleEffect>(
        platform::ParticleSettings{.duration = 0.5f,
                                   .burst_count = 40,
                                   .lifetime = 0.8f,
                                   .start_speed = 6,
                                   .start_size = 0.2f,
                                   .start_color = {1, 0.9f, 0.4f, 1},
                                   .max_particles = 60,
                                   .play_on_awake = platform::PlayOnAwake::No});
}

// A soft light that drifts slowly behind the board.
void BuildDecoration(Engine& engine) {
    Object& glow = engine.create_object("BackgroundGlow");
    // On any other layer the game camera would draw the glow, in the same pass as the board,
    // instead of the background camera.
    glow.set_layer(kBackgroundLayer);
    glow.set_local_position({-2, 8, 5});
    auto& sprite = glow.add_component<BoardSprite>();
    sprite.sprite = "background_glow";
    sprite.size = {9, 9};
    sprite.color = {0.45f, 0.3f, 1, 0.35f};
    auto& move = glow.add_component<Move>();
    // The first point repeats the position set above, so the path begins where the glow already
    // is. Three points go with three orientations.
    move.points = {{-2, 8, 5}, {2, 10, 5}, {1, 4, 5}};
    move.orients = {{0, 0, 0}, {0, 0, 20}, {0, 0, -20}};
    move.accuracy = 0.05f;
}

} // namespace

// The order matters: templates are registered before the board looks them up, and the canvas is
// filled before ConnectGameScreen searches it by name. The game controller comes early because the
// later steps store what they build in its fields.
void BuildGameScene(Engine& engine) {
    RegisterGameTemplates(engine);
    engine.create_object("SceneGame").add_component<SceneGame>().sceneType = SceneType::Game;

    Object& managerObject = engine.create_object("GameManager");
    auto& game = managerObject.add_component<GameManager>();
    // Depth orders the cameras: background at -1, game at 0, interface at 2.
    Camera& background = AddCamera(engine, "GameBackgroundCamera", platform::CameraSpace::World, -1,
                                   {0, kCameraHeight, -10});
    background.background = {0.03f, 0.035f, 0.08f, 1};
    background.culling_mask = 1u << kBackgroundLayer;
    game.gameBackgroundCamera = &background;
    Camera& front =
        AddCamera(engine, "GameCamera", platform::CameraSpace::World, 0, {0, kCameraHeight, -10});
    // Clearing here would wipe out what the background camera has just drawn.
    front.clear = platform::CameraClear::Nothing;
    // The exact complement of the background mask, so no layer is drawn by both world cameras.
    front.culling_mask = ~(1u << kBackgroundLayer);
    game.gameCamera = &front;
    game.gameUICamera =
        &AddCamera(engine, "GameUICamera", platform::CameraSpace::ScreenPixels, 2, {});

    Object& boardObject = engine.create_object("Board");
    auto& board = boardObject.add_component<GameBoardManager>();
    BuildLane(engine, boardObject);
    // A child of the board, so notes placed under it follow the board, with the judgement line as
    // their origin.
    board.noteParent = &engine.create_object("NoteParent", &boardObject);
    board.noteTouchPrefab = Find(engine, game_templates::kNoteTouch);
    board.noteTouchLongPrefab = Find(engine, game_templates::kNoteTouchLong);
    board.noteSlideLeftPrefab = Find(engine, game_templates::kNoteSlideLeft);
    board.noteSlideRightPrefab = Find(engine, game_templates::kNoteSlideRight);
    board.noteSlideBothPrefab = Find(engine, game_templates::kNoteSlideBoth);
    game.judgementBoxAnimation = &BuildJudgementLine(engine, boardObject);
    game.comboParticle = &BuildComboParticle(engine, boardObject);

    Object& buttons = engine.create_object("DifficultyButtons");
    buttons.set_local_position({0, kButtonRowHeight, 0});
    game.difficultyButtonParent = &buttons;

    BuildDecoration(engine);

    Object& canvas = kit::Canvas(engine, "Canvas", 0);
    BuildGameScreen(engine, canvas);
    ConnectGameScreen(canvas, game);
}
