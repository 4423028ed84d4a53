/*
 * Plays two sources in a small scene against the engine's silent device, which records calls
 * instead of making sound. Time passes only as the tests run frames, so the end of a clip can be
 * checked to within a few frames. The tests cover when a source counts as playing, what stops or
 * refuses it, and what the device's record holds afterwards.
 */
#include "platform/engine/audio.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/log.h"

namespace {

// Builds a silent clip whose length comes from its sample count: 0.5 seconds at 8000 a second is
// 4000 zero samples.
std::shared_ptr<const SoundClip> ClipOf(const char* name, double seconds) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = name;
    clip->sampleRate = 8000;
    clip->samples.assign(static_cast<std::size_t>(seconds * clip->sampleRate), 0);
    return clip;
}

// A scene with a sound panel holding a jingle and a music loop, as the screen manager's are.
class SoundScene : public ::testing::Test {
public:
    // The source pointers are filled by the scene's builder, so they are null until the engine has
    // launched the scene.
    void SetUp() override {
        engine.RegisterScene("sounds", [this](Engine& e) {
            SceneObject& panel = e.CreateObject("WONPanel");
            jingle = &e.CreateObject("winAudio", &panel).Add<AudioSource>();
            jingle->clip = ClipOf("win", 1.0);
            music = &e.CreateObject("mainLoop", &panel).Add<AudioSource>();
            music->clip = ClipOf("menu", 0.5);
            music->loop = true;
        });
        engine.Launch();
        engine.RunFrame();
    }
    void RunSeconds(double seconds) {
        // Sixty frames make a second. Adding 0.5 rounds to the nearest frame, so a product just
        // under a whole number does not lose one.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.RunFrame();
    }
    // The cast to a reference throws if the engine's device is not the silent one, so a wrong
    // setup fails at once.
    SilentAudio& Device() { return dynamic_cast<SilentAudio&>(engine.Audio()); }

    Engine engine;
    AudioSource* jingle = nullptr;
    AudioSource* music = nullptr;
};

TEST(SoundClip, LengthFollowsSamplesAndRate) {
    SoundClip clip;
    EXPECT_EQ(clip.Seconds(), 0);
    clip.samples.resize(22050);
    // 22050 samples lasting half a second pin the default rate at 44100.
    EXPECT_DOUBLE_EQ(clip.Seconds(), 0.5);
    // A rate of zero must give a length of zero, not a division by zero.
    clip.sampleRate = 0;
    EXPECT_EQ(clip.Seconds(), 0);
}

TEST_F(SoundScene, AOneShotEndsAfterItsLengthInUnscaledTime) {
    engine.SetTimeScale(0);  // a paused game still hears its jingle end
    jingle->Play();
    EXPECT_TRUE(jingle->IsPlaying());
    RunSeconds(0.9);
    EXPECT_TRUE(jingle->IsPlaying());
    // This brings the total to 1.1 s, past the clip's one second.
    RunSeconds(0.2);
    EXPECT_FALSE(jingle->IsPlaying());
}

TEST_F(SoundScene, PlayRestartsFromTheBeginning) {
    jingle->Play();
    RunSeconds(0.6);
    jingle->Play();
    RunSeconds(0.6);  // 1.2 s after the first start, 0.6 s after the second
    EXPECT_TRUE(jingle->IsPlaying());
    RunSeconds(0.5);
    EXPECT_FALSE(jingle->IsPlaying());
}

TEST_F(SoundScene, ALoopPlaysUntilStopped) {
    music->Play();
    RunSeconds(3);  // six times the clip's length
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(SoundScene, DeactivatingTheObjectStopsItsSoundsForGood) {
    struct Case {
        const char* what;
        bool parent;  // deactivate the panel rather than the source's own object
    };
    for (const Case c : {Case{"own object", false}, Case{"parent panel", true}}) {
        SCOPED_TRACE(c.what);
        music->Play();
        jingle->Play();
        SceneObject& hidden = c.parent ? *music->Object().Parent() : music->Object();
        hidden.SetActive(false);
        EXPECT_FALSE(music->IsPlaying());
        // Both sources sit under the panel, so the jingle stops with the panel but plays on when
        // only the music's own object goes off.
        EXPECT_EQ(jingle->IsPlaying(), !c.parent);
        hidden.SetActive(true);
        EXPECT_FALSE(music->IsPlaying());  // coming back does not resume it
        // In the first case the jingle is still playing, so it is stopped before the next one
        // begins.
        jingle->Stop();
    }
}

TEST_F(SoundScene, PlayIsRefusedWithoutAClipOrWhileInactive) {
    Log::Capture log;
    music->Object().SetActive(false);
    music->Play();
    jingle->clip = nullptr;
    jingle->Play();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FALSE(jingle->IsPlaying());
    // One entry for each refusal; neither refused call reaches the device's record.
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(Device().Calls().empty());
}

TEST_F(SoundScene, EveryPlayAndStopIsRecordedWithSourceAndClip) {
    music->Play();
    jingle->Play();
    music->Stop();
    // A stop on a source that is already silent is recorded as well, hence the two equal entries
    // at the end.
    music->Stop();
    const std::vector<AudioCall> expected{{"mainLoop", "menu", true},
                                          {"winAudio", "win", true},
                                          {"mainLoop", "menu", false},
                                          {"mainLoop", "menu", false}};
    EXPECT_EQ(Device().Calls(), expected);
    Device().ClearCalls();
    EXPECT_TRUE(Device().Calls().empty());
}

TEST_F(SoundScene, TheRecordKeepsTheLatestCallsOnly) {
    // Ten calls more than the record may hold, so older ones have to be dropped.
    for (std::size_t i = 0; i < SilentAudio::kMaxCalls + 10; ++i) jingle->Play();
    music->Play();
    EXPECT_LE(Device().Calls().size(), SilentAudio::kMaxCalls);
    EXPECT_EQ(Device().Calls().back().source, "mainLoop");
}

}  // namespace
