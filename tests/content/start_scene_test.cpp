// What the start-up scene supplies beyond its panels: the win's explosion template.
#include <gtest/gtest.h>

#include "flight/flight_fixture.h"

namespace {

class StartSceneTest : public FlightFixture {};

TEST_F(StartSceneTest, AWonLevelBurstsIntoTheExplosionWhereTheRocketWas) {
    StartFlight(1);
    ASSERT_TRUE(gui().ExplodePFX);
    Steps(40);
    const Vec3 at = RocketObject().transform().Position();
    hub().SetRocketState(RocketState::FINISH_LEVEL);

    SceneObject* explosion = engine->Find("ExplodePFX");
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->transform().Position(), at);
    EXPECT_FALSE(RocketObject().ActiveSelf());
    const ParticleEffect* burst = explosion->Get<ParticleEffect>();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->startedAt, engine->Time().time) << "a spawned burst that never starts is never drawn";
    EXPECT_GT(burst->sparks, 0);
    EXPECT_FALSE(burst->loop);

    // It belongs to the game scene and goes with it.
    hub().SetGameState(GameState::MAIN);
    Frames(1);
    EXPECT_EQ(engine->Find("ExplodePFX"), nullptr);
}

}  // namespace
