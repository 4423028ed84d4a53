// The replay file: a recorded flight reads back as it was and stays small; bytes that are not a
// replay, of another format, cut short, changed or out of bounds are refused as such, never a crash.
#include "replay/replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "replay/replay_fixture.h"

namespace {

// Checks the replay format on flights the pilot really flies, so the bytes hold genuine touches,
// frame runs and positions. A flight is written with WriteReplay and read with ReadReplay, and
// must come back equal. The refusal cases start from the same kind of flight, spoil either the
// fields before writing or the bytes after it, and expect a particular error and wording. The last
// test needs no game and checks only how an ending is put into words.
class ReplayFileTest : public ReplayFixture {
protected:
    /// A level 4 flight at EASY, won by the pilot.
    std::shared_ptr<const Replay> FlyLevel() {
        Launch();
        BeginFlight(4);
        // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function;
        // callers check the returned flight themselves.
        EXPECT_TRUE(Fly());
        return Flown();
    }
    /// A marathon of stage 1 flown for `seconds`, then crashed.
    std::shared_ptr<const Replay> FlyMarathon(int seconds) {
        Launch();
        BeginFlight(1, Mode::MARATHON);
        FlyFrames(60 * seconds);
        // Checked before the pilot is told to crash, since a flight that had already ended would
        // be shorter than asked for.
        EXPECT_EQ(hub().rocketState(), RocketState::FLYING) << "the pilot crashed early";
        EXPECT_TRUE(Fly(Pilot::Goal::Crash));
        return Flown();
    }
};

TEST_F(ReplayFileTest, ALevelFlightReadsBackAsItWasRecorded) {
    std::shared_ptr<const Replay> flight = FlyLevel();
    ASSERT_TRUE(flight);
    // Guards against an empty success: without touches and a path, the equality below would say
    // nothing about how those lists are written.
    EXPECT_FALSE(flight->touches.empty());
    EXPECT_FALSE(flight->path.empty());
    const ReplayRead read = ReadReplay(WriteReplay(*flight));
    ASSERT_TRUE(read.replay) << read.message;
    EXPECT_EQ(*read.replay, *flight);
}

TEST_F(ReplayFileTest, ASixtySecondMarathonReadsBackAndFitsInAFewKilobytes) {
    std::shared_ptr<const Replay> flight = FlyMarathon(60);
    ASSERT_TRUE(flight);
    // 60 seconds at 60 frames make 3600; a shorter flight would make the size limit too easy to
    // meet.
    ASSERT_GE(flight->ending.frames, 3600u);
    const std::string bytes = WriteReplay(*flight);
    // 8192 bytes over 3600 frames is a little over two bytes a frame, for everything the replay
    // holds.
    EXPECT_LT(bytes.size(), 8u * 1024) << "a 60 s marathon took " << bytes.size() << " bytes";
    const ReplayRead read = ReadReplay(bytes);
    ASSERT_TRUE(read.replay) << read.message;
    EXPECT_EQ(*read.replay, *flight);
}

struct Refusal {
    const char* name;
    // Runs inside the test, once the flight exists; cases that need no flight ignore the argument.
    std::function<std::string(const Replay&)> bytes;  // made from a real flight
    ReplayError error;
    const char* says;
};

/// The flight written after a change that the writer carries but the reader must not take.
std::function<std::string(const Replay&)> Written(std::function<void(Replay&)> change) {
    // The change is captured by value because the returned function outlives this call, and it
    // works on a copy because the flight is const.
    return [change](const Replay& flight) {
        Replay changed = flight;
        change(changed);
        return WriteReplay(changed);
    };
}

class RefusedReplayTest : public ReplayFileTest, public ::testing::WithParamInterface<Refusal> {};

// Error and message are both checked, as many cases share ReplayError::Damaged and only the
// wording shows which rule refused them.
TEST_P(RefusedReplayTest, IsRefusedAndSaysWhy) {
    std::shared_ptr<const Replay> flight = FlyLevel();
    ASSERT_TRUE(flight);
    const ReplayRead read = ReadReplay(GetParam().bytes(*flight));
    EXPECT_FALSE(read.replay);
    EXPECT_EQ(read.error, GetParam().error);
    EXPECT_NE(read.message.find(GetParam().says), std::string::npos) << read.message;
}

// The cases built with Written go through the real writer, so their length and checksum are in
// order and the reader has to catch the bad value itself.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RefusedReplayTest,
    ::testing::Values(
        Refusal{"Empty", [](const Replay&) { return std::string(); }, ReplayError::NotAReplay,
                "not a replay"},
        Refusal{"AScript", [](const Replay&) { return std::string("frames 2\nclick OnPlayLevelsClick\n"); },
                ReplayError::NotAReplay, "not a replay"},
        Refusal{"ANewerFormat",
                [](const Replay& r) {
                    std::string b = WriteReplay(r);
                    // Byte 8 follows the eight opening letters and holds the format number. The
                    // checksum is not renewed, so the format has to be judged before it for this
                    // error to come out.
                    b[8] = 2;
                    return b;
                },
                ReplayError::OtherVersion, "format 2"},
        Refusal{"CutShort",
                [](const Replay& r) {
                    std::string b = WriteReplay(r);
                    // Even one byte missing from the end must be reported as a cut, not as a
                    // checksum that fails to match.
                    return b.substr(0, b.size() - 1);
                },
                ReplayError::Damaged, "cut short"},
        Refusal{"AByteChanged",
                [](const Replay& r) {
                    std::string b = WriteReplay(r);
                    // Flipping a single bit guarantees a different byte whatever was there, and
                    // the length stays the same.
                    b[b.size() / 2] ^= 0x10;
                    return b;
                },
                ReplayError::Damaged, "checksum"},
        Refusal{"FramesPastTwoHours",
                Written([](Replay& r) { r.ending.frames = ReplayLimits::kMaxFrames + 1; }),
                ReplayError::Damaged, "the frames"},
        Refusal{"RunsOfFramesShortOfTheFlight", Written([](Replay& r) { r.ending.frames += 1; }),
                ReplayError::Damaged, "do not add up"},
        Refusal{"ATouchAfterTheLastFrame", Written([](Replay& r) {
                    // Frames count from 0, so in a flight of 497 frames the last is 496 and a
                    // touch at 497 lies just beyond it.
                    r.touches.push_back({r.ending.frames, 1, {{Replay::Touch::Up, {}}}});
                }),
                ReplayError::Damaged, "past the flight's last frame"},
        Refusal{"NoLevel49", Written([](Replay& r) { r.level = 49; }), ReplayError::Damaged, "the level"},
        Refusal{"AnEndlessPhase",
                Written([](Replay& r) { r.fixedPhase = std::numeric_limits<double>::infinity(); }),
                ReplayError::Damaged, "not a number"},
        Refusal{"MoreRandomDrawsThanItWouldPassOver",
                Written([](Replay& r) { r.random.draws = ReplayLimits::kMaxRandomDraws + 1; }),
                ReplayError::Damaged, "random draws"},
        Refusal{"AnUnprintableBuild", Written([](Replay& r) { r.build = std::string("1.0\n", 4); }),
                ReplayError::Damaged, "unprintable"},
        Refusal{"PastItsSize",
                [](const Replay&) {
                    std::string b(ReplayLimits::kMaxBytes + 1, '\0');
                    // The start is given valid letters and format 1, so that the size, one byte
                    // over the limit, is what gets refused.
                    b.replace(0, 9, std::string("SKYRPLAY\x01", 9));
                    return b;
                },
                ReplayError::Damaged, "more than a replay holds"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(ReplayFileTest, EveryCutOfARealReplayIsRefused) {
    std::shared_ptr<const Replay> flight = FlyLevel();
    ASSERT_TRUE(flight);
    const std::string bytes = WriteReplay(*flight);
    // Runs from no bytes at all up to one short of the whole; the full length is left out because
    // it reads properly.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const ReplayRead read = ReadReplay(std::string_view(bytes).substr(0, size));
        EXPECT_FALSE(read.replay) << size;
        EXPECT_NE(read.error, ReplayError::None) << size;
    }
}

TEST(ReplayEnding, IsToldWithEveryDigitOfThePosition) {
    Replay::Ending ending;
    ending.won = true;
    ending.height = 39;
    ending.frames = 497;
    // Nine significant digits are enough to tell any two floats apart, so two endings that print
    // alike have the same position.
    ending.x = -2.96640038f;
    ending.y = 39.7441483f;
    EXPECT_EQ(DescribeEnding(ending), "won 39 m 497 frames, rocket at (-2.96640038, 39.7441483)");
    ending.won = false;
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(DescribeEnding(ending).rfind("crashed 39 m", 0), 0u);
}

}  // namespace
