#include "platform/sdl/world_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/sdl/painter.h"
#include "platform/widgets.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSpriteSize = 64;
constexpr int kTrail = 3;             // positions drawn per spark: where it is and where it just was
constexpr float kTrailStep = 0.035f;  // seconds between them
constexpr float kSparkDrop = 0.9f;    // world units a second squared that sparks sink by
constexpr int kMaxSparks = 512;       // per effect; more would only cost

/// A white picture whose alpha is shape(distance from the centre in radii, 0..1 and beyond).
template <class Shape>
SDL_Texture* MakeRoundTexture(SDL_Renderer* renderer, Shape shape) {
    std::vector<std::uint32_t> pixels(kSpriteSize * kSpriteSize);
    const float half = kSpriteSize / 2.0f;
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float a = std::clamp(shape(std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
            const auto alpha = static_cast<std::uint32_t>(std::lround(a * 255));
            pixels[static_cast<std::size_t>(y * kSpriteSize + x)] = 0x00FFFFFFu | alpha << 24;
        }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             kSpriteSize, kSpriteSize);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSpriteSize * 4);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

std::uint32_t HashName(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

/// A well-mixed number from a seed and an index, as a fraction 0..1.
float Unit(std::uint32_t seed, std::uint32_t index) {
    std::uint32_t x = seed ^ (index * 0x9E3779B9u);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<float>(x >> 8) / 16777216.0f;
}

bool Visible(const SceneObject& o) {
    return o.ActiveInHierarchy() && !o.Destroyed();
}

}  // namespace

WorldDrawer::WorldDrawer(SDL_Renderer* renderer, TextureCache& textures, Painter& painter)
    : renderer_(renderer), textures_(textures), painter_(painter) {
    glow_ = MakeRoundTexture(renderer_, [](float d) {
        const float fall = std::max(0.0f, 1.0f - d);
        return fall * fall * (0.6f + 0.4f * fall) + (d < 0.25f ? 0.35f * (1 - d / 0.25f) : 0);
    });
    if (glow_) SDL_SetTextureBlendMode(glow_, SDL_BLENDMODE_ADD);
    drawn_.reserve(128);
    vertices_.reserve(1024);
    indices_.reserve(1536);
}

WorldDrawer::~WorldDrawer() {
    if (glow_) SDL_DestroyTexture(glow_);
}

void WorldDrawer::Draw(const Engine& engine, const Letterbox& box) {
    const Camera* camera = nullptr;
    for (const auto& o : engine.Objects()) {
        if (!Visible(*o)) continue;
        for (const auto& c : o->Components())
            if (auto* cam = dynamic_cast<const Camera*>(c.get());
                cam && (!camera || cam->depth > camera->depth))
                camera = cam;
    }
    if (!camera || camera->viewHeight <= 0 || box.scale <= 0) return;

    // The camera's view fits the canvas; the world goes on beside it to the window's edges.
    View view;
    const Vec3 at = camera->Object().transform().Position();
    view.cameraX = at.x;
    view.cameraY = at.y;
    view.halfWidth = static_cast<float>(box.windowWidth) / 2;
    view.halfHeight = static_cast<float>(box.windowHeight) / 2;
    view.centreX = box.x + kCanvasWidth * box.scale / 2;
    view.centreY = box.y + kCanvasHeight * box.scale / 2;
    view.pixelsPerUnit = kCanvasHeight * box.scale / camera->viewHeight;

    drawn_.clear();
    int order = 0;
    for (const auto& o : engine.Objects()) {
        if (!Visible(*o)) continue;
        for (const auto& c : o->Components())
            if (auto* r = dynamic_cast<const Renderer*>(c.get()); r && r->enabled)
                drawn_.push_back({r->layer, order++, r});
    }
    std::sort(drawn_.begin(), drawn_.end(), [](const Drawn& a, const Drawn& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    for (const Drawn& d : drawn_) {
        if (d.renderer->backdrop)
            DrawBackdrop(*d.renderer, view);
        else
            DrawRenderer(*d.renderer, view);
    }
    DrawSparks(engine, view);
}

void WorldDrawer::DrawBackdrop(const Renderer& renderer, const View& view) {
    const Vec3 p = renderer.Object().transform().Position();
    const float w = renderer.width * view.pixelsPerUnit, h = renderer.height * view.pixelsPerUnit;
    SDL_Texture* texture = renderer.shape == Renderer::Shape::Quad ? textures_.Get(renderer.material.mainTexture) : nullptr;
    if (w <= 0 || h <= 0) return;
    const SDL_Color tint = ToSdl(renderer.material.color);
    const float x0 = view.centreX + (p.x - view.cameraX) * view.pixelsPerUnit - w / 2;
    const float y0 = view.centreY - (p.y - view.cameraY) * view.pixelsPerUnit - h / 2;
    // Copies side by side continue a sky whose colours change only with height; above and below,
    // mirrored copies continue its gradient without a step.
    const int across = static_cast<int>(std::ceil((view.halfWidth - w / 2) / w)) + 1;
    const int down = static_cast<int>(std::ceil((view.halfHeight - h / 2) / h)) + 1;
    for (int j = -down; j <= down; ++j)
        for (int i = -across; i <= across; ++i) {
            const SDL_FRect r{x0 + static_cast<float>(i) * w, y0 + static_cast<float>(j) * h, w, h};
            if (r.x > 2 * view.halfWidth || r.y > 2 * view.halfHeight || r.x + w < 0 || r.y + h < 0) continue;
            if (!texture) {
                painter_.Solid(r, tint);
                continue;
            }
            const int flip = j % 2 != 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
            SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(texture, tint.a);
            SDL_RenderCopyExF(renderer_, texture, nullptr, &r, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        }
}

void WorldDrawer::PushQuad(const View& view, float x, float y, float halfW, float halfH, float radians,
                           SDL_Color top, SDL_Color bottom) {
    const float c = std::cos(radians), s = std::sin(radians);
    const auto base = static_cast<int>(vertices_.size());
    // Corners clockwise from the top left, in the object's own axes (y up).
    const float lx[4] = {-halfW, halfW, halfW, -halfW};
    const float ly[4] = {halfH, halfH, -halfH, -halfH};
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const float wx = x + lx[i] * c - ly[i] * s;
        const float wy = y + lx[i] * s + ly[i] * c;
        const SDL_FPoint p{view.centreX + (wx - view.cameraX) * view.pixelsPerUnit,
                           view.centreY - (wy - view.cameraY) * view.pixelsPerUnit};
        vertices_.push_back({p, i < 2 ? top : bottom, {u[i], v[i]}});
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void WorldDrawer::Flush(SDL_Texture* texture) {
    if (!vertices_.empty())
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void WorldDrawer::DrawRenderer(const Renderer& renderer, const View& view) {
    const Transform& t = renderer.Object().transform();
    const Vec3 p = t.Position();
    const float radians = t.Euler().z * kPi / 180;
    const float halfW = renderer.width / 2, halfH = renderer.height / 2;
    const float reach = std::hypot(halfW, halfH) * view.pixelsPerUnit;
    const float sx = (p.x - view.cameraX) * view.pixelsPerUnit,
                sy = (p.y - view.cameraY) * view.pixelsPerUnit;
    if (std::abs(sx) > view.halfWidth + reach || std::abs(sy) > view.halfHeight + reach) return;

    const Color colour = renderer.material.color;
    const SDL_Color flat = ToSdl(colour);
    // Upright pictures and plain rectangles go as rectangle copies, the software renderer's fast path.
    const bool upright = std::abs(std::remainder(radians, 2 * kPi)) < 1e-4f;
    if (upright && (renderer.shape == Renderer::Shape::Quad || colour.a < 0.99f)) {
        const SDL_FRect r{view.centreX + sx - halfW * view.pixelsPerUnit,
                          view.centreY - sy - halfH * view.pixelsPerUnit, 2 * halfW * view.pixelsPerUnit,
                          2 * halfH * view.pixelsPerUnit};
        SDL_Texture* texture =
            renderer.shape == Renderer::Shape::Quad ? textures_.Get(renderer.material.mainTexture) : nullptr;
        if (texture) {
            SDL_SetTextureColorMod(texture, flat.r, flat.g, flat.b);
            SDL_SetTextureAlphaMod(texture, flat.a);
            SDL_RenderCopyF(renderer_, texture, nullptr, &r);
            return;
        }
        if (renderer.shape != Renderer::Shape::Circle) {
            painter_.Solid(r, flat);
            return;
        }
    }
    // Solid boxes and discs get a darker rim and a light-to-dark face, so obstacles read at a glance.
    const float border = std::min(3.0f, std::min(halfW, halfH) * view.pixelsPerUnit / 4) / view.pixelsPerUnit;
    const bool rimmed = colour.a >= 0.99f && std::min(halfW, halfH) * view.pixelsPerUnit >= 6;
    switch (renderer.shape) {
        case Renderer::Shape::Quad: {
            SDL_Texture* texture = textures_.Get(renderer.material.mainTexture);
            PushQuad(view, p.x, p.y, halfW, halfH, radians, flat, flat);
            Flush(texture ? texture : painter_.White());
            break;
        }
        case Renderer::Shape::Box:
        case Renderer::Shape::Circle:
            // A solid shape: a darker rim under a lit face, or one flat colour when too small or seen through.
            if (rimmed) {
                const SDL_Color rim = ToSdl(Shade(colour, 0.55f));
                PushQuad(view, p.x, p.y, halfW, halfH, radians, rim, rim);
                PushQuad(view, p.x, p.y, halfW - border, halfH - border, radians, ToSdl(Shade(colour, 1.18f)),
                         ToSdl(Shade(colour, 0.85f)));
            } else {
                PushQuad(view, p.x, p.y, halfW, halfH, radians, flat, flat);
            }
            Flush(renderer.shape == Renderer::Shape::Box ? painter_.White() : painter_.Disc());
            break;
    }
}

void WorldDrawer::DrawSparks(const Engine& engine, const View& view) {
    if (!glow_) return;
    const double now = engine.Time().time;
    for (const auto& o : engine.Objects()) {
        if (!Visible(*o)) continue;
        const ParticleEffect* fx = o->Get<ParticleEffect>();
        if (!fx || fx->startedAt < 0 || fx->lifetime <= 0 || fx->sparks <= 0) continue;
        double age = now - fx->startedAt;
        if (age < 0) continue;
        std::uint32_t burst = 0;
        if (fx->loop) {
            burst = static_cast<std::uint32_t>(age / fx->lifetime);
            age = std::fmod(age, static_cast<double>(fx->lifetime));
        } else if (age > fx->lifetime) {
            continue;
        }
        const std::uint32_t seed = HashName(o->Name()) ^ (burst * 0x85EBCA6Bu);
        const Vec3 origin = o->transform().Position();
        const float lifetime = fx->lifetime;
        const int sparks = std::min(fx->sparks, kMaxSparks);
        for (int i = 0; i < sparks; ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            const float angle = 2 * kPi * (static_cast<float>(i) + 0.8f * (Unit(seed, index * 3) - 0.5f)) /
                                static_cast<float>(sparks);
            const float speed = fx->speed * (0.45f + 0.55f * Unit(seed, index * 3 + 1));
            const float flicker = Unit(seed, index * 3 + 2) * 40;
            for (int k = 0; k < kTrail; ++k) {
                const float t = static_cast<float>(age) - kTrailStep * static_cast<float>(k);
                if (t < 0) break;
                const float life = t / lifetime;
                const float distance = speed * t * (1 - 0.45f * life);
                const float x = origin.x + std::cos(angle) * distance;
                const float y = origin.y + std::sin(angle) * distance - kSparkDrop * t * t;
                const float fade = std::pow(std::max(0.0f, 1 - life), 1.3f) *
                                   (1 - 0.3f * static_cast<float>(k)) *
                                   (0.75f + 0.25f * std::sin(t * 40 + flicker));
                const float size = (0.24f - 0.05f * static_cast<float>(k)) * (1 - 0.4f * life);
                // White-hot at the start, the effect's colour soon after.
                const float hot = std::max(0.0f, 1 - life * 4);
                const Color c{fx->color.r + (1 - fx->color.r) * hot, fx->color.g + (1 - fx->color.g) * hot,
                              fx->color.b + (1 - fx->color.b) * hot, fx->color.a * fade};
                const SDL_Color s = ToSdl(c);
                PushQuad(view, x, y, size, size, 0, s, s);
            }
        }
    }
    Flush(glow_);
}
