/*
 * Turns shapes, pictures and text given in canvas coordinates into SDL draw calls in window
 * pixels. Colours go through Placed and points through ToWindow, which applies the current
 * placement and then the letterbox. Plain fills tint a one-pixel white texture, circles and
 * rounded corners tint a white disc, and gradients, triangles and glyphs gather vertices that
 * Flush draws and clears. A software renderer gets plain fills and stepped gradients instead.
 */
#include "platform/sdl/painter.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/texture_cache.h"

namespace {

// Clamping comes before the cast, so an overbright 1.2 gives 255 instead of a value that does not
// fit; 0.5 gives 128.
Uint8 Byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

SDL_Color ToSdl(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

// Scales the brightness and keeps the alpha. A k above 1 may push a channel past 1, which Byte
// cuts back on conversion.
Color Shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Scales the alpha alone, so the colour itself stays the same.
Color Fade(Color c, float k) {
    return {c.r, c.g, c.b, c.a * k};
}

namespace {

constexpr int kDiscSize = 64;

// Expects size x size pixels of 4 bytes, hence the row length of size * 4. On failure it returns
// null, which the drawing methods handle by falling back to plain fills.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, int size, const std::vector<Uint32>& pixels) {
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels.data(), size * 4);
    KeepTexturing(t);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

/// A white disc filling the picture, its rim soft over about one of its pixels.
std::vector<Uint32> DiscPixels() {
    std::vector<Uint32> pixels(kDiscSize * kDiscSize);
    const float half = kDiscSize / 2.0f;
    for (int y = 0; y < kDiscSize; ++y)
        for (int x = 0; x < kDiscSize; ++x) {
            // Distances are measured from pixel centres. At x 63, y 32 the distance is about
            // 31.504, so the alpha is 32 - 31.504 + 0.5 = 0.996, stored as 254; in the picture's
            // corner it is clamped to 0.
            const float dx = static_cast<float>(x) + 0.5f - half, dy = static_cast<float>(y) + 0.5f - half;
            const float a = std::clamp(half - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            // Transparent pixels stay white too; were they black, linear scaling would mix a dark
            // fringe into the rim.
            pixels[static_cast<std::size_t>(y * kDiscSize + x)] =
                0x00FFFFFFu | static_cast<Uint32>(std::lround(a * 255)) << 24;
        }
    return pixels;
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer, TextCache& texts, bool smooth) : renderer_(renderer), texts_(texts) {
    SDL_RendererInfo info;
    // If the query fails the renderer counts as not being software, and the textured path is used.
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    white_ = MakeTexture(renderer_, 1, {0xFFFFFFFFu});
    disc_ = MakeTexture(renderer_, kDiscSize, DiscPixels());
    if (!smooth && disc_) SDL_SetTextureScaleMode(disc_, SDL_ScaleModeNearest);
    vertices_.reserve(256);
    indices_.reserve(512);
}

// The textures belong to the renderer, so the painter has to be destroyed before it.
Painter::~Painter() {
    if (white_) SDL_DestroyTexture(white_);
    if (disc_) SDL_DestroyTexture(disc_);
}

// The placement scales about its pivot, then shifts; the letterbox comes last. With pivot 360,
// scale 0.5 and dx 10, x 460 becomes 360 + 50 + 10 = 420; a box at 100 with scale 0.5 puts that at
// window pixel 310.
SDL_FPoint Painter::ToWindow(float x, float y) const {
    const Placement& p = placement_;
    const float px = p.pivotX + (x - p.pivotX) * p.scale + p.dx, py = p.pivotY + (y - p.pivotY) * p.scale + p.dy;
    return {box_.x + px * box_.scale, box_.y + py * box_.scale};
}

SDL_FRect Painter::ToWindow(Rect r) const {
    const SDL_FPoint at = ToWindow(r.x, r.y);
    const float k = box_.scale * placement_.scale;
    return {at.x, at.y, r.w * k, r.h * k};
}

// Geometry takes its colour from the vertices, so a tint that Solid left on the white texture has
// no effect here. Without indices, three vertices in a row make a triangle. Clearing afterwards
// keeps one shape's vertices out of the next.
void Painter::Flush(SDL_Texture* texture) {
    if (!vertices_.empty())
        SDL_RenderGeometry(renderer_, texture ? texture : white_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.empty() ? nullptr : indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void Painter::Solid(const SDL_FRect& r, SDL_Color c) {
    if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
    if (software_ || !white_) {
        // An opaque fill is a plain fill in software, several times faster than a blended one.
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &r);
        return;
    }
    // The white texture is shared, so its tint and alpha are set again before this copy.
    SDL_SetTextureColorMod(white_, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(white_, c.a);
    SDL_RenderCopyF(renderer_, white_, nullptr, &r);
}

// Quarters run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
// left. Quarter 2 thus copies the disc's part starting at (32, 32). Without the disc texture the
// corner is filled square.
void Painter::Corner(int quarter, const SDL_FRect& r, SDL_Color c) {
    if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
    if (!disc_) {
        Solid(r, c);
        return;
    }
    constexpr int kHalf = kDiscSize / 2;
    const SDL_Rect source{quarter == 1 || quarter == 2 ? kHalf : 0, quarter >= 2 ? kHalf : 0, kHalf, kHalf};
    SDL_SetTextureColorMod(disc_, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(disc_, c.a);
    SDL_RenderCopyF(renderer_, disc_, &source, &r);
}

void Painter::Bands(float x0, float x1, float y0, float y1, Color top, Color bottom) {
    if (x1 <= x0 || y1 <= y0) return;
    const bool flat = top == bottom;
    if (!software_ && !flat) {
        // GL shades the gradient itself: one quad with its colours at the corners.
        const SDL_Color t = ToSdl(top), b = ToSdl(bottom);
        vertices_.push_back({{x0, y0}, t, {0, 0}});
        vertices_.push_back({{x1, y0}, t, {0, 0}});
        vertices_.push_back({{x1, y1}, b, {0, 0}});
        vertices_.push_back({{x0, y1}, b, {0, 0}});
        indices_.insert(indices_.end(), {0, 1, 2, 0, 2, 3});
        Flush();
        return;
    }
    // Bands are at least 6 pixels high while there is more than one: 100 pixels give 16 bands, and
    // from 192 pixels the number stays at 32.
    const int count = flat ? 1 : std::clamp(static_cast<int>((y1 - y0) / 6), 1, 32);
    float from = y0;
    for (int i = 1; i <= count; ++i) {
        // Band edges are rounded and the last is y1 itself, so the bands meet without gaps and end
        // exactly at the edge. With y0 10 and 16 bands over 100 pixels, the first ends at
        // round(16.25) = 16.
        const float to =
            i == count ? y1 : std::round(y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(count));
        // The colour is sampled at the band's middle: four bands use 0.125, 0.375, 0.625 and
        // 0.875.
        const float t = count == 1 ? 0.5f : (static_cast<float>(i) - 0.5f) / static_cast<float>(count);
        Solid({x0, from, x1 - x0, to - from}, ToSdl(Mix(top, bottom, t)));
        from = to;
    }
}

void Painter::FillRect(Rect r, Color c) {
    FillGradient(r, c, c);
}

void Painter::FillGradient(Rect r, Color top, Color bottom) {
    top = Placed(top);
    bottom = Placed(bottom);
    if ((top.a <= 0 && bottom.a <= 0) || r.w <= 0 || r.h <= 0) return;
    // Whole pixels, so that neighbouring shapes meet without a seam or an overlap.
    const SDL_FRect f = ToWindow(r);
    // Both edges are rounded, not the width: a shape from 10.4 to 30.8 covers 10 to 31, and a
    // neighbour starting at 30.8 starts at 31 as well.
    Bands(std::round(f.x), std::round(f.x + f.w), std::round(f.y), std::round(f.y + f.h), top, bottom);
}

// Built from three bands and four corners that do not overlap, since a translucent colour would
// show darker or denser where two pieces were blended.
void Painter::FillRounded(Rect r, float radius, Color top, Color bottom) {
    top = Placed(top);
    bottom = Placed(bottom);
    if ((top.a <= 0 && bottom.a <= 0) || r.w <= 0 || r.h <= 0) return;
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) / 2);
    const SDL_FRect f = ToWindow(r);
    const float x0 = std::round(f.x), x3 = std::round(f.x + f.w), y0 = std::round(f.y),
                y3 = std::round(f.y + f.h);
    // The radius is limited again in whole window pixels, because rounding could make opposite
    // corners overlap: a shape 21 pixels high allows at most 10.
    const float rad = std::min(std::round(radius * box_.scale * placement_.scale),
                               std::floor(std::min(x3 - x0, y3 - y0) / 2));
    if (rad < 1) {
        Bands(x0, x3, y0, y3, top, bottom);
        return;
    }
    const float x1 = x0 + rad, x2 = x3 - rad, y1 = y0 + rad, y2 = y3 - rad;
    auto at = [&](float y) { return Mix(top, bottom, std::clamp((y - y0) / (y3 - y0), 0.0f, 1.0f)); };
    // A corner has a single tint, so the strips beside it are flat in the same colour. With a
    // height of 100 and a radius of 20, the upper strip takes the colour at 0.1 and the lower at
    // 0.9, while the middle runs from 0.2 to 0.8.
    const Color upper = at((y0 + y1) / 2), lower = at((y2 + y3) / 2);
    Bands(x1, x2, y0, y1, upper, upper);
    Bands(x0, x3, y1, y2, at(y1), at(y2));
    Bands(x1, x2, y2, y3, lower, lower);
    Corner(0, {x0, y0, rad, rad}, ToSdl(upper));
    Corner(1, {x2, y0, rad, rad}, ToSdl(upper));
    Corner(2, {x2, y2, rad, rad}, ToSdl(lower));
    Corner(3, {x0, y2, rad, rad}, ToSdl(lower));
}

void Painter::FillCircle(float cx, float cy, float radius, Color c) {
    c = Placed(c);
    if (c.a <= 0 || radius <= 0) return;
    const SDL_Color s = ToSdl(c);
    const SDL_FPoint centre = ToWindow(cx, cy);
    const float r = radius * box_.scale * placement_.scale;
    // The circle's edges are not rounded to whole pixels, so its centre keeps its fraction of a
    // pixel.
    const SDL_FRect f{centre.x - r, centre.y - r, 2 * r, 2 * r};
    if (!disc_) {
        Solid(f, s);
        return;
    }
    SDL_SetTextureColorMod(disc_, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(disc_, s.a);
    SDL_RenderCopyF(renderer_, disc_, nullptr, &f);
}

void Painter::FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, Color c) {
    c = Placed(c);
    if (c.a <= 0) return;
    const SDL_Color s = ToSdl(c);
    // Texture coordinates of 0 suffice, as the white texture has a single pixel. The corners may
    // be given in either turning direction.
    vertices_.push_back({ToWindow(x0, y0), s, {0, 0}});
    vertices_.push_back({ToWindow(x1, y1), s, {0, 0}});
    vertices_.push_back({ToWindow(x2, y2), s, {0, 0}});
    Flush();
}

void Painter::Image(SDL_Texture* texture, Rect r, Color tint) {
    tint = Placed(tint);
    if (!texture || tint.a <= 0) return;
    const SDL_Color s = ToSdl(tint);
    // The tint stays set on the caller's texture after the call.
    SDL_SetTextureColorMod(texture, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(texture, s.a);
    const SDL_FRect f = ToWindow(r);
    SDL_RenderCopyF(renderer_, texture, nullptr, &f);
}

// Returns the drawn width in canvas pixels, including the placement's scale but not the shadow, or
// 0 when nothing is drawn.
float Painter::Text(std::string_view text, Rect r, const TextStyle& style, Color color, Color shadow) {
    color = Placed(color);
    shadow = Placed(shadow);
    if (text.empty() || color.a <= 0) return 0;
    // Laid out at the box's own size, so a scaled placement reuses the layout made for it.
    const TextLayout& layout = texts_.Get(text, style, box_.scale, r.w * box_.scale, r.h * box_.scale);
    SDL_Texture* atlas = texts_.Atlas();
    if (layout.glyphs.empty() || !atlas) return 0;
    const float k = placement_.scale;
    const SDL_FRect f = ToWindow(r);
    const float w = static_cast<float>(layout.width) * k, h = static_cast<float>(layout.height) * k;
    // Text wider than its box is not clipped here: centred, it sticks out equally on both sides.
    float x = f.x + (f.w - w) / 2;
    if (style.align == TextAlign::Left) x = f.x;
    if (style.align == TextAlign::Right) x = f.x + f.w - w;
    // Whole pixels keep the glyphs sharp.
    const float left = std::round(x), top = std::round(f.y + (f.h - h) / 2);
    const float texelU = 1.0f / static_cast<float>(texts_.AtlasWidth());
    const float texelV = 1.0f / static_cast<float>(texts_.AtlasHeight());
    auto glyphs = [&](float dx, float dy, SDL_Color c) {
        for (const GlyphQuad& g : layout.glyphs) {
            const float x0 = left + g.x * k + dx, y0 = top + g.y * k + dy, x1 = x0 + g.w * k, y1 = y0 + g.h * k;
            const float u0 = g.u * texelU, v0 = g.v * texelV, u1 = (g.u + g.w) * texelU, v1 = (g.v + g.h) * texelV;
            // Indices count from the vertices already gathered, so the shadow's glyphs and the
            // text's share one batch: the second glyph uses 4 to 7.
            const auto base = static_cast<int>(vertices_.size());
            vertices_.push_back({{x0, y0}, c, {u0, v0}});
            vertices_.push_back({{x1, y0}, c, {u1, v0}});
            vertices_.push_back({{x1, y1}, c, {u1, v1}});
            vertices_.push_back({{x0, y1}, c, {u0, v1}});
            indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    };
    if (shadow.a > 0) {
        // The offset is 2 canvas pixels in whole window pixels, at least 1: a scale of 1.5 gives 3
        // and a scale of 0.2 still gives 1.
        const float off = std::max(1.0f, std::round(2 * box_.scale));
        glyphs(off, off, ToSdl(shadow));
    }
    glyphs(0, 0, ToSdl(color));
    // The shadow's quads come first in the batch, so the text lies above the shadow of
    // neighbouring glyphs too.
    Flush(atlas);
    return box_.scale > 0 ? w / box_.scale : 0;
}
