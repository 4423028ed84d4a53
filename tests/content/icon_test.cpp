// The game's icon at the sizes the desktop asks for: at each, the rounded tile fills the square
// up to its rounded corners, so no size is drawn at another's scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "content/sprites.h"

namespace {

int AlphaAt(const Texture& t, int x, int y) {
    return t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4 + 3];
}

TEST(IconTest, EverySizeIsTheWholeTileWithRoundedCorners) {
    for (int size : {16, 22, 32, 48, 128, 256}) {
        SCOPED_TRACE(size);
        const auto icon = Sprites::Icon(size);
        ASSERT_EQ(icon->width, size);
        ASSERT_EQ(icon->height, size);
        ASSERT_EQ(icon->rgba.size(), static_cast<std::size_t>(size) * size * 4);
        const int last = size - 1, middle = size / 2, in = std::max(1, size / 16);
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_LT(AlphaAt(*icon, x, y), 128);
        for (auto [x, y] : {std::pair{middle, in},
                            {middle, last - in},
                            {in, middle},
                            {last - in, middle},
                            {middle, middle}})
            EXPECT_GT(AlphaAt(*icon, x, y), 200) << x << "," << y;
    }
}

}  // namespace
