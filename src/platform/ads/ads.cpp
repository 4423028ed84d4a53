#include "platform/ads/ads.h"

#include <utility>

namespace {

/// An interstitial that never loads, so it never shows.
class UnloadedInterstitial final : public InterstitialAd {
public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
};

/// A banner that is shown and hidden but never gets an ad.
class EmptyBanner final : public BannerView {
public:
    void LoadAd(const AdRequest&) override {}
    void Show() override { visible_ = true; }
    void Hide() override { visible_ = false; }
    bool Visible() const override { return visible_; }

private:
    bool visible_ = false;
};

/// The service before one is chosen: no ad ever loads.
class NoAds final : public AdsService {
public:
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_unique<UnloadedInterstitial>();
    }
    std::unique_ptr<BannerView> CreateBanner(const std::string&, AdSize, AdPosition) override {
        return std::make_unique<EmptyBanner>();
    }
    void Pump() override {}
};

AdsService* chosenAds = nullptr;

}  // namespace

AdsService& Ads() {
    static NoAds none;
    return chosenAds != nullptr ? *chosenAds : none;
}

AdsService* UseAds(AdsService* service) {
    return std::exchange(chosenAds, service);
}
