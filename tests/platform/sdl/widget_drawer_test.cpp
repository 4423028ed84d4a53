// The widgets' drawing in screenshots of a small real scene: panels coming in, stars popping,
// buttons shaking, and backdrops, with the effects on and off.
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include "platform/engine/effects.h"
#include "platform/engine/widgets.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

namespace {

constexpr Color kButtonFace{0.1f, 0.8f, 0.2f, 1};

bool Green(Pixel p) { return p.g > 140 && p.r < 110 && p.b < 110; }

class PanelScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("menu", [this](Engine& e) {
            SceneObject& result = e.CreateObject("ResultPanel");
            Panel& backdrop = result.Add<Panel>();
            backdrop.rect = {0, 0, kCanvasWidth, kCanvasHeight};
            backdrop.color = {0.9f, 0.9f, 0.9f, 1};  // its own colour: light grey
            Backdrop& seeThrough = result.Add<Backdrop>();
            seeThrough.top = seeThrough.bottom = {0.8f, 0.1f, 0.1f, 1};  // the effects' colour: red
            slide = &result.Add<WidgetMotion>();
            slide->seconds = 0.6f;
            slide->distance = 200;
            SceneObject& next = e.CreateObject("NextButton", &result);
            button = &next.Add<Button>();
            button->rect = {200, 500, 320, 100};
            button->depth = 1;
            button->color = kButtonFace;
            button->focusable = false;  // no focus ring over the edges these tests measure
            shake = &next.Add<WidgetMotion>();
            shake->kind = WidgetMotion::Kind::Shake;
            shake->seconds = 0.4f;
            shake->distance = 30;
            SceneObject& star = e.CreateObject("Star", &result);
            Sprite& sprite = star.Add<Sprite>();
            sprite.rect = {300, 800, 120, 120};
            sprite.depth = 1;
            sprite.spriteName = "dot";
            pop = &star.Add<WidgetMotion>();
            pop->kind = WidgetMotion::Kind::Pop;
            pop->delay = 0.6f;
            pop->seconds = 0.3f;
            result.SetActive(false);
        });
        engine.Launch();
        auto dot = std::make_shared<Texture>();
        dot->name = "dot";
        dot->width = dot->height = 4;
        dot->rgba.assign(4 * 4 * 4, 255);  // white, opaque
        engine.Widgets().AddSprite(dot);
        engine.RunFrame();
    }
    void TearDown() override { SetEffectsOn(true); }

    Picture Shoot(bool effects = true) { return ShootFrame(engine, folder.Path(), effects); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    /// The button's rows drawn green in the column x = 360.
    static std::pair<int, int> ButtonRows(const Picture& shot) {
        int first = -1, last = -1;
        for (int y = 0; y < shot.height; ++y)
            if (Green(shot.At(360, y))) {
                if (first < 0) first = y;
                last = y;
            }
        return {first, last};
    }
    static bool StarShown(const Picture& shot) { return shot.At(360, 860).Sum() > 700; }

    TempFolder folder;
    Engine engine;
    Button* button = nullptr;
    WidgetMotion* slide = nullptr;
    WidgetMotion* shake = nullptr;
    WidgetMotion* pop = nullptr;
};

TEST_F(PanelScene, AResultPanelRisesIntoPlaceOverItsBackdropAndItsStarPopsInLater) {
    slide->Object().SetActive(true);
    engine.RunFrame();
    // Just shown: the backdrop stands, in its see-through colours, the content not yet.
    const Picture start = Shoot();
    EXPECT_GT(start.At(20, 20).r, 150);
    EXPECT_LT(start.At(20, 20).g, 60);
    EXPECT_EQ(ButtonRows(start).first, -1);

    Frames(17);  // about 0.3 s: half way, drawn lower than its place
    const auto [halfTop, halfBottom] = ButtonRows(Shoot());
    EXPECT_GT(halfTop, 505);
    EXPECT_GT(halfBottom, 605);
    EXPECT_FALSE(StarShown(Shoot()));

    Frames(30);  // 0.8 s: the panel is in place and the star is popping
    EXPECT_EQ(ButtonRows(Shoot()), std::make_pair(500, 599));
    Frames(15);
    EXPECT_TRUE(StarShown(Shoot()));

    // A press that shakes the button moves it sideways for a moment.
    shake->Start();
    Frames(3);
    const Picture shaken = Shoot();
    const int left = [&] {
        for (int x = 0; x < 720; ++x)
            if (Green(shaken.At(x, 550))) return x;
        return -1;
    }();
    EXPECT_NE(left, 200);
    Frames(30);
    EXPECT_TRUE(Green(Shoot().At(201, 550)));
}

TEST_F(PanelScene, WithoutTheEffectsEverythingIsInPlaceAtOnceInThePanelsOwnColour) {
    slide->Object().SetActive(true);
    engine.RunFrame();
    const Picture shot = Shoot(false);
    const Pixel corner = shot.At(20, 20);
    EXPECT_GT(corner.g, 150) << "grey, not the backdrop's red";
    EXPECT_TRUE(Near(corner, {corner.r, corner.r, corner.r}, 2));
    EXPECT_EQ(ButtonRows(shot), std::make_pair(500, 599));
    EXPECT_TRUE(StarShown(shot));
}

}  // namespace
