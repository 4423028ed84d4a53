/*
 * Plays a parsed script against a running engine. Run walks the commands and keeps track of the
 * repeats, Execute carries out one command or tests one expectation, and Await tests an
 * expectation again and again while frames pass. In all three an empty optional means the script
 * may go on; a text says what stopped it, to which Run adds the line and the rounds under way.
 * Commands that wait for something also end when the game quits, and leave it to Run to decide
 * whether that was too early.
 */
#include "script_runner.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>

#include "core/game_constants.h"
#include "core/game_master.h"
#include "flight/pilot.h"
#include "flight/rocket_controller.h"
#include "platform/engine/touch.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"

namespace {

std::string Quoted(const std::string& s) { return "\"" + Excerpt(s) + "\""; }

// The stream drops trailing zeros: 2.0 gives "2 s" and 0.5 gives "0.5 s".
std::string InSeconds(double seconds) {
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}

/// The widget of kind W on an object named so: a shown one if there is one (names may repeat, as
/// the level buttons' "levelLabel" and the win screen's), else the first.
template <class W>
W* FindWidget(Engine& engine, const std::string& name) {
    // The fallback lets callers tell a hidden widget from a missing one, so a result that is not
    // null may still be hidden.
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
    using Kind = ScriptCommand::Kind;
    struct Round {
        long done = 1;  // counted from 1, as the message names it
        long count;
    };
    std::vector<Round> rounds;  // one a repeat under way, innermost last
    // Outermost first: in the second of three outer rounds and the first of four inner ones, the
    // note is "round 2 of 3: round 1 of 4: ".
    auto roundNote = [&] {
        std::string note;
        for (const Round& r : rounds)
            note += "round " + std::to_string(r.done) + " of " + std::to_string(r.count) + ": ";
        return note;
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const ScriptCommand& c = commands[i];
        if (c.kind == Kind::Repeat) {
            // With no round to play, the index goes to the End and the loop's own increment steps
            // past it, so that End never looks for a round that was not pushed. A fraction is cut
            // off: 2.9 plays two rounds.
            if (c.number < 1)
                i = c.end;
            else
                rounds.push_back({1, static_cast<long>(c.number)});
            continue;
        }
        if (c.kind == Kind::End) {
            // Relies on the parser having paired each End with a Repeat, as the list of rounds
            // must not be empty here.
            if (rounds.back().done < rounds.back().count) {
                ++rounds.back().done;
                // Goes back to the Repeat, and the increment then lands on the line after it, so
                // the Repeat does not push a second round. With a Repeat at 2 and its End at 5,
                // play resumes at 3.
                i = c.end;
            } else {
                rounds.pop_back();
            }
            continue;
        }
        if (auto stop = c.within > 0 ? Await(c) : Execute(c)) return ScriptFailure{c.line, roundNote() + *stop};
        if (engine_.QuitRequested()) {
            // End lines play nothing, so they do not count as left over.
            auto left = std::count_if(commands.begin() + static_cast<std::ptrdiff_t>(i) + 1, commands.end(),
                                      [](const ScriptCommand& next) { return next.kind != Kind::End; });
            bool roundsLeft =
                std::any_of(rounds.begin(), rounds.end(), [](const Round& r) { return r.done < r.count; });
            // A quit is a pass only if nothing remains in the list and each open repeat is on its
            // last round. Quitting on the last line in round 1 of 2 leaves no lines but still
            // fails, with "rounds" left.
            if (left == 0 && !roundsLeft) return std::nullopt;
            std::string what =
                left == 0 ? std::string("rounds") : std::to_string(left) + (left == 1 ? " line" : " lines");
            return ScriptFailure{c.line,
                                 roundNote() + "the game quit here with " + what + " of the script left"};
        }
    }
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::Await(const ScriptCommand& c) {
    // The small allowance keeps rounding in the summed frame times from costing one more frame.
    const double until = engine_.Time().unscaledTime + c.within - 1e-9;
    for (;;) {
        // Tested before any frame runs, so what already holds costs no time, and tested before the
        // quit and the deadline, so the last frame can still make it come true.
        std::optional<std::string> failure = Execute(c);
        if (!failure) return std::nullopt;
        if (engine_.QuitRequested()) return *failure + " when the game quit";
        if (engine_.Time().unscaledTime >= until) return *failure + " after " + InSeconds(c.within);
        engine_.RunFrame();
    }
}

std::optional<std::string> ScriptRunner::NoFlight() const {
    using GameState = GameMaster::GameState;
    GameMaster* hub = GameMaster::Instance();
    // The hub's rocket state starts FLYING and stays so on the menus after a flight is left: a
    // flight is under way only in a game state that flies, with the game scene and its rocket.
    bool flyingState =
        hub && (hub->gameState() == GameState::STARTGAME || hub->gameState() == GameState::NEXTLEVEL ||
                hub->gameState() == GameState::RETRY);
    // Without a hub the first condition already returns, so the hub is not dereferenced after it.
    if (!flyingState || hub->rocketState() != GameMaster::RocketState::FLYING ||
        engine_.ActiveSceneName() != GameConstants::SCENE_GAME ||
        !engine_.FindWithTag(GameConstants::TAG_ROCKET))
        return std::string("no flight under way");
    if (engine_.Time().timeScale == 0) return std::string("the flight is paused");
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::Execute(const ScriptCommand& c) {
    using Kind = ScriptCommand::Kind;
    auto fail = [](const std::string& expected, const std::string& found) {
        return "expected " + expected + ", found " + found;
    };
    // May be null; the cases that use it test it first.
    GameMaster* hub = GameMaster::Instance();
    switch (c.kind) {
        case Kind::Frames:
            // Stops early on a quit and still returns success, as Run looks for the quit after
            // each command.
            for (long i = 0; i < static_cast<long>(c.number) && !engine_.QuitRequested(); ++i) engine_.RunFrame();
            return std::nullopt;
        case Kind::Wait: {
            // With frames of 1/60 s, a wait of 0.5 s takes 30 frames.
            double until = engine_.Time().unscaledTime + c.number - 1e-9;
            while (engine_.Time().unscaledTime < until && !engine_.QuitRequested()) engine_.RunFrame();
            return std::nullopt;
        }
        case Kind::Click:
            if (!engine_.Widgets().QueueClick(c.name)) return fail("a shown button " + Quoted(c.name), "none");
            // The click is only queued, so a frame must run before the next command can see its
            // effect.
            engine_.RunFrame();
            return std::nullopt;
        case Kind::Choose: {
            auto* list = FindWidget<PopupList>(engine_, c.name);
            // FindWidget may hand back a hidden list, hence the second test.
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
            // A finger number for each side lets both be held at once, each in the middle of its
            // zone: edges at 0 and 600 give 300. No frame runs here; the finger stays down through
            // later commands until a lift.
            engine_.Touch().PutFinger(c.name == "left" ? 1 : 2, (area->xMin + area->xMax) / 2,
                                      (area->yMin + area->yMax) / 2);
            return std::nullopt;
        }
        case Kind::Lift:
            // Lifts both sides, whichever was pressed.
            engine_.Touch().LiftAll();
            return std::nullopt;
        case Kind::KeyBack:
            engine_.ReleaseKey(Key::Back);
            engine_.RunFrame();
            return std::nullopt;
        case Kind::Fly:
        case Kind::Crash: {
            if (auto none = NoFlight()) return c.kind == Kind::Fly ? "fly: " + *none : "crash: " + *none;
            Pilot pilot(engine_, c.kind == Kind::Fly ? Pilot::Goal::Finish : Pilot::Goal::Crash);
            // The limit is 60 * 240 = 14400 frames, so a flight that never lands cannot hang the
            // script.
            if (!pilot.FlyUntilLanded(kFlightFrameLimit))
                return fail("the flight to end within " + std::to_string(kFlightFrameLimit) + " frames", "FLYING");
            return std::nullopt;
        }
        case Kind::WaitGames: {
            // The service answers in real time, which headless frames outrun by far: the frames
            // go on at their pace of the game, a millisecond apart while answers are due.
            const auto deadline = std::chrono::steady_clock::now() + kGamesWait;
            while (Games().Busy() && !engine_.QuitRequested()) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return fail("the games service to answer within " + std::to_string(kGamesWait.count()) + " s",
                                "requests still waiting");
                engine_.RunFrame();
                // Asked again after the frame, so that no sleep follows the last answer.
                if (Games().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return std::nullopt;
        }
        case Kind::Type:
            if (!engine_.Widgets().QueueTyping(c.name, c.text)) return fail("a shown text field " + Quoted(c.name), "none");
            engine_.RunFrame();
            return std::nullopt;
        case Kind::Repeat:
        case Kind::End:
            break;  // Run walks the rounds
        case Kind::ExpectPanel: {
            auto* panel = FindWidget<Panel>(engine_, c.name);
            if (!panel) return fail("panel " + c.name + " shown", "no such panel");
            if (!panel->Shown()) return fail("panel " + c.name + " shown", "hidden");
            return std::nullopt;
        }
        case Kind::ExpectGame:
        case Kind::ExpectRocket: {
            if (!hub) return fail("the hub", "none");
            // Compared as text, so the script must spell the state exactly as ToString does.
            std::string found = c.kind == Kind::ExpectGame ? ToString(hub->gameState()) : ToString(hub->rocketState());
            if (found != c.name) return fail((c.kind == Kind::ExpectGame ? "game " : "rocket ") + c.name, found);
            return std::nullopt;
        }
        case Kind::ExpectLabel: {
            auto* label = FindWidget<Label>(engine_, c.name);
            // A text field is looked for only when no label has the name; even a hidden label goes
            // before a field.
            if (auto* field = label ? nullptr : FindWidget<TextField>(engine_, c.name)) {
                if (field->text != c.text) return fail("field " + c.name + " " + Quoted(c.text), Quoted(field->text));
                return std::nullopt;
            }
            if (!label) return fail("label " + c.name + " " + Quoted(c.text), "no such label");
            if (label->text != c.text) return fail("label " + c.name + " " + Quoted(c.text), Quoted(label->text));
            return std::nullopt;
        }
        case Kind::ExpectSetting: {
            // What a key that is not stored is reported as, and what a script can expect of it.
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
            // Only the sign counts: -0.3 is "left", 0 is "none".
            const std::string found = steer < 0 ? "left" : steer > 0 ? "right" : "none";
            if (found != c.name) return fail("steer " + c.name, found);
            return std::nullopt;
        }
    }
    return std::nullopt;
}
