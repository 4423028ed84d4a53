// The 48 levels as data: the levels file read and checked once per process into plain records,
// and the flight numbers that the game scene and the built-in pilot share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/tween.h"

/// The sizes and speeds of a flight, in world units and seconds; kept here so the scene and the
/// pilot agree on them.
struct FlightTuning {
    FlightTuning() = delete;

    static constexpr float kViewWidth = 9;    ///< what the camera shows across
    static constexpr float kViewHeight = 16;  ///< and up
    static constexpr float kFixedStep = 0.02f;

    static constexpr float kSpeedHorizontal = 8;  ///< RocketController.speedHorizontal
    static constexpr float kTilt = 3.125f;        ///< degrees of roll per unit of sideways speed: 25 at full steer
    static constexpr float kBoundaryXMin = -4, kBoundaryXMax = 4;
    static constexpr float kBoundaryZMin = 0, kBoundaryZMax = 0;

    static constexpr float kRocketRadius = 0.35f;  ///< the rocket's circle collider
    static constexpr float kRocketPictureWidth = 0.56f, kRocketPictureHeight = 1.4f;  // the picture's 2 : 5

    static constexpr float kCameraZ = -10;      ///< the main camera's z, also SmoothFollow2.distance
    static constexpr float kCameraHeight = 3;   ///< SmoothFollow2.height
    static constexpr float kCameraDamping = 10; ///< SmoothFollow2.damping

    static constexpr float kFinishWidth = 12;   ///< the finish trigger's band, centred on x 0
    static constexpr float kFinishHeight = 1;   ///< its lower edge lies at the level's length
    static constexpr int kLevelCount = 48;
};

/// An obstacle's slide (MoveInX).
struct LevelSlide {
    float moveToX = 0;
    float moveToY = 0;
    float moveTime = 1;
    LoopType loop = LoopType::Restart;
    Ease ease = Ease::Linear;
};

/// An obstacle's spin (RotateInZ).
struct LevelSpin {
    float rotateTo = 360;
    float rotationTime = 1;
    LoopType loop = LoopType::Restart;
    Ease ease = Ease::Linear;
    bool clockwise = true;
};

/// One obstacle, placed relative to the spawn point.
struct LevelObstacle {
    enum class Shape { Box, Circle };
    Shape shape = Shape::Box;
    float x = 0, y = 0;
    float width = 0, height = 0;  ///< a box's size
    float radius = 0;             ///< a circle's size
    float rotation = 0;           ///< degrees about z, anticlockwise
    std::optional<LevelSlide> slide;
    std::optional<LevelSpin> spin;
};

/// One level: the height of its finish and its obstacles.
struct LevelData {
    int level = 0;
    float length = 0;
    std::vector<LevelObstacle> obstacles;
    bool pilotWinsEasy = true;    ///< what `levels verify` expects at EASY
    bool pilotWinsNormal = true;  ///< and at NORMAL
};

/// The outcome of reading a levels file: the 48 levels in order, or one error line.
struct LevelsLoad {
    std::vector<LevelData> levels;
    std::string error;  ///< empty when the file loaded
    bool Ok() const { return error.empty(); }
};

/// The most a levels file may hold, and the most obstacles in one level: past them the physics
/// and the start-up would take without bound.
inline constexpr std::size_t kMaxLevelsFileBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxObstacles = 1000;

/// Reads and checks a levels document; the error, one line, begins with `source` and names the
/// level and the field.
LevelsLoad ParseLevels(std::string_view json, std::string_view source = "levels file");
/// Reads and checks the levels file at path (a regular file of at most kMaxLevelsFileBytes); the
/// error begins "levels file PATH: ".
LevelsLoad LoadLevelsFile(const std::filesystem::path& path);
/// The levels file as it was when the program was built, carried inside the program.
std::string_view BuiltInLevelsText();
/// The levels file a player or a test chose instead of the built-in one: $SKYROCKET_LEVELS, if set.
std::optional<std::filesystem::path> LevelsOverride();
/// The game's levels, from LevelsOverride() or else the built-in text, read on first use and kept
/// for the rest of the process.
const LevelsLoad& GameLevels();
