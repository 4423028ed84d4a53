// The REPLAYS screen of the main menu: the flights the player keeps (each level's best and last
// won, each marathon stage's highest), newest first, a page at a time, each with its WATCH.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "replay/replay_keeper.h"

class Label;

/// A kept flight as a row tells it: "LEVEL 7   NORMAL   best", "won in 3 attempts   2026-05-01 12:04".
std::string KeptReplayTitle(const KeptReplay& flight);
std::string KeptReplayDetail(const KeptReplay& flight);

/// Lives on the replays panel: fills its rows from the keeper each time it is shown, pages them,
/// and plays the one whose WATCH was pressed once the keeper has read it.
class ReplaysScreen : public Behaviour {
public:
    static constexpr int kRows = 6;

    struct Row {
        SceneObject* row = nullptr;  ///< hidden when the page has no flight for it
        Label* title = nullptr;
        Label* detail = nullptr;
    };
    std::vector<Row> rows;
    Label* note = nullptr;  ///< "No flights kept yet", "Reading the flight…", a page's number
    SceneObject* previous = nullptr;
    SceneObject* next = nullptr;

    /// The row's WATCH: asks the keeper for the flight, watched as soon as it is read.
    void Watch(int row);
    /// Turns a page forwards (+1) or back (-1).
    void Page(int direction);
    /// The listed flights, newest first.
    const std::vector<KeptReplay>& Listed() const { return flights_; }

    void OnEnabled() override;
    void OnFrame() override;

private:
    void Fill();
    struct Asked {
        bool answered = false;
        std::shared_ptr<const Replay> flight;
    };

    std::vector<KeptReplay> flights_;
    int page_ = 0;
    std::shared_ptr<Asked> asked_;  // shared with the keeper's answer
};
