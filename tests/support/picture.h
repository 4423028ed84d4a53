// Reading the game's screenshots back in tests: a decoded PNG and its pixels.
#pragma once

#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

// Channels are widened from bytes to int, so differences can go negative and Sum can reach 765
// without wrapping.
struct Pixel {
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
};

/// A decoded PNG file (empty when it cannot be read).
struct Picture {
    int width = 0, height = 0;
    // Four bytes for each pixel, row after row from the top.
    std::vector<std::uint8_t> rgba;

    // The caller keeps x and y inside the picture, as nothing is checked here. With width 10,
    // pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92; its alpha is dropped.
    Pixel At(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)) *
                                      4];
        return {p[0], p[1], p[2]};
    }
    /// How many pixels of the rectangle [x0, x1) x [y0, y1) hold.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& holds) const {
        int n = 0;
        // The rectangle is clipped to the picture, so one reaching past an edge counts just the
        // part inside.
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                if (holds(At(x, y))) ++n;
        return n;
    }
    int Count(const std::function<bool(Pixel)>& holds) const { return Count(0, 0, width, height, holds); }
};

inline Picture LoadPicture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Picture picture;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &picture.width, &picture.height,
                              &channels, 4),
        stbi_image_free);
    // A missing or undecodable file gives no pixels, and rgba stays empty. Otherwise they are
    // copied before the decoder's buffer is freed.
    if (pixels)
        picture.rgba.assign(pixels.get(),
                            pixels.get() + static_cast<std::size_t>(picture.width) * picture.height * 4);
    return picture;
}

// The tolerance is inclusive and applies to each channel separately: by default 10 and 13 are
// near, 10 and 14 are not.
inline bool Near(Pixel p, Pixel q, int tolerance = 3) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}
