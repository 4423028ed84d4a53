// The game's own content where a phone's ads would be: in the bottom banner of the menus and on
// the interstitial card, a tip, the player's rank on the progress board and the next level to
// beat, instead of a network's placeholder. The banner and the card keep every rule of when they
// show; a switch of the settings turns them off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/engine/engine.h"

/// Lives on the screen manager's object and hands the ads service what its places show, again
/// whenever that changes: the banner turns to the next piece every kTurnSeconds.
class HouseAdsFeed : public Behaviour {
public:
    /// The switch setting of the house content; only 1 means on, the default.
    static constexpr const char* kSetting = "tq_house_ads";
    static constexpr double kTurnSeconds = 8;
    /// How long the player's rank stands before it is asked again.
    static constexpr double kRankSeconds = 60;

    void OnStarted() override;
    void OnFrame() override;

    /// The pieces the banner turns through now, the first the card's.
    std::vector<HouseAd> Pieces() const;
    /// What goes to the ads service now.
    HouseAds Current() const;

private:
    struct Rank {
        bool answered = false;
        std::int64_t rank = 0, score = 0;
        std::string board;
    };
    void AskRank();

    std::shared_ptr<Rank> rank_;
    static constexpr double kLookSeconds = 0.5;
    double askedAt_ = -1;
    double lookedAt_ = 0;
    double turnedAt_ = 0;
    std::size_t turn_ = 0;
    HouseAds given_;
    bool givenOnce_ = false;
};
