// The human-like pilot.
//
// [SECTION] Sight: the rocket and the obstacles as seen, with how they move now
// [SECTION] Thought: the ways ahead tried, and the one chosen
// [SECTION] Hands: what was decided reaches the zones late
//
// Each decision tries a few simple ways from where the rocket will be once the fingers have
// caught up: keep straight, or hold a side for a while and let go. It predicts the obstacles by
// carrying on their present motion in a straight line and turn, which is right for a moment and
// wrong over a long slide's turn, as a player's guess is.
#include "flight/human_pilot.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "core/game_constants.h"
#include "core/game_master.h"
#include "flight/rocket_controller.h"
#include "platform/engine/physics.h"
#include "platform/engine/touch.h"

namespace {

constexpr int kLeftFinger = 1;
constexpr int kRightFinger = 2;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSteerConstant = 0.06f;           // as the rocket's controller moves its steer
constexpr int kHolds[] = {3, 6, 12, 20, 30, 45};  // frames a side may be held for
constexpr float kTeleport = 1.0f;  // a jump this far in a frame is a level chained in, not a motion

struct Point {
    float x = 0, y = 0;
};

Point Rotate(Point p, float degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return {static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c)};
}

/// One shape of an obstacle in the obstacle's own frame.
struct Shape {
    bool circle = false;
    Point offset;
    float halfW = 0, halfH = 0, radius = 0;
};

/// An obstacle as seen: its shapes, where it stands, and its motion as seen over the last frame.
struct Seen {
    SceneObject* object = nullptr;
    std::vector<Shape> shapes;
    float reach = 0;
    Point at, velocity;
    float angle = 0, spin = 0;  // degrees, degrees a second
    bool known = false;         // seen in the frame before
};

/// How far a point is from the shape (negative inside), the obstacle standing at `at` turned by `angle`.
float Distance(const Shape& shape, Point at, float angle, Point p) {
    const Point centre = Rotate(shape.offset, angle);
    Point d{p.x - at.x - centre.x, p.y - at.y - centre.y};
    if (shape.circle) return std::hypot(d.x, d.y) - shape.radius;
    d = Rotate(d, -angle);
    const float qx = std::fabs(d.x) - shape.halfW, qy = std::fabs(d.y) - shape.halfH;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f);
}

enum class Side : std::int8_t { None = 0, Left = -1, Right = 1 };

/// The rocket as the pilot follows it frame by frame.
struct RocketSim {
    float x = 0, y = 0, steer = 0;
    Side held = Side::None;

    void Frame(Side side, float speed, float thrust, float xMin, float xMax) {
        if (side == Side::None) {
            steer = 0;
        } else {
            if (side != held) steer = 0;  // a new touch starts the steer afresh
            steer = std::clamp(steer + kSteerConstant * static_cast<float>(side), -1.0f, 1.0f);
        }
        held = side;
        x = std::clamp(x + steer * speed * kFrame, xMin, xMax);
        y += thrust * speed * kFrame;
    }
};

}  // namespace

struct HumanPilot::Impl {
    Engine& engine;
    HumanTraits traits;
    std::mt19937_64 random;
    // The obstacles, gathered again when objects come or go.
    std::vector<Seen> seen;
    std::uint64_t gatheredLoads = ~0ull;
    std::size_t gatheredCount = 0;
    SceneObject* rocket = nullptr;
    // What the fingers do from now on, a side a frame; what lies past its end is straight on.
    std::deque<Side> schedule;
    int untilDecision = 0;
    int held = 0;  // the finger down: -1 left, 1 right, 0 none

    Impl(Engine& e, std::uint64_t seed, const HumanTraits& t) : engine(e), traits(t), random(seed) {}

    double Normal(double mean, double spread) {
        if (spread <= 0) return mean;
        return std::normal_distribution<double>(mean, spread)(random);
    }

    // [SECTION] Sight ---------------------------------------------------------------------------

    void Gather() {
        const auto& objects = engine.Objects();
        if (gatheredLoads == engine.SceneLoads() && gatheredCount == objects.size()) return;
        gatheredLoads = engine.SceneLoads();
        gatheredCount = objects.size();
        seen.clear();
        rocket = nullptr;
        for (const auto& o : objects) {
            if (o->Destroyed()) continue;
            if (!rocket && o->Name() == "rocket" && o->Get<RocketController>()) {
                rocket = o.get();
                continue;
            }
            if (o->tag != GameConstants::TAG_ENEMY) continue;
            Seen s;
            s.object = o.get();
            for (Collider* c : o->GetAll<Collider>()) {
                if (c->isTrigger) continue;
                Shape shape;
                shape.offset = {c->offset.x, c->offset.y};
                if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                    shape.halfW = box->width / 2;
                    shape.halfH = box->height / 2;
                    shape.radius = std::hypot(shape.halfW, shape.halfH);
                } else if (auto* circle = dynamic_cast<CircleCollider*>(c)) {
                    shape.circle = true;
                    shape.radius = circle->radius;
                } else {
                    continue;
                }
                s.reach = std::max(s.reach, shape.radius + std::hypot(shape.offset.x, shape.offset.y));
                s.shapes.push_back(shape);
            }
            if (!s.shapes.empty()) seen.push_back(std::move(s));
        }
    }

    /// Where each shown obstacle is now, and how it moved since the frame before.
    void Look() {
        Gather();
        for (Seen& s : seen) {
            if (!s.object->ActiveInHierarchy()) {
                s.known = false;
                continue;
            }
            const Vec3 p = s.object->transform().Position();
            const Point now{p.x, p.y};
            const float angle = s.object->transform().Euler().z;
            if (s.known && std::hypot(now.x - s.at.x, now.y - s.at.y) < kTeleport) {
                s.velocity = {(now.x - s.at.x) / kFrame, (now.y - s.at.y) / kFrame};
                float turn = angle - s.angle;
                while (turn > 180) turn -= 360;
                while (turn < -180) turn += 360;
                s.spin = turn / kFrame;
            } else {
                s.velocity = {};
                s.spin = 0;
            }
            s.at = now;
            s.angle = angle;
            s.known = true;
        }
    }

    // [SECTION] Thought -------------------------------------------------------------------------

    /// A way tried: the side held and for how many frames, then straight on.
    struct Way {
        Side side = Side::None;
        int hold = 0;
    };

    void Decide() {
        const RocketController* controller = rocket ? rocket->Get<RocketController>() : nullptr;
        const RigidBody* body = rocket ? rocket->Get<RigidBody>() : nullptr;
        if (!controller || !body) return;
        const float speed = controller->speedHorizontal, thrust = controller->rocketThrust;
        const float xMin = controller->boundary.xMin,
                    xMax = std::max(controller->boundary.xMin, controller->boundary.xMax);
        float radius = 0;
        for (Collider* c : rocket->GetAll<Collider>())
            if (!c->isTrigger)
                if (auto* circle = dynamic_cast<CircleCollider*>(c))
                    radius = std::max(radius, circle->radius);
        if (radius == 0) radius = 0.3f;

        const int reaction = std::max(
            1, static_cast<int>(std::lround(Normal(traits.reactionSeconds, traits.reactionSpread) / kFrame)));
        const int ahead = std::max(1, static_cast<int>(std::lround(traits.lookAheadSeconds / kFrame)));
        const Vec3 p = body->InWorld() ? body->Position() : rocket->transform().Position();
        RocketSim start{p.x, p.y, controller->SteerValue(), static_cast<Side>(held)};
        // Where the rocket will be once the fingers have done what is already on its way to them.
        for (int f = 0; f < reaction; ++f)
            start.Frame(
                f < static_cast<int>(schedule.size()) ? schedule[static_cast<std::size_t>(f)] : Side::None,
                speed, thrust, xMin, xMax);
        // What of the obstacles the player takes in: those within the look ahead, seen a little off.
        struct Guess {
            const Seen* seen;
            Point at;
            float pace;  // how much of its speed and turn the player sees
        };
        std::vector<Guess> near;
        const float top = p.y + thrust * speed * static_cast<float>((reaction + ahead) * kFrame);
        for (const Seen& s : seen) {
            if (!s.known || s.at.y + s.reach < p.y - 1 || s.at.y - s.reach > top) continue;
            near.push_back({&s,
                            {s.at.x + static_cast<float>(Normal(0, traits.sightSpread)),
                             s.at.y + static_cast<float>(Normal(0, traits.sightSpread))},
                            static_cast<float>(std::max(0.0, Normal(1, traits.motionSpread)))});
        }

        std::vector<Way> ways{{Side::None, 0}};
        for (Side side : {Side::Left, Side::Right})
            for (int hold : kHolds) ways.push_back({side, hold});
        Way best;
        float bestCost = std::numeric_limits<float>::infinity();
        for (const Way& way : ways) {
            RocketSim r = start;
            float closest = std::numeric_limits<float>::infinity();
            int hitAt = ahead;
            for (int f = 0; f < ahead; ++f) {
                r.Frame(f < way.hold ? way.side : Side::None, speed, thrust, xMin, xMax);
                const float later = static_cast<float>((reaction + f + 1) * kFrame);
                for (const Guess& g : near) {
                    const Seen& s = *g.seen;
                    const float seenLater = later * g.pace;
                    const Point at{g.at.x + s.velocity.x * seenLater, g.at.y + s.velocity.y * seenLater};
                    const float angle = s.angle + s.spin * seenLater;
                    for (const Shape& shape : s.shapes)
                        closest = std::min(closest, Distance(shape, at, angle, {r.x, r.y}) - radius);
                }
                if (closest < 0) {
                    hitAt = f;
                    break;
                }
            }
            // Safe ways first, the calmest of them; else the one that meets trouble latest.
            float cost = 0;
            if (closest < traits.margin) cost += 1000 + (traits.margin - std::max(closest, -1.0f)) * 100;
            if (closest < 0) cost += static_cast<float>(ahead - hitAt) * 50;
            cost += static_cast<float>(way.hold) * 0.05f + std::fabs(r.x) * 0.5f;
            if (way.side != static_cast<Side>(held) && way.side != Side::None) cost += 1;
            if (cost < bestCost) {
                bestCost = cost;
                best = way;
            }
        }
        // The fingers follow late, and hold a side about as long as was meant.
        const int hold = best.side == Side::None
                             ? 0
                             : std::max(1, static_cast<int>(std::lround(static_cast<double>(best.hold) *
                                                                        Normal(1, traits.holdSpread))));
        schedule.resize(static_cast<std::size_t>(reaction), Side::None);
        for (int f = 0; f < hold; ++f) schedule.push_back(best.side);
    }

    // [SECTION] Hands ---------------------------------------------------------------------------

    void Act(Side side) {
        TouchInput& touch = engine.Touch();
        const int want = static_cast<int>(side);
        if (want == held) return;
        if (held != 0) touch.LiftFinger(held < 0 ? kLeftFinger : kRightFinger);
        if (want != 0 && rocket) {
            const RocketController* controller = rocket->Get<RocketController>();
            SceneObject* zone =
                controller ? (want < 0 ? controller->MoveLeft : controller->MoveRight) : nullptr;
            const HitArea* area = zone ? zone->Get<HitArea>() : nullptr;
            if (area)
                touch.PutFinger(want < 0 ? kLeftFinger : kRightFinger, (area->xMin + area->xMax) / 2,
                                (area->yMin + area->yMax) / 2);
            else
                side = Side::None;
        }
        held = static_cast<int>(side);
    }

    void Steer() {
        Look();
        GameMaster* hub = GameMaster::Instance();
        if (!hub || hub->rocketState() != GameMaster::RocketState::FLYING || !rocket) {
            LiftFingers();
            schedule.clear();
            return;
        }
        if (--untilDecision <= 0) {
            Decide();
            untilDecision = std::max(1, static_cast<int>(std::lround(traits.decisionSeconds / kFrame)));
        }
        const Side now = schedule.empty() ? Side::None : schedule.front();
        if (!schedule.empty()) schedule.pop_front();
        Act(now);
    }

    void LiftFingers() {
        TouchInput& touch = engine.Touch();
        if (held < 0) touch.LiftFinger(kLeftFinger);
        if (held > 0) touch.LiftFinger(kRightFinger);
        held = 0;
    }
};

HumanPilot::HumanPilot(Engine& engine, std::uint64_t seed, const HumanTraits& traits)
    : impl_(std::make_unique<Impl>(engine, seed, traits)) {}

HumanPilot::~HumanPilot() = default;

void HumanPilot::Steer() {
    impl_->Steer();
}

void HumanPilot::LiftFingers() {
    impl_->LiftFingers();
}

bool HumanPilot::FlyUntilLanded(int maxFrames) {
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
