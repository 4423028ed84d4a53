// The ads service: interstitial and banner advertisements.
#pragma once

#include <memory>
#include <string>

/// A default ad request, without targeting.
struct AdRequest {};

/// A banner's size in points; the default is the standard 320 x 50 banner.
struct AdSize {
    int width = 320;
    int height = 50;
};

/// Where a banner is anchored on the screen.
enum class AdPosition { Top, Bottom };

/// A full-screen advertisement, loaded first and shown once.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    /// Starts loading; nothing waits for it.
    virtual void LoadAd(const AdRequest& request) = 0;
    /// Whether a load has finished and the ad has not been shown yet.
    virtual bool IsLoaded() const = 0;
    /// Shows the loaded ad over the game; without a loaded ad nothing is shown.
    virtual void Show() = 0;
};

/// A strip advertisement anchored to an edge of the screen.
class BannerView {
public:
    virtual ~BannerView() = default;
    /// Starts loading; the banner shows its ad once the load is done.
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    /// Whether the banner is shown (its ad appears when loaded).
    virtual bool Visible() const = 0;
};

/// One piece of the game's own content, shown where a network's ad would be.
struct HouseAd {
    std::string kicker;    ///< a short word over it: "TIP", "NEXT UP", "YOUR RANK"
    std::string headline;  ///< the line that matters
    std::string detail;    ///< a line under it; may be empty
    friend bool operator==(const HouseAd&, const HouseAd&) = default;
};

/// What a service without a network shows in its ads' places: the banner's piece and the
/// interstitial's, or nothing at all when the player turned them off.
struct HouseAds {
    HouseAd banner;
    HouseAd card;
    bool shown = true;  ///< false: banners and interstitials keep their rules and show nothing
    friend bool operator==(const HouseAds&, const HouseAds&) = default;
};

/// The ads client: makes the ads of an ad unit and answers their loads.
class AdsService {
public:
    virtual ~AdsService() = default;
    /// The game's own content for the ads' places; a service that shows a network's ads ignores it.
    virtual void SetHouseAds(const HouseAds& ads) { (void)ads; }
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnit) = 0;
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnit, AdSize size,
                                                     AdPosition position) = 0;
    /// Advances loads and shown ads; called once a frame on the game thread (input stage).
    virtual void Pump() = 0;
};

/// The service game code uses: the one given to UseAds, else one whose ads never load.
AdsService& Ads();

/// Chooses the service Ads() returns; nullptr goes back to the one whose ads never load. The
/// caller keeps ownership and keeps the service alive while it is in use. Ads may outlive the
/// service that made them; they then stay as they are. Returns the service chosen before (null
/// for the one whose ads never load).
AdsService* UseAds(AdsService* service);
