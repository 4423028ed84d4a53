#include "content/sky.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int kWidth = 90;    // a tenth of a unit a pixel on the 9 x 16 view
constexpr int kHeight = 160;
constexpr int kStars = 70;

/// The top and bottom colours of one sky.
struct Gradient {
    Color top, bottom;
};

constexpr Gradient kSkies[] = {
    {{0.02f, 0.03f, 0.12f, 1}, {0.18f, 0.10f, 0.35f, 1}},  // deep night over violet
    {{0.01f, 0.05f, 0.16f, 1}, {0.05f, 0.30f, 0.45f, 1}},  // night over teal
    {{0.05f, 0.02f, 0.10f, 1}, {0.45f, 0.15f, 0.20f, 1}},  // dusk over ember
    {{0.00f, 0.00f, 0.04f, 1}, {0.08f, 0.08f, 0.20f, 1}},  // moonless
};

std::uint8_t Channel(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

std::shared_ptr<const Texture> Paint(const Gradient& sky, int index) {
    auto texture = std::make_shared<Texture>();
    texture->name = "sky" + std::to_string(index + 1);
    texture->width = kWidth;
    texture->height = kHeight;
    texture->rgba.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        float t = static_cast<float>(y) / (kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            texture->rgba[at + 0] = Channel(sky.top.r + (sky.bottom.r - sky.top.r) * t);
            texture->rgba[at + 1] = Channel(sky.top.g + (sky.bottom.g - sky.top.g) * t);
            texture->rgba[at + 2] = Channel(sky.top.b + (sky.bottom.b - sky.top.b) * t);
            texture->rgba[at + 3] = 255;
        }
    }
    // Stars from a fixed sequence of its own, so pictures never depend on the game's random source.
    std::uint32_t state = 2166136261u ^ static_cast<std::uint32_t>(index * 16777619u);
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < kStars; ++i) {
        int x = static_cast<int>(next() % kWidth);
        int y = static_cast<int>(next() % (kHeight * 3 / 4));  // fewer stars near the horizon
        std::uint8_t light = static_cast<std::uint8_t>(170 + next() % 86);
        std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        texture->rgba[at + 0] = texture->rgba[at + 1] = texture->rgba[at + 2] = light;
    }
    return texture;
}

}  // namespace

namespace Sky {

const std::vector<std::shared_ptr<const Texture>>& Pictures() {
    static const std::vector<std::shared_ptr<const Texture>> pictures = [] {
        std::vector<std::shared_ptr<const Texture>> made;
        int index = 0;
        for (const Gradient& sky : kSkies) made.push_back(Paint(sky, index++));
        return made;
    }();
    return pictures;
}

}  // namespace Sky
