// Drawing in canvas coordinates on an SDL renderer: filled and rounded rectangles, pictures and
// text, mapped through the letterbox into the window.
#pragma once

#include <SDL.h>

#include <string_view>
#include <vector>

#include "platform/engine/widgets.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/text_cache.h"

/// The colour as SDL bytes, components clamped to 0..1.
SDL_Color ToSdl(Color c);
/// The colour with r, g and b multiplied by k (alpha kept).
Color Shade(Color c, float k);
/// The colour with its alpha multiplied by k.
Color Fade(Color c, float k);

/// Where what is drawn next lands: scaled about a canvas point, then moved, and faded. Widget
/// motions place what they move this way; the default places everything where it is.
struct Placement {
    float dx = 0, dy = 0;  ///< canvas pixels
    float scale = 1;
    float pivotX = 0, pivotY = 0;
    float alpha = 1;
};

/// Draws shapes, pictures and texts given in canvas pixels; reuses its vertex buffers.
///
/// Shapes are made of axis-aligned rectangles and copies of two small textures (white, and a disc
/// with a soft rim), which SDL's software renderer draws fast. On a GL renderer every draw of a
/// frame then takes its one textured path: a software GL driver compiles each path on first use.
class Painter {
public:
    /// `smooth`: the disc is smoothed when scaled (see FrameDrawer).
    Painter(SDL_Renderer* renderer, TextCache& texts, bool smooth);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    /// Starts a frame drawn through this letterbox, with nothing placed.
    void Begin(const Letterbox& box) {
        box_ = box;
        placement_ = {};
    }
    /// Places what is drawn from now on (see Placement).
    void Place(const Placement& placement) { placement_ = placement; }
    const Letterbox& Box() const { return box_; }
    SDL_Renderer* Sdl() const { return renderer_; }
    TextCache& Texts() { return texts_; }
    /// A 1 x 1 white texture, and a white disc, for tinted shapes.
    SDL_Texture* White() const { return white_; }
    SDL_Texture* Disc() const { return disc_; }
    /// Fills a rectangle of window pixels with a colour, by the renderer's fastest way.
    void Solid(const SDL_FRect& r, SDL_Color c);

    /// The canvas rectangle in window pixels, as placed.
    SDL_FRect ToWindow(Rect r) const;

    void FillRect(Rect r, Color c);
    /// A rectangle with a vertical gradient from top to bottom.
    void FillGradient(Rect r, Color top, Color bottom);
    /// A rectangle with rounded corners (radius in canvas pixels) and a vertical gradient.
    void FillRounded(Rect r, float radius, Color top, Color bottom);
    void FillRounded(Rect r, float radius, Color c) { FillRounded(r, radius, c, c); }
    /// A filled circle.
    void FillCircle(float cx, float cy, float radius, Color c);
    /// A filled triangle.
    void FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, Color c);
    /// The picture stretched over the rectangle, tinted.
    void Image(SDL_Texture* texture, Rect r, Color tint);
    /// The text in the rectangle: aligned horizontally, centred vertically, wrapped or shrunk to fit.
    /// A shadow (when its alpha is above 0) is drawn a little below and right of the text. Returns
    /// the drawn width in canvas pixels (0 when nothing was drawn).
    float Text(std::string_view text, Rect r, const TextStyle& style, Color color,
               Color shadow = {0, 0, 0, 0});

private:
    SDL_FPoint ToWindow(float x, float y) const;
    /// The colour faded by the placement.
    Color Placed(Color c) const { return {c.r, c.g, c.b, c.a * placement_.alpha}; }
    /// Draws the vertices gathered so far with the texture (the white one by default).
    void Flush(SDL_Texture* texture = nullptr);
    /// Copies a quarter of the disc (0 top left, 1 top right, 2 bottom right, 3 bottom left).
    void Corner(int quarter, const SDL_FRect& r, SDL_Color c);
    /// Horizontal bands from top to bottom (whole window pixels), the colour going top to bottom.
    void Bands(float x0, float x1, float y0, float y1, Color top, Color bottom);

    SDL_Renderer* renderer_;
    bool software_ = false;
    SDL_Texture* white_ = nullptr;
    SDL_Texture* disc_ = nullptr;
    TextCache& texts_;
    Letterbox box_;
    Placement placement_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};
