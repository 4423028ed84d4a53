/*
 * Exercises the local ad service through the ads it creates and through the snapshot that View
 * returns. Loading is counted in calls to Pump, so a test asks for a load, pumps
 * LocalAds::kLoadFrames times and then shows. An ad keeps its own loaded or visible state, while
 * the view tells what would really be drawn once loading and the house-ads switch are taken into
 * account.
 */
#include "platform/ads/local_ads.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"

namespace {

TEST(LocalAds, AnInterstitialLoadsAfterAFewPumpsAndShowsOnce) {
    auto ads = MakeLocalAds();
    auto interstitial = ads->CreateInterstitial("unit-i");
    interstitial->LoadAd(AdRequest{});
    // Stops one pump short of the load, so the single Pump after the loop is the one that must
    // complete it.
    for (int frame = 1; frame < LocalAds::kLoadFrames; ++frame) {
        ads->Pump();
        EXPECT_FALSE(interstitial->IsLoaded()) << "loaded after " << frame << " frames";
    }
    ads->Pump();
    ASSERT_TRUE(interstitial->IsLoaded());

    interstitial->Show();
    EXPECT_TRUE(ads->View().interstitialShowing);
    EXPECT_FALSE(interstitial->IsLoaded()) << "an interstitial shows once";
    ads->Pump();
    EXPECT_FALSE(ads->View().interstitialShowing) << "headless, the card closes on the next frame";

    // The one load was used up by the first Show, so this second one must display nothing and
    // write exactly one log entry.
    Log::Capture log;
    interstitial->Show();
    EXPECT_FALSE(ads->View().interstitialShowing);
    EXPECT_EQ(log.Entries().size(), 1u);
}

// Passing false gives the windowed service: pumping does not take the card down, only
// CloseInterstitial does.
TEST(LocalAds, AWindowedInterstitialStaysUntilClosed) {
    auto ads = MakeLocalAds(false);
    auto interstitial = ads->CreateInterstitial("unit-i");
    interstitial->LoadAd(AdRequest{});
    for (int frame = 0; frame < LocalAds::kLoadFrames; ++frame) ads->Pump();
    interstitial->Show();
    ads->Pump();
    EXPECT_TRUE(ads->View().interstitialShowing);
    ads->CloseInterstitial();
    EXPECT_FALSE(ads->View().interstitialShowing);
}

TEST(LocalAds, ABannerAppearsWhenShownAndLoaded) {
    auto ads = MakeLocalAds();
    auto banner = ads->CreateBanner("unit-b", AdSize{}, AdPosition::Bottom);
    banner->LoadAd(AdRequest{});
    // Showing before the load is finished is allowed: Visible reports the request at once, and the
    // banner appears in the view when the load completes, without another Show.
    banner->Show();
    EXPECT_TRUE(banner->Visible());
    EXPECT_FALSE(ads->View().bannerVisible) << "nothing to draw before the load";
    for (int frame = 0; frame < LocalAds::kLoadFrames; ++frame) ads->Pump();

    LocalAdsView view = ads->View();
    ASSERT_EQ(view.banners.size(), 1u);
    EXPECT_TRUE(view.bannerVisible);
    EXPECT_EQ(view.banners[0].adUnit, "unit-b");
    // A default AdSize is the 320 x 50 banner.
    EXPECT_EQ(view.banners[0].size.width, 320);
    EXPECT_EQ(view.banners[0].size.height, 50);
    EXPECT_EQ(view.banners[0].position, AdPosition::Bottom);

    banner->Hide();
    EXPECT_FALSE(banner->Visible());
    EXPECT_FALSE(ads->View().bannerVisible);
}

TEST(LocalAds, AdsDestroyedMidLoadOrOutlivingTheServiceAreSafe) {
    auto ads = MakeLocalAds();
    auto interstitial = ads->CreateInterstitial("unit-i");
    auto banner = ads->CreateBanner("unit-b", AdSize{}, AdPosition::Bottom);
    interstitial->LoadAd(AdRequest{});
    banner->LoadAd(AdRequest{});
    banner->Show();
    // One pump puts both loads under way, so the resets below destroy ads the service is still
    // counting for; the later pumps must cope with their absence.
    ads->Pump();
    interstitial.reset();
    banner.reset();
    for (int frame = 0; frame < LocalAds::kLoadFrames; ++frame) ads->Pump();
    EXPECT_FALSE(ads->View().bannerVisible);

    auto survivor = ads->CreateInterstitial("unit-i");
    survivor->LoadAd(AdRequest{});
    for (int frame = 0; frame < LocalAds::kLoadFrames; ++frame) ads->Pump();
    // Destroys the service before its ad. The ad holds its loaded state itself, so IsLoaded still
    // answers true.
    ads.reset();
    EXPECT_TRUE(survivor->IsLoaded());
    survivor->Show();  // the service is gone: nothing to show it on, and no crash
}

TEST(LocalAds, TheGamesOwnContentIsWhatTheAdsShowAndTurnedOffNothingShows) {
    auto ads = MakeLocalAds(false);
    auto banner = ads->CreateBanner("unit-b", AdSize{}, AdPosition::Bottom);
    auto interstitial = ads->CreateInterstitial("unit-i");
    banner->LoadAd(AdRequest{});
    banner->Show();
    interstitial->LoadAd(AdRequest{});
    for (int frame = 0; frame < LocalAds::kLoadFrames; ++frame) ads->Pump();
    const HouseAds house{
        {"TIP", "Let go to fly straight", ""}, {"NEXT UP", "Level 4 is waiting", "Win it"}, true};
    ads->SetHouseAds(house);
    LocalAdsView view = ads->View();
    EXPECT_EQ(view.banner, house.banner);
    EXPECT_EQ(view.card, house.card);
    EXPECT_TRUE(view.bannerVisible);

    // Only the switch differs from the content above, so any change in what is shown comes from
    // it.
    HouseAds off = house;
    off.shown = false;
    ads->SetHouseAds(off);
    EXPECT_FALSE(ads->View().bannerVisible) << "off: no banner is drawn";
    EXPECT_TRUE(banner->Visible()) << "while the banner's rules still show it";
    // The interstitial is loaded at this point, so only the switch can keep the card down.
    interstitial->Show();
    EXPECT_FALSE(ads->View().interstitialShowing) << "off: the card does not come up";
    EXPECT_FALSE(ads->InterstitialShowing());

    ads->SetHouseAds(house);
    // Loads afresh, so the next Show does not depend on what the refused one did to the earlier
    // load.
    interstitial->LoadAd(AdRequest{});
    for (int frame = 0; frame < LocalAds::kLoadFrames; ++frame) ads->Pump();
    interstitial->Show();
    ASSERT_TRUE(ads->InterstitialShowing());
    // Takes effect within the call: no Pump is needed before the card is gone.
    ads->SetHouseAds(off);
    EXPECT_FALSE(ads->InterstitialShowing()) << "turned off, a card up goes";
}

}  // namespace
