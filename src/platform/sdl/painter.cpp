#include "platform/sdl/painter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCornerSegments = 7;
constexpr int kCircleSegments = 40;
constexpr float kHalfPi = 1.5707963f;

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

Color Shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Color Fade(Color c, float k) {
    return {c.r, c.g, c.b, c.a * k};
}

SDL_Texture* MakeWhiteTexture(SDL_Renderer* renderer) {
    SDL_Texture* white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!white) return nullptr;
    const Uint32 pixel = 0xFFFFFFFFu;
    SDL_UpdateTexture(white, nullptr, &pixel, 4);
    SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    return white;
}

Painter::Painter(SDL_Renderer* renderer, TextCache& texts, SDL_Texture* white)
    : renderer_(renderer), white_(white), texts_(texts) {
    vertices_.reserve(256);
    indices_.reserve(512);
}

SDL_FPoint Painter::ToWindow(float x, float y) const {
    return {box_.x + x * box_.scale, box_.y + y * box_.scale};
}

SDL_FRect Painter::ToWindow(Rect r) const {
    return {box_.x + r.x * box_.scale, box_.y + r.y * box_.scale, r.w * box_.scale, r.h * box_.scale};
}

void Painter::Flush() {
    if (!vertices_.empty())
        SDL_RenderGeometry(renderer_, white_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.empty() ? nullptr : indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void Painter::FillRect(Rect r, Color c) {
    FillGradient(r, c, c);
}

void Painter::FillGradient(Rect r, Color top, Color bottom) {
    if ((top.a <= 0 && bottom.a <= 0) || r.w <= 0 || r.h <= 0) return;
    const SDL_FRect f = ToWindow(r);
    const SDL_Color t = ToSdl(top), b = ToSdl(bottom);
    vertices_.push_back({{f.x, f.y}, t, {0, 0}});
    vertices_.push_back({{f.x + f.w, f.y}, t, {0, 0}});
    vertices_.push_back({{f.x + f.w, f.y + f.h}, b, {0, 0}});
    vertices_.push_back({{f.x, f.y + f.h}, b, {0, 0}});
    indices_.insert(indices_.end(), {0, 1, 2, 0, 2, 3});
    Flush();
}

void Painter::FillRounded(Rect r, float radius, Color top, Color bottom) {
    if ((top.a <= 0 && bottom.a <= 0) || r.w <= 0 || r.h <= 0) return;
    radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) / 2);
    if (radius * box_.scale < 1) {
        FillGradient(r, top, bottom);
        return;
    }
    auto colourAt = [&](float y) { return ToSdl(Mix(top, bottom, std::clamp((y - r.y) / r.h, 0.0f, 1.0f))); };
    vertices_.push_back({ToWindow(r.x + r.w / 2, r.y + r.h / 2), colourAt(r.y + r.h / 2), {0, 0}});
    // Corner centres, clockwise from the top right, each with the angle its arc starts at.
    const float cx[4] = {r.x + r.w - radius, r.x + r.w - radius, r.x + radius, r.x + radius};
    const float cy[4] = {r.y + radius, r.y + r.h - radius, r.y + r.h - radius, r.y + radius};
    for (int corner = 0; corner < 4; ++corner) {
        const float start = -kHalfPi + kHalfPi * static_cast<float>(corner);
        for (int i = 0; i <= kCornerSegments; ++i) {
            const float a = start + kHalfPi * static_cast<float>(i) / kCornerSegments;
            const float x = cx[corner] + std::cos(a) * radius, y = cy[corner] + std::sin(a) * radius;
            vertices_.push_back({ToWindow(x, y), colourAt(y), {0, 0}});
        }
    }
    const int rim = static_cast<int>(vertices_.size()) - 1;
    for (int i = 1; i <= rim; ++i) indices_.insert(indices_.end(), {0, i, i == rim ? 1 : i + 1});
    Flush();
}

void Painter::FillCircle(float cx, float cy, float radius, Color c) {
    if (c.a <= 0 || radius <= 0) return;
    const SDL_Color s = ToSdl(c);
    vertices_.push_back({ToWindow(cx, cy), s, {0, 0}});
    for (int i = 0; i < kCircleSegments; ++i) {
        const float a = 4 * kHalfPi * static_cast<float>(i) / kCircleSegments;
        vertices_.push_back({ToWindow(cx + std::cos(a) * radius, cy + std::sin(a) * radius), s, {0, 0}});
    }
    for (int i = 1; i <= kCircleSegments; ++i) indices_.insert(indices_.end(), {0, i, i == kCircleSegments ? 1 : i + 1});
    Flush();
}

void Painter::FillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, Color c) {
    if (c.a <= 0) return;
    const SDL_Color s = ToSdl(c);
    vertices_.push_back({ToWindow(x0, y0), s, {0, 0}});
    vertices_.push_back({ToWindow(x1, y1), s, {0, 0}});
    vertices_.push_back({ToWindow(x2, y2), s, {0, 0}});
    Flush();
}

void Painter::Image(SDL_Texture* texture, Rect r, Color tint) {
    if (!texture || tint.a <= 0) return;
    const SDL_Color s = ToSdl(tint);
    SDL_SetTextureColorMod(texture, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(texture, s.a);
    const SDL_FRect f = ToWindow(r);
    SDL_RenderCopyF(renderer_, texture, nullptr, &f);
}

void Painter::Text(std::string_view text, Rect r, const TextStyle& style, Color color, Color shadow) {
    if (text.empty() || color.a <= 0) return;
    const SDL_FRect f = ToWindow(r);
    const TextImage image = texts_.Get(text, style, box_.scale, f.w, f.h);
    if (!image.texture) return;
    const auto w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    float x = f.x + (f.w - w) / 2;
    if (style.align == TextAlign::Left) x = f.x;
    if (style.align == TextAlign::Right) x = f.x + f.w - w;
    // Whole pixels keep the glyphs sharp.
    SDL_FRect at{std::round(x), std::round(f.y + (f.h - h) / 2), w, h};
    if (shadow.a > 0) {
        const float off = std::max(1.0f, std::round(2 * box_.scale));
        const SDL_Color s = ToSdl(shadow);
        SDL_SetTextureColorMod(image.texture, s.r, s.g, s.b);
        SDL_SetTextureAlphaMod(image.texture, s.a);
        SDL_FRect shadowAt{at.x + off, at.y + off, w, h};
        SDL_RenderCopyF(renderer_, image.texture, nullptr, &shadowAt);
    }
    const SDL_Color c = ToSdl(color);
    SDL_SetTextureColorMod(image.texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(image.texture, c.a);
    SDL_RenderCopyF(renderer_, image.texture, nullptr, &at);
}
