// The world drawing in screenshots of a small real scene: the sky over the whole view, and the
// effects around the rules (star field, trail, shake, debris) with the switch on and off.
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/engine/effects.h"
#include "platform/engine/widgets.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

namespace {

// The camera sees 16 world units top to bottom, so on the 720 x 1280 shot a unit is 80 pixels and
// the world point (x, y) lies at the pixel (360 + 80 x, 640 - 80 y) while the camera is at the origin.
constexpr Color kSky{0.1f, 0.1f, 0.25f, 1};
constexpr Pixel kSkyPixel{26, 26, 64};

int X(float worldX) { return static_cast<int>(360 + 80 * worldX); }
int Y(float worldY) { return static_cast<int>(640 - 80 * worldY); }

bool Lit(Pixel p) { return p.Sum() > kSkyPixel.Sum() + 90; }
/// A star's white, which neither the sky nor the red box has.
bool Starry(Pixel p) { return std::min({p.r, p.g, p.b}) > 90; }
/// The red of the box and of some debris.
bool Red(Pixel p) { return p.r > 150 && p.g < 90; }

class WorldScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("world", [this](Engine& e) {
            SceneObject& camera = e.CreateObject("Camera");
            camera.transform().SetPosition({0, 0, -10});
            camera.Add<Camera>().viewHeight = 16;
            cameraObject = &camera;
            // The sky rides three units above the view's centre, as it does on the fireworks camera.
            SceneObject& sky = e.CreateObject("Sky");
            sky.transform().SetPosition({0, 3, 5});
            skyRenderer = &sky.Add<Renderer>();
            skyRenderer->shape = Renderer::Shape::Quad;
            skyRenderer->width = 9;
            skyRenderer->height = 16;
            skyRenderer->layer = Renderer::kSkyLayer;
            skyRenderer->material.color = kSky;
            SceneObject& box = e.CreateObject("Box");
            box.transform().SetPosition({-2, -3, 0});
            Renderer& r = box.Add<Renderer>();
            r.width = r.height = 2;
            r.material.color = {0.9f, 0.1f, 0.1f, 1};
        });
        engine.Launch();
        engine.RunFrame();
    }
    void TearDown() override { SetEffectsOn(true); }

    Picture Shoot(bool effects = true) { return ShootFrame(engine, folder.Path(), effects); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    /// A fresh object at the world point with the component added by `add`, shown now.
    SceneObject& Place(const std::string& name, Vec3 at, const std::function<void(SceneObject&)>& add) {
        SceneObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        add(o);
        return o;
    }

    TempFolder folder;
    Engine engine;
    SceneObject* cameraObject = nullptr;
    Renderer* skyRenderer = nullptr;
};

TEST_F(WorldScene, TheSkyCoversTheWholeViewWhereverItsObjectIs) {
    // Drawn at its own place the sky would leave the lowest three units of the view bare.
    const Picture plain = Shoot(false);
    for (int y : {4, 640, 1000, 1275}) EXPECT_TRUE(Near(plain.At(700, y), kSkyPixel)) << "row " << y;

    // A picture covers the view centred on the view, not on its object: red above, blue below.
    auto picture = std::make_shared<Texture>();
    picture->name = "halves";
    picture->width = 9;
    picture->height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x)
            picture->rgba.insert(picture->rgba.end(), {static_cast<std::uint8_t>(y < 8 ? 200 : 0), 0,
                                                       static_cast<std::uint8_t>(y < 8 ? 0 : 200), 255});
    skyRenderer->material.color = {1, 1, 1, 1};
    skyRenderer->material.mainTexture = picture;
    const Picture halves = Shoot(false);
    EXPECT_GT(halves.At(700, 400).r, 150);
    EXPECT_GT(halves.At(700, 900).b, 150);
    EXPECT_GT(halves.At(700, 1275).b, 150);
}

TEST_F(WorldScene, TheStarFieldShinesOverTheSkyBehindTheShapesAndMovesWithTheCamera) {
    const Picture on = Shoot(true);
    const Picture off = Shoot(false);
    EXPECT_EQ(off.Count(Starry), 0);
    EXPECT_GT(on.Count(Starry), 300);
    // Never over a shape: the box at (-2, -3) is drawn after the stars.
    EXPECT_EQ(on.Count(X(-2) - 70, Y(-3) - 70, X(-2) + 70, Y(-3) + 70, Starry), 0);

    // The camera climbs a unit: the stars slide down, less than the world does.
    cameraObject->transform().SetPosition({0, 1, -10});
    const Picture climbed = Shoot(true);
    EXPECT_NE(on.rgba, climbed.rgba);
    int lit = 0, same = 0, worldShifted = 0;
    for (int y = 100; y < 1100; ++y)
        for (int x = 0; x < 720; ++x)
            if (Starry(on.At(x, y))) {
                ++lit;
                same += Starry(climbed.At(x, y));
                worldShifted += Starry(climbed.At(x, y + 80));
            }
    EXPECT_LT(same, lit / 2) << "the stars did not move";
    EXPECT_LT(worldShifted, lit / 2) << "the stars moved as far as the world";
}

TEST_F(WorldScene, ATrailGlowsBelowItsClimbingFlameAndGoesOutWithIt) {
    SceneObject& rocket = Place("rocket", {1, -2, 0}, [](SceneObject& o) {
        o.Add<Renderer>().width = 0.01f;
        o.Add<Trail>();
    });
    for (int i = 0; i < 20; ++i) {
        rocket.transform().SetPosition(rocket.transform().Position() + Vec3{0, 0.1f, 0});
        engine.RunFrame();
    }
    const auto below = [](const Picture& shot) { return shot.Count(X(1) - 40, Y(0) + 5, X(1) + 40, Y(-2.5f), Lit); };
    const auto above = [](const Picture& shot) { return shot.Count(X(1) - 40, Y(1.5f), X(1) + 40, Y(0) - 5, Lit); };
    Picture on = Shoot(true);
    // The star field may light a few pixels anywhere; the trail lights many below the flame.
    EXPECT_GT(below(on), 400);
    EXPECT_GT(below(on), 5 * above(on));
    EXPECT_LT(below(Shoot(false)), 20);

    rocket.Get<Renderer>()->enabled = false;
    Frames(40);
    EXPECT_LT(below(Shoot(true)), 60);
}

TEST_F(WorldScene, ACrashShakesTheViewForAMomentAndFlingsDebrisThatFalls) {
    const Picture still = Shoot(true);
    // High on the right, away from the box at the bottom left.
    Place("crash", {2, 3, 0}, [](SceneObject& o) {
        o.Add<CameraShake>();
        o.Add<Debris>();
    });
    Frames(3);
    const Picture jolted = Shoot(true);
    const Picture plain = Shoot(false);
    // The box's edges move while the view shakes; without the effects it stays where it was.
    const auto moved = [&](const Picture& shot) {
        int n = 0;
        for (int y = Y(-2) - 8; y < Y(-4) + 8; ++y)
            for (int x = X(-3) - 8; x < X(-1) + 8; ++x) n += Red(shot.At(x, y)) != Red(still.At(x, y));
        return n;
    };
    EXPECT_GT(moved(jolted), 50);
    EXPECT_EQ(moved(plain), 0);
    // Red pieces fly around the crash early on, none without the effects, none once fallen and faded.
    const auto pieces = [](const Picture& shot) { return shot.Count(X(0), 0, 720, Y(0), Red); };
    EXPECT_GT(pieces(jolted), 20);
    EXPECT_EQ(pieces(plain), 0);

    Frames(40);  // past the shake
    EXPECT_EQ(moved(Shoot(true)), 0);
    Frames(80);  // past the debris's lifetime
    EXPECT_EQ(Shoot(true).Count(X(0), 0, 720, 1280, Red), 0);
}

TEST_F(WorldScene, ADelayedBurstWaitsForItsMoment) {
    Place("volley", {0, 3, 0}, [](SceneObject& o) {
        ParticleEffect& fx = o.Add<ParticleEffect>();
        fx.delay = 0.5f;
        fx.lifetime = 1;
    });
    const auto around = [](const Picture& shot) { return shot.Count(X(-1.5f), Y(4.5f), X(1.5f), Y(1.5f), Lit); };
    Frames(12);
    const int before = around(Shoot(false));
    Frames(30);
    EXPECT_GT(around(Shoot(false)), before + 200);
}

TEST_F(WorldScene, BehindAShownBackdropTheWorldKeepsOnlyItsSkyStarsAndSparks) {
    Place("burst", {2, -3, 0}, [](SceneObject& o) { o.Add<ParticleEffect>().lifetime = 2; });
    SceneObject& panel = Place("ResultPanel", {}, [](SceneObject& o) {
        Panel& p = o.Add<Panel>();
        p.rect = {0, 0, kCanvasWidth, kCanvasHeight};
        p.color = {0, 0, 0, 0.2f};
        Backdrop& backdrop = o.Add<Backdrop>();
        backdrop.top = backdrop.bottom = {0, 0, 0, 0.25f};
    });
    Frames(12);
    const auto boxShows = [](const Picture& shot) { return shot.At(X(-2), Y(-3)).r > 100; };
    const auto sparks = [](const Picture& shot) { return shot.Count(X(2) - 80, Y(-2), X(2) + 80, Y(-4), Lit); };
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        const Picture covered = Shoot(effects);
        EXPECT_FALSE(boxShows(covered));
        EXPECT_GT(sparks(covered), 100);
    }
    panel.SetActive(false);
    EXPECT_TRUE(boxShows(Shoot(true)));
}

}  // namespace
