// The pieces the start-up scene's screens are made of, and the builders of its screens, each in
// a file of its own: start_scene.cpp (the hub, the main menu, help, the marathon's stages and
// the pop-ups), flight_screens.cpp (the in-game display and the screens over a flight),
// level_screens.cpp (the level grid), settings_screen.cpp and replays_screen.cpp.
#pragma once

#include <memory>
#include <string>

#include "content/ui_kit.h"
#include "platform/engine/engine.h"

class AudioSource;
class GUIManager;
class StageManager;
struct SoundClip;

namespace ScreenParts {

inline constexpr Rect kFullScreen{0, 0, kCanvasWidth, kCanvasHeight};
inline constexpr float kButtonW = 460, kButtonH = 96;

/// A sound source on an object of its own under parent.
AudioSource& MakeSound(Engine& engine, SceneObject& parent, std::string name,
                       std::shared_ptr<const SoundClip> clip, bool loop);

/// A command button of a panel, bound to one of the screen manager's commands.
Button& Command(Engine& engine, SceneObject& panel, GUIManager& gui, std::string name, float y,
                std::string caption, std::string command, void (GUIManager::*method)(),
                Color color = UiKit::kButtonColor);

/// A full-screen panel with its title. Its backdrop hides the world's shapes; with the effects on it
/// lets a little of the sky through.
SceneObject& FullPanel(Engine& engine, SceneObject& root, std::string name, std::string title);

/// A screen over the world: see-through enough for what goes on behind it (the backdrop's colours
/// say how much), its content rising into place as it is shown.
void OverTheWorld(SceneObject& panel, Color top, Color bottom, float seconds);

/// The three outlines a level's stars fill; drawn under the stars, so a star not won shows its outline.
void StarOutlines(Engine& engine, SceneObject& parent, const std::string& prefix, const Rect (&at)[3],
                  int depth);

/// A pop-up laid over another panel: a card with its text and its OK.
SceneObject& PopupPanel(Engine& engine, SceneObject& root, std::string name, std::string text,
                        std::string okCommand, void (GUIManager::*ok)(), GUIManager& gui);

}  // namespace ScreenParts

#define SKY_COMMAND(method) #method, &GUIManager::method

void BuildFlightScreens(Engine& engine, SceneObject& root, GUIManager& gui);
void BuildLevelScreens(Engine& engine, SceneObject& root, GUIManager& gui, StageManager& stages);
void BuildSettingsScreen(Engine& engine, SceneObject& root, GUIManager& gui);
void BuildReplaysScreen(Engine& engine, SceneObject& root, GUIManager& gui);
