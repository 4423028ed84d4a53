// The replay file: a magic, the format's version, the body's length, the body, and a CRC-32 of all
// that comes before it. The body's numbers are little-endian; counts and small numbers are LEB128
// varints, signed ones zigzagged. Every count is bounded before anything is made of that size.
#include "replay/replay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "content/levels.h"
#include "platform/engine/physics.h"

namespace {

constexpr char kMagic[8] = {'S', 'K', 'Y', 'R', 'P', 'L', 'A', 'Y'};
constexpr std::uint8_t kFormatVersion = 1;
// 13 bytes, so with the trailer no replay is shorter than 17.
constexpr std::size_t kHeader = sizeof kMagic + 1 + 4;  // magic, version, body length
constexpr std::size_t kTrailer = 4;                     // the checksum
constexpr int kMaxStage = 3;
constexpr float kPathUnit = 1000;  // path points are kept to a thousandth of a unit
// How far from the spawn point a path may go, in thousandths: a float holds each of those exactly
// enough to come back to the same thousandth.
constexpr std::int64_t kPathReach = std::int64_t{1} << 22;
// 4000 units make 4,000,000 thousandths, below the reach of 4,194,304. Raising the path distance
// past about 4194 units therefore needs a larger reach, or points within the allowed distance
// would be refused on reading.
static_assert(ReplayLimits::kMaxPathDistance * kPathUnit < kPathReach);
constexpr std::uint32_t kMaxPathEvery = 10'000;
constexpr float kMaxScale = 100;

// --- Checksum and fingerprint ----------------------------------------------------------------------

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

// Starting from all ones makes leading zero bytes count, and the last inversion completes the
// standard form. Empty input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

/// FNV-1a, 64 bits: a fingerprint, not a guard.
struct Fingerprint {
    std::uint64_t hash = 14695981039346656037ull;
    void Add(std::string_view bytes) {
        // The exclusive-or comes before the multiplication, which is what makes it the 1a variant;
        // the product wraps at 64 bits by design of the hash.
        for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    }
    // Hashes the bit pattern, not the printed value, so the smallest change to a float counts, and
    // 0 and -0 differ.
    void Add(float value) { Add(std::bit_cast<std::uint32_t>(value)); }
    void Add(std::uint32_t value) {
        char bytes[4];
        std::memcpy(bytes, &value, sizeof bytes);
        Add(std::string_view(bytes, sizeof bytes));
    }
    void Add(int value) { Add(static_cast<std::uint32_t>(value)); }
};

/// What of the levels a flight meets: every field but the pilot's expectations.
void AddLevels(Fingerprint& print) {
    const LevelsLoad& load = GameLevels();
    // A failed load gets a word of its own, so that it is told apart from levels that loaded but
    // are empty.
    print.Add(load.Ok() ? std::string_view("levels") : std::string_view("no levels"));
    // Levels and obstacles go in as they are stored, and the hash depends on order, so moving an
    // obstacle within its list changes the fingerprint too.
    for (const LevelData& level : load.levels) {
        print.Add(level.level);
        print.Add(level.length);
        for (const LevelObstacle& o : level.obstacles) {
            print.Add(static_cast<int>(o.shape));
            for (float f : {o.x, o.y, o.width, o.height, o.radius, o.rotation}) print.Add(f);
            if (o.slide) {
                for (float f : {o.slide->moveToX, o.slide->moveToY, o.slide->moveTime}) print.Add(f);
                print.Add(static_cast<int>(o.slide->loop));
                print.Add(static_cast<int>(o.slide->ease));
            }
            if (o.spin) {
                for (float f : {o.spin->rotateTo, o.spin->rotationTime}) print.Add(f);
                print.Add(static_cast<int>(o.spin->loop));
                print.Add(static_cast<int>(o.spin->ease));
                print.Add(o.spin->clockwise ? 1 : 0);
            }
        }
    }
}

// --- Writing ---------------------------------------------------------------------------------------

class Writer {
public:
    void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Shifts rather than a memory copy fix the byte order on any machine: 0x01020304 goes out as
    // 04 03 02 01.
    void Fixed32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Fixed64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The bits are stored unchanged, so a finite float comes back exactly as it was.
    void Float(float f) { Fixed32(std::bit_cast<std::uint32_t>(f)); }
    void Double(double d) { Fixed64(std::bit_cast<std::uint64_t>(d)); }
    // Seven bits to a byte, lowest first, with the top bit set while more follow. 300 becomes AC
    // 02, and 0 still takes one byte.
    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            Byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<std::uint8_t>(v));
    }
    // Zigzag puts the sign in the lowest bit so that small negative numbers stay short: 0, -1, 1,
    // -2 become 0, 1, 2, 3. The right shift gives all ones for a negative number and zero
    // otherwise.
    void Signed(std::int64_t v) {
        Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    void Text(std::string_view s) {
        Varint(s.size());
        out_.append(s);
    }
    std::string& Bytes() { return out_; }

private:
    std::string out_;
};

// Multiplies in double and rounds to the nearest thousandth, halves away from zero: 0.25 becomes
// 250.
std::int64_t Quantized(float v) {
    return std::llround(static_cast<double>(v) * kPathUnit);
}

// --- Reading ---------------------------------------------------------------------------------------

/// Reads the body; the first thing wrong is kept, and every later read gives zero.
class Reader {
public:
    // Keeps only a view, so the bytes must outlive the reader.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool Ok() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    bool AtEnd() const { return at_ == bytes_.size(); }
    /// Keeps the first problem found.
    void Fail(std::string what) {
        // Later problems are often mere results of the first, so they do not replace it. Failing
        // does not throw: callers look at Ok before they rely on a value or go round a loop again.
        if (problem_.empty()) problem_ = std::move(what);
    }

    // The fixed-width numbers and varints all come through here, so this one check keeps them
    // within the bytes. At the end the position stays put, and at_ never passes the size.
    std::uint8_t Byte() {
        if (at_ >= bytes_.size()) {
            Fail("it ends too soon");
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint32_t Fixed32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }
    std::uint64_t Fixed64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
        return v;
    }
    float Float(const char* what) {
        // Any bit pattern can arrive, including infinities and NaN; these are refused here so that
        // the range checks in ReadBody deal with finite numbers.
        const float f = std::bit_cast<float>(Fixed32());
        if (!std::isfinite(f)) Fail(std::string(what) + " is not a number");
        return f;
    }
    double Double(const char* what) {
        const double d = std::bit_cast<double>(Fixed64());
        if (!std::isfinite(d)) Fail(std::string(what) + " is not a number");
        return d;
    }
    // Undoes Writer::Varint: AC 02 gives 44 + (2 << 7) = 300.
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = Byte();
            if (!Ok()) return 0;
            // The tenth byte holds the top bit alone.
            if (shift == 63 && b > 1) break;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        Fail("a number runs on past 64 bits");
        return 0;
    }
    std::int64_t Signed() {
        const std::uint64_t z = Varint();
        // Takes the sign back out of the lowest bit: 5 is 2 with the sign bit set, and 2 ^ -1 is
        // -3.
        return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
    }
    /// A varint within [min, max]; outside it the read fails, naming `what`.
    std::uint64_t Bounded(const char* what, std::uint64_t min, std::uint64_t max) {
        const std::uint64_t v = Varint();
        if (Ok() && (v < min || v > max)) {
            Fail(std::string(what) + " " + std::to_string(v) + " lies outside " + std::to_string(min) + ".." +
                 std::to_string(max));
            // Failing still returns a value in range, so the casts and divisions made with it stay
            // well defined until the caller sees Ok.
            return min;
        }
        return Ok() ? v : min;
    }
    std::string Text(const char* what, std::size_t max) {
        const std::size_t length = Bounded(what, 0, max);
        // Compared with what is left before the string is made, so a false length costs no memory.
        // The subtraction cannot wrap because at_ stays within the size. If Bounded has already
        // failed, its message stands.
        if (!Ok() || length > bytes_.size() - at_) {
            Fail("it ends too soon");
            return {};
        }
        std::string s(bytes_.substr(at_, length));
        at_ += length;
        return s;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string problem_;
};

// Leaves the optional empty, so a result holds either a replay or an error.
ReplayRead Refused(ReplayError error, std::string message) {
    ReplayRead read;
    read.error = error;
    read.message = std::move(message);
    return read;
}

bool Printable(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

/// The body's fields, in order, each checked as it is read.
void ReadBody(Reader& in, Replay& r) {
    using Limits = ReplayLimits;
    // The reads below mirror WriteReplay field by field, in order and in width. A change to one
    // side has to be made to the other, and files already written follow the old layout under the
    // old format number.
    r.build = in.Text("the build's length", Limits::kMaxBuild);
    if (in.Ok() && !Printable(r.build)) in.Fail("the build's name holds unprintable bytes");
    const std::uint8_t mode = in.Byte(), difficulty = in.Byte();
    if (in.Ok() && (mode > 1 || difficulty > 1)) in.Fail("its mode or difficulty is unknown");
    // The mask keeps the cast on a named enumerator even when the byte has just been refused.
    r.mode = static_cast<Replay::Mode>(mode & 1);
    r.difficulty = static_cast<Replay::Difficulty>(difficulty & 1);
    r.level = static_cast<std::int32_t>(in.Bounded("the level", 1, FlightTuning::kLevelCount));
    r.stage = static_cast<std::int32_t>(in.Bounded("the stage", 1, kMaxStage));
    r.attempts =
        static_cast<std::int32_t>(in.Bounded("the attempt", 1, std::numeric_limits<std::int32_t>::max()));
    r.random.seed = in.Fixed64();
    r.random.draws = in.Bounded("the random draws before the flight", 0, Limits::kMaxRandomDraws);
    r.fixedPhase = in.Double("the fixed steps' phase");
    // The phase may be 0 but not 1.
    if (in.Ok() && (r.fixedPhase < 0 || r.fixedPhase >= 1))
        in.Fail("the fixed steps' phase lies outside 0..1");

    Replay::Ending& e = r.ending;
    e.won = in.Bounded("the outcome", 0, 1) == 1;
    // Read before the lists because it is the ceiling for the draws, the frame runs and the touch
    // runs. It is at least 1, and at most 432,000.
    e.frames = static_cast<std::uint32_t>(in.Bounded("the frames", 1, Limits::kMaxFrames));
    e.steps = static_cast<std::uint32_t>(in.Bounded("the steps", 0, std::uint64_t{e.frames} * 64));
    e.height =
        static_cast<std::int32_t>(in.Bounded("the height", 0, std::numeric_limits<std::int32_t>::max()));
    e.x = in.Float("the rocket's x");
    e.y = in.Float("the rocket's y");

    const std::size_t draws = in.Bounded("the marathon's draws", 0, e.frames);
    // The list grows one checked element at a time and stops at the first failure, so a large
    // count with few bytes behind it reserves nothing.
    for (std::size_t i = 0; i < draws && in.Ok(); ++i)
        r.draws.push_back(
            static_cast<std::int32_t>(in.Bounded("a drawn level", 1, FlightTuning::kLevelCount)));
    // The test for an empty list must come first, since front needs an element.
    if (in.Ok() && r.mode == Replay::Mode::Marathon && (r.draws.empty() || r.draws.front() != r.level))
        in.Fail("a marathon's first draw is not its level");
    if (in.Ok() && r.mode == Replay::Mode::Levels && !r.draws.empty()) in.Fail("a level flight holds draws");

    const std::size_t frameRuns = in.Bounded("the frame runs", 1, e.frames);
    std::uint64_t framesSeen = 0;
    for (std::size_t i = 0; i < frameRuns && in.Ok(); ++i) {
        Replay::FrameRun run;
        run.frames = static_cast<std::uint32_t>(in.Bounded("a run of frames", 1, e.frames));
        run.seconds = in.Float("a frame's length");
        run.scale = in.Float("a time scale");
        // A frame must take some time, while a time scale of 0 is accepted: that is a paused
        // frame.
        if (in.Ok() && !(run.seconds > 0 && run.seconds <= 1))
            in.Fail("a frame's length lies outside 0..1 s");
        if (in.Ok() && !(run.scale >= 0 && run.scale <= kMaxScale))
            in.Fail("a time scale lies outside 0..100");
        // Summed in 64 bits: 432,000 runs of 432,000 frames come to far more than 32 bits hold,
        // and a wrapped sum could match by chance.
        framesSeen += run.frames;
        r.frames.push_back(run);
    }
    if (in.Ok() && framesSeen != e.frames) in.Fail("its runs of frames do not add up to its frames");

    const std::size_t touchRuns = in.Bounded("the touch runs", 0, e.frames);
    std::uint64_t end = 0;  // the frame after the last run
    for (std::size_t i = 0; i < touchRuns && in.Ok(); ++i) {
        Replay::TouchRun run;
        // Runs are placed by the distance from the end of the one before: a run at frame 10
        // lasting 3 frames and another at frame 20 have gaps 10 and 7. A gap of 0 means the second
        // follows directly.
        const std::uint64_t gap = in.Bounded("a gap between touches", 0, e.frames);
        run.frames = static_cast<std::uint32_t>(in.Bounded("a run of touches", 1, e.frames));
        if (!in.Ok()) break;
        // Checked in 64 bits before the narrowing below. Frames count from 0, so a run may end
        // exactly at the frame count but not beyond it.
        if (end + gap + run.frames > e.frames) {
            in.Fail("a touch lies past the flight's last frame");
            break;
        }
        run.frame = static_cast<std::uint32_t>(end + gap);
        end = run.frame + std::uint64_t{run.frames};
        const std::size_t notices = in.Bounded("the touches of a frame", 1, Limits::kMaxNoticesPerFrame);
        for (std::size_t k = 0; k < notices && in.Ok(); ++k) {
            const std::uint8_t b = in.Byte();
            // Touch sits above the two zone bits, and each has three values: 6 is touch 1 (Down)
            // with zone 2 (Right). A 3 in either place, or any higher bit, is refused.
            if (in.Ok() && ((b >> 2) > 2 || (b & 3) > 2)) in.Fail("a touch of an unknown kind");
            // The notice is added even after a refusal, and the remainders keep its enums within
            // their named values until the loop stops.
            run.notices.push_back(
                {static_cast<Replay::Touch>((b >> 2) % 3), static_cast<Replay::Zone>((b & 3) % 3)});
        }
        r.touches.push_back(std::move(run));
    }

    // At least 1, which the division in the next count relies on.
    r.pathEvery = static_cast<std::uint32_t>(in.Bounded("the path's spacing", 1, kMaxPathEvery));
    // One point at step 0 and one for each full spacing: 12 steps at a spacing of 5 allow 12 / 5 +
    // 1 = 3 points, at 0, 5 and 10.
    const std::size_t points = in.Bounded("the path's points", 0, e.steps / r.pathEvery + 1);
    // Running position in whole thousandths. Adding integers keeps the sum exact, where adding
    // floats would drift along the path.
    std::int64_t qx = 0, qy = 0;
    for (std::size_t i = 0; i < points && in.Ok(); ++i) {
        const std::int64_t dx = in.Signed(), dy = in.Signed();
        // Two points within reach lie at most twice the reach apart, so larger steps are wrong.
        // Testing the step before adding it also keeps the sums from overflowing.
        if (dx < -2 * kPathReach || dx > 2 * kPathReach || dy < -2 * kPathReach || dy > 2 * kPathReach) {
            in.Fail("the path runs off");
            break;
        }
        qx += dx;
        qy += dy;
        if (qx < -kPathReach || qx > kPathReach || qy < -kPathReach || qy > kPathReach)
            in.Fail("the path runs off");
        r.path.push_back({static_cast<float>(qx) / kPathUnit, static_cast<float>(qy) / kPathUnit});
    }
    // The body must be used up exactly; leftover bytes are an error even though the checksum
    // covers them.
    if (in.Ok() && !in.AtEnd()) in.Fail("bytes follow its end");
}

}  // namespace

const std::string& ThisBuild() {
    // Worked out on the first call and kept for the life of the program, so the name stays the
    // same once anyone has asked for it.
    static const std::string build = [] {
        Fingerprint print;
        print.Add(std::string_view("replay format "));
        print.Add(static_cast<std::uint32_t>(kFormatVersion));
        AddLevels(print);
        print.Add(PhysicsWorld::LibraryVersion());
#ifdef __VERSION__
        print.Add(std::string_view(__VERSION__));
#endif
        // Sixteen hex digits and the closing zero.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(print.hash));
        // Only the first 12 digits, the upper 48 bits of the hash, go into the name. The whole
        // name has to stay printable and within kMaxBuild, or ReadBody refuses the replays that
        // carry it.
        return std::string(SKY_VERSION) + "+" + std::string(hex, 12);
    }();
    return build;
}

std::string DescribeEnding(const Replay::Ending& ending) {
    // A float printed with nine digits takes at most 15 characters, so both fit with room to
    // spare.
    char position[64];
    std::snprintf(position, sizeof position, "(%.9g, %.9g)", static_cast<double>(ending.x),
                  static_cast<double>(ending.y));
    return std::string(ending.won ? "won " : "crashed ") + std::to_string(ending.height) + " m " +
           std::to_string(ending.frames) + " frames, rocket at " + position;
}

const char* DifficultyName(Replay::Difficulty difficulty) {
    return difficulty == Replay::Difficulty::Normal ? "NORMAL" : "EASY";
}

// Checks nothing itself: a replay outside ReplayLimits is written all the same and refused when
// read back. Touch runs must be in frame order without overlap, because their gaps are unsigned
// differences.
std::string WriteReplay(const Replay& r) {
    // Built apart from the file because the header states the body's length, known only once it is
    // complete.
    Writer body;
    body.Text(r.build);
    body.Byte(static_cast<std::uint8_t>(r.mode));
    body.Byte(static_cast<std::uint8_t>(r.difficulty));
    body.Varint(static_cast<std::uint64_t>(r.level));
    body.Varint(static_cast<std::uint64_t>(r.stage));
    body.Varint(static_cast<std::uint64_t>(r.attempts));
    body.Fixed64(r.random.seed);
    body.Varint(r.random.draws);
    body.Double(r.fixedPhase);

    body.Varint(r.ending.won ? 1 : 0);
    body.Varint(r.ending.frames);
    body.Varint(r.ending.steps);
    body.Varint(static_cast<std::uint64_t>(r.ending.height));
    body.Float(r.ending.x);
    body.Float(r.ending.y);

    body.Varint(r.draws.size());
    for (std::int32_t level : r.draws) body.Varint(static_cast<std::uint64_t>(level));
    body.Varint(r.frames.size());
    for (const Replay::FrameRun& run : r.frames) {
        body.Varint(run.frames);
        body.Float(run.seconds);
        body.Float(run.scale);
    }
    body.Varint(r.touches.size());
    std::uint64_t end = 0;
    for (const Replay::TouchRun& run : r.touches) {
        // The distance from the end of the previous run, which ReadBody adds up again.
        body.Varint(run.frame - end);
        body.Varint(run.frames);
        body.Varint(run.notices.size());
        for (const Replay::Notice& n : run.notices)
            body.Byte(static_cast<std::uint8_t>(static_cast<unsigned>(n.touch) << 2 |
                                                static_cast<unsigned>(n.zone)));
        end = std::uint64_t{run.frame} + run.frames;
    }
    body.Varint(r.pathEvery);
    body.Varint(r.path.size());
    // Each position is rounded first and the differences are taken between rounded values, so
    // errors do not pile up. For x at 0.0004, 0.0008 and 0.0012 the steps are 0, 1, 0, which ends
    // on 1; rounding each difference alone would never leave 0.
    std::int64_t qx = 0, qy = 0;
    for (const Replay::Point& p : r.path) {
        const std::int64_t x = Quantized(p.x), y = Quantized(p.y);
        body.Signed(x - qx);
        body.Signed(y - qy);
        qx = x;
        qy = y;
    }

    Writer file;
    file.Bytes().append(kMagic, sizeof kMagic);
    file.Byte(kFormatVersion);
    file.Fixed32(static_cast<std::uint32_t>(body.Bytes().size()));
    file.Bytes() += body.Bytes();
    // Must come last: the checksum covers the magic, version and length as well as the body.
    file.Fixed32(Crc32(file.Bytes()));
    // Bytes returns a reference, so without the move the whole string would be copied.
    return std::move(file.Bytes());
}

// Goes from the cheapest test to the dearest: magic, least size, version, greatest size, length,
// checksum, and only then the body. Each step relies on those before it.
ReplayRead ReadReplay(std::string_view bytes) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return Refused(ReplayError::NotAReplay, "not a replay of this game");
    // The length test below subtracts header and trailer from the size, which would wrap for
    // anything shorter.
    if (bytes.size() < kHeader + kTrailer)
        return Refused(ReplayError::Damaged, "the replay is damaged: it ends too soon");
    const auto version = static_cast<std::uint8_t>(bytes[sizeof kMagic]);
    // Comes before the length and checksum tests, so a file in another format is reported as such
    // and not as damaged.
    if (version != kFormatVersion)
        return Refused(ReplayError::OtherVersion, "a replay in format " + std::to_string(version) +
                                                      ", which this program does not read (it reads format " +
                                                      std::to_string(kFormatVersion) + ")");
    if (bytes.size() > ReplayLimits::kMaxBytes)
        return Refused(ReplayError::Damaged, "the replay is damaged: " + std::to_string(bytes.size()) +
                                                 " bytes is more than a replay holds");
    // The size test above guarantees these four bytes, and the trailer's too, so neither reader is
    // asked whether it is Ok.
    Reader header(bytes.substr(sizeof kMagic + 1, 4));
    const std::uint32_t length = header.Fixed32();
    // The stated length must match exactly: a file of 117 bytes has to say 100. Both missing and
    // extra bytes are caught here.
    if (length != bytes.size() - kHeader - kTrailer)
        return Refused(ReplayError::Damaged, "the replay is damaged: it is cut short or runs on");
    Reader trailer(bytes.substr(bytes.size() - kTrailer));
    if (trailer.Fixed32() != Crc32(bytes.substr(0, bytes.size() - kTrailer)))
        return Refused(ReplayError::Damaged, "the replay is damaged: its checksum does not match");

    Replay replay;
    Reader in(bytes.substr(kHeader, length));
    // A matching checksum shows only that the bytes agree with one another, so every field is
    // still checked against its limits. A replay half filled by a failed read is dropped with this
    // function.
    ReadBody(in, replay);
    if (!in.Ok()) return Refused(ReplayError::Damaged, "the replay is damaged: " + in.Problem());
    ReplayRead read;
    read.replay = std::move(replay);
    return read;
}

ReplayRead ReadReplayFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The error code forms report failures through ec instead of throwing. A directory exists but
    // is no regular file, hence the two messages.
    if (!std::filesystem::is_regular_file(file, ec))
        return Refused(ReplayError::NotAReplay,
                       std::filesystem::exists(file, ec) ? "not a file" : "no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return Refused(ReplayError::NotAReplay, "cannot be read");
    // As much as the file holds, up to one byte past the limit, which is then refused: a buffer of
    // the limit's size for every read would be 4 MB touched each time a flight is kept.
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::string bytes;
    // If the size cannot be told, the buffer falls back to the limit plus one byte.
    bytes.resize(ec ? ReplayLimits::kMaxBytes + 1
                    : static_cast<std::size_t>(std::min<std::uintmax_t>(size, ReplayLimits::kMaxBytes + 1)));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file may give fewer bytes than its size promised, so the buffer is cut to what was
    // actually read and ReadReplay judges the rest.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ReadReplay(bytes);
}
