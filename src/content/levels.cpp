/*
 * Turns a levels document in JSON into checked LevelData records, or into one error line.
 * GameLevels picks the chosen file or the built-in text, and both end in ParseLevels, which walks
 * down through ReadLevel and ReadObstacle to ReadSlide and ReadSpin. Each reader gets a Place that
 * names where it is, and a fault found there is thrown by Place::Fail straight up to ParseLevels.
 * A document is therefore accepted whole or not at all. The first result is kept for the rest of
 * the process.
 */
#include "content/levels.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <system_error>

#include "platform/base/json.h"

namespace {

/// Thrown inside the reader only; ParseLevels turns it into the error line.
struct LevelsError {
    std::string what;  ///< the place and the fault, without the file's name
};

/// Which part of the file is being read, for the error line: "level 7, obstacle 3, slide".
class Place {
public:
    Place() = default;
    // Copies the outer text instead of pointing to it, so a Place may be built as a temporary in a
    // call.
    Place(const Place& outer, const std::string& part)
        : text_(outer.text_.empty() ? part : outer.text_ + ", " + part) {}

    // Being noreturn, it lets callers use a value right after their check, as Member does with its
    // iterator and Loop with its optional.
    [[noreturn]] void Fail(const std::string& what) const {
        throw LevelsError{text_.empty() ? what : text_ + ": " + what};
    }

private:
    std::string text_;
};

std::string Quoted(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    quoted.append(name);
    quoted += '"';
    return quoted;
}

// Refuses names outside the list, so a misspelt optional field such as "rotatoin" is reported and
// not silently skipped. The callers have made sure that object is a JSON object.
void OnlyMembers(const Json& object, std::initializer_list<std::string_view> known, const Place& place) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (std::string_view name : known) found = found || it.key() == name;
        if (!found) place.Fail("unknown field " + Quoted(it.key()));
    }
}

// The reference points into the parsed document and is good only as long as that document lives.
const Json& Member(const Json& object, std::string_view name, const Place& place) {
    auto it = object.find(name);
    if (it == object.end()) place.Fail(Quoted(name) + " is missing");
    return *it;
}

const Json& ObjectMember(const Json& object, std::string_view name, const Place& place) {
    const Json& value = Member(object, name, place);
    if (!value.is_object()) place.Fail(Quoted(name) + " is not an object");
    return value;
}

float NumberValue(const Json& value, std::string_view name, double min, double max, const Place& place) {
    if (!value.is_number()) place.Fail(Quoted(name) + " is not a number");
    double number = value.get<double>();
    // Both ends are allowed. The test is written as a negation so that a NaN, for which every
    // comparison is false, would fail too. With the limits for a width, 0.05 passes and 0.04
    // gives: "width" is 0.04, not within 0.05..20.
    if (!(number >= min && number <= max)) {
        std::ostringstream range;
        range << min << ".." << max;
        place.Fail(Quoted(name) + " is " + value.dump() + ", not within " + range.str());
    }
    // Narrowed only after the range check, so a double too large for a float never gets here.
    return static_cast<float>(number);
}

float Number(const Json& object, std::string_view name, double min, double max, const Place& place) {
    return NumberValue(Member(object, name, place), name, min, max, place);
}

std::string Text(const Json& object, std::string_view name, const Place& place) {
    const Json& value = Member(object, name, place);
    if (!value.is_string()) place.Fail(Quoted(name) + " is not a text");
    return value.get<std::string>();
}

LoopType Loop(const Json& object, const Place& place) {
    std::string name = Text(object, "loop", place);
    auto loop = ParseLoopType(name);
    if (!loop) place.Fail("\"loop\" is " + Quoted(name) + ", not a loop kind");
    return *loop;
}

Ease EaseOf(const Json& object, const Place& place) {
    std::string name = Text(object, "ease", place);
    auto ease = ParseEase(name);
    if (!ease) place.Fail("\"ease\" is " + Quoted(name) + ", not an easing curve");
    return *ease;
}

// The limits that ReadLevel, ReadObstacle, ReadSlide and ReadSpin hand to Number. The lower ones
// for sizes and times lie above zero, so no obstacle is without extent and no motion has a zero
// duration.
constexpr double kMinSize = 0.05, kMaxSize = 20, kMaxRadius = 10;
constexpr double kObstacleXLimit = 10;
constexpr double kMinLength = 10, kMaxLength = 1000;
constexpr double kMaxTurn = 360, kMaxSpin = 3600, kMaxSlide = 20;
constexpr double kMinLoopTime = 0.05, kMaxLoopTime = 60;

// All five fields must be present; the defaults in LevelSlide never stand in for one left out.
LevelSlide ReadSlide(const Json& json, const Place& place) {
    OnlyMembers(json, {"moveToX", "moveToY", "moveTime", "loop", "ease"}, place);
    LevelSlide slide;
    slide.moveToX = Number(json, "moveToX", -kMaxSlide, kMaxSlide, place);
    slide.moveToY = Number(json, "moveToY", -kMaxSlide, kMaxSlide, place);
    slide.moveTime = Number(json, "moveTime", kMinLoopTime, kMaxLoopTime, place);
    slide.loop = Loop(json, place);
    slide.ease = EaseOf(json, place);
    return slide;
}

LevelSpin ReadSpin(const Json& json, const Place& place) {
    OnlyMembers(json, {"rotateTo", "rotationTime", "loop", "ease", "direction"}, place);
    LevelSpin spin;
    // The sign is free here, and 3600 degrees allows up to ten full turns either way. The
    // direction is a field of its own, read below.
    spin.rotateTo = Number(json, "rotateTo", -kMaxSpin, kMaxSpin, place);
    spin.rotationTime = Number(json, "rotationTime", kMinLoopTime, kMaxLoopTime, place);
    spin.loop = Loop(json, place);
    spin.ease = EaseOf(json, place);
    std::string direction = Text(json, "direction", place);
    if (direction != "clockwise" && direction != "anticlockwise")
        place.Fail("\"direction\" is " + Quoted(direction) + ", not clockwise or anticlockwise");
    spin.clockwise = direction == "clockwise";
    return spin;
}

// The level's length bounds y, so the length has to be read before any obstacle.
LevelObstacle ReadObstacle(const Json& json, float length, const Place& place) {
    if (!json.is_object()) place.Fail("is not an object");
    LevelObstacle obstacle;
    std::string shape = Text(json, "shape", place);
    if (shape == "box") {
        // Each shape has its own list of fields, checked once the shape is known: a circle with a
        // "width", or a box with a "radius", fails as an unknown field.
        OnlyMembers(json, {"shape", "x", "y", "width", "height", "rotation", "slide", "spin"}, place);
        obstacle.shape = LevelObstacle::Shape::Box;
        obstacle.width = Number(json, "width", kMinSize, kMaxSize, place);
        obstacle.height = Number(json, "height", kMinSize, kMaxSize, place);
    } else if (shape == "circle") {
        OnlyMembers(json, {"shape", "x", "y", "radius", "rotation", "slide", "spin"}, place);
        obstacle.shape = LevelObstacle::Shape::Circle;
        obstacle.radius = Number(json, "radius", kMinSize, kMaxRadius, place);
    } else {
        place.Fail("\"shape\" is " + Quoted(shape) + ", not box or circle");
    }
    obstacle.x = Number(json, "x", -kObstacleXLimit, kObstacleXLimit, place);
    obstacle.y = Number(json, "y", 0, length, place);
    // These three may be left out: the rotation then stays 0, and slide and spin stay empty. An
    // obstacle may have both motions.
    if (json.contains("rotation")) obstacle.rotation = Number(json, "rotation", -kMaxTurn, kMaxTurn, place);
    if (json.contains("slide")) obstacle.slide = ReadSlide(ObjectMember(json, "slide", place), Place(place, "slide"));
    if (json.contains("spin")) obstacle.spin = ReadSpin(ObjectMember(json, "spin", place), Place(place, "spin"));
    return obstacle;
}

// A difficulty that is not mentioned counts as won, so the file needs to name only the flights
// expected to be lost.
bool PilotWins(const Json& pilot, std::string_view difficulty, const Place& place) {
    if (!pilot.contains(difficulty)) return true;
    std::string outcome = Text(pilot, difficulty, place);
    if (outcome != "won" && outcome != "lost") place.Fail(Quoted(difficulty) + " is " + Quoted(outcome) + ", not won or lost");
    return outcome == "won";
}

LevelData ReadLevel(const Json& json, int number, const Place& place) {
    if (!json.is_object()) place.Fail("is not an object");
    OnlyMembers(json, {"level", "length", "obstacles", "pilot"}, place);
    LevelData level;
    const Json& id = Member(json, "level", place);
    // A number written with a fraction, even 7.0, is refused here.
    if (!id.is_number_integer()) place.Fail("\"level\" is not a whole number");
    // The number must match the entry's place in the list, which rules out gaps, duplicates and a
    // wrong order: the third entry has to say 3.
    if (id.get<std::int64_t>() != number) place.Fail("\"level\" is " + id.dump() + ", not " + std::to_string(number));
    level.level = number;
    level.length = Number(json, "length", kMinLength, kMaxLength, place);
    const Json& obstacles = Member(json, "obstacles", place);
    if (!obstacles.is_array()) place.Fail("\"obstacles\" is not a list");
    // Checked before anything is reserved or read; exactly kMaxObstacles still passes.
    if (obstacles.size() > kMaxObstacles)
        place.Fail("\"obstacles\" holds " + std::to_string(obstacles.size()) + " obstacles, more than the " +
                   std::to_string(kMaxObstacles) + " a level may hold");
    level.obstacles.reserve(obstacles.size());
    // Obstacles are counted from 1 in error lines, so index 2 is reported as "obstacle 3".
    for (std::size_t i = 0; i < obstacles.size(); ++i)
        level.obstacles.push_back(
            ReadObstacle(obstacles[i], level.length, Place(place, "obstacle " + std::to_string(i + 1))));
    // Without this block both flags keep their default, true.
    if (json.contains("pilot")) {
        const Json& pilot = ObjectMember(json, "pilot", place);
        Place pilotPlace(place, "pilot");
        OnlyMembers(pilot, {"EASY", "NORMAL"}, pilotPlace);
        level.pilotWinsEasy = PilotWins(pilot, "EASY", pilotPlace);
        level.pilotWinsNormal = PilotWins(pilot, "NORMAL", pilotPlace);
    }
    return level;
}

/// Line and column (from 1) of a byte offset in the text.
std::string LineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

LevelsLoad ParseLevels(std::string_view text, std::string_view source) {
    LevelsLoad load;
    // Drops the levels read so far, so a failed load never carries a partial list beside its
    // error.
    auto fail = [&](const std::string& what) {
        load.levels.clear();
        load.error = std::string(source) + ": " + what;
        return load;
    };
    Json document;
    try {
        document = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // Only a parse_error knows its byte; the handler after it covers other exceptions, without
        // a position.
        return fail("not valid JSON at " + LineAndColumn(text, e.byte));
    } catch (const std::exception&) {
        return fail("not valid JSON");
    }
    try {
        Place top;
        if (!document.is_object()) top.Fail("the document is not an object");
        OnlyMembers(document, {"levels"}, top);
        const Json& levels = Member(document, "levels", top);
        if (!levels.is_array()) top.Fail("\"levels\" is not a list");
        // The count is checked first, so a short list is reported as such and not as a fault in
        // some level.
        if (levels.size() != FlightTuning::kLevelCount)
            top.Fail("\"levels\" holds " + std::to_string(levels.size()) + " levels, not " +
                     std::to_string(FlightTuning::kLevelCount));
        load.levels.reserve(levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            int number = static_cast<int>(i) + 1;
            load.levels.push_back(ReadLevel(levels[i], number, Place(top, "level " + std::to_string(number))));
        }
    } catch (const LevelsError& e) {
        // LevelsError does not derive from std::exception, so it needs this handler of its own.
        return fail(e.what);
    } catch (const std::exception& e) {
        // Exceptions from the libraries, such as a failed allocation, also become an error line
        // and do not reach the caller.
        return fail(e.what());
    }
    return load;
}

LevelsLoad LoadLevelsFile(const std::filesystem::path& path) {
    const std::string source = "levels file " + path.string();
    auto fail = [&](const std::string& what) {
        LevelsLoad load;
        load.error = source + ": " + what;
        return load;
    };
    // A FIFO or a device would block the start or grow without end: only a regular file is read,
    // and never past the limit, even if it grows while it is read.
    std::error_code ec;
    // With an error_code these calls do not throw; a path that cannot be examined gives false and
    // so ends in an error line.
    if (!std::filesystem::exists(path, ec)) return fail("cannot be read");
    if (!std::filesystem::is_regular_file(path, ec)) return fail("is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be read");
    std::string text;
    char chunk[1 << 16];
    // The last read usually comes up short and fails, yet gcount still tells what it got. A file
    // of 100000 bytes arrives as 65536, then 34464, and the next try gets 0 and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so the text never grows more than one chunk of 64 KB past the
        // limit.
        if (text.size() > kMaxLevelsFileBytes)
            return fail("larger than " + std::to_string(kMaxLevelsFileBytes / (1024 * 1024)) +
                        " MB, the most a levels file may hold");
    }
    // The loop always ends with the stream in a failed state, so only bad() tells a read error
    // from the plain end of the file.
    if (in.bad()) return fail("cannot be read");
    return ParseLevels(text, source);
}

std::optional<std::filesystem::path> LevelsOverride() {
    // A variable that is set but empty counts as not set.
    if (const char* chosen = std::getenv("SKYROCKET_LEVELS"); chosen && *chosen) return chosen;
    return std::nullopt;
}

const LevelsLoad& GameLevels() {
    // The static is filled once, on the first call, even if several threads arrive together, and
    // later changes to the variable or the file have no effect. A failure is kept as well: when a
    // chosen file does not load, the built-in text is not tried, so callers must look at Ok().
    static const LevelsLoad loaded = [] {
        if (auto chosen = LevelsOverride()) return LoadLevelsFile(*chosen);
        return ParseLevels(BuiltInLevelsText());
    }();
    return loaded;
}
