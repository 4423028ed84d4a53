/*
 * Keeps the state behind the leaderboard and achievement screens and fills it from the client's
 * answers. Opening, leaving or closing a page raises opened_, and a page's requests remember the
 * number they were made under, so answers for a page already left are dropped. The completions
 * hold `this`, so the object must outlive the requests it has made.
 */
#include "platform/games/games_screens.h"

#include <utility>

namespace {

// Every catalog achievement starts locked at 0, so one that the service leaves out still has its
// row. Rows point at catalog entries and do not copy them.
std::vector<GamesScreens::AchievementRow> CatalogRows() {
    std::vector<GamesScreens::AchievementRow> rows;
    for (const CatalogAchievement& achievement : CatalogAchievements()) rows.push_back({&achievement, 0, false});
    return rows;
}

}  // namespace

GamesScreens::GamesScreens(GamesClient& client) : client_(client), achievements_(CatalogRows()) {}

void GamesScreens::ShowLeaderboards() {
    ++leaderboardsAsked_;
    ++opened_;
    page_ = Page::Boards;
    ReadPlayerName();
}

void GamesScreens::ShowAchievements() {
    ++achievementsAsked_;
    const std::uint64_t page = ++opened_;
    page_ = Page::Achievements;
    achievementsLoad_ = Load::Waiting;
    achievements_ = CatalogRows();
    ReadPlayerName();
    client_.LoadAchievements([this, page](bool ok, std::vector<AchievementState> states) {
        if (page != opened_) return;
        achievementsLoad_ = ok ? Load::Ready : Load::Failed;
        for (const AchievementState& state : states)
            for (AchievementRow& row : achievements_)
                if (row.info->id == state.id) {
                    row.percent = state.percent;
                    row.unlocked = state.unlocked;
                }
    });
}

void GamesScreens::OpenBoard(std::size_t index) {
    const auto boards = CatalogBoards();
    if (index >= boards.size()) return;
    selected_ = index;
    const std::uint64_t page = ++opened_;
    page_ = Page::Board;
    board_ = {&boards[index], Load::Waiting, {}, {}};
    const std::string id(boards[index].id);
    // The two reads answer in order, so the page is ready once the second one has.
    auto failed = std::make_shared<bool>(false);
    client_.LoadTopScores(id, kTopRows, [this, page, failed](bool ok, std::vector<LeaderboardEntry> entries) {
        if (page != opened_) return;
        *failed = !ok;
        board_.top = std::move(entries);
    });
    client_.LoadPlayerCenteredScores(
        id, kAroundRows, [this, page, failed](bool ok, std::vector<LeaderboardEntry> entries) {
            if (page != opened_) return;
            board_.around = std::move(entries);
            // Either failure fails the page: a refused top list gives Failed even when this read
            // succeeds.
            board_.load = *failed || !ok ? Load::Failed : Load::Ready;
        });
}

void GamesScreens::Back() {
    if (page_ == Page::Board) {
        ++opened_;
        page_ = Page::Boards;
        return;
    }
    Close();
}

void GamesScreens::Close() {
    ++opened_;
    page_ = Page::None;
}

void GamesScreens::MoveSelection(int rows) {
    if (page_ != Page::Boards) return;
    const auto count = static_cast<long>(CatalogBoards().size());
    // The remainder keeps the sign of the dividend: one step up from row 0 of 5 gives -1, and
    // adding 5 makes it 4, the last row.
    long next = (static_cast<long>(selected_) + rows) % count;
    if (next < 0) next += count;
    selected_ = static_cast<std::size_t>(next);
}

void GamesScreens::Press() {
    if (page_ == Page::Boards)
        OpenBoard(selected_);
    else
        Back();
}

// No page check here, since the name does not depend on the page. A failed read keeps the earlier
// name.
void GamesScreens::ReadPlayerName() {
    client_.LoadPlayerName([this](bool ok, std::string name) {
        if (ok) playerName_ = std::move(name);
    });
}
