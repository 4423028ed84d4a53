/*
 * Lists the kept flights a page at a time and starts the one the player picks. Each time the panel
 * is enabled it takes the keeper's list anew, sorts it and draws the first page through Fill,
 * which also redraws after a page turn. Watch asks the keeper for a flight and leaves a shared
 * record for the answer; OnFrame looks at that record and hands the flight to the watcher. While a
 * request is pending, further ones are ignored.
 */
#include "ui/replays_screen.h"

#include <algorithm>
#include <ctime>

#include "platform/base/log.h"
#include "platform/engine/widgets.h"

namespace {

// A time of zero or less gives an empty text, by which KeptReplayDetail knows to leave the time
// out.
std::string Moment(std::int64_t when) {
    if (when <= 0) return "";
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

void Show(SceneObject* object, bool shown) {
    if (object && object->ActiveSelf() != shown) object->SetActive(shown);
}

}  // namespace

std::string KeptReplayTitle(const KeptReplay& flight) {
    const std::string difficulty = DifficultyName(flight.difficulty);
    if (flight.mode == Replay::Mode::Marathon)
        return "MARATHON STAGE " + std::to_string(flight.level) + "   " + difficulty;
    return "LEVEL " + std::to_string(flight.level) + "   " + difficulty + "   " +
           (flight.best ? "best" : "last won");
}

std::string KeptReplayDetail(const KeptReplay& flight) {
    std::string outcome;
    if (flight.mode == Replay::Mode::Marathon)
        outcome = std::to_string(flight.ending.height) + " m climbed";
    else if (flight.ending.won)
        outcome = "won at attempt " + std::to_string(flight.attempt);
    else
        outcome = "crashed";
    const std::string when = Moment(flight.when);
    return when.empty() ? outcome : outcome + "   " + when;
}

void ReplaysScreen::OnEnabled() {
    flights_ = Replays().Kept();
    // Flights with the same time are ordered by name, so their order does not hang on how the
    // keeper lists them.
    std::stable_sort(flights_.begin(), flights_.end(), [](const KeptReplay& a, const KeptReplay& b) {
        if (a.when != b.when) return a.when > b.when;
        return a.name < b.name;
    });
    page_ = 0;
    // Forgets a request from an earlier showing: its answer still lands in the old record, but
    // OnFrame no longer looks there.
    asked_.reset();
    Fill();
}

void ReplaysScreen::Page(int direction) {
    // Rounds up: 13 flights at 6 rows make (13 + 5) / 6 = 3 pages. An empty list still has one
    // page, which keeps the clamp's upper bound at 0 or more.
    const int pages = std::max<int>(1, (static_cast<int>(flights_.size()) + kRows - 1) / kRows);
    page_ = std::clamp(page_ + direction, 0, pages - 1);
    Fill();
}

void ReplaysScreen::Fill() {
    const int pages = std::max<int>(1, (static_cast<int>(flights_.size()) + kRows - 1) / kRows);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const std::size_t at = static_cast<std::size_t>(page_ * kRows + i);
        const bool filled = at < flights_.size();
        Show(rows[static_cast<std::size_t>(i)].row, filled);
        if (!filled) continue;
        if (Label* title = rows[static_cast<std::size_t>(i)].title)
            title->text = KeptReplayTitle(flights_[at]);
        if (Label* detail = rows[static_cast<std::size_t>(i)].detail)
            detail->text = KeptReplayDetail(flights_[at]);
    }
    Show(previous, page_ > 0);
    Show(next, page_ + 1 < pages);
    if (!note) return;
    if (flights_.empty())
        note->text = "No flights kept yet: win a level and it is here";
    else
        note->text = pages > 1 ? "Page " + std::to_string(page_ + 1) + " of " + std::to_string(pages) : "";
}

void ReplaysScreen::Watch(int row) {
    const std::size_t at = static_cast<std::size_t>(page_ * kRows + row);
    // Refuses a row with no flight behind it, and any press while an earlier request is
    // unanswered.
    if (row < 0 || at >= flights_.size() || asked_) return;
    auto asked = std::make_shared<Asked>();
    asked_ = asked;
    if (note) note->text = "Reading the flight\xE2\x80\xA6";  // an ellipsis
    // The callback holds the record and not the screen, so a late answer has somewhere to go even
    // when the screen has dropped it.
    Replays().Load(flights_[at].name, [asked](std::shared_ptr<const Replay> flight) {
        asked->answered = true;
        asked->flight = std::move(flight);
    });
}

void ReplaysScreen::OnFrame() {
    if (!asked_ || !asked_->answered) return;
    std::shared_ptr<const Replay> flight = std::move(asked_->flight);
    asked_.reset();
    // Puts the page note back in place of the reading message; it has to run before the failure
    // text is set, or it would overwrite it.
    Fill();
    if (!flight) {
        Log::Warning("The kept flight could not be read");
        if (note) note->text = "That flight could not be read";
        return;
    }
    // The game stands still while the player watches, and goes on here.
    Watcher().Watch(flight);
}
