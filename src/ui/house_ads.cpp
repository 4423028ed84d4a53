/*
 * Builds the banner and card pieces afresh from the hub's stage state and the last rank answer,
 * and hands them to the ads service only when they differ from what was given before. OnFrame sets
 * the order: ask for the rank if it is due, advance the turn, then compare. The rank arrives later
 * through a shared record, which Pieces reads once it is marked answered. The turn counter picks
 * the banner's piece, while the card takes the first one.
 */
#include "ui/house_ads.h"

#include "core/game_master.h"
#include "platform/games/games_catalog.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"
#include "progress/level_guide.h"
#include "progress/stage_manager.h"
#include "services/gpg_services.h"

namespace {

using Level = StageManager::Level;

// The tip in Pieces spells out this number in its text, so change both together.
constexpr int kMarathonGate = 15;
constexpr int kGameScenePosition = 2;

/// The tips the banner turns through, a new one each round.
constexpr const char* kTips[] = {
    "Let go to fly straight: a side held longer steers harder",
    "One or two attempts win a level's three stars",
    "P pauses a flight, R flies it again, M mutes",
    "Your best flight of a level flies beside you as a ghost",
    "REPLAYS shows every flight you kept",
};

const std::string& ProgressBoard(const StageManager& stages) {
    return stages.gameDifficulty == StageManager::Difficulty::NORMAL ? GPGServices::TarvelChamp_LB
                                                                     : GPGServices::TarvelCasualChamp_LB;
}

std::string Stars(int stars) {
    return std::to_string(stars) + (stars == 1 ? " star" : " stars");
}

/// The level the player is best sent to, as the level grid opens on it.
HouseAd NextToBeat(const StageManager& stages) {
    const std::int32_t id = NextLevelToPlay(stages);
    const Level* level = stages.FindLevel(id);
    // An id without a level and a level not yet won get the same invitation. A won level with 1
    // star reads "1 star so far", and only three stars reach the last text.
    if (!level || !LevelWon(*level))
        return {"NEXT UP", "Level " + std::to_string(id) + " is waiting", "Win it for its first stars"};
    if (level->starsCollected < 3)
        return {"NEXT UP", "Level " + std::to_string(id) + ": " + Stars(level->starsCollected) + " so far",
                "Win it in fewer attempts for more"};
    return {"WELL DONE", "Every open level has three stars", "The marathon waits for your height"};
}

}  // namespace

void HouseAdsFeed::OnStarted() {
    turnedAt_ = GetEngine().Time().unscaledTime;
}

void HouseAdsFeed::AskRank() {
    const GameMaster* hub = GameMaster::Instance();
    if (!hub || !hub->stageManager || !Games().IsSignedIn()) return;
    const double now = GetEngine().Time().unscaledTime;
    // askedAt_ starts at -1, which lets the first request through at once. The time is noted
    // before the answer, so a failed request also waits 60 seconds; the early returns above leave
    // it alone, so a sign-in is noticed at the next look.
    if (askedAt_ >= 0 && now - askedAt_ < kRankSeconds) return;
    askedAt_ = now;
    auto rank = std::make_shared<Rank>();
    rank->board = ProgressBoard(*hub->stageManager);
    // The new record replaces the old one, so the rank piece is absent until the answer comes. A
    // late answer to an earlier request fills only its own record and cannot mix two boards.
    rank_ = rank;
    // The answer may come after this behaviour is gone; it only fills the shared record.
    Games().LoadPlayerCenteredScores(rank->board, 1, [rank](bool ok, std::vector<LeaderboardEntry> rows) {
        rank->answered = true;
        // On failure the rank stays 0, which Pieces takes as nothing to show.
        if (!ok) return;
        for (const LeaderboardEntry& row : rows)
            if (row.isPlayer) {
                rank->rank = row.rank;
                rank->score = row.score;
            }
    });
}

std::vector<HouseAd> HouseAdsFeed::Pieces() const {
    std::vector<HouseAd> pieces;
    const GameMaster* hub = GameMaster::Instance();
    const StageManager* stages = hub ? hub->stageManager : nullptr;
    // Not the level being flown: over its own pause and crash screens that is no news.
    const bool flying = GetEngine().ActiveScenePosition() == kGameScenePosition;
    if (stages && !(flying && hub->GAMEMODE == GameMaster::GameMode::LEVELS &&
                    hub->CurrentLevel == NextLevelToPlay(*stages)))
        pieces.push_back(NextToBeat(*stages));
    if (rank_ && rank_->answered && rank_->rank > 0) {
        const CatalogBoard* board = FindCatalogBoard(rank_->board);
        std::string headline = "#" + std::to_string(rank_->rank);
        headline += " on ";
        headline += board ? board->name : std::string_view("the board");
        pieces.push_back({"YOUR RANK", std::move(headline), std::to_string(rank_->score) + " points so far"});
    }
    if (stages && stages->GetLevelsUnlocked(1) < kMarathonGate)
        pieces.push_back({"TIP", "Open 15 levels of stage 1", "and the marathon opens"});
    // This piece is added unconditionally, so the list is never empty; Current divides by its size
    // and takes its front. Turns 0 to 2 give the first tip, 3 to 5 the second, and turn 15 starts
    // again.
    pieces.push_back({"TIP", kTips[turn_ / 3 % std::size(kTips)], ""});
    return pieces;
}

HouseAds HouseAdsFeed::Current() const {
    HouseAds ads;
    ads.shown = Settings().GetInt(kSetting, 1) == 1;
    const std::vector<HouseAd> pieces = Pieces();
    // With three pieces, turn 4 shows index 1. The list can grow or shrink between looks, so the
    // piece may change without a turn.
    ads.banner = pieces[turn_ % pieces.size()];
    ads.card = pieces.front();
    return ads;
}

void HouseAdsFeed::OnFrame() {
    const double now = GetEngine().Time().unscaledTime;
    // Twice a second is soon enough for what it shows, and spares the flights' frames.
    if (givenOnce_ && now - lookedAt_ < kLookSeconds) return;
    lookedAt_ = now;
    AskRank();
    if (now - turnedAt_ >= kTurnSeconds) {
        turnedAt_ = now;
        ++turn_;
    }
    HouseAds ads = Current();
    if (givenOnce_ && ads == given_) return;
    givenOnce_ = true;
    given_ = ads;
    Ads().SetHouseAds(ads);
}
