/*
 * Turns an RGBA picture into PNG bytes in memory. EncodePng checks the dimensions against the
 * pixel data, then stb's writer hands its output to Append, and a failure gives an empty vector.
 */
#include "platform/base/image.h"

#include <limits>

// Our own static copy of the writer, so it cannot clash with another copy linked into the program.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// The context is the address of EncodePng's output vector; appending keeps the result whole
// however many pieces arrive.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Texture& texture) {
    constexpr int kChannels = 4;
    if (texture.width <= 0 || texture.height <= 0) return {};
    // The row length is passed to stb as an int, so it must fit one.
    if (texture.width > std::numeric_limits<int>::max() / kChannels) return {};
    auto stride = static_cast<std::size_t>(texture.width) * kChannels;
    // Dividing avoids an overflowing width times height. A 2 x 3 picture has a stride of 8, so 24
    // bytes give 3 rows with no remainder, while 25 are refused.
    if (texture.rgba.size() / stride != static_cast<std::size_t>(texture.height) ||
        texture.rgba.size() % stride != 0) {
        return {};
    }
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(Append, &png, texture.width, texture.height, kChannels, texture.rgba.data(),
                                static_cast<int>(stride))) {
        return {};
    }
    return png;
}
