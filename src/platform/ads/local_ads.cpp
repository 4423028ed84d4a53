/*
 * Stands in for an ad network by keeping every ad's state in memory. Each created ad holds one
 * state record, which the service watches through a weak reference. LoadAd starts a countdown in
 * that record, Pump runs it down and marks the ad loaded, and View gathers the banners that are
 * both shown and loaded. Nothing finishes loading unless Pump keeps being called. The open card is
 * a single flag in Shared, so the interstitials of one service share it.
 */
#include "platform/ads/local_ads.h"

#include <algorithm>

#include "platform/base/log.h"

namespace {

/// One ad's state, shared by the ad object and the service's list of ads to pump.
struct AdState {
    bool isBanner = false;
    std::string adUnit;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    int framesToLoad = 0;  // 0: no load under way
    bool loaded = false;
    bool shown = false;  // banners only
};

}  // namespace

struct LocalAds::Shared {
    bool closeOnPump = true;
    bool interstitialShowing = false;
    HouseAds house;
    std::vector<std::weak_ptr<AdState>> ads;  // an ad destroyed mid-load simply drops out
};

namespace {

void StartLoad(AdState& state) {
    state.framesToLoad = LocalAds::kLoadFrames;
}

/// A local interstitial: a full-screen card once loaded and shown.
class LocalInterstitial final : public InterstitialAd {
public:
    LocalInterstitial(std::shared_ptr<AdState> state, std::weak_ptr<LocalAds::Shared> shared)
        : state_(std::move(state)), shared_(std::move(shared)) {}
    void LoadAd(const AdRequest&) override {
        // A new load withdraws an ad that was ready until the countdown ends again. A banner's
        // LoadAd leaves the flag alone, so a loaded banner stays in view while it reloads.
        state_->loaded = false;
        StartLoad(*state_);
    }
    bool IsLoaded() const override { return state_->loaded; }
    void Show() override {
        if (!state_->loaded) {
            Log::Warning("Local ads: an interstitial was shown before it loaded");
            return;
        }
        state_->loaded = false;  // an interstitial shows once
        // The ad is already used up here even if no card appears. The lock gives null once the
        // service, the only lasting owner of Shared, is gone.
        if (auto shared = shared_.lock(); shared && shared->house.shown) shared->interstitialShowing = true;
    }

private:
    std::shared_ptr<AdState> state_;
    std::weak_ptr<LocalAds::Shared> shared_;
};

/// A local banner: a placeholder strip while it is shown and loaded.
class LocalBanner final : public BannerView {
public:
    explicit LocalBanner(std::shared_ptr<AdState> state) : state_(std::move(state)) {}
    void LoadAd(const AdRequest&) override { StartLoad(*state_); }
    void Show() override { state_->shown = true; }
    void Hide() override { state_->shown = false; }
    bool Visible() const override { return state_->shown; }

private:
    std::shared_ptr<AdState> state_;
};

}  // namespace

LocalAds::LocalAds(bool closeOnPump) : shared_(std::make_shared<Shared>()) {
    shared_->closeOnPump = closeOnPump;
}

LocalAds::~LocalAds() = default;

std::unique_ptr<InterstitialAd> LocalAds::CreateInterstitial(const std::string& adUnit) {
    auto state = std::make_shared<AdState>();
    state->adUnit = adUnit;
    // The list must take its weak reference before the next line moves state away.
    shared_->ads.push_back(state);
    return std::make_unique<LocalInterstitial>(std::move(state), shared_);
}

std::unique_ptr<BannerView> LocalAds::CreateBanner(const std::string& adUnit, AdSize size,
                                                   AdPosition position) {
    auto state = std::make_shared<AdState>();
    state->isBanner = true;
    state->adUnit = adUnit;
    state->size = size;
    state->position = position;
    shared_->ads.push_back(state);
    return std::make_unique<LocalBanner>(std::move(state));
}

void LocalAds::Pump() {
    // The card shown since the last Pump has been seen for a frame.
    if (shared_->closeOnPump) shared_->interstitialShowing = false;
    // Clearing out destroyed ads first is what lets the loop below use each locked state without a
    // null test.
    std::erase_if(shared_->ads, [](const std::weak_ptr<AdState>& ad) { return ad.expired(); });
    for (const auto& ad : shared_->ads) {
        auto state = ad.lock();
        // LoadAd sets 3, so three Pumps take it to 2, 1 and 0, and the third marks the ad loaded.
        // A count of 0 fails the first test, which keeps idle ads untouched.
        if (state->framesToLoad > 0 && --state->framesToLoad == 0) state->loaded = true;
    }
}

void LocalAds::SetHouseAds(const HouseAds& ads) {
    shared_->house = ads;
    // Turning the ads off closes an open card for good, whereas banners come back when they are
    // turned on again, since their own flags are kept.
    if (!ads.shown) shared_->interstitialShowing = false;
}

LocalAdsView LocalAds::View() const {
    LocalAdsView view;
    view.banner = shared_->house.banner;
    view.card = shared_->house.card;
    for (const auto& ad : shared_->ads) {
        if (!shared_->house.shown) break;
        // View does not tidy the list, so an ad destroyed since the last Pump can still be in it
        // and locks to null.
        auto state = ad.lock();
        if (state && state->isBanner && state->shown && state->loaded) {
            view.banners.push_back({state->adUnit, state->size, state->position});
        }
    }
    view.bannerVisible = !view.banners.empty();
    view.interstitialShowing = shared_->interstitialShowing;
    return view;
}

bool LocalAds::InterstitialShowing() const {
    return shared_->interstitialShowing;
}

void LocalAds::CloseInterstitial() {
    shared_->interstitialShowing = false;
}

std::unique_ptr<LocalAds> MakeLocalAds(bool closeOnPump) {
    return std::make_unique<LocalAds>(closeOnPump);
}
