// The widgets on top of the world: panels, labels, sprites, buttons, toggles, lists and bars, then
// the open pop-up lists over everything.
#pragma once

#include <vector>

#include "platform/engine/effects.h"
#include "platform/engine/widgets.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/painter.h"
#include "platform/sdl/texture_cache.h"

/// Draws the shown widgets of an engine in their draw order. With the effects on, widgets under a
/// playing WidgetMotion are drawn where the motion has them, and Backdrop panels in their
/// see-through colours.
class WidgetDrawer {
public:
    explicit WidgetDrawer(TextureCache& textures);

    /// Draws every shown widget; `hover` is the pointer's canvas point, for a lighter button face.
    void Draw(Engine& engine, Painter& painter, CanvasPoint hover);

private:
    struct Shown {
        int depth;
        int order;
        const Widget* widget;
    };
    void DrawOne(Engine& engine, Painter& painter, const Widget& widget, CanvasPoint hover, bool effects);
    void DrawOpenList(Painter& painter, const PopupList& list);
    /// Where the playing motions of the widget's object and its parents put it at `now`.
    Placement PlaceOf(const Widget& widget, double now) const;

    TextureCache& textures_;
    std::vector<Shown> shown_;
    std::vector<const WidgetMotion*> motions_;  // those playing this frame
};
