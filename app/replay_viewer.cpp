/*
 * Two engines share one window here: the replay's own engine flies and is drawn, while a second
 * one hears the keys, so that input cannot disturb the flight. Each turn of the loop takes input,
 * applies the keys, steps the flight and draws it. For a running game, the watcher class lends the
 * window's input to a temporary viewer and gives it back afterwards.
 */
#include "replay_viewer.h"

#include <string>

#include "content/ui_kit.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace {

// Scene frames shown after the flight's end: the explosion or the fireworks, and the panel.
constexpr int kFramesAfterTheEnd = 120;
constexpr int kCaptionDepth = 100;  // over every panel of the game

/// The line along the bottom of the window that says a replay is shown, and how.
Label& MakeCaption(Engine& shown) {
    SceneObject& holder = shown.CreateObject("ReplayCaption");
    // The watch loop holds on to the label throughout, so its object must outlast scene loads in
    // the flight.
    holder.KeepAcrossLoads();
    Label& caption = UiKit::MakeLabel(shown, holder, "replayCaption", UiKit::Centered(1190, 700, 56), "", 28,
                                      {1, 0.93f, 0.55f, 1});
    caption.depth = kCaptionDepth;
    return caption;
}

std::string CaptionText(int speed, bool paused) {
    return std::string("REPLAY ") + (paused ? "paused" : std::to_string(speed) + "x") +
           "    P pause   1 2 4 speed   Esc back";
}

class WindowWatcher final : public ReplayWatcher {
public:
    WindowWatcher(Backend& backend, Engine& game) : backend_(backend), game_(game) {}

    void Watch(const std::shared_ptr<const Replay>& replay) override {
        Watched watched;
        {
            Engine viewer;
            backend_.SendInputTo(viewer);
            watched = WatchInWindow(backend_, viewer, replay, 1);
            backend_.SendInputTo(game_);  // while the viewer is still there to let go of keys
        }
        // The viewer heard the window close, not the game, so the request is passed on.
        if (watched.closed) game_.Quit();
        const ReplayCheck& check = watched.check;
        if (check.ended)
            Log::Info("Watched the flight: " + DescribeEnding(check.flown));
        else if (!check.Reproduces())
            Log::Info("Watched the flight: " + check.message);
        else
            Log::Info("Watched the flight up to frame " + std::to_string(watched.frames));
    }

private:
    Backend& backend_;
    Engine& game_;
};

}  // namespace

Watched WatchInWindow(Backend& backend, Engine& viewer, const std::shared_ptr<const Replay>& replay,
                      int speed) {
    Watched watched;
    ReplayRun run(replay);
    // Returns with no frame flown; the check carries the reason.
    if (!run.Playable()) {
        watched.check = run.Check();
        return watched;
    }
    Engine& shown = run.GetEngine();
    Label& caption = MakeCaption(shown);
    bool paused = false;
    int afterTheEnd = 0;
    for (;;) {
        backend.BeginFrame(viewer);
        viewer.RunFrame();
        if (viewer.QuitRequested()) {
            watched.closed = true;
            break;
        }
        if (viewer.KeyReleased(Key::Back)) break;
        if (viewer.KeyReleased(Key::PauseResume)) paused = !paused;
        // Tested after the toggle, so a frame that brings both ends paused.
        if (viewer.KeyReleased(Key::Pause)) paused = true;  // the window lost the focus
        for (auto [key, pace] : {std::pair{Key::Speed1, 1}, {Key::Speed2, 2}, {Key::Speed4, 4}})
            if (viewer.KeyReleased(key)) speed = pace;
        // Speed is the number of flight steps for each drawn frame. A pause also holds the count
        // after the end.
        for (int i = 0; i < speed && !paused; ++i) {
            run.Step();
            if (run.Over()) ++afterTheEnd;
        }
        // At 4x the count can pass the limit without meeting it: a flight ending on the second of
        // four steps counts 3, 7, and so on to 119, then 123.
        if (afterTheEnd >= kFramesAfterTheEnd) break;
        caption.text = CaptionText(speed, paused);
        backend.Draw(shown);
    }
    watched.check = run.Check();
    watched.frames = run.Frames();
    return watched;
}

std::unique_ptr<ReplayWatcher> MakeWindowWatcher(Backend& backend, Engine& game) {
    return std::make_unique<WindowWatcher>(backend, game);
}
