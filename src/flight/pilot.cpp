// The built-in pilot.
//
// [SECTION] Tuning of the pilot
// [SECTION] Sight: the rocket, the zones and the obstacles with their motions
// [SECTION] Outlook: the coming frames, fixed steps and blocked stretches of each step
// [SECTION] Search: the way ahead over (frame, x, steer)
// [SECTION] Pilot: looking, planning and pressing
//
// The pilot knows the rules of the rocket exactly: a held zone moves the steer by 0.06 a frame,
// a new touch or any lift resets it, every fixed step flies (steer, thrust) x speedHorizontal
// with x clamped to the boundary. Obstacle motions are tweens whose value at any time is known,
// so a plan made now holds until the level changes; the pilot still checks its prediction every
// frame and plans again whenever the rocket is not where it expected it.
#include "flight/pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/game_constants.h"
#include "core/game_master.h"
#include "flight/rocket_controller.h"
#include "platform/engine/physics.h"
#include "platform/engine/touch.h"
#include "platform/engine/tween.h"

namespace {

// [SECTION] Tuning of the pilot ----------------------------------------------------------------

constexpr int kLeftFinger = 1;
constexpr int kRightFinger = 2;
constexpr float kFrameSeconds = 1.0f / 60.0f;        // a frame, until the engine has run one
constexpr int kDecisionFrames = 3;                   // one choice of the search holds this many frames,
constexpr int kNearFrames = 60;                      //   for the first second; beyond it, twice as long
constexpr int kHorizonFrames = 150;                  // how far ahead a plan reaches
constexpr int kReplanFrames = 24;                    // a plan is looked at again this often
constexpr float kSafeMargin = 0.15f;                 // clearance a plan keeps where it can
constexpr float kHardMargin = 0.04f;                 // clearance below which a way counts as lost
constexpr float kTightCost = 1.0f;                   // per step and unit below the safe clearance
constexpr float kTight = kSafeMargin - kHardMargin;  // that clearance, seen from the hard margin
constexpr int kMendLeads[] = {20, 40, 60, 90};       // a mend starts this many frames before the trouble
constexpr int kMendHolds[] = {6, 12, 20, 30};        // and holds a zone this many frames
constexpr float kCrashDepth = 0.1f;                  // how far into an obstacle a crash aims
constexpr float kCellWidth = 0.08f;                  // two ways closer than this in x, and with
constexpr int kSteerCell = 2;                        //   steers this many increments apart, count as
constexpr int kFarCoarsening = 2;                    //   one; beyond the first second, twice as far apart
constexpr float kComfort = 0.5f;                     // clearance below which a way costs more
constexpr float kSteerCost = 0.002f;                 // per frame and unit of steer: fly calmly
constexpr float kSwitchCost = 0.005f;                // per change of choice: do not dither
constexpr float kCentreCost = 0.01f;                 // per unit of |x| at the end: keep room both ways
constexpr float kDriftX = 1e-3f;                     // the rocket is not where the plan said
constexpr float kDriftY = 1e-2f;
constexpr float kFinishOverlap = 0.02f;  // how far into the finish band counts as there
constexpr int kSteerSteps = 17;          // held frames to full steer
constexpr float kSteerConstant = 0.06f;  // as the rocket's controller moves its steer
constexpr double kStepTolerance = 1e-9;  // as the engine's loop compares its accumulator

enum class Intent : std::uint8_t { None, Left, Right };
constexpr Intent kIntents[] = {Intent::None, Intent::Left, Intent::Right};

struct Vec2 {
    float x = 0, y = 0;
};

Vec2 Rotated(Vec2 v, float degrees) {
    if (degrees == 0) return v;
    double r = degrees * std::numbers::pi / 180.0;
    double c = std::cos(r), s = std::sin(r);
    return {static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c)};
}

float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

/// What pressing, holding or lifting does to the steer, exactly as the rocket's touch handlers
/// do it. held: the zone the pilot's finger is on (-1 left, +1 right, 0 none); foreign: other
/// fingers are lifted in the same frame.
[[gnu::always_inline]] inline void ApplyIntent(Intent intent, float& steer, int& held, bool foreign) {
    switch (intent) {
        case Intent::None:
            if (held != 0 || foreign) steer = 0;
            held = 0;
            return;
        case Intent::Left:
            if (held == -1 && !foreign) {
                steer = steer - kSteerConstant;
                if (steer <= -1) steer = -1;
            } else {
                steer = -kSteerConstant;  // a new touch restarts from 0, then its first hold
            }
            held = -1;
            return;
        case Intent::Right:
            if (held == 1 && !foreign) {
                steer = steer + kSteerConstant;
                if (steer >= 1) steer = 1;
            } else {
                steer = kSteerConstant;
            }
            held = 1;
            return;
    }
}

// [SECTION] Sight --------------------------------------------------------------------------------

/// One collider of an obstacle, in its object's frame.
struct SeenShape {
    bool circle = false;
    Vec2 offset;
    float halfWidth = 0, halfHeight = 0;  // a box
    float radius = 0;                     // a circle; for a box its half diagonal
};

/// Where an obstacle stands at some moment.
struct Pose {
    Vec2 position;
    float angle = 0;  // degrees, anticlockwise
};

/// An obstacle as the pilot sees it: its shapes, where it is now and the motions moving it.
struct SeenObstacle {
    std::vector<SeenShape> shapes;
    Vec2 world;
    float angle = 0;
    Vec3 local;
    float parentAngle = 0;
    std::vector<Tween> motions;  // copies: the pilot only asks them for values
    float reach = 0;             // farthest point of a shape from the object's origin
    float travelY = 0;           // how far its motions may carry it up or down

    /// Where the obstacle will stand once its motions have run `later` seconds more.
    Pose At(double later) const {
        Vec3 moved = local;
        float turned = 0;
        for (const Tween& t : motions) {
            double at = t.Elapsed() + later;
            switch (t.GetKind()) {
                case Tween::Kind::LocalX:
                    moved.x = t.ValueAt(at);
                    break;
                case Tween::Kind::LocalY:
                    moved.y = t.ValueAt(at);
                    break;
                case Tween::Kind::Rotation:
                    turned += t.RotationAt(at).z - t.RotationAt(t.Elapsed()).z;
                    break;
                case Tween::Kind::Value:
                    break;
            }
        }
        Vec2 shift = Rotated({moved.x - local.x, moved.y - local.y}, parentAngle);
        return {{world.x + shift.x, world.y + shift.y}, angle + turned};
    }
};

/// A stretch of x that the rocket's centre must not be in.
struct Interval {
    float lo = 0, hi = 0;
};

/// The stretch of the line at height y within `inflate` of the shape, if the line comes that near.
bool Slice(const SeenShape& shape, const Pose& pose, float y, float inflate, Interval& out) {
    const float reach = shape.radius + inflate;
    double r = pose.angle * std::numbers::pi / 180.0;
    const float cs = static_cast<float>(std::cos(r)), sn = static_cast<float>(std::sin(r));
    auto turn = [&](float x, float yy) { return Vec2{x * cs - yy * sn, x * sn + yy * cs}; };
    Vec2 o = turn(shape.offset.x, shape.offset.y);
    Vec2 c{pose.position.x + o.x, pose.position.y + o.y};
    float dy = y - c.y;
    if (std::fabs(dy) >= reach) return false;
    if (shape.circle) {
        float half = std::sqrt(reach * reach - dy * dy);
        out = {c.x - half, c.x + half};
        return true;
    }
    // A box grown by a round margin: its slice ends on a shifted edge or on a corner's circle.
    const float hw = shape.halfWidth, hh = shape.halfHeight;
    const Vec2 corners[4] = {turn(-hw, -hh), turn(hw, -hh), turn(hw, hh), turn(-hw, hh)};
    const Vec2 normals[4] = {turn(0, -1), turn(1, 0), turn(0, 1), turn(-1, 0)};
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    auto take = [&](float x) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    };
    for (int i = 0; i < 4; ++i) {
        Vec2 a{c.x + corners[i].x, c.y + corners[i].y};
        float cdy = y - a.y;
        if (std::fabs(cdy) <= inflate) {
            float half = std::sqrt(inflate * inflate - cdy * cdy);
            take(a.x - half);
            take(a.x + half);
        }
        const Vec2& b0 = corners[i];
        const Vec2& b1 = corners[(i + 1) % 4];
        Vec2 p{c.x + b0.x + normals[i].x * inflate, c.y + b0.y + normals[i].y * inflate};
        Vec2 q{c.x + b1.x + normals[i].x * inflate, c.y + b1.y + normals[i].y * inflate};
        if ((p.y - y) * (q.y - y) > 0) continue;
        if (p.y == q.y) {
            take(p.x);
            take(q.x);
        } else {
            take(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
        }
    }
    if (!(lo <= hi)) return false;
    out = {lo, hi};
    return true;
}

/// The rocket and what it flies through, at the moment before a frame.
struct Sight {
    bool flying = false;
    bool canSteer = false;  // the rocket, its body, its controller and both zones are there
    Vec2 leftZone, rightZone;
    float x = 0, y = 0;
    float steer = 0;
    float speed = 0;
    float thrust = 0;
    float xMin = 0, xMax = 0;
    float radius = 0;
    float fixedStep = 0.02f;
    float climbPerStep = 0;
    float finishY = std::numeric_limits<float>::infinity();
    std::uint64_t signature = 0;  // changes when the shown obstacles or their motions change
};

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

/// Reads one collider as an obstacle shape; false for a kind the pilot does not know.
bool ShapeOf(const Collider& collider, SeenShape& shape) {
    shape.offset = {collider.offset.x, collider.offset.y};
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        shape.circle = false;
        shape.halfWidth = box->width / 2;
        shape.halfHeight = box->height / 2;
        shape.radius = std::hypot(shape.halfWidth, shape.halfHeight);
        return true;
    }
    if (auto* circle = dynamic_cast<const CircleCollider*>(&collider)) {
        shape.circle = true;
        shape.radius = circle->radius;
        return true;
    }
    return false;
}

// [SECTION] Outlook ------------------------------------------------------------------------------

/// The coming frames as the pilot predicts them: which frames run a fixed step, where the rocket
/// is in height at each step and which stretches of x the obstacles block there.
class Outlook {
public:
    /// accumulator: the engine's fixed-step accumulator now; frameDelta: the scaled length of a frame.
    void Build(const Sight& sight, const std::vector<SeenObstacle>& obstacles, double accumulator,
               float fixedStep, float frameDelta) {
        firstStep_.assign(1, 0);
        stepY_.clear();
        finishStep_ = -1;
        double acc = accumulator;
        int steps = 0;
        frames_ = 0;
        for (int frame = 0; frame < kHorizonFrames; ++frame) {
            acc += frameDelta;
            int inFrame = 0;
            while (acc + kStepTolerance >= fixedStep && fixedStep > 0 &&
                   inFrame < Engine::kMaxFixedStepsPerFrame) {
                acc -= fixedStep;
                float y = sight.y + static_cast<float>(steps) * sight.climbPerStep;
                stepY_.push_back(y);
                if (finishStep_ < 0 && y + sight.radius > sight.finishY + kFinishOverlap) finishStep_ = steps;
                ++steps;
                ++inFrame;
            }
            firstStep_.push_back(steps);
            ++frames_;
            if (finishStep_ >= 0) break;  // nothing beyond the finish needs a plan
        }
        // Only obstacles that come near the rocket's heights in these frames matter.
        float yLow = sight.y - sight.radius;
        float yHigh = sight.y + static_cast<float>(steps) * sight.climbPerStep + sight.radius;
        near_.clear();
        for (const SeenObstacle& o : obstacles) {
            float reach = o.reach + o.travelY + kSafeMargin;
            if (o.world.y + reach < yLow || o.world.y - reach > yHigh) continue;
            near_.push_back(&o);
        }
        poses_.clear();
        poseFrame_.assign(frames_ + 1, -1);
        for (int f = 0; f < frames_; ++f) {
            if (firstStep_[f] == firstStep_[f + 1]) continue;
            poseFrame_[f] = static_cast<int>(poses_.size());
            // The steps of frame f see the motions as the last advance before them left them.
            double later = static_cast<double>(f) * frameDelta;
            for (const SeenObstacle* o : near_) poses_.push_back(o->At(later));
        }
        inflate_ = -1;
    }

    /// Blocks each step's stretches for a rocket grown by this much (rocket radius + clearance).
    void Inflate(float inflate) {
        if (inflate == inflate_) return;
        inflate_ = inflate;
        blockedStart_.assign(1, 0);
        blocked_.clear();
        for (int f = 0; f < frames_; ++f) {
            for (int n = firstStep_[f]; n < firstStep_[f + 1]; ++n) {
                const Pose* poses = &poses_[static_cast<std::size_t>(poseFrame_[f])];
                for (std::size_t k = 0; k < near_.size(); ++k)
                    for (const SeenShape& shape : near_[k]->shapes) {
                        Interval cut;
                        if (Slice(shape, poses[k], stepY_[static_cast<std::size_t>(n)], inflate, cut))
                            blocked_.push_back(cut);
                    }
                blockedStart_.push_back(static_cast<int>(blocked_.size()));
            }
        }
    }

    int Frames() const { return frames_; }
    /// The fixed steps that frame f (0 is the coming frame) runs: [FirstStep(f), FirstStep(f + 1)).
    int FirstStep(int f) const { return firstStep_[static_cast<std::size_t>(f)]; }
    /// The step at which the rocket reaches the finish, or -1 beyond the outlook.
    int FinishStep() const { return finishStep_; }

    /// Distance from x to the nearest blocked stretch at step n; negative inside one; kComfort
    /// or more when nothing is near.
    float Clearance(int n, float x) const {
        float best = kComfort;
        for (int i = blockedStart_[static_cast<std::size_t>(n)];
             i < blockedStart_[static_cast<std::size_t>(n) + 1]; ++i) {
            const Interval& b = blocked_[static_cast<std::size_t>(i)];
            if (x > b.lo && x < b.hi) return -1;
            best = std::min(best, x <= b.lo ? b.lo - x : x - b.hi);
        }
        return best;
    }
    /// The middle of the blocked stretch nearest to x at step n, or false when none.
    bool NearestBlock(int n, float x, float& centre) const {
        float bestDistance = std::numeric_limits<float>::infinity();
        for (int i = blockedStart_[static_cast<std::size_t>(n)];
             i < blockedStart_[static_cast<std::size_t>(n) + 1]; ++i) {
            const Interval& b = blocked_[static_cast<std::size_t>(i)];
            float mid = (b.lo + b.hi) / 2;
            if (std::fabs(mid - x) < bestDistance) {
                bestDistance = std::fabs(mid - x);
                centre = mid;
            }
        }
        return bestDistance < std::numeric_limits<float>::infinity();
    }

private:
    int frames_ = 0;
    std::vector<int> firstStep_;
    std::vector<float> stepY_;
    int finishStep_ = -1;
    std::vector<const SeenObstacle*> near_;
    std::vector<Pose> poses_;     // per frame with steps, one per near obstacle
    std::vector<int> poseFrame_;  // index of a frame's first pose, -1 without steps
    float inflate_ = -1;
    std::vector<int> blockedStart_;
    std::vector<Interval> blocked_;
};

// [SECTION] Search ---------------------------------------------------------------------------------

/// Where the rocket stands before a frame, and what the pilot's finger does.
struct RocketState {
    float x = 0;
    float steer = 0;
    int held = 0;
    bool foreign = false;  // fingers the pilot did not put are down (lifted by its first action)
};

/// A plan: one intent per coming frame and the rocket x expected after each.
struct Plan {
    std::vector<Intent> intents;
    std::vector<float> xAfter;
    std::vector<float> yAfter;
    bool complete = false;  // reaches the end of its outlook (or, crashing, an obstacle)
};

/// The way ahead: a search over the coming frames in which each choice holds a few frames and
/// ways that end close together in x with the same steer are merged, keeping the cheaper.
class Search {
public:
    /// Flies the intents from the state through the outlook; returns the frames flown untouched
    /// (all of them when it gets through) and fills the plan's expected positions.
    static int Fly(const Outlook& outlook, const Sight& sight, RocketState state, Plan& plan,
                   float* cost = nullptr) {
        plan.xAfter.clear();
        plan.yAfter.clear();
        const float dt = sight.fixedStep;
        // Clearance here is measured from obstacles grown by the safe margin.
        const float comfort = kComfort - kTight;
        int frames = std::min(static_cast<int>(plan.intents.size()), outlook.Frames());
        for (int f = 0; f < frames; ++f) {
            for (int n = outlook.FirstStep(f); n < outlook.FirstStep(f + 1); ++n) {
                float xc = Clamp(state.x, sight.xMin, sight.xMax);
                if (n == outlook.FinishStep()) return outlook.Frames();
                float clearance = outlook.Clearance(n, xc);
                if (clearance < 0) return f;
                if (cost && clearance < comfort) *cost += (comfort - clearance) * (comfort - clearance);
                state.x = xc + state.steer * sight.speed * dt;
            }
            ApplyIntent(plan.intents[static_cast<std::size_t>(f)], state.steer, state.held,
                        state.foreign && f == 0);
            if (cost) *cost += kSteerCost * std::fabs(state.steer);
            plan.xAfter.push_back(state.x);
            plan.yAfter.push_back(sight.y +
                                  static_cast<float>(outlook.FirstStep(f + 1)) * sight.climbPerStep);
        }
        return frames;
    }

    /// Finds the cheapest way through the outlook at the current inflation; for a crash, the
    /// earliest way into an obstacle. Returns the frames the found way survives.
    int Find(const Outlook& outlook, const Sight& sight, const RocketState& root, bool crash, Plan& plan) {
        const float dt = sight.fixedStep;
        const int frames = outlook.Frames();
        layerStart_.assign(1, 0);
        while (layerStart_.back() < frames) {
            int length = layerStart_.back() < kNearFrames ? kDecisionFrames : 2 * kDecisionFrames;
            layerStart_.push_back(std::min(frames, layerStart_.back() + length));
        }
        const int layers = static_cast<int>(layerStart_.size()) - 1;
        const int cellsX = static_cast<int>((sight.xMax - sight.xMin) / kCellWidth) + 2;
        const int cellsSteer = 2 * kSteerSteps / kSteerCell + 1;
        cell_.assign(static_cast<std::size_t>(cellsX * cellsSteer), -1);
        layers_.resize(static_cast<std::size_t>(layers) + 1);
        for (auto& l : layers_) l.clear();
        layers_[0].push_back(Node{root.x, root.steer, 0, -1, root.held, Intent::None});

        int lastLayer = 0;
        int hitLayer = -1, hitNode = -1, hitStep = std::numeric_limits<int>::max();
        for (int layer = 0; layer < layers && hitLayer < 0; ++layer) {
            std::vector<Node>& from = layers_[static_cast<std::size_t>(layer)];
            std::vector<Node>& to = layers_[static_cast<std::size_t>(layer) + 1];
            std::fill(cell_.begin(), cell_.end(), -1);
            const int f0 = layerStart_[static_cast<std::size_t>(layer)];
            const int f1 = layerStart_[static_cast<std::size_t>(layer) + 1];
            const float coarse = f0 < kNearFrames ? 1.0f : static_cast<float>(kFarCoarsening);
            const float toCellX = 1.0f / (kCellWidth * coarse);
            const float toCellSteer = 1.0f / (kSteerConstant * kSteerCell * coarse);
            const float steerOffset = static_cast<float>(kSteerSteps) / (kSteerCell * coarse) + 0.5f;
            for (int i = 0; i < static_cast<int>(from.size()); ++i) {
                const Node node = from[static_cast<std::size_t>(i)];
                for (Intent intent : kIntents) {
                    Node next{node.x, node.steer, node.cost, i, node.held, intent};
                    if (layer > 0 && intent != node.intent) next.cost += kSwitchCost;
                    bool alive = true;
                    int hit = -1;
                    for (int f = f0; f < f1 && alive && hit < 0; ++f) {
                        for (int n = outlook.FirstStep(f); n < outlook.FirstStep(f + 1); ++n) {
                            if (n == outlook.FinishStep()) break;
                            float xc = Clamp(next.x, sight.xMin, sight.xMax);
                            float clearance = outlook.Clearance(n, xc);
                            if (crash) {
                                if (clearance < 0) {
                                    hit = n;
                                    break;
                                }
                                float centre = 0;
                                if (outlook.NearestBlock(n, xc, centre))
                                    next.cost += 0.01f * std::fabs(centre - xc);
                            } else {
                                if (clearance < 0) {
                                    alive = false;
                                    break;
                                }
                                if (clearance < kComfort)
                                    next.cost += (kComfort - clearance) * (kComfort - clearance);
                                if (clearance < kTight) next.cost += kTightCost * (kTight - clearance);
                            }
                            next.x = xc + next.steer * sight.speed * dt;
                        }
                        if (!alive || hit >= 0) break;
                        ApplyIntent(intent, next.steer, next.held, root.foreign && f == 0);
                        next.cost += kSteerCost * std::fabs(next.steer);
                    }
                    if (!alive) continue;
                    if (hit >= 0) {
                        to.push_back(next);
                        if (hit < hitStep) {
                            hitStep = hit;
                            hitLayer = layer + 1;
                            hitNode = static_cast<int>(to.size()) - 1;
                        }
                        continue;
                    }
                    int cx = std::clamp(
                        static_cast<int>((Clamp(next.x, sight.xMin, sight.xMax) - sight.xMin) * toCellX), 0,
                        cellsX - 1);
                    int cs = std::clamp(static_cast<int>(next.steer * toCellSteer + steerOffset), 0,
                                        cellsSteer - 1);
                    int& slot = cell_[static_cast<std::size_t>(cx * cellsSteer + cs)];
                    if (slot < 0) {
                        slot = static_cast<int>(to.size());
                        to.push_back(next);
                    } else if (next.cost < to[static_cast<std::size_t>(slot)].cost) {
                        to[static_cast<std::size_t>(slot)] = next;
                    }
                }
            }
            if (to.empty()) break;
            lastLayer = layer + 1;
        }

        int bestLayer = lastLayer, best = -1;
        if (hitLayer >= 0) {
            bestLayer = hitLayer;
            best = hitNode;
        } else {
            float bestCost = std::numeric_limits<float>::infinity();
            const auto& last = layers_[static_cast<std::size_t>(lastLayer)];
            for (int i = 0; i < static_cast<int>(last.size()); ++i) {
                float cost = last[static_cast<std::size_t>(i)].cost;
                if (!crash) cost += kCentreCost * std::fabs(last[static_cast<std::size_t>(i)].x);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = i;
                }
            }
        }
        // Back along the parents: one intent per layer, held for its frames.
        std::vector<Intent> choices;
        for (int layer = bestLayer, i = best; layer > 0 && i >= 0; --layer) {
            const Node& n = layers_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(i)];
            choices.push_back(n.intent);
            i = n.parent;
        }
        std::reverse(choices.begin(), choices.end());
        plan.intents.clear();
        for (std::size_t layer = 0; layer < choices.size(); ++layer)
            plan.intents.insert(plan.intents.end(),
                                static_cast<std::size_t>(layerStart_[layer + 1] - layerStart_[layer]),
                                choices[layer]);
        plan.complete = hitLayer >= 0 || (!crash && lastLayer == layers);
        if (hitLayer >= 0) return frames;
        return layerStart_[static_cast<std::size_t>(lastLayer)];
    }

private:
    struct Node {
        float x;
        float steer;
        float cost;
        int parent;
        int held;
        Intent intent;
    };

    std::vector<int> layerStart_;  // the first frame of each choice
    std::vector<std::vector<Node>> layers_;
    std::vector<int> cell_;
};

}  // namespace

// [SECTION] Pilot ----------------------------------------------------------------------------------

struct Pilot::Impl {
    Engine& engine;
    Goal goal;
    Sight sight;
    std::vector<SeenObstacle> obstacles;
    Outlook outlook;
    Search search;
    Plan plan;
    std::size_t cursor = 0;  // intents of the plan already acted on
    int held = 0;            // the zone the pilot's finger is on
    bool started = false;    // the pilot has made its first plan
    std::uint64_t searches = 0, plans = 0;

    /// An object that may be an obstacle or a finish line, with its colliders.
    struct Candidate {
        SceneObject* object;
        bool enemy;
        std::vector<Collider*> colliders;
    };
    // The rocket and the candidates, gathered again when objects come or go.
    std::uint64_t gatheredLoads = ~0ull;
    std::size_t gatheredCount = 0;
    const SceneObject* gatheredLast = nullptr;
    /// Candidates [begin, end) under one parent.
    struct Group {
        SceneObject* parent;
        std::size_t begin, end;
    };
    SceneObject* rocket = nullptr;
    std::vector<Candidate> candidates;
    std::vector<Group> groups;

    Impl(Engine& e, Goal g) : engine(e), goal(g) {}

    /// Gathers again whenever objects came or went since the last time, so that every pointer
    /// kept refers to a live object.
    void Gather() {
        const auto& objects = engine.Objects();
        const SceneObject* last = objects.empty() ? nullptr : objects.back().get();
        if (gatheredLoads == engine.SceneLoads() && gatheredCount == objects.size() && gatheredLast == last)
            return;
        gatheredLoads = engine.SceneLoads();
        gatheredCount = objects.size();
        gatheredLast = last;
        candidates.clear();
        groups.clear();
        rocket = nullptr;
        for (const auto& o : objects) {
            if (o->Destroyed()) continue;
            if (!rocket && o->Name() == "rocket" && o->Get<RocketController>() && o->Get<RigidBody>()) {
                rocket = o.get();
                continue;
            }
            Candidate c{o.get(), o->tag == GameConstants::TAG_ENEMY, o->GetAll<Collider>()};
            if (c.colliders.empty()) continue;
            // Candidates sharing a parent (a level's obstacles and finish) go in one group, so that
            // a level switched off is passed over with one look.
            SceneObject* parent = o->Parent() ? o->Parent() : o.get();
            if (groups.empty() || groups.back().parent != parent)
                groups.push_back({parent, candidates.size(), candidates.size()});
            candidates.push_back(std::move(c));
            groups.back().end = candidates.size();
        }
    }

    /// Reads the rocket, the zones and a fingerprint of the shown obstacles.
    void Look() {
        sight = Sight{};
        GameMaster* hub = GameMaster::Instance();
        sight.flying = hub && hub->rocketState() == GameMaster::RocketState::FLYING;
        Gather();
        if (!rocket || !rocket->ActiveInHierarchy()) return;
        RocketController* controller = rocket->Get<RocketController>();
        RigidBody* body = rocket->Get<RigidBody>();
        auto zoneCentre = [](SceneObject* zone, Vec2& centre) {
            HitArea* area = zone ? zone->Get<HitArea>() : nullptr;
            if (!area) return false;
            centre = {(area->xMin + area->xMax) / 2, (area->yMin + area->yMax) / 2};
            return true;
        };
        sight.canSteer = zoneCentre(controller->MoveLeft, sight.leftZone) &&
                         zoneCentre(controller->MoveRight, sight.rightZone);
        Vec3 p = body->InWorld() ? body->Position() : rocket->transform().Position();
        sight.x = p.x;
        sight.y = p.y;
        sight.steer = controller->SteerValue();
        sight.speed = controller->speedHorizontal;
        sight.thrust = controller->rocketThrust;
        sight.xMin = controller->boundary.xMin;
        sight.xMax = std::max(controller->boundary.xMin, controller->boundary.xMax);
        const float dt = engine.Time().fixedDeltaTime;
        sight.fixedStep = dt;
        float climb = sight.thrust * sight.speed;
        if (body->UseGravity())
            climb += PhysicsWorld::kGravityY * dt;  // the step adds gravity before it moves
        sight.climbPerStep = climb * dt;
        for (Collider* c : rocket->GetAll<Collider>()) {
            SeenShape shape;
            if (c->isTrigger || !ShapeOf(*c, shape)) continue;
            sight.radius = std::max(sight.radius, shape.radius + std::hypot(shape.offset.x, shape.offset.y));
        }

        std::uint64_t signature = engine.Tweens().Count();
        for (const Group& g : groups) {
            if (!g.parent->ActiveInHierarchy()) continue;
            for (std::size_t i = g.begin; i < g.end; ++i) {
                const Candidate& o = candidates[i];
                if (!o.object->ActiveInHierarchy() || o.object->Destroyed()) continue;
                for (Collider* c : o.colliders) {
                    if (c->isTrigger && !o.enemy) {
                        auto* band = dynamic_cast<BoxCollider*>(c);
                        if (!band) continue;
                        float bottom = o.object->transform().Position().y + c->offset.y - band->height / 2;
                        if (bottom > sight.y - sight.radius - 1)
                            sight.finishY = std::min(sight.finishY, bottom);
                    } else if (!c->isTrigger && o.enemy) {
                        signature = Mix(signature, reinterpret_cast<std::uintptr_t>(c));
                    }
                }
            }
        }
        if (std::isfinite(sight.finishY))
            signature = Mix(signature, static_cast<std::uint64_t>(std::lround(sight.finishY * 1000)));
        sight.signature = signature;
    }

    /// Reads the shown obstacles with copies of their motions.
    void LookAtObstacles() {
        obstacles.clear();
        for (const Candidate& o : candidates) {
            if (!o.enemy || !o.object->ActiveInHierarchy() || o.object->Destroyed()) continue;
            SeenObstacle seen;
            for (Collider* c : o.colliders) {
                SeenShape shape;
                if (c->isTrigger || !ShapeOf(*c, shape)) continue;
                seen.reach = std::max(seen.reach, shape.radius + std::hypot(shape.offset.x, shape.offset.y));
                seen.shapes.push_back(shape);
            }
            if (seen.shapes.empty()) continue;
            const Transform& t = o.object->transform();
            Vec3 w = t.Position();
            seen.world = {w.x, w.y};
            seen.angle = t.Euler().z;
            seen.local = t.LocalPosition();
            seen.parentAngle = o.object->Parent() ? o.object->Parent()->transform().Euler().z : 0;
            for (const Tween* tween : engine.Tweens().TweensOf(*o.object)) {
                seen.motions.push_back(*tween);
                if (tween->GetKind() == Tween::Kind::LocalY) {
                    // Overshooting curves carry it past both ends; a whole extra span covers them.
                    float span = std::fabs(tween->To() - tween->From());
                    float gone = std::fabs(tween->ValueAt(tween->Elapsed()) - seen.local.y);
                    seen.travelY = std::max(seen.travelY, 2 * span + gone);
                    if (tween->Loop() == LoopType::Incremental)
                        seen.travelY = std::numeric_limits<float>::infinity();
                }
            }
            obstacles.push_back(std::move(seen));
        }
    }

    /// The engine's fixed-step accumulator, from the scaled time it has run.
    double Accumulator() const {
        const Clock& clock = engine.Time();
        double step = clock.fixedDeltaTime;
        if (!(step > 0)) return 0;
        return clock.time - std::floor((clock.time + kStepTolerance) / step) * step;
    }

    RocketState Now() const {
        RocketState state;
        state.x = sight.x;
        state.steer = sight.steer;
        state.held = held;
        state.foreign = engine.Touch().FingerCount() > (held != 0 ? 1u : 0u);
        return state;
    }

    void MakePlan(bool keepOld) {
        ++plans;
        LookAtObstacles();
        // The coming frame is taken to last as long as the last one (headless: always 1/60 s).
        const Clock& clock = engine.Time();
        float frame = clock.unscaledDeltaTime > 0 ? clock.unscaledDeltaTime : kFrameSeconds;
        outlook.Build(sight, obstacles, Accumulator(), clock.fixedDeltaTime, frame * clock.timeScale);
        RocketState root = Now();
        const bool crash = goal == Goal::Crash;

        if (keepOld && !crash && cursor < plan.intents.size() && KeepOrMend(root)) return;

        ++searches;
        Plan best;
        if (crash) {
            outlook.Inflate(sight.radius - kCrashDepth);
            search.Find(outlook, sight, root, true, best);
        } else {
            outlook.Inflate(sight.radius + kHardMargin);
            int frames = search.Find(outlook, sight, root, false, best);
            if (!best.complete) {
                // No way keeps even the hard clearance: the one that stays untouched longest.
                Plan closer;
                outlook.Inflate(sight.radius);
                if (search.Find(outlook, sight, root, false, closer) > frames) best = std::move(closer);
            }
        }
        best.intents.resize(std::max<std::size_t>(best.intents.size(), 1), Intent::None);
        outlook.Inflate(sight.radius - (crash ? kCrashDepth : 0));
        Search::Fly(outlook, sight, root, best);
        plan = std::move(best);
        cursor = 0;
    }

    /// The rest of the last plan, then straight on, is kept if it still clears everything by the
    /// safe margin. Otherwise the cheapest of a few mended plans that do: the last plan up to some
    /// frame before the trouble, then one hold of a zone, then straight on. False when none does.
    bool KeepOrMend(const RocketState& root) {
        const int frames = outlook.Frames();
        Plan kept;
        kept.intents.assign(plan.intents.begin() + static_cast<std::ptrdiff_t>(cursor), plan.intents.end());
        kept.intents.resize(static_cast<std::size_t>(frames), Intent::None);
        outlook.Inflate(sight.radius + kSafeMargin);
        const int trouble = Search::Fly(outlook, sight, root, kept);
        if (trouble == frames) {
            plan = std::move(kept);
            plan.complete = true;
            cursor = 0;
            return true;
        }
        Plan best, mended;
        float bestCost = std::numeric_limits<float>::infinity();
        for (int before : kMendLeads) {
            const int from = trouble - before;
            if (from < 0) break;
            for (int hold : kMendHolds)
                for (Intent side : {Intent::Left, Intent::Right}) {
                    mended.intents.assign(kept.intents.begin(), kept.intents.begin() + from);
                    mended.intents.resize(static_cast<std::size_t>(std::min(frames, from + hold)), side);
                    mended.intents.resize(static_cast<std::size_t>(frames), Intent::None);
                    float cost = 0;
                    if (Search::Fly(outlook, sight, root, mended, &cost) == frames && cost < bestCost) {
                        bestCost = cost;
                        best = mended;
                    }
                }
        }
        if (!std::isfinite(bestCost)) return false;
        plan = std::move(best);
        plan.complete = true;
        cursor = 0;
        return true;
    }

    /// Puts down or lifts the pilot's fingers for the intent.
    void Act(Intent intent) {
        TouchInput& touch = engine.Touch();
        if (touch.FingerCount() > (held != 0 ? 1u : 0u)) {
            touch.LiftAll();  // whatever else is down goes up in the same frame, before the new touch
            held = 0;
        }
        int want = intent == Intent::Left ? -1 : intent == Intent::Right ? 1 : 0;
        if (want == held) return;
        if (held != 0) touch.LiftFinger(held < 0 ? kLeftFinger : kRightFinger);
        if (want < 0) touch.PutFinger(kLeftFinger, sight.leftZone.x, sight.leftZone.y);
        if (want > 0) touch.PutFinger(kRightFinger, sight.rightZone.x, sight.rightZone.y);
        held = want;
    }

    void Steer() {
        Look();
        if (!sight.flying || !sight.canSteer) {
            LiftFingers();
            plan = Plan{};
            cursor = 0;
            return;
        }
        bool drifted = false;
        if (cursor > 0 && cursor <= plan.xAfter.size()) {
            drifted = std::fabs(plan.xAfter[cursor - 1] - sight.x) > kDriftX ||
                      std::fabs(plan.yAfter[cursor - 1] - sight.y) > kDriftY;
        }
        bool changed = sight.signature != lastSignature;
        lastSignature = sight.signature;
        bool fresh = started && !drifted && !changed;
        bool spent = cursor >= plan.xAfter.size();
        // A crash course, once found, is flown to its end; a way to the finish is looked at again
        // now and then, since the obstacles coming into reach may ask for a better one.
        bool due =
            cursor >= static_cast<std::size_t>(kReplanFrames) && !(goal == Goal::Crash && plan.complete);
        if (!fresh || spent || due) MakePlan(fresh);
        started = true;
        Act(plan.intents[cursor]);
        ++cursor;
    }

    void LiftFingers() {
        TouchInput& touch = engine.Touch();
        if (held < 0) touch.LiftFinger(kLeftFinger);
        if (held > 0) touch.LiftFinger(kRightFinger);
        held = 0;
    }

    std::uint64_t lastSignature = 0;  // the obstacles' fingerprint when last looked at
};

Pilot::Pilot(Engine& engine, Goal goal) : impl_(std::make_unique<Impl>(engine, goal)) {}

Pilot::~Pilot() = default;

bool Pilot::FlyUntilLanded(int maxFrames) {
    auto landed = [] {
        GameMaster* hub = GameMaster::Instance();
        return !hub || hub->rocketState() != GameMaster::RocketState::FLYING;
    };
    bool done = landed();
    for (int i = 0; i < maxFrames && !done; ++i) {
        Steer();
        impl_->engine.RunFrame();
        done = landed() || impl_->engine.QuitRequested();
    }
    LiftFingers();
    return landed();
}

void Pilot::Steer() {
    impl_->Steer();
}

void Pilot::LiftFingers() {
    impl_->LiftFingers();
}

std::uint64_t Pilot::Searches() const {
    return impl_->searches;
}

std::uint64_t Pilot::Plans() const {
    return impl_->plans;
}
