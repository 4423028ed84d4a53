// Tweens: values and rotations moved over time, with endless loops and easing curves.
//
// A tween runs loops of a fixed duration. Each loop's progress p (0..1) is eased, and the loop
// kind says how loops follow each other: Restart starts each loop from the start value, Yoyo
// plays every second loop backwards, Incremental adds the change again each loop. Tweens advance
// by scaled time only, keep running while their object is inactive and go away with their object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

// [SECTION] Easing and loop kinds ----------------------------------------------------------------

// clang-format off
/// Easing curves: each maps the progress of a loop, 0..1, onto 0 at 0 and 1 at 1.
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic, InOutElastic,
};

/// Every easing curve, in declaration order.
inline constexpr Ease kAllEases[] = {
    Ease::Linear,
    Ease::InQuad, Ease::OutQuad, Ease::InOutQuad,
    Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
    Ease::InQuart, Ease::OutQuart, Ease::InOutQuart,
    Ease::InQuint, Ease::OutQuint, Ease::InOutQuint,
    Ease::InSine, Ease::OutSine, Ease::InOutSine,
    Ease::InExpo, Ease::OutExpo, Ease::InOutExpo,
    Ease::InCirc, Ease::OutCirc, Ease::InOutCirc,
    Ease::InBack, Ease::OutBack, Ease::InOutBack,
    Ease::InBounce, Ease::OutBounce, Ease::InOutBounce,
    Ease::InElastic, Ease::OutElastic, Ease::InOutElastic,
};
// clang-format on

/// How one loop follows the last.
enum class LoopType { Restart, Yoyo, Incremental };

/// The eased progress for a loop progress t; t is limited to 0..1.
float EaseValue(Ease ease, float t);
/// Reads a curve name: "linear", "easeInOutSine" or "InOutSine", in any letter case.
std::optional<Ease> ParseEase(std::string_view name);
/// Reads a loop kind: "restart", "yoyo" or "incremental", in any letter case.
std::optional<LoopType> ParseLoopType(std::string_view name);
/// The names ParseEase and ParseLoopType read back: "linear", "easeInOutSine", "yoyo".
std::string_view EaseName(Ease ease);
std::string_view LoopTypeName(LoopType type);

// [SECTION] Tweens -------------------------------------------------------------------------------

/// One running tween. Its value at any elapsed time is a pure function, so it can be predicted.
class Tween {
public:
    enum class Kind {
        Value,     ///< a float handed to a setter
        LocalX,    ///< the local x position of an object
        LocalY,    ///< the local y position of an object
        Rotation,  ///< a rotation added about the object's own axes
    };

    Kind GetKind() const { return kind_; }
    /// The object moved (or owning a value tween), or null.
    SceneObject* Target() const { return target_; }
    float From() const { return from_; }
    float To() const { return to_; }
    /// For a rotation: the Euler angles turned per loop.
    Vec3 RotationPerLoop() const { return rotation_; }
    float Duration() const { return duration_; }
    /// Number of loops; -1 is endless.
    int Loops() const { return loops_; }
    LoopType Loop() const { return loopType_; }
    Ease GetEase() const { return ease_; }

    /// Seconds of scaled time advanced so far.
    double Elapsed() const { return elapsed_; }
    /// Whether a finite tween has run all of its loops.
    bool Complete() const;
    /// The tween's progress at an elapsed time: 0 at the start, 1 after one full forward loop,
    /// loop + eased progress when incremental; what ValueAt and RotationAt scale.
    double ProgressAt(double elapsedSeconds) const;
    /// The value at an elapsed time: the float or position set, or for a rotation the progress.
    float ValueAt(double elapsedSeconds) const;
    /// For a rotation: the Euler angles added since the tween started, at an elapsed time.
    Vec3 RotationAt(double elapsedSeconds) const;

private:
    friend class TweenRunner;
    friend class TweenHandle;
    Kind kind_ = Kind::Value;
    SceneObject* target_ = nullptr;
    std::function<void(float)> setter_;
    float from_ = 0, to_ = 0;
    Vec3 rotation_;
    float duration_ = 1;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = Ease::Linear;
    double elapsed_ = 0;
    double appliedProgress_ = 0;  // a rotation adds only what it has not added yet
    bool killed_ = false;
};

/// A safe handle to a tween: the fluent setters do nothing once the tween is gone.
class TweenHandle {
public:
    TweenHandle() = default;
    /// Loop count (-1 endless, 0 counts as 1) and kind.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    /// Easing of each loop (linear unless set).
    TweenHandle& SetEase(Ease ease);
    /// Stops the tween where it stands.
    void Kill();
    /// The tween while it runs, else null.
    const Tween* Get() const;

private:
    friend class TweenRunner;
    explicit TweenHandle(std::weak_ptr<Tween> tween) : tween_(std::move(tween)) {}
    std::weak_ptr<Tween> tween_;
};

// [SECTION] The runner ---------------------------------------------------------------------------

class TweenAnchor;

/// Runs every tween of an engine.
class TweenRunner {
public:
    static constexpr float kMinDuration = 1e-3f;  ///< shorter durations are misuse and are raised

    explicit TweenRunner(Engine& engine);
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    /// Tweens a float from a start to an end value, handing each value to the setter; with an
    /// owner, the tween goes away with it.
    TweenHandle To(float from, float to, float seconds, std::function<void(float)> setter,
                   SceneObject* owner = nullptr);
    /// Tweens the object's local x (or y) position from a start to an end value.
    TweenHandle MoveLocalX(SceneObject& object, float from, float to, float seconds);
    TweenHandle MoveLocalY(SceneObject& object, float from, float to, float seconds);
    /// Turns the object by the Euler angles each loop, about its own axes, from where it stands.
    TweenHandle RotateBy(SceneObject& object, Vec3 euler, float seconds);

    /// The running tweens of an object; valid until the next Advance.
    std::vector<const Tween*> TweensOf(const SceneObject& object) const;
    std::size_t Count() const;

    /// Advances every tween by dt seconds of scaled time.
    void Advance(float dt);

private:
    friend class TweenAnchor;
    TweenHandle Start(std::shared_ptr<Tween> tween);
    void Apply(Tween& tween);
    void Drop(const SceneObject& object);

    std::vector<std::shared_ptr<Tween>> tweens_;  // in start order
    std::shared_ptr<TweenRunner*> self_;          // anchors reach the runner through it
    bool advancing_ = false;
};
