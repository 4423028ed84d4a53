// Small helpers that lay out the menus' widgets on the 720 x 1280 canvas.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace UiKit {

inline constexpr Color kPanelColor{0.05f, 0.07f, 0.18f, 0.92f};
inline constexpr Color kPopupColor{0.12f, 0.12f, 0.28f, 0.97f};
inline constexpr Color kButtonColor{0.85f, 0.35f, 0.15f, 1};
inline constexpr Color kQuietButtonColor{0.25f, 0.3f, 0.5f, 1};

/// A full-screen or pop-up panel object named `name` under parent.
SceneObject& MakePanel(Engine& engine, SceneObject* parent, std::string name, Rect rect, Color color,
                       int depth = 0, bool catchesTaps = false);
/// A text line on its own object.
Label& MakeLabel(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string text,
                 int fontSize = 40, Color color = {1, 1, 1, 1});
/// A button whose click runs `handler`, bound to the command `command`.
Button& MakeButton(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string caption,
                   std::string command, std::function<void()> handler, Color color = kButtonColor);
Toggle& MakeToggle(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string caption);
PopupList& MakePopup(Engine& engine, SceneObject& parent, std::string name, Rect rect,
                     std::vector<std::string> items);
TextField& MakeTextField(Engine& engine, SceneObject& parent, std::string name, Rect rect);
Sprite& MakeSprite(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string spriteName);

/// A rectangle centred horizontally on the canvas.
Rect Centered(float y, float w, float h);

}  // namespace UiKit
