/*
 * Values, local positions and rotations are animated over time here, with easing curves taken from
 * tweeny. TweenRunner owns the tweens: Start checks and stores one, and each Advance adds the time
 * step, applies the result and sweeps out what has finished or been killed. All results go through
 * ProgressAt, which turns elapsed time into eased progress according to the loop kind. Handles
 * refer to a tween weakly, and a TweenAnchor on each target has its tweens dropped when the object
 * goes. Killing only sets a flag, so it may happen inside a setter.
 */
#include "platform/engine/tween.h"

// clang-format off
#include <cstdint>  // before tweeny, whose headers use the fixed-width types without including it
#include <tweeny/easing.h>
// clang-format on

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/base/log.h"

// --- Easing and loop kinds -----------------------------------------------------------------------

namespace {
using tweeny::easing;

// One row serves both directions: ParseEase searches by name, EaseName by value.
struct EaseEntry {
    Ease ease;
    std::string_view name;  // the levels file's spelling
};

// clang-format off
constexpr EaseEntry kEaseNames[] = {
    {Ease::Linear, "linear"},
    {Ease::InQuad, "easeInQuad"},       {Ease::OutQuad, "easeOutQuad"},       {Ease::InOutQuad, "easeInOutQuad"},
    {Ease::InCubic, "easeInCubic"},     {Ease::OutCubic, "easeOutCubic"},     {Ease::InOutCubic, "easeInOutCubic"},
    {Ease::InQuart, "easeInQuart"},     {Ease::OutQuart, "easeOutQuart"},     {Ease::InOutQuart, "easeInOutQuart"},
    {Ease::InQuint, "easeInQuint"},     {Ease::OutQuint, "easeOutQuint"},     {Ease::InOutQuint, "easeInOutQuint"},
    {Ease::InSine, "easeInSine"},       {Ease::OutSine, "easeOutSine"},       {Ease::InOutSine, "easeInOutSine"},
    {Ease::InExpo, "easeInExpo"},       {Ease::OutExpo, "easeOutExpo"},       {Ease::InOutExpo, "easeInOutExpo"},
    {Ease::InCirc, "easeInCirc"},       {Ease::OutCirc, "easeOutCirc"},       {Ease::InOutCirc, "easeInOutCirc"},
    {Ease::InBack, "easeInBack"},       {Ease::OutBack, "easeOutBack"},       {Ease::InOutBack, "easeInOutBack"},
    {Ease::InBounce, "easeInBounce"},   {Ease::OutBounce, "easeOutBounce"},   {Ease::InOutBounce, "easeInOutBounce"},
    {Ease::InElastic, "easeInElastic"}, {Ease::OutElastic, "easeOutElastic"}, {Ease::InOutElastic, "easeInOutElastic"},
};
// clang-format on

constexpr std::string_view kLoopNames[] = {"restart", "yoyo", "incremental"};

bool SameLetters(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char may hold, hence
               // the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// clang-format off
float Eased(Ease ease, float t) {
    // Each curve is run from 0 to 1, so the result is a fraction of the way; the back and elastic
    // curves go outside that range on their way.
    switch (ease) {
        case Ease::Linear: return easing::linear.run(t, 0.0f, 1.0f);
        case Ease::InQuad: return easing::quadraticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuad: return easing::quadraticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuad: return easing::quadraticInOut.run(t, 0.0f, 1.0f);
        case Ease::InCubic: return easing::cubicIn.run(t, 0.0f, 1.0f);
        case Ease::OutCubic: return easing::cubicOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCubic: return easing::cubicInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuart: return easing::quarticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuart: return easing::quarticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuart: return easing::quarticInOut.run(t, 0.0f, 1.0f);
        case Ease::InQuint: return easing::quinticIn.run(t, 0.0f, 1.0f);
        case Ease::OutQuint: return easing::quinticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutQuint: return easing::quinticInOut.run(t, 0.0f, 1.0f);
        case Ease::InSine: return easing::sinusoidalIn.run(t, 0.0f, 1.0f);
        case Ease::OutSine: return easing::sinusoidalOut.run(t, 0.0f, 1.0f);
        case Ease::InOutSine: return easing::sinusoidalInOut.run(t, 0.0f, 1.0f);
        case Ease::InExpo: return easing::exponentialIn.run(t, 0.0f, 1.0f);
        case Ease::OutExpo: return easing::exponentialOut.run(t, 0.0f, 1.0f);
        case Ease::InOutExpo: return easing::exponentialInOut.run(t, 0.0f, 1.0f);
        case Ease::InCirc: return easing::circularIn.run(t, 0.0f, 1.0f);
        case Ease::OutCirc: return easing::circularOut.run(t, 0.0f, 1.0f);
        case Ease::InOutCirc: return easing::circularInOut.run(t, 0.0f, 1.0f);
        case Ease::InBack: return easing::backIn.run(t, 0.0f, 1.0f);
        case Ease::OutBack: return easing::backOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBack: return easing::backInOut.run(t, 0.0f, 1.0f);
        case Ease::InBounce: return easing::bounceIn.run(t, 0.0f, 1.0f);
        case Ease::OutBounce: return easing::bounceOut.run(t, 0.0f, 1.0f);
        case Ease::InOutBounce: return easing::bounceInOut.run(t, 0.0f, 1.0f);
        case Ease::InElastic: return easing::elasticIn.run(t, 0.0f, 1.0f);
        case Ease::OutElastic: return easing::elasticOut.run(t, 0.0f, 1.0f);
        case Ease::InOutElastic: return easing::elasticInOut.run(t, 0.0f, 1.0f);
    }
    // Reached only by a value outside the listed cases, which is then treated as linear.
    return t;
}
// clang-format on
}  // namespace

float EaseValue(Ease ease, float t) {
    // The bundled exponential curves miss their ends by 2^-10; a loop must start and end exactly.
    if (!(t > 0)) return 0;
    // With the test above, this pins both ends and clamps anything beyond them; a NaN fails the
    // first comparison and gives 0.
    if (t >= 1) return 1;
    return Eased(ease, t);
}

std::optional<Ease> ParseEase(std::string_view name) {
    for (const EaseEntry& e : kEaseNames) {
        std::string_view full = e.name;
        // "easeInQuad" can thus also be written "InQuad", in any letter case; "linear" has no
        // prefix and stays whole.
        std::string_view bare = full.substr(full.starts_with("ease") ? 4 : 0);
        if (SameLetters(name, full) || SameLetters(name, bare)) return e.ease;
    }
    return std::nullopt;
}

std::optional<LoopType> ParseLoopType(std::string_view name) {
    // The index becomes the enum value, so kLoopNames must stay in the order of LoopType;
    // LoopTypeName relies on the same match.
    for (std::size_t i = 0; i < std::size(kLoopNames); ++i)
        if (SameLetters(name, kLoopNames[i])) return static_cast<LoopType>(i);
    return std::nullopt;
}

std::string_view EaseName(Ease ease) {
    for (const EaseEntry& e : kEaseNames)
        if (e.ease == ease) return e.name;
    return "linear";
}

std::string_view LoopTypeName(LoopType type) {
    return kLoopNames[static_cast<std::size_t>(type)];
}

// --- Tween ---------------------------------------------------------------------------------------

bool Tween::Complete() const {
    // Endless tweens have loops_ at -1 and never complete; three loops of 0.5 s complete at 1.5 s.
    return loops_ > 0 && elapsed_ >= static_cast<double>(duration_) * loops_;
}

double Tween::ProgressAt(double elapsedSeconds) const {
    const double d = duration_;
    const double t = std::max(0.0, elapsedSeconds);
    // Splits the time into whole loops and the fraction of the current one: 5 s at 2 s a loop
    // gives loop 2 and p 0.5.
    double loop = std::floor(t / d);
    double p = (t - loop * d) / d;
    // Without this, a step past the end would show the start of a loop that doesn't exist. Two
    // loops of 2 s at 5 s become loop 1 with p 1, so a yoyo rests at its start and an incremental
    // tween at progress 2.
    if (loops_ > 0 && loop >= loops_) {
        loop = loops_ - 1;  // finished: the end of the last loop
        p = 1;
    }
    const float forward = static_cast<float>(p);
    switch (loopType_) {
        case LoopType::Restart:
            return EaseValue(ease_, forward);
        case LoopType::Yoyo:
            // Every second loop plays the first one backwards, curve and all.
            return std::fmod(loop, 2.0) == 0 ? EaseValue(ease_, forward)
                                             : EaseValue(ease_, static_cast<float>(1 - p));
        // Each finished loop adds a whole distance: from 10 to 14, linear and halfway through loop
        // 2, the progress is 2.5 and the value 20.
        case LoopType::Incremental:
            return loop + EaseValue(ease_, forward);
    }
    return 0;
}

float Tween::ValueAt(double elapsedSeconds) const {
    double progress = ProgressAt(elapsedSeconds);
    // A rotation has no from and to, so its plain progress is returned; RotationAt gives the
    // angles.
    if (kind_ == Kind::Rotation) return static_cast<float>(progress);
    return static_cast<float>(from_ + (static_cast<double>(to_) - from_) * progress);
}

Vec3 Tween::RotationAt(double elapsedSeconds) const {
    if (kind_ != Kind::Rotation) return {};
    return rotation_ * static_cast<float>(ProgressAt(elapsedSeconds));
}

// --- TweenHandle ---------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    if (auto t = tween_.lock()) {
        // Any negative count means endless, and 0 is raised to one loop.
        t->loops_ = count < 0 ? -1 : std::max(count, 1);
        t->loopType_ = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto t = tween_.lock()) t->ease_ = ease;
    return *this;
}

void TweenHandle::Kill() {
    // Only marks the tween; the sweep at the end of an Advance, or one in Drop, removes it.
    if (auto t = tween_.lock()) t->killed_ = true;
}

const Tween* TweenHandle::Get() const {
    auto t = tween_.lock();
    // The pointer doesn't keep the tween alive: it holds only until the runner sweeps the tween
    // out.
    return t && !t->killed_ ? t.get() : nullptr;
}

// --- TweenRunner ---------------------------------------------------------------------------------

/// Sits on every tweened object so that its tweens go away with it.
class TweenAnchor : public Component {
public:
    // Holds the runner's self_ weakly, so an object that outlives the runner finds the lock empty
    // and drops nothing.
    explicit TweenAnchor(std::weak_ptr<TweenRunner*> runner) : runner_(std::move(runner)) {}
    ~TweenAnchor() override {
        if (auto runner = runner_.lock()) (*runner)->Drop(Object());
    }

private:
    std::weak_ptr<TweenRunner*> runner_;
};

TweenRunner::TweenRunner(Engine&) : self_(std::make_shared<TweenRunner*>(this)) {}

TweenRunner::~TweenRunner() = default;

// All the starting methods end here. An empty handle is returned for a destroyed target, and calls
// on it do nothing.
TweenHandle TweenRunner::Start(std::shared_ptr<Tween> tween) {
    if (tween->target_ && tween->target_->Destroyed()) return {};  // it would go at once anyway
    // Negated so that a NaN duration is caught too; ProgressAt divides by the duration.
    if (!(tween->duration_ >= kMinDuration)) {
        Log::Error("tween of " + std::to_string(tween->duration_) + " s; using " +
                   std::to_string(kMinDuration));
        tween->duration_ = kMinDuration;
    }
    // One anchor serves all tweens of an object. A tween without a target gets none and lasts
    // until it completes or is killed.
    if (SceneObject* target = tween->target_)
        if (!target->Get<TweenAnchor>()) target->Add<TweenAnchor>(self_);
    // Made before the move below, which leaves the local pointer empty.
    TweenHandle handle(tween);
    tweens_.push_back(std::move(tween));
    return handle;
}

// The owner only ties the tween's life to an object and may be null; the values go to the setter
// alone.
TweenHandle TweenRunner::To(float from, float to, float seconds, std::function<void(float)> setter,
                            SceneObject* owner) {
    auto t = std::make_shared<Tween>();
    t->kind_ = Tween::Kind::Value;
    t->target_ = owner;
    t->setter_ = std::move(setter);
    t->from_ = from;
    t->to_ = to;
    t->duration_ = seconds;
    return Start(std::move(t));
}

TweenHandle TweenRunner::MoveLocalX(SceneObject& object, float from, float to, float seconds) {
    auto t = std::make_shared<Tween>();
    t->kind_ = Tween::Kind::LocalX;
    t->target_ = &object;
    t->from_ = from;
    t->to_ = to;
    t->duration_ = seconds;
    return Start(std::move(t));
}

TweenHandle TweenRunner::MoveLocalY(SceneObject& object, float from, float to, float seconds) {
    // Changing the kind afterwards is enough because Start applies nothing: the first value is
    // written by a later Advance. If the object was destroyed, the handle is empty and is returned
    // as it is.
    TweenHandle handle = MoveLocalX(object, from, to, seconds);
    if (auto t = handle.tween_.lock()) t->kind_ = Tween::Kind::LocalY;
    return handle;
}

// The angles are relative: euler is the turn made over one loop, added to whatever rotation the
// object has.
TweenHandle TweenRunner::RotateBy(SceneObject& object, Vec3 euler, float seconds) {
    auto t = std::make_shared<Tween>();
    t->kind_ = Tween::Kind::Rotation;
    t->target_ = &object;
    t->rotation_ = euler;
    t->duration_ = seconds;
    return Start(std::move(t));
}

std::vector<const Tween*> TweenRunner::TweensOf(const SceneObject& object) const {
    std::vector<const Tween*> found;
    // Killed tweens can linger until the next sweep, so they are left out here and in Count. The
    // returned pointers don't own the tweens.
    for (const auto& t : tweens_)
        if (t->target_ == &object && !t->killed_) found.push_back(t.get());
    return found;
}

std::size_t TweenRunner::Count() const {
    return std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->killed_; });
}

namespace {
// Endless spins would otherwise lose float precision over a long session.
float Wrapped(float degrees) {
    // Leaves up to ten turns as they are, then keeps the remainder with its sign: 3725 becomes 125
    // and -3725 becomes -125.
    return std::fabs(degrees) >= 3600 ? std::fmod(degrees, 360.0f) : degrees;
}
}  // namespace

void TweenRunner::Apply(Tween& tween) {
    switch (tween.kind_) {
        case Tween::Kind::Value:
            if (tween.setter_) tween.setter_(tween.ValueAt(tween.elapsed_));
            break;
        case Tween::Kind::LocalX: {
            Transform& t = tween.target_->transform();
            // The position is read afresh and only x replaced, so a LocalY tween or other code can
            // move the same object along the other axes.
            Vec3 p = t.LocalPosition();
            p.x = tween.ValueAt(tween.elapsed_);
            t.SetLocalPosition(p);
            break;
        }
        case Tween::Kind::LocalY: {
            Transform& t = tween.target_->transform();
            Vec3 p = t.LocalPosition();
            p.y = tween.ValueAt(tween.elapsed_);
            t.SetLocalPosition(p);
            break;
        }
        case Tween::Kind::Rotation: {
            // Only the change since the last advance is added, so other rotations compose with it.
            double progress = tween.ProgressAt(tween.elapsed_);
            // With a turn of 360 about z, going from progress 0.25 to 0.5 adds 90 degrees. It is
            // negative when progress falls, as in a yoyo's way back or at a restart: 0.9 to 0.1
            // adds -288.
            double turned = progress - tween.appliedProgress_;
            tween.appliedProgress_ = progress;
            if (turned == 0) break;
            Transform& t = tween.target_->transform();
            Vec3 e = t.LocalEuler() + tween.rotation_ * static_cast<float>(turned);
            t.SetLocalEuler({Wrapped(e.x), Wrapped(e.y), Wrapped(e.z)});
            break;
        }
    }
}

void TweenRunner::Advance(float dt) {
    // Zero, negative and NaN steps change nothing, and killed tweens stay for a later sweep.
    if (!(dt > 0)) return;
    // A setter may destroy an object, whose anchor then calls Drop. The flag makes Drop leave the
    // list alone, since erasing there would shift the indices and could free the tween being
    // applied.
    advancing_ = true;
    // Tweens started by a setter begin with the next advance.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Refers to the tween itself, not its slot in the vector, so it stays valid when a setter
        // starts a tween and tweens_ reallocates.
        Tween& tween = *tweens_[i];
        if (tween.killed_) continue;
        tween.elapsed_ += dt;
        Apply(tween);
        // Checked after Apply, so the exact end value is written before the tween goes.
        if (tween.Complete()) tween.killed_ = true;
    }
    advancing_ = false;
    std::erase_if(tweens_, [](const auto& t) { return t->killed_; });
}

void TweenRunner::Drop(const SceneObject& object) {
    for (auto& t : tweens_)
        if (t->target_ == &object) {
            // Marking comes first because the erase may have to wait for Advance; until then the
            // killed tween is skipped and no longer points to the departing object.
            t->killed_ = true;
            t->target_ = nullptr;
        }
    if (!advancing_) std::erase_if(tweens_, [](const auto& t) { return t->killed_; });
}
