// The title screen: the logo, a greeting in the device's language, and the script that moves on.

#include "app/scene_title.h"
#include "localisation/localizing_text.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "ui/dynamic_canvas_scaler.h"

using platform::Engine;
using platform::Object;

// Sets up its canvas by hand instead of through kit::Canvas, and puts a TitleScaler next to the
// usual CanvasScaler on the same object.
void BuildTitleScene(Engine& engine) {
    Object& canvas = engine.create_object("Canvas");
    platform::rect_transform(canvas);
    canvas.add_component<platform::Canvas>();
    auto& scaler = canvas.add_component<platform::CanvasScaler>();
    scaler.set_reference_resolution(kit::kReference);
    canvas.add_component<TitleScaler>();
    kit::AddImage(kit::FullScreen(canvas, "Background"), {1, 1, 1, 1}, "title_background");
    kit::AddText(kit::Element(canvas, "Logo", {0.5f, 0.6f}, {0, 0}, {640, 160}), "TAPLINE", 96);
    Object& label = kit::Element(canvas, "TitleText", {0.5f, 0.25f}, {0, 0}, {640, 80});
    kit::AddText(label, "", 36);
    // Both wordings live on the component itself, so this line needs no localisation key.
    auto& title = label.add_component<TitleText>();
    title.textEN = "Feel the beat";
    title.textKO = "비트를 느껴 보세요";

    Object& script = engine.create_object("SceneTitle");
    // The "FirstLoadGame" template must be registered with the engine before this scene is built,
    // as the lookup result is dereferenced on the spot.
    script.add_component<SceneTitle>().firstLoadObject = *engine.find_template("FirstLoadGame");
}
