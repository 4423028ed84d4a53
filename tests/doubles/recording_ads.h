// An ads service for tests: records every call; the test says whether interstitials have loaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"

/// Recording ads. Calls read "create interstitial UNIT", "load interstitial", "show interstitial",
/// "create banner UNIT 320x50 bottom", "load banner", "show banner", "hide banner".
/// IsLoaded, Visible and Pump are not recorded.
class RecordingAds final : public AdsService {
public:
    RecordingAds();

    /// What IsLoaded of every interstitial answers from now on (false at first).
    void SetLoaded(bool loaded);
    const std::vector<std::string>& Calls() const;
    /// How many calls read exactly call.
    int Count(const std::string& call) const;
    void ClearCalls();

    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnit) override;
    std::unique_ptr<BannerView> CreateBanner(const std::string& adUnit, AdSize size,
                                             AdPosition position) override;
    void Pump() override {}
    /// Kept, not recorded as a call: read with House.
    void SetHouseAds(const HouseAds& ads) override { house_ = ads; }
    /// The game's own content as it was last given.
    const HouseAds& House() const { return house_; }

    /// What the service shares with its ads, so that an ad may outlive it.
    struct Shared {
        std::vector<std::string> calls;
        bool loaded = false;
    };

private:
    std::shared_ptr<Shared> shared_;
    HouseAds house_;
};
