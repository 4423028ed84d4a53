// The games service's two screens over the game, as data: the leaderboards (the list of boards,
// then one board's top and the player's neighbours) and the achievements. The client that owns
// them opens them; the window draws them and hands them the player's taps and keys; what they
// show is read through the client's own requests, so they look the same for every service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/games/games_catalog.h"
#include "platform/games/games_client.h"

/// The screens of one games client.
class GamesScreens {
public:
    /// What is over the game: nothing, the list of boards, one board, or the achievements.
    enum class Page { None, Boards, Board, Achievements };
    /// Where a read for the page stands.
    enum class Load { Waiting, Ready, Failed };

    /// A board's page: its top and the rows around the player's own.
    struct BoardPage {
        const CatalogBoard* board = nullptr;
        Load load = Load::Waiting;
        std::vector<LeaderboardEntry> top;
        std::vector<LeaderboardEntry> around;  ///< empty when the player has no score there
    };

    /// One achievement as the page lists it: the catalog's words and the player's standing.
    struct AchievementRow {
        const CatalogAchievement* info = nullptr;
        double percent = 0;
        bool unlocked = false;
    };

    /// Rows a board's page reads: its top, and the window around the player.
    static constexpr int kTopRows = 10;
    static constexpr int kAroundRows = 5;

    /// The screens read through `client`, which outlives them.
    explicit GamesScreens(GamesClient& client);

    /// Opens the list of boards (the client checks the sign-in first).
    void ShowLeaderboards();
    /// Opens the achievements and reads the player's standing.
    void ShowAchievements();
    /// Opens the board at this place of the catalog and reads its rows.
    void OpenBoard(std::size_t index);
    /// One step back: from a board to the list, from anything else off the game.
    void Back();
    /// Takes the screens off the game.
    void Close();
    /// Keys on the list of boards: moves the highlighted row by `rows`, wrapping at the ends.
    void MoveSelection(int rows);
    /// A press of the keys: opens the highlighted board on the list, else goes back.
    void Press();

    Page Open() const { return page_; }
    int LeaderboardsAsked() const { return leaderboardsAsked_; }
    int AchievementsAsked() const { return achievementsAsked_; }
    /// The highlighted row of the list of boards.
    std::size_t Selected() const { return selected_; }
    const BoardPage& Board() const { return board_; }
    Load AchievementsLoad() const { return achievementsLoad_; }
    /// Every achievement of the catalog in its order; locked at 0 % until the read answers.
    const std::vector<AchievementRow>& Achievements() const { return achievements_; }
    /// The player's name as the service shows it; empty until read.
    const std::string& PlayerName() const { return playerName_; }

private:
    void ReadPlayerName();

    GamesClient& client_;
    Page page_ = Page::None;
    int leaderboardsAsked_ = 0;
    int achievementsAsked_ = 0;
    std::size_t selected_ = 0;
    BoardPage board_;
    Load achievementsLoad_ = Load::Waiting;
    std::vector<AchievementRow> achievements_;
    std::string playerName_;
    // Counts the pages opened, so that an answer for a page the player has left is dropped.
    std::uint64_t opened_ = 0;
};
