/*
 * Draws one frame of the world from the live scene objects. Draw first sorts the parts of visible
 * objects into per-kind lists, then works out one View that maps world units to window pixels,
 * then runs the passes back to front. Passes that build quads share one vertex and index buffer,
 * which Flush submits with a single texture and empties, so a pass has to flush before quads for
 * another texture are added. Stars, debris and sparks store no positions between frames: each
 * place is computed again from a hashed seed and the time.
 */
#include "platform/sdl/world_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/random.h"
#include "platform/engine/widgets.h"
#include "platform/sdl/painter.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSpriteSize = 64;
constexpr int kTrail = 3;             // positions drawn per spark: where it is and where it just was
constexpr float kTrailStep = 0.035f;  // seconds between them
constexpr float kSparkDrop = 0.9f;    // world units a second squared that sparks sink by
constexpr int kMaxSparks = 512;       // per effect; more would only cost
constexpr std::size_t kBatch = 1024;  // vertices of sparks handed to the GPU at once

/// One layer of the star field: how much it moves with the camera, how far apart and how large
/// its stars are (world units), and how bright.
struct StarLayer {
    float parallax, cell, size, light;
    int perCell;
};
// Listed from far to near, which is also the order they are appended and so painted in.
constexpr StarLayer kStarLayers[] = {
    {0.08f, 2.0f, 0.05f, 0.45f, 3},
    {0.25f, 2.8f, 0.075f, 0.65f, 2},
    {0.55f, 3.6f, 0.11f, 0.9f, 1},
};

/// A white picture whose alpha is shape(distance from the centre in radii, 0..1 and beyond).
template <class Shape>
SDL_Texture* MakeRoundTexture(SDL_Renderer* renderer, Shape shape) {
    std::vector<std::uint32_t> pixels(kSpriteSize * kSpriteSize);
    const float half = kSpriteSize / 2.0f;
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            // Sampled at pixel centres, so the picture is symmetric: with 64 pixels, column 0
            // gives -0.984 and column 63 gives +0.984. Corners lie about 1.39 radii out, so a
            // shape must cope with distances above 1.
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float a = std::clamp(shape(std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
            const auto alpha = static_cast<std::uint32_t>(std::lround(a * 255));
            // The colour stays white even where alpha is 0, so linear filtering brings no dark
            // fringe in at the edge and tinting gives the exact colour asked for.
            pixels[static_cast<std::size_t>(y * kSpriteSize + x)] = 0x00FFFFFFu | alpha << 24;
        }
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             kSpriteSize, kSpriteSize);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kSpriteSize * 4);
    KeepTexturing(texture);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// 32-bit FNV-1a, with the unsigned wrap-around it relies on. The same name gives the same number
// in every frame, which keeps an effect's pattern steady. The cast stops bytes above 127 from
// sign-extending where char is signed.
std::uint32_t HashName(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// Folds one more value into a running hash. The order of folding matters, so cell (1, 2) and cell
// (2, 1) get different seeds, and the added constant keeps h equal to v from collapsing to zero.
std::uint32_t Mix(std::uint32_t h, std::uint32_t v) {
    return (h ^ v) * 16777619u + 0x9E3779B9u;
}

/// A well-mixed number from a seed and an index, as a fraction 0..1.
float Unit(std::uint32_t seed, std::uint32_t index) {
    // The odd multiplier maps different indices to different 32-bit values and spreads small
    // neighbouring ones over the high bits. Index 0 leaves the seed as it is.
    return Random::Scatter(seed ^ (index * 0x9E3779B9u));
}

bool Visible(const SceneObject& o) {
    return o.ActiveInHierarchy() && !o.Destroyed();
}

// Does not clamp t, so a caller keeps it within 0..1 itself, as DrawTrails does.
Color Between(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

WorldDrawer::WorldDrawer(SDL_Renderer* renderer, TextureCache& textures, Painter& painter)
    : renderer_(renderer), textures_(textures), painter_(painter) {
    // A soft fall-off plus a bright core inside a quarter of the radius. At the centre the sum is
    // 1.35, clamped to full alpha; at 0.25 it is about 0.51, at 0.5 it is 0.2, and from 1 outward
    // it is 0.
    glow_ = MakeRoundTexture(renderer_, [](float d) {
        const float fall = std::max(0.0f, 1.0f - d);
        return fall * fall * (0.6f + 0.4f * fall) + (d < 0.25f ? 0.35f * (1 - d / 0.25f) : 0);
    });
    // Additive blending makes overlapping glows brighten each other, so the order of sparks within
    // a batch does not matter.
    if (glow_) SDL_SetTextureBlendMode(glow_, SDL_BLENDMODE_ADD);
    drawn_.reserve(128);
    vertices_.reserve(kBatch);
    // A quad takes 4 vertices and 6 indices, hence the 3/2. A full batch is 256 quads, so sparks
    // fit the reserved space exactly; the other passes may grow it.
    indices_.reserve(kBatch * 3 / 2);
}

WorldDrawer::~WorldDrawer() {
    // SDL_DestroyRenderer also frees the renderer's textures, so this object has to be destroyed
    // before its renderer.
    if (glow_) SDL_DestroyTexture(glow_);
}

// Rebuilds the lists from nothing for each frame; clearing keeps their capacity. The pointers
// belong to the scene's objects and hold only as long as those parts do. Each part lands in the
// first list whose type it matches.
void WorldDrawer::Collect(const Engine& engine) {
    camera_ = nullptr;
    covered_ = false;
    drawn_.clear();
    sparks_.clear();
    trails_.clear();
    shakes_.clear();
    debris_.clear();
    // Numbers the enabled renderers in scene order, to settle ties between equal layers.
    int order = 0;
    for (const auto& o : engine.Objects()) {
        if (!Visible(*o)) continue;
        for (const auto& c : o->Components()) {
            const Component* part = c.get();
            if (auto* r = dynamic_cast<const Renderer*>(part)) {
                if (r->enabled) drawn_.push_back({r->layer, order++, r});
            } else if (auto* cam = dynamic_cast<const Camera*>(part)) {
                // The strict comparison means that, among cameras of equal depth, the first one
                // found wins.
                if (!camera_ || cam->depth > camera_->depth) camera_ = cam;
            } else if (auto* fx = dynamic_cast<const ParticleEffect*>(part)) {
                // Taken in whether it is playing or not; DrawSparks checks the start time, delay
                // and lifetime itself.
                sparks_.push_back(fx);
            } else if (auto* trail = dynamic_cast<const Trail*>(part)) {
                if (trail->Enabled()) trails_.push_back(trail);
            } else if (auto* shake = dynamic_cast<const CameraShake*>(part)) {
                shakes_.push_back(shake);
            } else if (auto* pieces = dynamic_cast<const Debris*>(part)) {
                debris_.push_back(pieces);
            } else if (dynamic_cast<const Backdrop*>(part)) {
                const Panel* panel = o->Get<Panel>();
                covered_ = covered_ || (panel && panel->enabled);
            }
        }
    }
}

void WorldDrawer::Draw(const Engine& engine, const Letterbox& box) {
    Collect(engine);
    // A zero view height would be divided by below, and a zero scale would give zero pixels per
    // unit, which the star field divides by.
    if (!camera_ || camera_->viewHeight <= 0 || box.scale <= 0) return;
    const bool effects = EffectsOn();
    const double now = engine.Time().time;

    // The camera's view fits the canvas; the world goes on beside it to the window's edges.
    View view;
    const Vec3 at = camera_->Object().transform().Position();
    view.cameraX = at.x;
    view.cameraY = at.y;
    // Shifting the camera before any pass runs makes stars, shapes and sparks shake together. The
    // sky is placed by the column and not by the camera, so it stays still.
    if (effects) {
        float dx = 0, dy = 0;
        Shake(now, dx, dy);
        view.cameraX += dx;
        view.cameraY += dy;
    }
    view.halfWidth = static_cast<float>(box.windowWidth) / 2;
    view.halfHeight = static_cast<float>(box.windowHeight) / 2;
    view.centreX = box.x + kCanvasWidth * box.scale / 2;
    view.centreY = box.y + kCanvasHeight * box.scale / 2;
    // A canvas 1000 window pixels high with a view height of 10 gives 100 pixels per unit. The
    // same factor serves both axes, so shapes keep their proportions.
    view.pixelsPerUnit = kCanvasHeight * box.scale / camera_->viewHeight;
    view.column = {box.x, box.y, kCanvasWidth * box.scale, kCanvasHeight * box.scale};
    view.clip = {0, 0, static_cast<float>(box.windowWidth), static_cast<float>(box.windowHeight)};

    // std::sort is not stable, so the order number is needed to keep equal layers from swapping
    // places between frames.
    std::sort(drawn_.begin(), drawn_.end(), [](const Drawn& a, const Drawn& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    // The iterator is shared by both loops: this one uses up the sky layers at the front of the
    // sorted list, and the later one carries on from there.
    auto d = drawn_.begin();
    for (; d != drawn_.end() && d->layer <= Renderer::kSkyLayer; ++d) DrawSky(*d->renderer, view);
    if (effects) DrawStarField(view, now);
    if (!covered_) {
        if (effects) DrawTrails(view, now);
        for (; d != drawn_.end(); ++d) DrawRenderer(*d->renderer, view);
    }
    if (effects) DrawDebris(view, now);
    DrawSparks(view, now);
}

// Adds to dx and dy without resetting them, so the caller starts them at zero and several shakes
// pile up.
void WorldDrawer::Shake(double time, float& dx, float& dy) const {
    for (const CameraShake* shake : shakes_) {
        if (shake->startedAt < 0 || shake->seconds <= 0) continue;
        const auto age = static_cast<float>(time - shake->startedAt);
        if (age < 0 || age >= shake->seconds) continue;
        // Squared below, so the shake dies away quickly at first: half way through, left is 0.5
        // and the amount is a quarter of the strength.
        const float left = 1 - age / shake->seconds;
        const float amount = shake->strength * left * left;
        // The two axes swing at different rates, so the camera wanders instead of tracing one
        // fixed line or ellipse. The offset depends on age alone.
        dx += amount * std::sin(age * 71.0f + 1.7f);
        dy += amount * std::cos(age * 59.0f + 0.4f);
    }
}

void WorldDrawer::PushQuad(const View& view, float x, float y, float halfW, float halfH, float radians,
                           SDL_Color top, SDL_Color bottom) {
    const float c = std::cos(radians), s = std::sin(radians);
    // Indices count from the start of the shared buffer, so this has to be read before the four
    // vertices are added, and both buffers have to be emptied together.
    const auto base = static_cast<int>(vertices_.size());
    // Corners clockwise from the top left, in the object's own axes (y up).
    const float lx[4] = {-halfW, halfW, halfW, -halfW};
    const float ly[4] = {halfH, halfH, -halfH, -halfH};
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        // Turns the corner counterclockwise about the centre: at 90 degrees the corner offset (1,
        // 0) becomes (0, 1).
        const float wx = x + lx[i] * c - ly[i] * s;
        const float wy = y + lx[i] * s + ly[i] * c;
        // World y grows upward and window y downward, hence the minus.
        const SDL_FPoint p{view.centreX + (wx - view.cameraX) * view.pixelsPerUnit,
                           view.centreY - (wy - view.cameraY) * view.pixelsPerUnit};
        // The first two corners are the top edge in the object's own axes, so a shaded face turns
        // with the object.
        vertices_.push_back({p, i < 2 ? top : bottom, {u[i], v[i]}});
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void WorldDrawer::PushSpark(const View& view, float x, float y, float size, Color colour) {
    const SDL_Color s = ToSdl(colour);
    // The size is half the side: 0.24 draws a square 0.48 units wide.
    PushQuad(view, x, y, size, size, 0, s, s);
    // A finale has thousands of sparks: drawn in batches, neither these buffers nor SDL's own,
    // which never shrink, grow to hold them all.
    if (vertices_.size() >= kBatch) FlushSparks();
}

// Sends the pending quads to SDL, then makes SDL run its queued commands at once, since it would
// otherwise hold them until a later flush or present. The spark passes also call it at their end
// for the last, partly filled batch.
void WorldDrawer::FlushSparks() {
    Flush(glow_);
    SDL_RenderFlush(renderer_);
}

// Emptying both buffers restarts the indices at zero for the next quads. With nothing pending it
// draws nothing.
void WorldDrawer::Flush(SDL_Texture* texture) {
    if (!vertices_.empty())
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void WorldDrawer::DrawSky(const Renderer& renderer, const View& view) {
    // The sky covers the play column whatever the camera looks at (the fireworks camera sits lower
    // than the one the sky rides on): its picture is scaled to cover the column, keeping its shape,
    // and centred. Beside (and above or below) the column, mirrored copies carry it on to the
    // window's edges without a seam, since a sky's colours change with height only.
    const SDL_Color tint = ToSdl(renderer.material.color);
    SDL_Texture* texture =
        renderer.shape == Renderer::Shape::Quad ? textures_.Get(renderer.material.mainTexture) : nullptr;
    // Without a picture the tint alone fills the whole window, not just the column.
    if (!texture) {
        painter_.Solid(view.clip, tint);
        return;
    }
    const Texture& picture = *renderer.material.mainTexture;
    const SDL_FRect& column = view.column;
    // The larger ratio covers the column where the smaller would leave gaps. For a 900x1600 column
    // and a 1000x1600 picture the ratios are 0.9 and 1.0; 1.0 is taken and the picture hangs over
    // by 50 pixels on each side.
    const float scale = std::max(column.w / static_cast<float>(picture.width),
                                 column.h / static_cast<float>(picture.height));
    const float w = static_cast<float>(picture.width) * scale, h = static_cast<float>(picture.height) * scale;
    const SDL_FRect cover{column.x + (column.w - w) / 2, column.y + (column.h - h) / 2, w, h};
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);
    // Copies needed on each side of the column: a window 1920 wide with a column 600 wide leaves
    // 660 a side, or 1.1 columns, so 2. A window no wider than the column needs none.
    const int across = static_cast<int>(std::ceil((view.clip.w - column.w) / 2 / column.w));
    const int down = static_cast<int>(std::ceil((view.clip.h - column.h) / 2 / column.h));
    for (int j = -down; j <= down; ++j)
        for (int i = -across; i <= across; ++i) {
            const float dx = static_cast<float>(i) * column.w, dy = static_cast<float>(j) * column.h;
            const SDL_Rect tile{static_cast<int>(std::lround(column.x + dx)), static_cast<int>(std::lround(column.y + dy)),
                                static_cast<int>(std::lround(column.w)), static_cast<int>(std::lround(column.h))};
            const SDL_FRect at{cover.x + dx, cover.y + dy, cover.w, cover.h};
            // Every other copy is mirrored so that touching edges show the same part of the
            // picture. In C++ -1 % 2 is -1, so the test is against 0 and not 1.
            const int flip = (i % 2 != 0 ? SDL_FLIP_HORIZONTAL : 0) | (j % 2 != 0 ? SDL_FLIP_VERTICAL : 0);
            SDL_RenderSetClipRect(renderer_, &tile);
            SDL_RenderCopyExF(renderer_, texture, nullptr, &at, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        }
    // The clip is renderer state: left in place, it would cut every later pass down to the last
    // tile.
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void WorldDrawer::DrawRenderer(const Renderer& renderer, const View& view) {
    const Transform& t = renderer.Object().transform();
    const Vec3 p = t.Position();
    const float radians = t.Euler().z * kPi / 180;
    const float halfW = renderer.width / 2, halfH = renderer.height / 2;
    // Half the diagonal, so the test below holds at any rotation: half sides of 3 and 4 reach 5
    // units from the centre.
    const float reach = std::hypot(halfW, halfH) * view.pixelsPerUnit;
    const float sx = (p.x - view.cameraX) * view.pixelsPerUnit,
                sy = (p.y - view.cameraY) * view.pixelsPerUnit;
    if (std::abs(sx) > view.halfWidth + reach || std::abs(sy) > view.halfHeight + reach) return;

    const Color colour = renderer.material.color;
    const SDL_Color flat = ToSdl(colour);
    // Upright pictures and plain rectangles go as rectangle copies, the software renderer's fast path.
    const bool upright = std::abs(std::remainder(radians, 2 * kPi)) < 1e-4f;
    // The remainder treats angles near a whole turn as upright too. Opaque boxes and discs skip
    // this path because they may need a rim, which is built from quads below.
    if (upright && (renderer.shape == Renderer::Shape::Quad || colour.a < 0.99f)) {
        const SDL_FRect r{view.centreX + sx - halfW * view.pixelsPerUnit,
                          view.centreY - sy - halfH * view.pixelsPerUnit, 2 * halfW * view.pixelsPerUnit,
                          2 * halfH * view.pixelsPerUnit};
        SDL_Texture* texture =
            renderer.shape == Renderer::Shape::Quad ? textures_.Get(renderer.material.mainTexture) : nullptr;
        if (texture) {
            // The tint stays on the texture after the copy, so it is set again before each one.
            SDL_SetTextureColorMod(texture, flat.r, flat.g, flat.b);
            SDL_SetTextureAlphaMod(texture, flat.a);
            SDL_RenderCopyF(renderer_, texture, nullptr, &r);
            return;
        }
        // A plain quad or a see-through box is just a filled rectangle; a see-through disc goes on
        // to the quads below, which can use the disc picture.
        if (renderer.shape != Renderer::Shape::Circle) {
            painter_.Solid(r, flat);
            return;
        }
    }
    // Solid boxes and discs get a darker rim and a light-to-dark face, so obstacles read at a glance.
    const float border = std::min(3.0f, std::min(halfW, halfH) * view.pixelsPerUnit / 4) / view.pixelsPerUnit;
    // The border is at most 3 pixels and at most a quarter of the smaller half side: 20 pixels
    // give 3, 8 give 2. Below 6 pixels there is no rim, so a drawn border is at least 1.5 pixels
    // wide.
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
                // The rim goes in first because quads in one batch are painted in the order they
                // were added, and the smaller face has to land on top of it.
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

void WorldDrawer::DrawStarField(const View& view, double time) {
    if (!glow_) return;
    const float halfW = view.halfWidth / view.pixelsPerUnit, halfH = view.halfHeight / view.pixelsPerUnit;
    std::uint32_t layerSeed = 0x5EED5u;
    for (const StarLayer& layer : kStarLayers) {
        // Carried from layer to layer, so that the same cell coordinates give each layer a
        // different pattern.
        layerSeed = Mix(layerSeed, 0xA511u);
        // The layer's own place: it slides by only part of the camera's travel, the far layers least.
        const float cx = view.cameraX * layer.parallax, cy = view.cameraY * layer.parallax;
        // Floor, not a plain cast, keeps cells even across zero: -0.3 belongs to cell -1, while a
        // cast would put it in cell 0.
        const int x0 = static_cast<int>(std::floor((cx - halfW) / layer.cell));
        const int x1 = static_cast<int>(std::floor((cx + halfW) / layer.cell));
        const int y0 = static_cast<int>(std::floor((cy - halfH) / layer.cell));
        const int y1 = static_cast<int>(std::floor((cy + halfH) / layer.cell));
        for (int gy = y0; gy <= y1; ++gy)
            for (int gx = x0; gx <= x1; ++gx) {
                // A cell's stars come from its coordinates alone, so they return unchanged when
                // the camera does. Negative coordinates wrap to unsigned values in a defined way.
                const std::uint32_t cell =
                    Mix(Mix(layerSeed, static_cast<std::uint32_t>(gx)), static_cast<std::uint32_t>(gy));
                for (int k = 0; k < layer.perCell; ++k) {
                    const std::uint32_t seed = Mix(cell, static_cast<std::uint32_t>(k));
                    // Placed in the layer's own coordinates, then drawn as if the camera stood at (cx, cy).
                    const float x = view.cameraX + (static_cast<float>(gx) + Unit(seed, 0)) * layer.cell - cx;
                    // With a parallax of 0.25, a camera that moves 4 units carries the star along
                    // by 3, so on screen it slides by only 1 unit.
                    const float y = view.cameraY + (static_cast<float>(gy) + Unit(seed, 1)) * layer.cell - cy;
                    // Brightness swings between 0.2 and 1.0, and each star has its own rate and
                    // starting phase so that they do not pulse in step.
                    const float twinkle =
                        0.6f + 0.4f * std::sin(static_cast<float>(time) * (1 + 2.5f * Unit(seed, 2)) +
                                               6.2832f * Unit(seed, 3));
                    const float warm = Unit(seed, 4);
                    const Color c{0.8f + 0.2f * warm, 0.85f + 0.1f * warm, 1.0f - 0.15f * warm, layer.light * twinkle};
                    const float size = layer.size * (0.7f + 0.6f * Unit(seed, 5));
                    const SDL_Color s = ToSdl(c);
                    PushQuad(view, x, y, size, size, 0, s, s);
                }
            }
    }
    Flush(glow_);
}

void WorldDrawer::DrawTrails(const View& view, double time) {
    if (!glow_ || trails_.empty()) return;
    for (const Trail* trail : trails_) {
        // A spark at each note and one half way to the next, so a fast climb leaves no gaps.
        notes_.clear();
        // Copied out first because each note needs the one after it for the spark in between.
        trail->ForEachLive(time, [&](const Trail::Note& note, std::size_t) { notes_.push_back(note); });
        for (std::size_t i = 0; i < notes_.size(); ++i) {
            const Trail::Note& note = notes_[i];
            // The last note has no successor and gets one spark, so 5 notes draw 9.
            const bool between = i + 1 < notes_.size();
            for (int half = 0; half < (between ? 2 : 1); ++half) {
                Trail::Note at = note;
                if (half == 1) {
                    const Trail::Note& next = notes_[i + 1];
                    at = {note.at + (next.at - note.at) * 0.5f, (note.time + next.time) / 2};
                }
                const auto age = static_cast<float>(time - at.time);
                const float life = std::clamp(age / trail->lifetime, 0.0f, 1.0f);
                // Seeded by the note's time in milliseconds and not by its place in the list:
                // places shift as old notes expire, which would make the sparks jump sideways.
                const std::uint32_t seed =
                    Mix(0x7A11u + static_cast<std::uint32_t>(half), static_cast<std::uint32_t>(std::llround(at.time * 1000.0)));
                // Each spark sinks behind where it was left and spreads a little sideways as it cools.
                const float x = at.at.x + (Unit(seed, 0) - 0.5f) * 0.9f * age;
                const float y = at.at.y - trail->drift * age;
                const float size = trail->size * (1 - 0.7f * life) * (0.8f + 0.4f * Unit(seed, 1));
                // The colour is fully cool at about 71% of the life, while the alpha goes on
                // fading to zero at the end.
                Color c = Between(trail->hot, trail->cool, std::min(1.0f, life * 1.4f));
                c.a *= std::pow(1 - life, 1.4f);
                PushSpark(view, x, y, size, c);
            }
        }
    }
    FlushSparks();
}

void WorldDrawer::DrawDebris(const View& view, double time) {
    if (debris_.empty()) return;
    for (const Debris* d : debris_) {
        if (d->startedAt < 0 || d->lifetime <= 0) continue;
        const auto age = static_cast<float>(time - d->startedAt);
        if (age < 0 || age >= d->lifetime) continue;
        const Vec3 origin = d->Object().transform().Position();
        // The extra constant gives debris a different seed from a spark effect on an object of the
        // same name.
        const std::uint32_t seed = HashName(d->Object().Name()) ^ 0xDEB815u;
        // Full strength for the first 60% of the lifetime, then a straight fade: at 80% it is 0.5.
        const float fade = 1 - std::clamp((age / d->lifetime - 0.6f) / 0.4f, 0.0f, 1.0f);
        for (int i = 0; i < d->pieces; ++i) {
            // Each piece draws on the numbers index to index + 3, so the step has to be at least 4
            // for pieces not to share any.
            const auto index = static_cast<std::uint32_t>(i) * 5;
            // Flung mostly upward and outward, then falling.
            const float angle = kPi / 2 + (Unit(seed, index) - 0.5f) * kPi * 1.2f;
            const float speed = d->speed * (0.35f + 0.65f * Unit(seed, index + 1));
            // Solved directly from the age, so a slow or skipped frame does not change the path.
            const float x = origin.x + std::cos(angle) * speed * age;
            const float y = origin.y + std::sin(angle) * speed * age - 0.5f * d->gravity * age * age;
            const float spin = (Unit(seed, index + 2) - 0.5f) * 14;
            const float length = d->size * (0.6f + 0.8f * Unit(seed, index + 3));
            Color c = d->colors[static_cast<std::size_t>(i) % d->colors.size()];
            c.a *= fade;
            const SDL_Color s = ToSdl(c);
            PushQuad(view, x, y, length, length * 0.45f, spin * age, s, ToSdl(Shade(c, 0.7f)));
        }
    }
    Flush(painter_.White());
}

void WorldDrawer::DrawSparks(const View& view, double now) {
    if (!glow_) return;
    for (const ParticleEffect* fx : sparks_) {
        if (fx->startedAt < 0 || fx->lifetime <= 0 || fx->sparks <= 0) continue;
        double age = now - fx->startedAt - fx->delay;
        if (age < 0) continue;
        std::uint32_t burst = 0;
        if (fx->loop) {
            // With a lifetime of 2 and an age of 5, this is burst 2 at age 1. The burst number
            // alters the seed, so each repeat scatters differently.
            burst = static_cast<std::uint32_t>(age / fx->lifetime);
            age = std::fmod(age, static_cast<double>(fx->lifetime));
        } else if (age > fx->lifetime) {
            continue;
        }
        const std::uint32_t seed = HashName(fx->Object().Name()) ^ (burst * 0x85EBCA6Bu);
        const Vec3 origin = fx->Object().transform().Position();
        const float lifetime = fx->lifetime;
        const int sparks = std::min(fx->sparks, kMaxSparks);
        for (int i = 0; i < sparks; ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            // Each spark has an equal slice of the circle and strays by at most 0.4 of it: with 36
            // sparks, 10 degrees each and up to 4 either way, so neighbours never cross.
            const float angle = 2 * kPi * (static_cast<float>(i) + 0.8f * (Unit(seed, index * 3) - 0.5f)) /
                                static_cast<float>(sparks);
            const float speed = fx->speed * (0.45f + 0.55f * Unit(seed, index * 3 + 1));
            const float flicker = Unit(seed, index * 3 + 2) * 40;
            for (int k = 0; k < kTrail; ++k) {
                const float t = static_cast<float>(age) - kTrailStep * static_cast<float>(k);
                // Just after the start the earlier positions fall before the burst began, and so
                // do those further back.
                if (t < 0) break;
                const float life = t / lifetime;
                // Slows the spark from full speed to a tenth of it at the end of its life. A
                // factor above 0.5 would make it turn back before then.
                const float distance = speed * t * (1 - 0.45f * life);
                const float x = origin.x + std::cos(angle) * distance;
                const float y = origin.y + std::sin(angle) * distance - kSparkDrop * t * t;
                // The max keeps a negative base out of pow, which would give NaN. Older positions
                // are dimmed to 0.7 and 0.4, and the flicker ranges from 0.5 to 1.
                const float fade = std::pow(std::max(0.0f, 1 - life), 1.3f) *
                                   (1 - 0.3f * static_cast<float>(k)) *
                                   (0.75f + 0.25f * std::sin(t * 40 + flicker));
                const float size = (0.24f - 0.05f * static_cast<float>(k)) * (1 - 0.4f * life);
                // White-hot at the start, the effect's colour soon after.
                const float hot = std::max(0.0f, 1 - life * 4);
                // Blends from white to the effect's own colour, which is reached after a quarter
                // of the lifetime.
                const Color c{fx->color.r + (1 - fx->color.r) * hot, fx->color.g + (1 - fx->color.g) * hot,
                              fx->color.b + (1 - fx->color.b) * hot, fx->color.a * fade};
                PushSpark(view, x, y, size, c);
            }
        }
    }
    FlushSparks();
}
