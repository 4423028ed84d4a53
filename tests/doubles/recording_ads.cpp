/*
 * Writes ad requests as lines of text into one list shared by the service and the ads it creates,
 * so a test can check calls and their order across ads. No ad is loaded or shown: LoadAd only adds
 * a line, and whether an interstitial counts as loaded is decided by SetLoaded. The shared state
 * is held by shared_ptr, so an ad can still record after the service is gone.
 */
#include "doubles/recording_ads.h"

#include <algorithm>

namespace {

/// An interstitial that records its calls and answers the service's loaded flag.
class RecordingInterstitial final : public InterstitialAd {
public:
    explicit RecordingInterstitial(std::shared_ptr<RecordingAds::Shared> shared)
        : shared_(std::move(shared)) {}
    void LoadAd(const AdRequest&) override { shared_->calls.push_back("load interstitial"); }
    // Reads the shared flag at the time of the call, so SetLoaded also affects interstitials
    // created earlier.
    bool IsLoaded() const override { return shared_->loaded; }
    void Show() override { shared_->calls.push_back("show interstitial"); }

private:
    std::shared_ptr<RecordingAds::Shared> shared_;
};

/// A banner that records its calls and keeps its shown flag.
class RecordingBanner final : public BannerView {
public:
    explicit RecordingBanner(std::shared_ptr<RecordingAds::Shared> shared) : shared_(std::move(shared)) {}
    void LoadAd(const AdRequest&) override { shared_->calls.push_back("load banner"); }
    void Show() override {
        shared_->calls.push_back("show banner");
        visible_ = true;
    }
    void Hide() override {
        shared_->calls.push_back("hide banner");
        visible_ = false;
    }
    bool Visible() const override { return visible_; }

private:
    std::shared_ptr<RecordingAds::Shared> shared_;
    // Kept per banner, unlike the loaded flag; a new banner is hidden until Show.
    bool visible_ = false;
};

}  // namespace

RecordingAds::RecordingAds() : shared_(std::make_shared<Shared>()) {}

void RecordingAds::SetLoaded(bool loaded) {
    shared_->loaded = loaded;
}

const std::vector<std::string>& RecordingAds::Calls() const {
    return shared_->calls;
}

int RecordingAds::Count(const std::string& call) const {
    return static_cast<int>(std::count(shared_->calls.begin(), shared_->calls.end(), call));
}

void RecordingAds::ClearCalls() {
    shared_->calls.clear();
}

std::unique_ptr<InterstitialAd> RecordingAds::CreateInterstitial(const std::string& adUnit) {
    shared_->calls.push_back("create interstitial " + adUnit);
    return std::make_unique<RecordingInterstitial>(shared_);
}

std::unique_ptr<BannerView> RecordingAds::CreateBanner(const std::string& adUnit, AdSize size,
                                                       AdPosition position) {
    // A 320 by 50 banner at the bottom for unit U reads "create banner U 320x50 bottom". Any
    // position other than Bottom reads "top".
    shared_->calls.push_back("create banner " + adUnit + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) +
                             (position == AdPosition::Bottom ? " bottom" : " top"));
    return std::make_unique<RecordingBanner>(shared_);
}
