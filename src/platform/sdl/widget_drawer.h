// The widgets on top of the world: panels, labels, sprites, buttons, toggles, lists and bars, then
// the open pop-up lists over everything.
#pragma once

#include <vector>

#include "platform/sdl/input_router.h"
#include "platform/sdl/painter.h"
#include "platform/sdl/texture_cache.h"
#include "platform/widgets.h"

/// Draws the shown widgets of an engine in their draw order.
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
    void DrawOne(Engine& engine, Painter& painter, const Widget& widget, CanvasPoint hover);
    void DrawOpenList(Painter& painter, const PopupList& list);

    TextureCache& textures_;
    std::vector<Shown> shown_;
};
