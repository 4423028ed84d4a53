// Texts in screenshots of a small real scene: fitted into their boxes, and all of them drawn however
// many sizes and letters a frame holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/effects.h"
#include "platform/engine/widgets.h"
#include "platform/sdl/sdl_backend.h"
#include "support/picture.h"
#include "support/temp_folder.h"

namespace {

// Labels are put into an otherwise empty scene, one frame is run and saved as a picture, and
// bright pixels are counted in the picture read back. Place has to come before Shoot, since the
// picture shows what the scene holds at that moment. A pixel counts as bright when its channels
// add up to more than 450, so an even grey of 150 is still dark.
bool Lit(Pixel p) { return p.Sum() > 3 * 150; }

class TextScene : public ::testing::Test {
protected:
    void SetUp() override {
        SetEffectsOn(false);
        engine.RegisterScene("texts", [](Engine&) {});
        engine.Launch();
    }
    // The switch is set without naming an engine, so it would stay off for later tests in the same
    // process.
    void TearDown() override { SetEffectsOn(true); }

    Label& Place(const std::string& text, Rect r, int size, TextAlign align = TextAlign::Center) {
        Label& label = engine.CreateObject("Label" + std::to_string(++made)).Add<Label>();
        label.rect = r;
        label.text = text;
        label.fontSize = size;
        label.align = align;
        return label;
    }
    Picture Shoot() {
        engine.RunFrame();
        const auto file = folder.Path() / "texts.png";
        // ASSERT_TRUE works only in functions returning void; here a failed save is recorded and
        // loading is still tried.
        EXPECT_TRUE(SaveScreenshot(engine, file));
        return LoadPicture(file);
    }

    TempFolder folder;
    Engine engine;
    int made = 0;
};

TEST_F(TextScene, ATextFitsItsBoxOnOneLineWrappedOrSmaller) {
    struct Case {
        const char* what;
        std::string text;
        Rect box;
        int size;
        int lines;  // bands of lit rows
    };
    const Case cases[] = {
        {"fits as it is", "PLAY LEVELS", {60, 100, 600, 100}, 40, 1},
        {"too wide: wrapped at its spaces", "Open fifteen levels of stage one to fly a marathon.", {160, 300, 400, 200},
         40, 3},
        {"one long word: made smaller", "Supercalifragilisticexpialidocious", {160, 600, 300, 80}, 48, 1},
        {"a sign beyond ASCII", "\xC3\x97", {300, 800, 120, 120}, 80, 1},
    };
    // One picture serves all four cases: the boxes lie at least 100 rows apart, so the 20 rows
    // counted around one never reach the next.
    for (const Case& c : cases) Place(c.text, c.box, c.size);
    const Picture shot = Shoot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect& b = c.box;
        const int x0 = static_cast<int>(b.x), y0 = static_cast<int>(b.y);
        const int x1 = static_cast<int>(b.x + b.w), y1 = static_cast<int>(b.y + b.h);
        EXPECT_GT(shot.Count(x0, y0, x1, y1, Lit), 40);
        // Nothing spills out of the box, a shadow's few pixels aside.
        EXPECT_LT(shot.Count(x0 - 40, y0 - 20, x1 + 40, y1 + 20, Lit) - shot.Count(x0, y0, x1, y1, Lit), 10);
        int bands = 0;
        bool inBand = false;
        for (int y = y0; y < y1; ++y) {
            const bool lit = shot.Count(x0, y, x1, y + 1, Lit) > 0;
            // A band begins at a lit row after a dark one: dark, lit, lit, dark, lit makes two.
            // Wrapped lines therefore need a dark row between them.
            if (lit && !inBand) ++bands;
            inBand = lit;
        }
        EXPECT_EQ(bands, c.lines);
    }
}

TEST_F(TextScene, EveryTextOfAFrameIsDrawnHoweverManySizesItHolds) {
    // Forty-eight large letters, each at a size of its own: more glyphs than the first atlas holds.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::vector<Rect> boxes;
    for (int i = 0; i < 48; ++i) {
        // Six columns by eight rows fill 720 x 1280; the last letter, i = 47, gets the cell at
        // (600, 1120) and size 194.
        const Rect box{static_cast<float>(i % 6) * 120, static_cast<float>(i / 6) * 160, 120, 160};
        Place(letters.substr(static_cast<std::size_t>(i), 1), box, 100 + 2 * i);
        boxes.push_back(box);
    }
    const Picture shot = Shoot();
    int drawn = 0;
    for (const Rect& b : boxes)
        drawn += shot.Count(static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.x + b.w),
                            static_cast<int>(b.y + b.h), Lit) > 800;
    EXPECT_EQ(drawn, 48);
}

}  // namespace
