// The window build's parts that run without a display: the software screenshot of a real scene,
// and the mapping of window pixels to the canvas, the widgets and the touch zones.
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "content/sprites.h"
#include "platform/ads/ads.h"
#include "platform/ads/local_ads.h"
#include "platform/base/log.h"
#include "platform/engine/effects.h"
#include "platform/engine/touch.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_catalog.h"
#include "platform/games/games_screens.h"
#include "platform/games/local_games.h"
#include "platform/sdl/input_router.h"
#include "platform/sdl/overlay_layout.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] The screenshot of a small real scene -------------------------------------------------

// The camera sees 16 world units top to bottom, so on the 720 x 1280 shot a unit is 80 pixels and
// the world point (x, y) lies at the pixel (360 + 80 x, 640 - 80 y).
constexpr Color kSky{0.2f, 0.6f, 0.9f, 1};
// The bytes kSky comes to at 255 per channel: 0.2 gives 51, 0.6 gives 153, and 0.9 gives 229.5,
// rounded up to 230. Change both constants together, or the sky checks compare against the wrong
// colour.
constexpr Pixel kSkyPixel{51, 153, 230};

bool IsSky(Pixel p) { return Near(p, kSkyPixel); }
// A threshold rather than an exact match: the red boxes are {0.9, 0.1, 0.1}, about 230, 26, 26 in
// bytes, which leaves wide room for rounding and shading.
bool IsRed(Pixel p) { return p.r > 150 && p.g < 60 && p.b < 60; }

/// A pixel of a shot, and what it must hold.
struct PixelCase {
    const char* what;
    int x, y;
    std::function<bool(Pixel)> holds;
};

// Reads each listed pixel and reports every miss, because EXPECT_TRUE lets the loop go on. The
// trace adds the case's name to a failure, and the message adds the colour that was found.
void ExpectPixels(const Picture& shot, std::initializer_list<PixelCase> cases) {
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixel p = shot.At(c.x, c.y);
        EXPECT_TRUE(c.holds(p)) << "pixel (" << c.x << ", " << c.y << ") is " << p.r << " " << p.g << " " << p.b;
    }
}

// Makes an object with one square-sided renderer: size is both width and height in world units,
// and degrees turns it about the z axis. The renderer is returned so that a caller can change it
// further, as the scene does to switch one off.
Renderer& AddShape(Engine& e, const std::string& name, Renderer::Shape shape, Vec3 at, float size,
                   Color colour, int layer = 0, float degrees = 0) {
    SceneObject& object = e.CreateObject(name);
    object.transform().SetPosition(at);
    object.transform().SetEuler({0, 0, degrees});
    Renderer& r = object.Add<Renderer>();
    r.shape = shape;
    r.width = r.height = size;
    r.material.color = colour;
    r.layer = layer;
    return r;
}

// Builds one scene whose shapes sit at known pixels, then hands the tests real PNG files read back
// from disk. The effects switch is shared by the whole process, so it goes off before the scene is
// built and back on afterwards for the tests that follow.
class ScreenshotScene : public ::testing::Test {
protected:
    // The rules' drawing alone: the star field would light pixels of the sky these tests read.
    void TearDown() override { SetEffectsOn(true); }
    void SetUp() override {
        SetEffectsOn(false);
        engine.RegisterScene("shot", [](Engine& e) {
            SceneObject& camera = e.CreateObject("Camera");
            camera.transform().SetPosition({0, 0, -10});
            camera.Add<Camera>().viewHeight = 16;
            // Made after the shapes' layers would suggest: the sky still goes first by its layer.
            AddShape(e, "Red", Renderer::Shape::Box, {2, 4, 0}, 1.5f, {0.9f, 0.1f, 0.1f, 1});
            // Centred at pixel (200, 320). Unturned, its half side would be 80 pixels; turned by
            // 45 degrees it is a diamond reaching 113 along each axis. The point 70 left and 70 up
            // is inside the unturned square, but 70 + 70 = 140 is more than 113, so it must show
            // sky.
            AddShape(e, "Diamond", Renderer::Shape::Box, {-2, 4, 0}, 2, {0.1f, 0.8f, 0.1f, 1}, 0, 45);
            // Made before "Below" and at the same place, so creation order alone would leave it
            // covered. Its blue shows at (360, 960) only if layer 5 is drawn after layer 1.
            AddShape(e, "Above", Renderer::Shape::Box, {0, -4, 0}, 2, {0.1f, 0.1f, 0.9f, 1}, 5);
            AddShape(e, "Below", Renderer::Shape::Box, {0, -4, 0}, 2, {0.9f, 0.9f, 0.1f, 1}, 1);
            // A radius of 80 pixels around (520, 960). The point 72 right and 72 up lies within
            // the surrounding square, yet about 102 pixels from the centre, so it tells a circle
            // from a box.
            AddShape(e, "Disc", Renderer::Shape::Circle, {2, -4, 0}, 2, {1, 1, 1, 1});
            // 20 units are 1600 pixels, more than the 1280 the camera sees from top to bottom, so
            // the sky leaves no edge of the shot bare.
            AddShape(e, "Sky", Renderer::Shape::Quad, {0, 0, 5}, 20, kSky, -100);
            // Black, so it would stand out against the sky at (200, 960) if it were drawn. The
            // spark test counts on that same spot being plain sky.
            Renderer& off = AddShape(e, "Off", Renderer::Shape::Box, {-2, -4, 0}, 2, {0, 0, 0, 1});
            off.enabled = false;

            Label& label = e.CreateObject("Title").Add<Label>();
            // Covers rows 1100 to 1219, the same band in which the test counts the title's light
            // pixels.
            label.rect = {0, 1100, 720, 120};
            label.text = "SKYROCKET";
            label.fontSize = 80;
            Sprite& star = e.CreateObject("Star").Add<Sprite>();
            star.rect = {40, 40, 128, 128};
            star.spriteName = "star";
        });
        engine.Launch();
        AddSprites(engine.Widgets());
        engine.RunFrame();
    }

    // Goes through a file so that the saved PNG itself is tested, not a buffer in memory. It uses
    // EXPECT because ASSERT needs a function that returns void. A second shot in the same test
    // replaces the first file.
    Picture Shoot() {
        const fs::path file = folder.Path() / "shot.png";
        EXPECT_TRUE(SaveScreenshot(engine, file));
        return LoadPicture(file);
    }

    TempFolder folder;
    Engine engine;
};

TEST_F(ScreenshotScene, DrawsTheSkyTheShapesByLayerAndTheWidgetsOnTop) {
    const Picture shot = Shoot();
    ASSERT_EQ(shot.width, kScreenshotWidth);
    ASSERT_EQ(shot.height, kScreenshotHeight);
    // The literal size is checked besides the constants because every pixel position below is
    // worked out for 720 x 1280.
    ASSERT_EQ(shot.width, 720);
    ASSERT_EQ(shot.height, 1280);

    // World points follow the formula at the top: the red box at (2, 4) is centred on (520, 320).
    // Its 1.5 units make it 120 pixels wide, from 460 to 580, so x = 600 is already sky.
    ExpectPixels(shot, {
        {"sky in a corner", 700, 700, IsSky},
        {"sky at the top edge", 360, 2, IsSky},
        {"red box at its world place", 520, 320, IsRed},
        {"sky beside the red box", 600, 320, IsSky},
        {"turned box at its centre", 200, 320, [](Pixel p) { return p.g > 150 && p.r < 80 && p.b < 80; }},
        {"turned box leaves its unturned corner", 200 - 70, 320 - 70, IsSky},
        {"the higher layer over the lower", 360, 960,
         [](Pixel p) { return p.b > 150 && p.r < 80 && p.g < 80; }},
        {"disc at its centre", 520, 960, [](Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; }},
        {"disc leaves its square's corner", 520 + 72, 960 - 72, IsSky},
        {"a disabled renderer draws nothing", 200, 960, IsSky},
        {"the star sprite from the atlas", 104, 110,
         [](Pixel p) { return p.r > 200 && p.g > 110 && p.b < 120; }},
    });

    // The title's letters: plenty of light pixels in its line, and none outside it.
    int lit = 0;
    // The sky cannot be counted by mistake: its brightest channel is 230, below the 240 that all
    // three channels must pass.
    for (int y = 1100; y < 1220; ++y)
        for (int x = 0; x < 720; ++x)
            if (const Pixel p = shot.At(x, y); p.r > 240 && p.g > 240 && p.b > 240) ++lit;
    EXPECT_GT(lit, 2000);
}

TEST_F(ScreenshotScene, SparksBurstFromTheirObjectAndAreGoneAfterTheirLifetime) {
    SceneObject& burst = engine.CreateObject("Burst");
    burst.transform().SetPosition({-2, -4, 0});
    ParticleEffect& fx = burst.Add<ParticleEffect>();
    fx.lifetime = 0.5f;
    fx.speed = 3;
    burst.SetActive(false);
    burst.SetActive(true);  // the engine stamps the start as the object becomes active
    // Without a start time the effect has no age to draw by, so stop here rather than fail later
    // on the pixels.
    ASSERT_GE(fx.startedAt, 0);

    // Around the burst's origin at (200, 960): sparks fly about a unit (80 pixels) in their lifetime.
    auto litAround = [](const Picture& shot) {
        int lit = 0;
        // A square of 140 x 140 pixels, x from 130 to 269 and y from 890 to 1029. The nearest
        // shape, the box pair at (360, 960), begins at x = 280, so whatever differs from the sky
        // here comes from the sparks.
        for (int y = 960 - 70; y < 960 + 70; ++y)
            for (int x = 200 - 70; x < 200 + 70; ++x)
                if (!Near(shot.At(x, y), kSkyPixel, 12)) ++lit;
        return lit;
    };
    for (int i = 0; i < 12; ++i) engine.RunFrame();  // 0.2 s
    const Picture during = Shoot();
    EXPECT_GT(litAround(during), 200);

    // 12 + 30 = 42 frames at 60 a second make 0.7 s, past the lifetime of 0.5 s, so not one spark
    // pixel may remain.
    for (int i = 0; i < 30; ++i) engine.RunFrame();  // 0.7 s
    EXPECT_EQ(litAround(Shoot()), 0);

    // The same moment draws the same sparks.
    fx.loop = true;
    // Sets the effect's age to 0.2 s by hand. No frame runs between the two shots and the start is
    // set the same way before both, so the pictures must agree byte for byte.
    fx.startedAt = engine.Time().time - 0.2;
    const Picture again = Shoot();
    fx.startedAt = engine.Time().time - 0.2;
    EXPECT_EQ(again.rgba, Shoot().rgba);
}

TEST_F(ScreenshotScene, DrawsTheInterstitialWithItsCloseButtonOverEverything) {
    auto ads = MakeLocalAds(false);
    // The global access takes a plain pointer while the local variable keeps ownership. It has to
    // be cleared again before this test's service is destroyed.
    UseAds(ads.get());
    std::unique_ptr<InterstitialAd> ad = Ads().CreateInterstitial("unit");
    ad->LoadAd({});
    // The load takes a number of pumps to finish, and the test does the pumping itself. Showing
    // the ad earlier would find nothing loaded, which the assertion below would catch.
    for (int i = 0; i < LocalAds::kLoadFrames; ++i) ads->Pump();
    ad->Show();
    ASSERT_TRUE(ads->View().interstitialShowing);

    const Picture shot = Shoot();
    const Rect& close = OverlayLayout::kCloseButton;
    // A point 12 pixels inside the button's left edge, at half its height.
    const Pixel button = shot.At(static_cast<int>(close.x + 12), static_cast<int>(close.y + close.h / 2));
    EXPECT_GT(button.r + button.g + button.b, 3 * 220);
    const Pixel backdrop = shot.At(700, 700);  // the red box's world spot lies under the dark backdrop
    // An average below 40 per channel. The bare sky here would sum to 51 + 153 + 230 = 434, far
    // above the limit of 120.
    EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 3 * 40);
    UseAds(nullptr);
}

/// The local games service on a folder of its own, signed in, as the game brings it up.
std::unique_ptr<LocalGames> SignedInLocalGames(const fs::path& folder) {
    // The caller owns the returned service. A test that passes it to UseGames must call
    // UseGames(nullptr) before the pointer goes out of scope.
    auto games = OpenLocalGames(folder, true);
    games->Initialize(GamesConfig{.savedGames = true});
    games->Activate();
    games->SignIn(nullptr);
    games->Pump();
    return games;
}

TEST_F(ScreenshotScene, TheAchievementsScreenDimsTheLockedOnesAndLightsTheUnlocked) {
    // A subfolder keeps the service's files apart from shot.png, which Shoot writes into the same
    // temporary folder.
    auto games = SignedInLocalGames(folder.Path() / "games");
    UseGames(games.get());
    // Full progress for the second achievement alone, so row 1 is the one row expected to be gold
    // below.
    games->ReportProgress(std::string(CatalogAchievements()[1].id), 100, nullptr);
    games->Pump();
    games->ShowAchievements();
    games->Pump();
    // The picture is worth reading only once the list has loaded; before that the rows would not
    // hold their badges.
    ASSERT_EQ(games->Screens()->AchievementsLoad(), GamesScreens::Load::Ready);

    const Picture shot = Shoot();
    auto badge = [&](std::size_t row) {
        // The point lies 36 pixels in from the row's left edge, at half its height, and follows
        // the layout if the rows move.
        const Rect r = OverlayLayout::AchievementRow(row);
        return shot.At(static_cast<int>(r.x + 56 - 20), static_cast<int>(r.y + r.h / 2));
    };
    for (std::size_t row = 0; row < CatalogAchievements().size(); ++row) {
        const Pixel p = badge(row);
        if (row == 1) {
            EXPECT_GT(p.r, 200) << "the unlocked one's badge is gold";
            EXPECT_GT(p.g, 170);
        } else {
            // The two limits cannot both hold for one pixel: gold needs red plus green above 370,
            // while a dim badge stays below 270 for all three channels together.
            EXPECT_LT(p.r + p.g + p.b, 3 * 90) << "row " << row << " is locked and dim";
        }
    }
    UseGames(nullptr);
}

TEST_F(ScreenshotScene, ReportsAFileItCannotWrite) {
    // The capture has to exist before the call, so that the error is recorded when it is logged.
    Log::Capture log;
    EXPECT_FALSE(SaveScreenshot(engine, folder.Path() / "missing-folder" / "shot.png"));
    bool told = false;
    for (const Log::Entry& e : log.Entries())
        told = told || (e.level == Log::Level::Error && e.text.find("cannot write the screenshot") == 0);
    EXPECT_TRUE(told);
}

// [SECTION] A window wider than the canvas, and the focus ------------------------------------------

// In a 1280 x 720 window the 16-unit view is 720 pixels high: 45 pixels a unit, the canvas 405
// pixels wide from x 437.5, the camera's point at the window's middle (640, 360).
class WideWindowScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("wide", [this](Engine& e) {
            SceneObject& camera = e.CreateObject("Camera");
            camera.transform().SetPosition({0, 0, -10});
            camera.Add<Camera>().viewHeight = 16;
            // 9.5 units are about 428 pixels at 45 a unit, reaching 4.75 units from the centre.
            // The pixel at x = 3 is over 14 units away, so the sky can show there only if its
            // layer is stretched to the window.
            AddShape(e, "Sky", Renderer::Shape::Quad, {0, 0, 5}, 9.5f, kSky, Renderer::kSkyLayer);
            // Eight units right of the camera, while the canvas ends 4.5 units from it: the box
            // shows only if the world is drawn beyond the canvas.
            AddShape(e, "Beside", Renderer::Shape::Box, {8, 0, 0}, 2, {0.9f, 0.1f, 0.1f, 1});
            // The scene's object owns the button. The fixture keeps a plain pointer, filled in
            // when the scene is built, so that a test can change the button between shots.
            button = &e.CreateObject("Play").Add<Button>();
            button->rect = {260, 1000, 200, 90};
            button->color = {0.1f, 0.1f, 0.6f, 1};
        });
        engine.Launch();
        engine.RunFrame();
    }
    Picture Shoot(int width, int height) { return ShootFrame(engine, folder.Path(), true, width, height); }

    TempFolder folder;
    Engine engine;
    Button* button = nullptr;
};

TEST_F(WideWindowScene, TheWorldAndItsSkyFillTheWindowBesideTheCanvas) {
    const Picture shot = Shoot(1280, 720);
    ASSERT_EQ(shot.width, 1280);
    ExpectPixels(shot, {
        {"the sky at the left edge", 3, 360, IsSky},
        {"the sky in the top right corner", 1276, 3, IsSky},
        {"the sky just beside the canvas", 430, 100, IsSky},
        {"a box eight units right of the camera", 640 + 8 * 45, 360, IsRed},
    });

    // A window taller than 9:16 is filled above and below the same way.
    const Picture tall = Shoot(540, 1400);
    // At 540 x 1400 the canvas has scale 0.75 and is 960 pixels high, leaving 220 above and below.
    // Rows 5 and 1395 both lie in those strips.
    EXPECT_TRUE(Near(tall.At(270, 5), kSkyPixel));
    EXPECT_TRUE(Near(tall.At(270, 1395), kSkyPixel));
}

TEST_F(WideWindowScene, TheFocusedButtonWearsARingThatOthersDoNot) {
    // Just inside the button's left edge, half way down: the ring there, the face without it.
    auto edge = [this] { return Shoot(720, 1280).At(262, 1045); };
    // The 720 x 1280 window shows the canvas at scale 1, so canvas and window pixels are the same.
    // The button starts at x = 260 and its middle row is 1000 + 45 = 1045. Its bare face has red
    // plus green of about 51, well under the limit of 150.
    const Pixel ringed = edge();
    button->focusable = false;
    const Pixel plain = edge();
    EXPECT_GT(ringed.r + ringed.g, 300) << ringed.r << " " << ringed.g << " " << ringed.b;
    EXPECT_LT(plain.r + plain.g, 150) << plain.r << " " << plain.g << " " << plain.b;
}

// [SECTION] Window pixels to the canvas, the widgets and the zones --------------------------------

TEST(FitCanvas, CentresTheCanvasAsLargeAsItFits) {
    struct Case {
        int w, h;
        float x, y, scale;
    };
    // The scale is the smaller of w / 720 and h / 1280, and the rest is split evenly. For 1000 x
    // 1280 that is 1, leaving (1000 - 720) / 2 = 140 on each side. A zero or negative size gives
    // an all-zero box.
    const Case cases[] = {
        {720, 1280, 0, 0, 1},    {540, 960, 0, 0, 0.75f},  // the default window
        {1000, 1280, 140, 0, 1},                           // bars left and right
        {720, 2000, 0, 360, 1},                            // bars above and below
        {0, 0, 0, 0, 0},         {-5, 100, 0, 0, 0},       // no window to speak of
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const Letterbox box = FitCanvas(c.w, c.h);
        EXPECT_FLOAT_EQ(box.x, c.x);
        EXPECT_FLOAT_EQ(box.y, c.y);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
    }
}

TEST(WindowToCanvas, UndoesTheLetterboxAndTellsBarsApart) {
    const Letterbox wide = FitCanvas(1080, 960);  // scale 0.75, canvas from x 270 to 810
    struct Case {
        float wx, wy;
        float cx, cy;
        bool inside;
    };
    // The point less the offset, divided by the scale: (809 - 270) / 0.75 = 718.67. The left edge
    // belongs to the canvas and the right edge does not, so 270 is inside and 810 is outside.
    // Points on a bar still get coordinates, below 0 or from 720 up.
    const Case cases[] = {
        {270, 0, 0, 0, true},
        {540, 480, 360, 640, true},
        {809, 959, 718.6667f, 1278.6667f, true},
        {810, 480, 720, 640, false},
        {100, 480, -226.6667f, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wx << "," << c.wy);
        const CanvasPoint p = WindowToCanvas(wide, c.wx, c.wy);
        EXPECT_NEAR(p.x, c.cx, 1e-3);
        EXPECT_NEAR(p.y, c.cy, 1e-3);
        EXPECT_EQ(p.inside, c.inside);
    }
    // An empty window has scale 0, which cannot be divided by, so no point may count as inside.
    EXPECT_FALSE(WindowToCanvas(FitCanvas(0, 0), 10, 10).inside);
}

/// A play screen: a button, the two zones below a top row, and the router over a window.
class RouterScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("play", [this](Engine& e) {
            Button& b = e.CreateObject("PauseButton").Add<Button>();
            b.rect = {100, 100, 200, 80};
            b.AddOnClick("OnPauseClicked", [this] { heard.push_back("click"); });
            // The four numbers are fractions of the canvas: left, top, right, bottom. Both zones
            // start at 0.1, which is 128 canvas pixels down, leaving the row above them without a
            // zone.
            e.CreateObject("MoveLeft").Add<HitArea>(0.0f, 0.1f, 0.5f, 1.0f);
            e.CreateObject("MoveRight").Add<HitArea>(0.5f, 0.1f, 1.0f, 1.0f);
        });
        engine.Launch();
        TouchInput& touch = engine.Touch();
        // Writes a gesture as its kind, finger number and object, such as "start 7 MoveLeft", with
        // "-" when the gesture picked no object. Tests compare these strings exactly.
        auto note = [this](const char* what) {
            return [this, what](const Gesture& g) {
                heard.push_back(std::string(what) + " " + std::to_string(g.finger) + " " +
                                (g.pickedObject ? g.pickedObject->Name() : std::string("-")));
            };
        };
        touch.touchStart.Add(this, note("start"));
        touch.touchUp.Add(this, note("up"));
        router.SetWindowSize(540, 960);
    }

    std::vector<std::string> Frame() {
        // Clearing first means that the result holds just what this frame delivered. Input given
        // to the router is heard when the engine runs its frame, so call the router first and
        // Frame after it.
        heard.clear();
        engine.RunFrame();
        return heard;
    }
    /// The window pixel over a canvas point, through the router's letterbox.
    static float WinX(const Letterbox& b, float canvasX) { return b.x + canvasX * b.scale; }
    static float WinY(const Letterbox& b, float canvasY) { return b.y + canvasY * b.scale; }

    Engine engine;
    // The router works on the engine above, so it must be declared after it: members are built in
    // this order and destroyed in reverse.
    InputRouter router{engine};
    std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST_F(RouterScene, APressGoesToTheWidgetUnderItElseToTheZoneThere) {
    // Pointer 0 reaches the touch input as this finger number, so the expected strings are built
    // from it.
    constexpr int kMouse = InputRouter::kPointerFingerBase;
    struct Case {
        const char* what;
        int windowW, windowH;
        float canvasX, canvasY;  // the press, in canvas pixels (outside 0..720 lies on a bar)
        Heard down, up;
    };
    const std::string finger = std::to_string(kMouse);
    // A widget answers on the press and its release is silent, while a zone reports both. Presses
    // beside or below the canvas still go to the zone on their side, even at canvas y = 30, where
    // the canvas itself has none. For the far right case, (1200 - 437.5) / 0.5625 is about canvas
    // x 1356.
    const Case cases[] = {
        {"the button", 540, 960, 200, 140, {"click"}, {}},
        {"the left half",
         540,
         960,
         100,
         900,
         {"start " + finger + " MoveLeft"},
         {"up " + finger + " MoveLeft"}},
        {"the right half",
         540,
         960,
         600,
         900,
         {"start " + finger + " MoveRight"},
         {"up " + finger + " MoveRight"}},
        {"the top row, no zone", 540, 960, 600, 50, {"start " + finger + " -"}, {"up " + finger + " -"}},
        {"the button, wide window", 1080, 960, 200, 140, {"click"}, {}},
        {"the right half, wide window",
         1080,
         960,
         600,
         900,
         {"start " + finger + " MoveRight"},
         {"up " + finger + " MoveRight"}},
        {"the bar left of the canvas",
         1080,
         960,
         -200,
         900,
         {"start " + finger + " MoveLeft"},
         {"up " + finger + " MoveLeft"}},
        // A 1280 x 720 window: the canvas spans x 437.5 to 842.5, and x = 1200 lies far beside it.
        {"far beside a wide window's canvas, right",
         1280,
         720,
         (1200 - 437.5f) / 0.5625f,
         1000,
         {"start " + finger + " MoveRight"},
         {"up " + finger + " MoveRight"}},
        {"beside a wide window's canvas, as high as the top row",
         1280,
         720,
         -100,
         30,
         {"start " + finger + " MoveLeft"},
         {"up " + finger + " MoveLeft"}},
        {"the button, tall window", 540, 1400, 200, 140, {"click"}, {}},
        {"below a tall window's canvas",
         540,
         1400,
         100,
         1300,
         {"start " + finger + " MoveLeft"},
         {"up " + finger + " MoveLeft"}},
        {"the left half, tall window",
         540,
         1400,
         300,
         1200,
         {"start " + finger + " MoveLeft"},
         {"up " + finger + " MoveLeft"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        router.SetWindowSize(c.windowW, c.windowH);
        // Read after the size is set, because the letterbox depends on it and the press has to
        // land on the intended canvas point.
        const Letterbox& box = router.Box();
        router.PointerDown(0, WinX(box, c.canvasX), WinY(box, c.canvasY));
        EXPECT_EQ(Frame(), c.down);
        // Letting go also leaves no finger down for the next case, which starts with another
        // window size.
        router.PointerUp(0);
        EXPECT_EQ(Frame(), c.up);
    }
}

TEST_F(RouterScene, ADragCarriesTheFingerAcrossToTheOtherZone) {
    // This event comes on every frame while a finger is held, and names the object under the
    // finger at that moment, not the one where it started.
    engine.Touch().touchDown.Add(this, [this](const Gesture& g) {
        heard.push_back("down " + (g.pickedObject ? g.pickedObject->Name() : std::string("-")));
    });
    const Letterbox& box = router.Box();
    router.PointerDown(3, WinX(box, 100), WinY(box, 900));
    Frame();
    router.PointerMove(3, WinX(box, 650), WinY(box, 900));
    EXPECT_EQ(Frame(), (Heard{"down MoveRight"}));
    router.PointerMove(0, WinX(box, 100), WinY(box, 900));  // another pointer, not down: nothing
    // The line comes from pointer 3, which is still held at x = 650. Had the stray move been taken
    // for a finger, a second line or MoveLeft would appear.
    EXPECT_EQ(Frame(), (Heard{"down MoveRight"}));
    EXPECT_TRUE(router.Hover().inside);
}

TEST_F(RouterScene, HeldKeysHoldTheirZoneUntilTheLastLetsGo) {
    const std::string left = std::to_string(InputRouter::kLeftZoneFinger);
    router.HoldZone(ZoneSide::Left, ZoneHolder::ArrowKey, true);
    EXPECT_EQ(Frame(), (Heard{"start " + left + " MoveLeft"}));
    // The second holder joins a zone that is already held, so there is no second start, and the
    // first one leaving gives no end. The zone's finger goes down with the first holder and up
    // with the last.
    router.HoldZone(ZoneSide::Left, ZoneHolder::LetterKey, true);
    router.HoldZone(ZoneSide::Left, ZoneHolder::ArrowKey, false);
    EXPECT_EQ(Frame(), Heard{});
    router.HoldZone(ZoneSide::Left, ZoneHolder::ArrowKey, false);  // let go twice: still held by the letter
    EXPECT_EQ(Frame(), Heard{});
    router.HoldZone(ZoneSide::Left, ZoneHolder::LetterKey, false);
    EXPECT_EQ(Frame(), (Heard{"up " + left + " MoveLeft"}));

    router.HoldZone(ZoneSide::Right, ZoneHolder::Stick, true);
    EXPECT_EQ(Frame(), (Heard{"start " + std::to_string(InputRouter::kRightZoneFinger) + " MoveRight"}));
}

TEST_F(RouterScene, BackAndShortcutsReachTheGameAndLostFocusLetsEverythingGo) {
    // The back button goes by the widgets first (no list or dialog here), so the game hears it a frame on.
    router.Back();
    Frame();
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
    Frame();
    EXPECT_TRUE(engine.KeyReleased(Key::Back));
    EXPECT_FALSE(engine.KeyReleased(Key::Pause));

    // Unlike Back, these are heard in the very next frame.
    for (Key shortcut : {Key::PauseResume, Key::Retry, Key::NextLevel, Key::Mute}) {
        router.Shortcut(shortcut);
        Frame();
        EXPECT_TRUE(engine.KeyReleased(shortcut));
    }

    const Letterbox& box = router.Box();
    router.PointerDown(0, WinX(box, 100), WinY(box, 900));
    router.HoldZone(ZoneSide::Right, ZoneHolder::DPad, true);
    Frame();
    router.FocusLost();
    const Heard lifted = Frame();
    // One lift for the pointer and one for the pad's zone. Only the number is checked, so their
    // order is left open.
    EXPECT_EQ(lifted.size(), 2u);
    EXPECT_TRUE(engine.KeyReleased(Key::Pause));
    EXPECT_EQ(engine.Touch().FingerCount(), 0u);
    // A new start is heard, which shows that losing the focus also ended the pad's earlier hold.
    router.HoldZone(ZoneSide::Right, ZoneHolder::DPad, true);  // held afresh after the focus came back
    EXPECT_EQ(Frame(), (Heard{"start " + std::to_string(InputRouter::kRightZoneFinger) + " MoveRight"}));
}

TEST_F(RouterScene, KeysReachTheFocusUnlessAServiceScreenLiesOverTheGame) {
    router.Press();
    EXPECT_EQ(Frame(), Heard{"click"});  // the only button has the focus

    auto ads = MakeLocalAds(false);
    UseAds(ads.get());
    std::unique_ptr<InterstitialAd> ad = Ads().CreateInterstitial("unit");
    // Loads afresh for each showing, as the test shows the ad twice. The assertion inside leaves
    // just this lambda, not the test.
    auto show = [&] {
        ad->LoadAd({});
        for (int i = 0; i < LocalAds::kLoadFrames; ++i) ads->Pump();
        ad->Show();
        ASSERT_TRUE(ads->View().interstitialShowing);
    };
    show();
    router.MoveFocus(FocusMove::Next);
    router.Press();  // closes the card, and presses nothing under it
    EXPECT_EQ(Frame(), Heard{});
    EXPECT_FALSE(ads->View().interstitialShowing);

    show();
    // With the ad up, a shortcut that acts on the game is swallowed, while muting still gets
    // through.
    router.Shortcut(Key::Retry);
    router.Shortcut(Key::Mute);
    Frame();
    EXPECT_FALSE(engine.KeyReleased(Key::Retry));
    EXPECT_TRUE(engine.KeyReleased(Key::Mute));
    UseAds(nullptr);
}

TEST_F(RouterScene, AKeyHeldFromTheFlightMovesNoFocusUntilItIsLetGo) {
    // Any two different numbers will do: the router uses them to tell which key is held.
    constexpr int kLeftKey = 1, kUpKey = 2;
    Button& pause = *engine.Find("PauseButton")->Get<Button>();
    pause.focusable = false;  // in a flight nothing takes the focus
    router.KeyChanged(kLeftKey, true);  // steering left through the crash
    Frame();
    // The crash screen comes up while the key is still held and repeating.
    pause.focusable = true;
    Button& menu = engine.CreateObject("MenuButton").Add<Button>();
    menu.rect = {100, 300, 200, 80};
    Frame();
    WidgetSystem& widgets = engine.Widgets();
    ASSERT_EQ(widgets.Focus(), &pause);
    // The key went down before the menu came up, so its repeats are ignored until it has been
    // released. Otherwise steering into a crash would shift the player's choice.
    for (int i = 0; i < 5; ++i) router.KeyMovesFocus(kLeftKey, FocusMove::Previous, /*repeat=*/true);
    Frame();
    EXPECT_EQ(widgets.Focus(), &pause) << "the held key's repeats moved the focus";

    router.KeyChanged(kLeftKey, false);  // let go, and pressed again: now it is the player's
    router.KeyChanged(kLeftKey, true);
    // From the first of two buttons, a step back wraps round to the last, which is the menu
    // button.
    router.KeyMovesFocus(kLeftKey, FocusMove::Previous, false);
    Frame();
    EXPECT_EQ(widgets.Focus(), &menu);
    // A key first pressed on the screen walks the focus as it repeats.
    router.KeyChanged(kUpKey, true);
    router.KeyMovesFocus(kUpKey, FocusMove::Up, false);
    // Both steps count: the first goes from the menu button up to pause, and the repeat wraps from
    // there back to the menu button.
    router.KeyMovesFocus(kUpKey, FocusMove::Up, true);
    Frame();
    EXPECT_EQ(widgets.Focus(), &menu) << "up twice over two rows comes round again";
}

TEST_F(RouterScene, TheGamesScreensTakeThePointerAndTheKeysUntilTheyAreClosed) {
    TempFolder folder;
    auto games = SignedInLocalGames(folder.Path());
    UseGames(games.get());
    GamesScreens& screens = *games->Screens();
    const Letterbox& box = router.Box();
    // Presses the middle of a canvas rectangle. The screen acts on the press itself, and the frame
    // in between proves that neither the button nor a zone underneath heard it.
    auto tap = [&](const Rect& r) {
        router.PointerDown(0, WinX(box, r.x + r.w / 2), WinY(box, r.y + r.h / 2));
        EXPECT_EQ(Frame(), Heard{}) << "nothing under the screen hears it";
        router.PointerUp(0);
    };
    games->ShowLeaderboards();
    tap(OverlayLayout::BoardRow(3));
    EXPECT_EQ(screens.Open(), GamesScreens::Page::Board);
    EXPECT_EQ(screens.Board().board, &CatalogBoards()[3]);
    tap(OverlayLayout::kBackButton);
    EXPECT_EQ(screens.Open(), GamesScreens::Page::Boards);

    // The list remembers row 3, opened by the tap, so two steps down reach row 5. The catalogue
    // needs at least six boards for this.
    router.MoveFocus(FocusMove::Down);
    router.MoveFocus(FocusMove::Down);
    router.Press();
    EXPECT_EQ(screens.Board().board, &CatalogBoards()[5]) << "two down from the fourth";
    router.Shortcut(Key::Retry);
    // Back climbs one level at a time: from the board to the list, then from the list to no screen
    // at all.
    router.Back();
    EXPECT_EQ(screens.Open(), GamesScreens::Page::Boards);
    router.Back();
    EXPECT_EQ(screens.Open(), GamesScreens::Page::None);
    Frame();
    // Neither key may leak through to the game, although the screens are closed by the time the
    // frame runs.
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
    EXPECT_FALSE(engine.KeyReleased(Key::Retry));

    games->ShowAchievements();
    tap(OverlayLayout::kCloseButton);
    EXPECT_EQ(screens.Open(), GamesScreens::Page::None);
    router.Press();
    EXPECT_EQ(Frame(), Heard{"click"}) << "closed, the keys reach the menu again";
    UseGames(nullptr);
}

TEST_F(RouterScene, AShownInterstitialTakesEveryPressAndCloses) {
    auto ads = MakeLocalAds(false);
    UseAds(ads.get());
    std::unique_ptr<InterstitialAd> ad = Ads().CreateInterstitial("unit");
    auto show = [&] {
        ad->LoadAd({});
        for (int i = 0; i < LocalAds::kLoadFrames; ++i) ads->Pump();
        ad->Show();
        ASSERT_TRUE(ads->View().interstitialShowing);
    };
    const Letterbox& box = router.Box();
    show();
    // Canvas point (200, 140) is the middle of the pause button, which would click if the card let
    // the press through.
    router.PointerDown(0, WinX(box, 200), WinY(box, 140));  // the button lies under the card
    EXPECT_EQ(Frame(), Heard{});
    router.PointerUp(0);
    const Rect& close = OverlayLayout::kCloseButton;
    router.PointerDown(0, WinX(box, close.x + close.w / 2), WinY(box, close.y + close.h / 2));
    EXPECT_EQ(Frame(), Heard{});
    // Closed by the press alone, before the pointer is lifted.
    EXPECT_FALSE(ads->View().interstitialShowing);
    router.PointerUp(0);

    show();
    router.Back();
    Frame();
    EXPECT_FALSE(ads->View().interstitialShowing);
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
    UseAds(nullptr);
}

}  // namespace
