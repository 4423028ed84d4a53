// The effects' records in a small real scene: what a trail notes, and when timed effects and widget
// motions play.
#include "platform/engine/effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/widgets.h"

namespace {

class EffectsScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("s", [this](Engine& e) {
            SceneObject& rocket = e.CreateObject("rocket");
            flame = &rocket.Add<Renderer>();
            trail = &rocket.Add<Trail>();
            SceneObject& panel = e.CreateObject("Panel");
            panel.Add<Panel>().rect = {0, 0, 720, 1280};
            slide = &panel.Add<WidgetMotion>();
            slide->delay = 0.1f;
            slide->seconds = 0.5f;
            shake = &e.CreateObject("Button", &panel).Add<WidgetMotion>();
            shake->kind = WidgetMotion::Kind::Shake;
            shake->seconds = 0.4f;
            SceneObject& burst = e.CreateObject("Burst");
            crash = &burst.Add<CameraShake>();
            burst.SetActive(false);
            panel.SetActive(false);
        });
        engine.Launch();
        engine.RunFrame();
    }

    /// Moves the rocket up a unit a frame for `frames` frames.
    void Climb(int frames) {
        for (int i = 0; i < frames; ++i) {
            Transform& t = trail->Object().transform();
            t.SetPosition(t.Position() + Vec3{0, 1, 0});
            engine.RunFrame();
        }
    }
    std::vector<float> LiveHeights() {
        std::vector<float> heights;
        trail->ForEachLive(engine.Time().time, [&](const Trail::Note& n, std::size_t) { heights.push_back(n.at.y); });
        return heights;
    }

    Engine engine;
    Renderer* flame = nullptr;
    Trail* trail = nullptr;
    WidgetMotion* slide = nullptr;
    WidgetMotion* shake = nullptr;
    CameraShake* crash = nullptr;
};

TEST_F(EffectsScene, ATrailNotesWhereItsFlameWasForItsLifetimeOnly) {
    Climb(10);
    std::vector<float> heights = LiveHeights();
    ASSERT_EQ(heights.size(), 11u);  // the first frame's place and the ten climbed
    for (std::size_t i = 1; i < heights.size(); ++i) EXPECT_EQ(heights[i], heights[i - 1] + 1) << "oldest first";

    // The flame goes out (a crash): nothing more is noted, and what was noted fades out.
    flame->enabled = false;
    Climb(5);
    EXPECT_EQ(LiveHeights().size(), 11u) << "still glowing a moment later";
    Climb(30);
    EXPECT_TRUE(LiveHeights().empty());

    // Paused, the game's time stands still and no sparks pile up where the rocket waits.
    flame->enabled = true;
    engine.SetTimeScale(0);
    Climb(20);
    EXPECT_EQ(LiveHeights().size(), 1u);
    engine.SetTimeScale(1);

    // A long flight keeps a bounded ring of notes; a trail switched off and on starts afresh.
    Climb(200);
    EXPECT_LE(trail->Count(), Trail::kMaxNotes);
    EXPECT_GE(LiveHeights().size(), 20u);
    trail->Object().SetActive(false);
    trail->Object().SetActive(true);
    EXPECT_EQ(trail->Count(), 0u);
}

TEST_F(EffectsScene, TimedEffectsAndMotionsPlayFromTheMomentTheyAreShown) {
    for (int i = 0; i < 6; ++i) engine.RunFrame();
    EXPECT_LT(crash->startedAt, 0) << "not shown yet";
    crash->Object().SetActive(true);
    EXPECT_EQ(crash->startedAt, engine.Time().time);

    // A slide-in counts from its object's showing, after its delay, in unscaled time (the pause screen).
    engine.SetTimeScale(0);
    slide->Object().SetActive(true);
    const double shown = engine.Time().unscaledTime;
    EXPECT_EQ(slide->startedAt, shown);
    struct Case {
        double at;
        float progress;
    };
    const Case cases[] = {{shown, 0}, {shown + 0.1, 0}, {shown + 0.35, 0.5f}, {shown + 0.6, 1}, {shown + 9, 1}};
    for (const Case& c : cases) EXPECT_NEAR(slide->Progress(c.at), c.progress, 1e-4) << "at +" << c.at - shown;

    // A shake plays only when started, and again from each start.
    EXPECT_EQ(shake->startedAt, -1);
    EXPECT_EQ(shake->Progress(shown), 1);
    engine.RunFrame();
    shake->Start();
    const double pressed = engine.Time().unscaledTime;
    EXPECT_NEAR(shake->Progress(pressed + 0.2), 0.5f, 1e-4);
    EXPECT_EQ(shake->Progress(pressed + 0.5), 1);
}

}  // namespace
