#include "script_runner.h"

#include <cmath>
#include <sstream>
#include <string>

#include "core/game_master.h"
#include "flight/pilot.h"
#include "flight/rocket_controller.h"
#include "platform/settings.h"
#include "platform/touch.h"
#include "platform/widgets.h"

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string InSeconds(double seconds) {
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

/// The widget of kind W on an object named so: a shown one if there is one (names may repeat, as
/// the level buttons' "levelLabel" and the win screen's), else the first.
template <class W>
W* FindWidget(Engine& engine, const std::string& name) {
    W* first = nullptr;
    for (auto& o : engine.Objects())
        if (o->Name() == name && !o->Destroyed())
            if (W* w = o->Get<W>()) {
                if (w->Shown()) return w;
                if (!first) first = w;
            }
    return first;
}

}  // namespace

std::optional<ScriptFailure> ScriptRunner::Run(const std::vector<ScriptCommand>& commands) {
    for (const ScriptCommand& c : commands) {
        if (auto failure = c.within > 0 ? Await(c) : Execute(c)) return failure;
        if (engine_.QuitRequested()) break;
    }
    return std::nullopt;
}

std::optional<ScriptFailure> ScriptRunner::Await(const ScriptCommand& c) {
    const double until = engine_.Time().unscaledTime + c.within - 1e-9;
    for (;;) {
        std::optional<ScriptFailure> failure = Execute(c);
        if (!failure) return std::nullopt;
        if (engine_.QuitRequested()) {
            failure->found += " when the game quit";
            return failure;
        }
        if (engine_.Time().unscaledTime >= until) {
            failure->found += " after " + InSeconds(c.within);
            return failure;
        }
        engine_.RunFrame();
    }
}

std::optional<ScriptFailure> ScriptRunner::Execute(const ScriptCommand& c) {
    using Kind = ScriptCommand::Kind;
    auto fail = [&](std::string expected, std::string found) {
        return ScriptFailure{c.line, std::move(expected), std::move(found)};
    };
    GameMaster* hub = GameMaster::Instance();
    switch (c.kind) {
        case Kind::Frames:
            for (long i = 0; i < static_cast<long>(c.number) && !engine_.QuitRequested(); ++i) engine_.RunFrame();
            return std::nullopt;
        case Kind::Wait: {
            double until = engine_.Time().unscaledTime + c.number - 1e-9;
            while (engine_.Time().unscaledTime < until && !engine_.QuitRequested()) engine_.RunFrame();
            return std::nullopt;
        }
        case Kind::Click:
            if (!engine_.Widgets().QueueClick(c.name)) return fail("a shown button " + Quoted(c.name), "none");
            engine_.RunFrame();
            return std::nullopt;
        case Kind::Choose: {
            auto* list = FindWidget<PopupList>(engine_, c.name);
            if (!list || !list->Shown()) return fail("a shown pop-up list " + Quoted(c.name), "none");
            if (!engine_.Widgets().QueueChoice(c.name, c.text))
                return fail("a choice " + Quoted(c.text) + " on " + Quoted(c.name), "no such item");
            engine_.RunFrame();
            return std::nullopt;
        }
        case Kind::Press: {
            SceneObject* zone = engine_.Find(c.name == "left" ? "MoveLeft" : "MoveRight");
            HitArea* area = zone ? zone->Get<HitArea>() : nullptr;
            if (!area) return fail("a touch zone for " + c.name, "none");
            engine_.Touch().PutFinger(c.name == "left" ? 1 : 2, (area->xMin + area->xMax) / 2,
                                      (area->yMin + area->yMax) / 2);
            return std::nullopt;
        }
        case Kind::Lift:
            engine_.Touch().LiftAll();
            return std::nullopt;
        case Kind::KeyBack:
            engine_.ReleaseKey(Key::Back);
            engine_.RunFrame();
            return std::nullopt;
        case Kind::Fly:
        case Kind::Crash: {
            if (!hub) return fail("the hub", "none");
            if (hub->rocketState() != GameMaster::RocketState::FLYING)
                return fail("rocket FLYING", ToString(hub->rocketState()));
            Pilot pilot(engine_, c.kind == Kind::Fly ? Pilot::Goal::Finish : Pilot::Goal::Crash);
            if (!pilot.FlyUntilLanded(kFlightFrameLimit))
                return fail("the flight to end within " + std::to_string(kFlightFrameLimit) + " frames", "FLYING");
            return std::nullopt;
        }
        case Kind::ExpectPanel: {
            auto* panel = FindWidget<Panel>(engine_, c.name);
            if (!panel) return fail("panel " + c.name + " shown", "no such panel");
            if (!panel->Shown()) return fail("panel " + c.name + " shown", "hidden");
            return std::nullopt;
        }
        case Kind::ExpectGame:
        case Kind::ExpectRocket: {
            if (!hub) return fail("the hub", "none");
            std::string found = c.kind == Kind::ExpectGame ? ToString(hub->gameState()) : ToString(hub->rocketState());
            if (found != c.name) return fail((c.kind == Kind::ExpectGame ? "game " : "rocket ") + c.name, found);
            return std::nullopt;
        }
        case Kind::ExpectLabel: {
            auto* label = FindWidget<Label>(engine_, c.name);
            if (!label) return fail("label " + c.name + " " + Quoted(c.text), "no such label");
            if (label->text != c.text) return fail("label " + c.name + " " + Quoted(c.text), Quoted(label->text));
            return std::nullopt;
        }
        case Kind::ExpectSetting: {
            std::string found = "nothing";
            for (const auto& entry : Settings().List())
                if (entry.key == c.name) found = entry.value;
            if (found != c.text) return fail("setting " + c.name + " " + Quoted(c.text), Quoted(found));
            return std::nullopt;
        }
        case Kind::ExpectLog:
            if (!log_.Contains(c.text)) return fail("a log entry " + Quoted(c.text), "none");
            return std::nullopt;
        case Kind::ExpectSteer: {
            SceneObject* rocket = engine_.Find("rocket");
            RocketController* controller = rocket ? rocket->Get<RocketController>() : nullptr;
            if (!controller) return fail("steer " + c.name, "no rocket");
            const float steer = controller->SteerValue();
            const std::string found = steer < 0 ? "left" : steer > 0 ? "right" : "none";
            if (found != c.name) return fail("steer " + c.name, found);
            return std::nullopt;
        }
    }
    return std::nullopt;
}
