/*
 * Builds the shared pieces of the screens: sound sources, command buttons, full-screen panels,
 * star outlines and pop-ups. Panels and pop-ups are returned hidden, with their children already
 * in place, and something else has to activate them. OverTheWorld is applied after FullPanel,
 * since it recolours the backdrop made there.
 */
#include "content/screen_parts.h"

#include "platform/engine/audio.h"
#include "platform/engine/effects.h"
#include "ui/gui_manager.h"

using namespace UiKit;

namespace ScreenParts {

AudioSource& MakeSound(Engine& engine, SceneObject& parent, std::string name,
                       std::shared_ptr<const SoundClip> clip, bool loop) {
    SceneObject& object = engine.CreateObject(std::move(name), &parent);
    AudioSource& source = object.Add<AudioSource>();
    source.clip = std::move(clip);
    source.loop = loop;
    return source;
}

// The lambda holds gui by reference and the method pointer by value, so gui must outlive the
// button. SKY_COMMAND supplies command and method together, which keeps the name and the call in
// step.
Button& Command(Engine& engine, SceneObject& panel, GUIManager& gui, std::string name, float y,
                std::string caption, std::string command, void (GUIManager::*method)(), Color color) {
    return MakeButton(
        engine, panel, std::move(name), Centered(y, kButtonW, kButtonH), std::move(caption),
        std::move(command), [&gui, method] { (gui.*method)(); }, color);
}

SceneObject& FullPanel(Engine& engine, SceneObject& root, std::string name, std::string title) {
    SceneObject& panel = MakePanel(engine, &root, std::move(name), kFullScreen, kPanelColor, 10);
    Backdrop& backdrop = panel.Add<Backdrop>();
    backdrop.top = {0.04f, 0.06f, 0.17f, 0.78f};
    backdrop.bottom = {0.03f, 0.04f, 0.12f, 0.9f};
    // The title's name is taken from panel.Name() because name was moved from above and can no
    // longer be relied on.
    MakeLabel(engine, panel, panel.Name() + "Title", Centered(140, 680, 110), std::move(title), 72,
              {1, 0.85f, 0.35f, 1});
    panel.SetActive(false);
    return panel;
}

// The panel must already have a Backdrop, as one from FullPanel does, because it is used without a
// check.
void OverTheWorld(SceneObject& panel, Color top, Color bottom, float seconds) {
    Backdrop& backdrop = *panel.Get<Backdrop>();
    backdrop.top = top;
    backdrop.bottom = bottom;
    // Zero or less means no motion: the colours are set, but no WidgetMotion is added.
    if (seconds <= 0) return;
    WidgetMotion& slide = panel.Add<WidgetMotion>();
    slide.kind = WidgetMotion::Kind::SlideIn;
    slide.seconds = seconds;
    slide.distance = 220;
}

// The names end in 1 to 3, like those of the stars they lie under, and the caller picks the depth.
void StarOutlines(Engine& engine, SceneObject& parent, const std::string& prefix, const Rect (&at)[3],
                  int depth) {
    for (int s = 0; s < 3; ++s) {
        Sprite& outline = MakeSprite(engine, parent, prefix + std::to_string(s + 1), at[s], "star_empty");
        outline.depth = depth;
    }
}

SceneObject& PopupPanel(Engine& engine, SceneObject& root, std::string name, std::string text,
                        std::string okCommand, void (GUIManager::*ok)(), GUIManager& gui) {
    // Depths 40 and 41 put the pop-up above the full panels at 10, and its card above its own
    // backdrop.
    SceneObject& backdrop =
        MakePanel(engine, &root, std::move(name), kFullScreen, {0, 0, 0, 0.55f}, 40, true);
    SceneObject& card =
        MakePanel(engine, &backdrop, backdrop.Name() + "Card", Centered(430, 620, 420), kPopupColor, 41);
    MakeLabel(engine, card, backdrop.Name() + "Text", Centered(460, 580, 160), std::move(text), 34);
    Command(engine, card, gui, backdrop.Name() + "OK", 720, "OK", std::move(okCommand), ok);
    backdrop.SetActive(false);
    return backdrop;
}

}  // namespace ScreenParts
