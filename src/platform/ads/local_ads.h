// The embedded local ads: the game's own content in the ads' places, loaded a few frames after it
// is asked for, as a network's ads would be.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"

/// A banner that is shown and loaded, as the window build draws it.
struct LocalAdsBanner {
    std::string adUnit;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
};

/// What the local ads put on the screen now.
struct LocalAdsView {
    std::vector<LocalAdsBanner> banners;  // shown and loaded
    bool bannerVisible = false;           // some banner is in banners
    bool interstitialShowing = false;     // the full-screen card with its close button
    HouseAd banner, card;                 // what they show
};

/// The local ads service. Ads share their state with it, so either may go first.
class LocalAds final : public AdsService {
public:
    /// Pump calls between LoadAd and the ad being loaded.
    static constexpr int kLoadFrames = 3;

    /// closeOnPump: a shown interstitial closes on the next Pump (headless); false leaves it
    /// open until CloseInterstitial (the window build's close button).
    explicit LocalAds(bool closeOnPump);
    ~LocalAds() override;
    LocalAds(const LocalAds&) = delete;
    LocalAds& operator=(const LocalAds&) = delete;

    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnit) override;
    std::unique_ptr<BannerView> CreateBanner(const std::string& adUnit, AdSize size,
                                             AdPosition position) override;
    void Pump() override;
    /// What the banners and the card show; with shown false no banner is drawn and an
    /// interstitial shown meanwhile puts nothing on the screen.
    void SetHouseAds(const HouseAds& ads) override;

    /// The banners and the interstitial on the screen now.
    LocalAdsView View() const;
    /// Whether the interstitial's card is on the screen now.
    bool InterstitialShowing() const;
    /// Closes the shown interstitial.
    void CloseInterstitial();

    /// The state the service shares with the ads it made.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

/// The local ads service (see LocalAds); headless by default.
std::unique_ptr<LocalAds> MakeLocalAds(bool closeOnPump = true);
