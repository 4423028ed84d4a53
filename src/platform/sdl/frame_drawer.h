// One whole frame on an SDL renderer: the world across the window, the widgets on the canvas within
// it, the focus of keys and pads, and the services' overlays.
#pragma once

#include <SDL.h>

#include "platform/engine/engine.h"
#include "platform/sdl/heap_trim.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/overlay_drawer.h"
#include "platform/sdl/painter.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/texture_cache.h"
#include "platform/sdl/widget_drawer.h"
#include "platform/sdl/world_drawer.h"

/// Draws the engine's frame on one renderer (the window's or a software one) and keeps its caches.
class FrameDrawer {
public:
    /// Whether a software renderer draws the frame fast, at some cost in looks: SDL smooths a scaled
    /// software copy through a scratch surface made each time, so fast frames scale pictures by the
    /// nearest pixel. GL renderers always smooth.
    enum class Speed { Fast, Smooth };
    FrameDrawer(SDL_Renderer* renderer, Speed speed);
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    /// Clears the target and draws the frame through the letterbox; the caller presents it.
    void Draw(Engine& engine, const Letterbox& box, CanvasPoint hover = {});

    /// The colour behind an empty world, and of the ring around the widget that keys act on.
    static constexpr Color kEmptySky{0.05f, 0.07f, 0.2f, 1};
    static constexpr Color kFocus{1, 0.93f, 0.55f, 1};

    std::size_t CachedTextures() const { return textures_.Size(); }
    std::size_t CachedTexts() const { return texts_.Size(); }

private:
    /// The ring around the focused widget, or around the highlighted item of an open list.
    void DrawFocus(Engine& engine);
    /// A rectangle's outline, `width` canvas pixels thick, inside it.
    void Outline(Rect r, float width, Color color);

    SDL_Renderer* renderer_;
    TextureCache textures_;
    TextCache texts_;
    Painter painter_;
    WorldDrawer world_;
    WidgetDrawer widgets_;
    OverlayDrawer overlays_;
    HeapTrim trim_;
};
