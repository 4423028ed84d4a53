/*
 * Checks EncodePng by a round trip: a generated texture is encoded, decoded again with stb_image
 * and compared byte for byte. Textures whose size and bytes do not agree must give an empty result
 * instead.
 */
#include "platform/base/image.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <climits>
#include <memory>

namespace {

// Gives the four channels different patterns, so swapped channels show up. Values wrap at 256:
// pixel 7 is 24, 248, 100, 119. Pixel 0 has alpha 0 but green 255, so colour under full
// transparency must survive as well.
Texture MakeTexture(int width, int height) {
    Texture texture{"test", width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        texture.rgba.insert(texture.rgba.end(),
                            {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i % 3 * 100), static_cast<std::uint8_t>(i * 17)});
    }
    return texture;
}

TEST(EncodePng, GivesAPngThatDecodesToTheSamePixels) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{3, 2}, Case{1, 1}, Case{1, 9}, Case{64, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        Texture texture = MakeTexture(c.width, c.height);
        std::vector<std::uint8_t> png = EncodePng(texture);

        const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        // Must stop the test when too short, because the comparison below reads eight bytes from
        // png.
        ASSERT_GE(png.size(), signature.size());
        EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));

        int width = 0, height = 0, channels = 0;
        // The final 4 asks for RGBA output whatever the file stores, matching the texture's
        // layout. The pixels belong to stb_image and are released with its own function.
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4),
            stbi_image_free);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.get(), pixels.get() + width * height * 4), texture.rgba);
    }
}

// A usable texture has a positive width and height and exactly width x height x 4 bytes. For 4 x 4
// that is 64, so 63 and 65 are both refused. For INT_MAX twice the product overflows int, so the
// size check must not be done in that type.
TEST(EncodePng, GivesNothingForAnEmptyOrMalformedTexture) {
    struct Case {
        const char* what;
        Texture texture;
    };
    Texture tooShort = MakeTexture(4, 4);
    tooShort.rgba.pop_back();
    Texture tooLong = MakeTexture(4, 4);
    tooLong.rgba.push_back(0);
    const Case cases[] = {
        {"empty", Texture{}},
        {"no width", Texture{"t", 0, 4, std::vector<std::uint8_t>(16)}},
        {"negative height", Texture{"t", 4, -1, std::vector<std::uint8_t>(16)}},
        {"bytes missing", tooShort},
        {"bytes left over", tooLong},
        {"size too large for its bytes", Texture{"t", INT_MAX, INT_MAX, std::vector<std::uint8_t>(16)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(EncodePng(c.texture).empty());
    }
}

}  // namespace
