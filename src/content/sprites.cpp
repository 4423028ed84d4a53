/*
 * Draws pictures pixel by pixel from signed distances, which are negative inside a shape, zero on
 * its edge and positive outside. Each drawing routine sets up a canvas, lays shapes on it from
 * back to front through a step that turns distance into soft-edged coverage and blends, and then
 * gives the finished texture away. Layer order therefore decides what hides what, and distances
 * have to be in target pixels or the edges come out too hard or too blurred. The larger
 * compositions stamp a scaled copy of the rocket instead of drawing it again. Apart from the icon,
 * the public pictures are kept in static locals, so they are drawn on the first request and shared
 * after that.
 */
#include "content/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/base/random.h"

namespace {

constexpr float kPi = 3.14159265f;

struct Vec {
    float x, y;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
float Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
float Length(Vec v) {
    return std::sqrt(Dot(v, v));
}

Color Mix(Color a, Color b, float t) {
    // Callers pass positions that run past the ends of their ramp, so the clamp holds the end
    // colours there. In the star, row 128 gives (128 - 10) / 110 = 1.07, which becomes 1.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Alpha stays as it is. A factor above 1 may push a channel past 1; Picture::Over clamps it when
// the pixel is stored.
Color Shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

/// How much of a pixel a shape covers, from the signed distance (pixels) of its centre to the edge.
float Cover(float distance) {
    // The edge is one pixel wide: a centre half a pixel inside gives 1, one right on the edge 0.5,
    // and one half a pixel outside 0.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

float CircleDistance(Vec p, Vec centre, float radius) {
    return Length(p - centre) - radius;
}

/// A rectangle with rounded corners: centre, half size and corner radius.
float BoxDistance(Vec p, Vec centre, Vec half, float radius) {
    // q is measured from the centre of the corner's circle, folded into one quadrant by the
    // absolute values. With half size {40, 30} and radius 10, a point 45 to the right of the
    // centre has q = {15, -20}; the outside part is 15, and less the radius that leaves 5, just
    // the gap from 40 to 45.
    const Vec q{std::abs(p.x - centre.x) - half.x + radius, std::abs(p.y - centre.y) - half.y + radius};
    const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    // Only one of the first two terms counts: the length for points beyond the inner box, the
    // negative minimum for points within it.
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float SegmentDistance(Vec p, Vec a, Vec b) {
    const Vec pa = p - a, ba = b - a;
    // h is how far along the segment the nearest point lies, clamped so that points past an end
    // measure to that end. The two ends must differ, or this divides zero by zero.
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Length({pa.x - ba.x * h, pa.y - ba.y * h});
}

/// A closed polygon, any winding; negative inside.
template <std::size_t N>
float PolygonDistance(Vec p, const std::array<Vec, N>& v) {
    // Squared distances are compared throughout and the root is taken once at the end.
    // Neighbouring corners must differ, since each edge's squared length is a divisor below.
    float d = Dot(p - v[0], p - v[0]);
    float sign = 1;
    for (std::size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        const Vec e = v[j] - v[i], w = p - v[i];
        const float h = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        const Vec b{w.x - e.x * h, w.y - e.y * h};
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        // Even-odd test: the sign flips for every edge that spans the point's height and lies on
        // one particular side of it. An odd number of flips leaves it negative, meaning inside.
        // Because the flip needs all three conditions or none, edges going up and edges going down
        // are both counted, which is why the winding does not matter.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}

/// A picture being drawn, straight (not premultiplied) alpha.
class Picture {
public:
    Picture(std::string name, int width, int height) {
        texture_.name = std::move(name);
        texture_.width = width;
        texture_.height = height;
        // All zero means fully transparent, so whatever no layer touches stays see-through.
        texture_.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    }

    /// Lays colour over the picture where coverage(pixel centre) is above 0.
    template <class Coverage, class Fill>
    void Paint(Coverage coverage, Fill fill) {
        // Each call visits the whole picture, so the cost grows with the number of layers times
        // the area. That adds up in MakeSky, which makes one call per star.
        for (int y = 0; y < texture_.height; ++y)
            for (int x = 0; x < texture_.width; ++x) {
                const Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const float cover = coverage(p);
                // Skipping here also means fill runs only for covered pixels, so a fill may assume
                // its point is at or near the shape.
                if (cover <= 0) continue;
                Over(x, y, fill(p), cover);
            }
    }
    /// Lays one colour over the picture where the shape's distance is inside.
    template <class Distance>
    void Fill(Distance distance, Color colour) {
        // The colour's own alpha still counts: Over multiplies it by the coverage.
        Paint([&](Vec p) { return Cover(distance(p)); }, [&](Vec) { return colour; });
    }

    // The pixels are moved out, so this has to be the last call on a picture; nothing may be
    // painted afterwards.
    std::shared_ptr<const Texture> Done() { return std::make_shared<const Texture>(std::move(texture_)); }
    int Width() const { return texture_.width; }
    int Height() const { return texture_.height; }

private:
    void Over(int x, int y, Color c, float cover) {
        std::uint8_t* px = &texture_.rgba[(static_cast<std::size_t>(y) * texture_.width + x) * 4];
        const float sa = std::clamp(c.a * cover, 0.0f, 1.0f);
        const float da = px[3] / 255.0f;
        // The usual "over" rule for alpha: 0.5 laid on 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
        const float oa = sa + da * (1 - sa);
        // Both layers are transparent here; leaving early avoids dividing by zero below.
        if (oa <= 0) return;
        const float src[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
            const float d = px[k] / 255.0f;
            // Each colour is weighted by its share of the final alpha and divided by that alpha,
            // which keeps the result straight. On an untouched pixel da is 0, so the new colour
            // comes out unchanged and the black underneath does not darken soft edges.
            const float v = (std::clamp(src[k], 0.0f, 1.0f) * sa + d * da * (1 - sa)) / oa;
            px[k] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
        px[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
    }

    Texture texture_;
};

/// The five-pointed star's outline around a centre, point up.
std::array<Vec, 10> StarPoints(Vec centre, float outer, float inner) {
    std::array<Vec, 10> v{};
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Even corners are the tips and odd ones the notches, 36 degrees apart. The angle starts
        // at -90 degrees, which is up because y grows downwards.
        const float r = i % 2 == 0 ? outer : inner;
        const float a = -kPi / 2 + kPi * static_cast<float>(i) / 5;
        v[i] = {centre.x + std::cos(a) * r, centre.y + std::sin(a) * r};
    }
    return v;
}

std::shared_ptr<const Texture> MakeStar() {
    Picture pic("star", 128, 128);
    // The centre is four pixels below the middle since a star reaches further up than down: the
    // top tip is at 68 - 60 = 8 and the lower two near 116.
    const auto star = StarPoints({64, 68}, 60, 26);
    auto distance = [&](Vec p) { return PolygonDistance(p, star); };
    // Taking 5 from the distance grows the star by five pixels. The gold star painted next covers
    // all but that brown rim.
    pic.Paint([&](Vec p) { return Cover(distance(p) - 5); },
              [](Vec) {
                  return Color{0.5f, 0.25f, 0.02f, 1};
              });
    pic.Paint([&](Vec p) { return Cover(distance(p)); },
              [](Vec p) {
                  return Mix({1, 0.93f, 0.45f, 1}, {0.96f, 0.58f, 0.08f, 1}, (p.y - 10) / 110);
              });
    // A soft shine on the upper left, inside the star.
    pic.Paint(
        [&](Vec p) {
            // The smaller coverage is the overlap of two shapes. Adding 6 shrinks the star, which
            // keeps the shine off its edge.
            return std::min(Cover(distance(p) + 6), Cover(CircleDistance(p, {48, 44}, 22)));
        },
        [](Vec p) {
            return Color{1, 1, 0.9f, 0.45f * std::clamp(1 - Length(p - Vec{48, 44}) / 22, 0.0f, 1.0f)};
        });
    return pic.Done();
}

std::shared_ptr<const Texture> MakeEmptyStar() {
    Picture pic("star_empty", 128, 128);
    const auto star = StarPoints({64, 68}, 60, 26);
    auto distance = [&](Vec p) { return PolygonDistance(p, star); };
    // The white layer lies under the whole star, not just its rim. Inside, the two alphas combine
    // to 0.45 + 0.4 * 0.55 = 0.67, while the four-pixel rim stays at 0.4.
    pic.Fill([&](Vec p) { return distance(p) - 4; }, {1, 1, 1, 0.4f});
    pic.Fill(distance, {0.05f, 0.05f, 0.15f, 0.45f});
    return pic.Done();
}

std::shared_ptr<const Texture> MakeLock() {
    Picture pic("lock", 128, 128);
    const Vec ring{64, 54};
    const float ringR = 25;
    auto shackle = [&](Vec p) {
        // Above the ring's centre the shackle is a half circle; the absolute value turns the
        // circle's edge into a band reaching 6 pixels to either side. Below it two straight legs
        // of the same thickness carry on from the ends of the half circle.
        if (p.y <= ring.y) return std::abs(Length(p - ring) - ringR) - 6;
        return std::min(SegmentDistance(p, {ring.x - ringR, ring.y}, {ring.x - ringR, 80}),
                        SegmentDistance(p, {ring.x + ringR, ring.y}, {ring.x + ringR, 80})) -
               6;
    };
    auto body = [](Vec p) { return BoxDistance(p, {64, 88}, {40, 30}, 10); };
    const Color dark{0.16f, 0.17f, 0.24f, 1};
    pic.Fill([&](Vec p) { return shackle(p) - 3; }, dark);
    pic.Paint([&](Vec p) { return Cover(shackle(p)); },
              [](Vec p) {
                  return Mix({0.9f, 0.9f, 0.95f, 1}, {0.6f, 0.62f, 0.7f, 1}, (p.y - 25) / 60);
              });
    // The body comes after the shackle so that it hides the legs' lower ends: they run down to
    // about 86, and the body starts at 58.
    pic.Fill([&](Vec p) { return body(p) - 3; }, dark);
    pic.Paint([&](Vec p) { return Cover(body(p)); },
              [](Vec p) {
                  return Mix({1, 0.84f, 0.35f, 1}, {0.82f, 0.5f, 0.12f, 1}, (p.y - 58) / 60);
              });
    pic.Fill([](Vec p) { return BoxDistance(p, {64, 66}, {34, 3}, 3); }, {1, 1, 1, 0.3f});
    auto keyhole = [](Vec p) {
        // The smaller of two distances joins the shapes, here a round hole and the slot under it.
        return std::min(CircleDistance(p, {64, 84}, 8), BoxDistance(p, {64, 96}, {3.5f, 10}, 2));
    };
    pic.Fill(keyhole, {0.3f, 0.16f, 0.04f, 1});
    return pic.Done();
}

std::shared_ptr<const Texture> MakeRocket() {
    Picture pic("rocket", 64, 160);
    // Nose up: cone, striped tube, fins, nozzle and a short flame.
    const std::array<Vec, 3> cone{{{32, 4}, {50, 46}, {14, 46}}};
    // The fins mirror each other about x = 32, and their inner edges at 15 and 49 meet the sides
    // of the tube. They are painted before it, so the tube's outline covers the seam.
    const std::array<Vec, 3> leftFin{{{15, 96}, {15, 128}, {2, 138}}};
    const std::array<Vec, 3> rightFin{{{49, 96}, {62, 138}, {49, 128}}};
    auto tube = [](Vec p) { return BoxDistance(p, {32, 86}, {17, 42}, 4); };
    auto shade = [](Vec p, Color c) {
        // The light falls from the left: brightness peaks at 1.12 on x = 27, a little left of the
        // axis, and drops to 0.62 at the right side, x = 49, but only to about 0.97 at the left
        // side, x = 15.
        const float s = (p.x - 27) / 22;
        return Shade(c, 1.12f - 0.5f * s * s);
    };
    const Color outline{0.22f, 0.05f, 0.08f, 1};
    // The flame first, so the nozzle sits over it.
    pic.Paint(
        [](Vec p) {
            return Cover(BoxDistance(p, {32, 146}, {9, 14}, 9));
        },
        [](Vec p) {
            const float t = (p.y - 132) / 28;
            // The end colour has alpha 0, so the flame fades out by the picture's bottom row
            // instead of being cut off.
            return Mix({1, 0.95f, 0.6f, 1}, {1, 0.35f, 0.05f, 0}, t);
        });
    // Both fins form one shape here, so they share a single outline layer.
    pic.Fill([&](Vec p) { return std::min(PolygonDistance(p, leftFin), PolygonDistance(p, rightFin)) - 2; },
             outline);
    pic.Paint(
        [&](Vec p) { return Cover(std::min(PolygonDistance(p, leftFin), PolygonDistance(p, rightFin))); },
        [](Vec p) {
            return Mix({0.2f, 0.55f, 0.95f, 1}, {0.1f, 0.25f, 0.6f, 1}, (p.y - 96) / 42);
        });
    pic.Fill([](Vec p) { return BoxDistance(p, {32, 131}, {10, 5}, 2); }, {0.25f, 0.25f, 0.3f, 1});
    pic.Fill([&](Vec p) { return tube(p) - 2; }, outline);
    pic.Paint([&](Vec p) { return Cover(tube(p)); },
              [&](Vec p) {
                  // A slanted pattern that repeats every 22 pixels, 8 light and 14 red. The tube
                  // starts at y = 44 and the slant takes off at most about 6, so the argument
                  // stays positive and fmod never returns a negative phase.
                  const bool stripe = std::fmod(p.y + (p.x - 32) * 0.35f, 22.0f) < 8;
                  return shade(p, stripe ? Color{0.98f, 0.96f, 0.9f, 1} : Color{0.9f, 0.15f, 0.18f, 1});
              });
    // The cone goes on last: its base at 46 overlaps the tube's top at 44 and hides the join.
    pic.Fill([&](Vec p) { return PolygonDistance(p, cone) - 2; }, outline);
    pic.Paint([&](Vec p) { return Cover(PolygonDistance(p, cone)); },
              [&](Vec p) {
                  return shade(p, Mix({1, 0.9f, 0.35f, 1}, {0.95f, 0.6f, 0.1f, 1}, (p.y - 4) / 42));
              });
    return pic.Done();
}

/// A sky from `top` through `middle` (at half height) to `bottom`, with `stars` scattered up high.
std::shared_ptr<const Texture> MakeSky(std::string name, Color top, Color middle, Color bottom, int stars,
                                       std::uint32_t seed) {
    Picture pic(std::move(name), 270, 480);
    const auto h = static_cast<float>(pic.Height());
    pic.Paint([](Vec) { return 1.0f; },
              [&](Vec p) {
                  const float t = p.y / h;
                  // Both ramps give the middle colour at t = 0.5, so no line shows where they
                  // meet.
                  return t < 0.5f ? Mix(top, middle, t * 2) : Mix(middle, bottom, (t - 0.5f) * 2);
              });
    for (int i = 0; i < stars; ++i) {
        // Each star takes four neighbouring scatter arguments: with seed 11, star 0 uses 11 to 14
        // and star 1 uses 15 to 18. A new property needs a wider step than 4, or stars would share
        // values.
        const auto k = static_cast<std::uint32_t>(i) * 4 + seed;
        // Squaring the height crowds the stars towards the top: a scatter value of 0.5 gives 0.25
        // * 480 * 0.8 = 96 pixels down instead of 192.
        const Vec at{Random::Scatter(k) * static_cast<float>(pic.Width()),
                     Random::Scatter(k + 1) * Random::Scatter(k + 1) * h * 0.8f};
        const float radius = 0.6f + 1.1f * Random::Scatter(k + 2) * Random::Scatter(k + 2);
        // Stars also dim on the way down; at y = 96 a fifth of the brightness is gone.
        const float bright = (0.45f + 0.55f * Random::Scatter(k + 3)) * (1 - at.y / h);
        pic.Paint([&](Vec p) { return Cover(CircleDistance(p, at, radius + 1.5f)); },
                  [&](Vec p) {
                      // The glow falls to zero at the rim of the painted disc, and squaring it
                      // leaves a small bright core.
                      const float glow = std::clamp(1 - Length(p - at) / (radius + 1.5f), 0.0f, 1.0f);
                      return Color{1, 0.97f, 0.9f, bright * glow * glow};
                  });
    }
    return pic.Done();
}

std::shared_ptr<const Texture> MakeFinishLine() {
    Picture pic("finish", 256, 32);
    pic.Paint([](Vec) { return 1.0f; },
              [](Vec p) {
                  // Column and row numbers are added and the parity picks the colour. The point
                  // {20.5, 4.5} is in column 1, row 0, so it is dark.
                  const bool white = (static_cast<int>(p.x / 16) + static_cast<int>(p.y / 16)) % 2 == 0;
                  return white ? Color{0.97f, 0.97f, 0.97f, 1} : Color{0.08f, 0.08f, 0.1f, 1};
              });
    return pic.Done();
}

/// The picture's colour at a point (pixels, bilinear), with straight alpha.
Color Sample(const Texture& t, float x, float y) {
    // Pixel centres lie at halves, so after this shift a whole number falls exactly on a centre:
    // 0.5 becomes 0 and takes all its weight from pixel 0.
    x -= 0.5f;
    y -= 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    float sum[4] = {0, 0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int sx = std::clamp(x0 + dx, 0, t.width - 1), sy = std::clamp(y0 + dy, 0, t.height - 1);
            // The clamped index only keeps the read within the buffer. Neighbours beyond the
            // border count as transparent, so a stamped picture fades out at its edge instead of
            // smearing its last row.
            const bool in = x0 + dx >= 0 && y0 + dy >= 0 && x0 + dx < t.width && y0 + dy < t.height;
            const float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const std::uint8_t* px = &t.rgba[(static_cast<std::size_t>(sy) * t.width + sx) * 4];
            const float a = in ? px[3] / 255.0f : 0;
            for (int k = 0; k < 3; ++k) sum[k] += w * a * px[k] / 255.0f;  // premultiplied while mixing
            sum[3] += w * a;
        }
    if (sum[3] <= 0) return {0, 0, 0, 0};
    return {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3]};
}

/// Lays another picture over this one, its top-left corner at (left, top), scaled; each pixel
/// averages nine samples, so a picture shrunk a lot keeps its details smooth.
void Stamp(Picture& pic, const Texture& source, float left, float top, float scale) {
    // The nine samples lie a third of a target pixel apart. Colours are weighted by alpha, so
    // empty samples thin the result without tinting it: four opaque and five empty ones keep the
    // full colour at alpha 4 / 9.
    auto averaged = [&](Vec p) {
        float sum[4] = {0, 0, 0, 0};
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const Color c = Sample(source, (p.x + 0.33f * static_cast<float>(i) - left) / scale,
                                       (p.y + 0.33f * static_cast<float>(j) - top) / scale);
                sum[0] += c.r * c.a;
                sum[1] += c.g * c.a;
                sum[2] += c.b * c.a;
                sum[3] += c.a;
            }
        if (sum[3] <= 0) return Color{0, 0, 0, 0};
        return Color{sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3] / 9};
    };
    const float right = left + static_cast<float>(source.width) * scale;
    const float bottom = top + static_cast<float>(source.height) * scale;
    pic.Paint(
        [&](Vec p) {
            // Skips the costly sampling away from the picture. The one-pixel margin leaves room
            // for samples that reach over the edge.
            if (p.x < left - 1 || p.y < top - 1 || p.x > right + 1 || p.y > bottom + 1) return 0.0f;
            return averaged(p).a;
        },
        [&](Vec p) {
            Color c = averaged(p);
            c.a = 1;  // the coverage carries the alpha
            return c;
        });
}

std::shared_ptr<const Texture> MakeCover() {
    Picture pic("cover", 256, 144);
    pic.Paint([](Vec) { return 1.0f; },
              [](Vec p) {
                  return Mix({0.1f, 0.08f, 0.32f, 1}, {0.98f, 0.5f, 0.3f, 1}, p.y / 144);
              });
    const float scale = 0.8f;
    // 32 and 80 are half the rocket's width and height, so this centres it on {128, 72}. At 0.8 it
    // is 128 pixels tall and spans rows 8 to 136 of 144.
    Stamp(pic, *Sprites::Rocket(), 128 - 32 * scale, 72 - 80 * scale, scale);
    return pic.Done();
}

/// A round touch mark with an arrow pointing left (-1) or right (+1).
void TouchMark(Picture& pic, Vec centre, float direction) {
    pic.Fill([&](Vec p) { return CircleDistance(p, centre, 27); }, {1, 1, 1, 0.18f});
    // The absolute value makes a ring of the circle, three pixels wide and centred on its edge.
    pic.Fill([&](Vec p) { return std::abs(CircleDistance(p, centre, 27)) - 1.5f; }, {1, 1, 1, 0.55f});
    // The sign of direction mirrors the triangle. Around x = 70 with -1 the tip is at 57 and the
    // base at 78.
    const std::array<Vec, 3> arrow{{{centre.x + 13 * direction, centre.y},
                                    {centre.x - 8 * direction, centre.y - 14},
                                    {centre.x - 8 * direction, centre.y + 14}}};
    pic.Fill([&](Vec p) { return PolygonDistance(p, arrow); }, {1, 0.85f, 0.35f, 1});
}

std::shared_ptr<const Texture> MakeSteerTip() {
    Picture pic("tip_steer", 360, 70);
    TouchMark(pic, {70, 35}, -1);
    TouchMark(pic, {290, 35}, 1);
    const float scale = 0.38f;
    Stamp(pic, *Sprites::Rocket(), 180 - 32 * scale, 35 - 80 * scale, scale);
    return pic.Done();
}

std::shared_ptr<const Texture> MakeFinishTip() {
    Picture pic("tip_finish", 360, 70);
    // The finish band across the top, the rocket below it, and its trail of sparks.
    pic.Paint(
        [](Vec p) {
            return Cover(BoxDistance(p, {180, 13}, {150, 8}, 0));
        },
        [](Vec p) {
            // Subtracting 5 starts the squares at the band's top edge, so its 16 pixels hold two
            // whole rows of 8.
            const bool white = (static_cast<int>(p.x / 8) + static_cast<int>((p.y - 5) / 8)) % 2 == 0;
            return white ? Color{0.97f, 0.97f, 0.97f, 1} : Color{0.08f, 0.08f, 0.1f, 1};
        });
    const float scale = 0.26f;
    // The rocket starts 5 pixels below the band, which ends at 21, and is about 42 pixels tall, so
    // it ends near row 68 of 70.
    Stamp(pic, *Sprites::Rocket(), 180 - 32 * scale, 26, scale);
    for (int i = 0; i < 6; ++i) {
        // Sparks run outwards from x = 150 to 40 while they shrink from 3.5 to 1.5 and fade from
        // 0.9 to 0.3. The second fill mirrors each one about the middle, 150 becoming 210.
        const float x = 150 - 22.0f * static_cast<float>(i), y = 48 + 3.0f * static_cast<float>(i % 2);
        pic.Fill(
            [&](Vec p) {
                return CircleDistance(p, {x, y}, 3.5f - 0.4f * static_cast<float>(i));
            },
            {1, 0.8f, 0.3f, 0.9f - 0.12f * static_cast<float>(i)});
        pic.Fill(
            [&](Vec p) {
                return CircleDistance(p, {360 - x, y}, 3.5f - 0.4f * static_cast<float>(i));
            },
            {1, 0.8f, 0.3f, 0.9f - 0.12f * static_cast<float>(i)});
    }
    return pic.Done();
}

/// The game's icon, drawn on a 256-unit square scaled to `size` pixels: the rocket climbing out
/// of a spark trail past a firework, over a dusk sky on a rounded square.
std::shared_ptr<const Texture> MakeIcon(int size) {
    Picture pic("icon", size, size);
    const float k = static_cast<float>(size) / 256;
    // Shapes are laid out in icon units; their distances come back in pixels.
    auto units = [k](Vec p) { return Vec{p.x / k, p.y / k}; };
    // The result is multiplied by k because Cover expects pixels; without it the tile's edge would
    // be blurred on large icons and jagged on small ones.
    auto tile = [&](Vec p) { return BoxDistance(units(p), {128, 128}, {122, 122}, 46) * k; };
    // A dark rim keeps the tile apart from a light or a dark panel alike.
    pic.Fill([&](Vec p) { return tile(p) - std::max(1.0f, 3 * k); }, {0.04f, 0.03f, 0.14f, 0.9f});
    pic.Paint([&](Vec p) { return Cover(tile(p)); },
              [&](Vec p) {
                  const float t = units(p).y / 256;
                  return t < 0.55f
                             ? Mix({0.05f, 0.06f, 0.25f, 1}, {0.42f, 0.18f, 0.48f, 1}, t / 0.55f)
                             : Mix({0.42f, 0.18f, 0.48f, 1}, {0.99f, 0.55f, 0.3f, 1}, (t - 0.55f) / 0.45f);
              });
    auto dot = [&](Vec centre, float radius, Color colour) {
        // Never thinner than a pixel, or the smallest sizes lose them altogether.
        pic.Fill(
            [&](Vec p) {
                // The second distance is a disc half a pixel in radius, and the smaller distance
                // wins. At size 16 a 5.5-unit spark would have a radius of 0.34 pixels, so the
                // half-pixel disc takes over.
                return std::min(CircleDistance(units(p), centre, radius) * k,
                                Length(units(p) - centre) * k - 0.5f);
            },
            colour);
    };
    // The faint stars only where there is room for them; on the smallest icons they are smudges.
    for (std::uint32_t i = 0; i < (size >= 32 ? 7u : 0u); ++i) {
        const Vec at{30 + 120 * Random::Scatter(i * 3 + 5), 28 + 90 * Random::Scatter(i * 3 + 6)};
        dot(at, 2.5f + 2 * Random::Scatter(i * 3 + 7), {1, 0.97f, 0.88f, 0.75f});
    }
    // The firework: two rings of sparks around its heart.
    const Vec burst{184, 74};
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 12;
        dot({burst.x + std::cos(a) * 44, burst.y + std::sin(a) * 44}, 7, {1, 0.82f, 0.3f, 1});
        // The inner ring is turned by 15 degrees, half the 30-degree step, so its sparks sit in
        // the gaps of the outer ring.
        dot({burst.x + std::cos(a + kPi / 12) * 25, burst.y + std::sin(a + kPi / 12) * 25}, 5.5f,
            {1, 0.45f, 0.55f, 1});
    }
    dot(burst, 9, {1, 0.97f, 0.8f, 1});
    // The trail, fading as it falls behind.
    for (int i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i);
        // The sparks swing 7 units to either side of x = 104, the rocket's axis, and start at 206,
        // just below its tail at 198.
        dot({104 + (i % 2 == 0 ? -7.0f : 7.0f), 206 + 11 * f}, 7 - 1.2f * f,
            {1, 0.8f, 0.35f, 0.95f - 0.18f * f});
    }
    // Makes the 160-pixel rocket 150 icon units tall and then converts to pixels; at size 256 the
    // factor is 0.9375.
    const float rocketScale = 150.0f / 160 * k;
    Stamp(pic, *Sprites::Rocket(), 104 * k - 32 * rocketScale, 48 * k, rocketScale);
    return pic.Done();
}

}  // namespace

namespace Sprites {

// Nothing is cached here: two calls with the same size draw two separate textures, so keep the
// result if it is needed again.
std::shared_ptr<const Texture> Icon(int size) {
    return MakeIcon(size);
}

std::shared_ptr<const Texture> Star() {
    // A static local is set up once, on the first call, and C++ makes that step thread-safe. The
    // functions below work in the same way.
    static const std::shared_ptr<const Texture> picture = MakeStar();
    return picture;
}

std::shared_ptr<const Texture> EmptyStar() {
    static const std::shared_ptr<const Texture> picture = MakeEmptyStar();
    return picture;
}

std::shared_ptr<const Texture> Lock() {
    static const std::shared_ptr<const Texture> picture = MakeLock();
    return picture;
}

// The cover, both tips and the icon call this while they are being drawn. MakeRocket must
// therefore not use any of them, or a static would wait on its own initialisation.
std::shared_ptr<const Texture> Rocket() {
    static const std::shared_ptr<const Texture> picture = MakeRocket();
    return picture;
}

// The vector is returned by value, but only its pointers are copied; the four textures stay
// shared.
std::vector<std::shared_ptr<const Texture>> Skies() {
    static const std::vector<std::shared_ptr<const Texture>> pictures{
        MakeSky("sky1", {0.02f, 0.03f, 0.12f, 1}, {0.06f, 0.08f, 0.28f, 1}, {0.2f, 0.15f, 0.42f, 1}, 110, 11),
        MakeSky("sky2", {0.06f, 0.05f, 0.22f, 1}, {0.42f, 0.2f, 0.45f, 1}, {0.98f, 0.55f, 0.32f, 1}, 45, 23),
        MakeSky("sky3", {0.03f, 0.12f, 0.35f, 1}, {0.15f, 0.38f, 0.7f, 1}, {0.55f, 0.78f, 0.95f, 1}, 20, 37),
        MakeSky("sky4", {0.08f, 0.02f, 0.15f, 1}, {0.25f, 0.05f, 0.35f, 1}, {0.05f, 0.35f, 0.4f, 1}, 80, 51),
    };
    return pictures;
}

std::shared_ptr<const Texture> FinishLine() {
    static const std::shared_ptr<const Texture> picture = MakeFinishLine();
    return picture;
}

std::shared_ptr<const Texture> CloudSaveCover() {
    static const std::shared_ptr<const Texture> picture = MakeCover();
    return picture;
}

std::shared_ptr<const Texture> SteerTip() {
    static const std::shared_ptr<const Texture> picture = MakeSteerTip();
    return picture;
}

std::shared_ptr<const Texture> FinishTip() {
    static const std::shared_ptr<const Texture> picture = MakeFinishTip();
    return picture;
}

}  // namespace Sprites

// The skies, the cover and the icon are not added. Screens refer to these pictures by the name
// given to their Picture, such as "lock" or "tip_steer", so a renamed picture has to be renamed
// there too.
void AddSprites(WidgetSystem& widgets) {
    widgets.AddSprite(Sprites::Star());
    widgets.AddSprite(Sprites::EmptyStar());
    widgets.AddSprite(Sprites::Lock());
    widgets.AddSprite(Sprites::Rocket());
    widgets.AddSprite(Sprites::FinishLine());
    widgets.AddSprite(Sprites::SteerTip());
    widgets.AddSprite(Sprites::FinishTip());
}
