/*
 * Builds the menu widgets in one common way: a new scene object is created under a parent, given
 * one widget component, placed, and then filled in with what that kind of widget needs. Panels
 * take their depth from the caller and may have a null parent, while the other widgets derive
 * theirs from the parent's own widget. A screen is therefore built from the outside in, panel
 * first.
 */
#include "content/ui_kit.h"

namespace UiKit {

namespace {
template <class W>
W& Place(Engine& engine, SceneObject* parent, std::string name, Rect rect, int depth) {
    SceneObject& object = engine.CreateObject(std::move(name), parent);
    W& widget = object.Add<W>();
    widget.rect = rect;
    widget.depth = depth;
    return widget;
}

// One step above the parent's widget, so a label on a panel of depth 10 gets 11. A parent that
// carries no widget counts as depth 0, which gives 1. The depth is read once, at creation, so
// changing the parent's depth later does not move its children.
int DepthUnder(const SceneObject& parent) {
    const Widget* w = parent.Get<Widget>();
    return w ? w->depth + 1 : 1;
}
}  // namespace

SceneObject& MakePanel(Engine& engine, SceneObject* parent, std::string name, Rect rect, Color color, int depth,
                       bool catchesTaps) {
    Panel& panel = Place<Panel>(engine, parent, std::move(name), rect, depth);
    panel.color = color;
    panel.catchesTaps = catchesTaps;
    return panel.Object();
}

Label& MakeLabel(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string text, int fontSize,
                 Color color) {
    Label& label = Place<Label>(engine, &parent, std::move(name), rect, DepthUnder(parent));
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

Button& MakeButton(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string caption,
                   std::string command, std::function<void()> handler, Color color) {
    Button& button = Place<Button>(engine, &parent, std::move(name), rect, DepthUnder(parent));
    button.caption = std::move(caption);
    button.color = color;
    // An empty handler registers nothing, and the command name is dropped with it. Calling an
    // empty std::function would throw.
    if (handler) button.AddOnClick(std::move(command), std::move(handler));
    return button;
}

Toggle& MakeToggle(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string caption) {
    Toggle& toggle = Place<Toggle>(engine, &parent, std::move(name), rect, DepthUnder(parent));
    toggle.caption = std::move(caption);
    return toggle;
}

PopupList& MakePopup(Engine& engine, SceneObject& parent, std::string name, Rect rect,
                     std::vector<std::string> items) {
    PopupList& list = Place<PopupList>(engine, &parent, std::move(name), rect, DepthUnder(parent));
    list.items = std::move(items);
    return list;
}

TextField& MakeTextField(Engine& engine, SceneObject& parent, std::string name, Rect rect) {
    return Place<TextField>(engine, &parent, std::move(name), rect, DepthUnder(parent));
}

Sprite& MakeSprite(Engine& engine, SceneObject& parent, std::string name, Rect rect, std::string spriteName) {
    Sprite& sprite = Place<Sprite>(engine, &parent, std::move(name), rect, DepthUnder(parent));
    sprite.spriteName = std::move(spriteName);
    return sprite;
}

// Splits the spare width evenly: on the 720-wide canvas a width of 600 gives x = 60. A width above
// the canvas gives a negative x, so both sides overhang equally.
Rect Centered(float y, float w, float h) { return {(kCanvasWidth - w) / 2, y, w, h}; }

}  // namespace UiKit
