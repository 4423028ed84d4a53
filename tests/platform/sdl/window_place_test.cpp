// Where the window opens on the displays there are, and its place kept in the real settings store.
#include "platform/sdl/window_place.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/store/settings.h"
#include "support/temp_folder.h"

namespace {

// Plain rectangles go through the functions that place the window, and the results are compared
// with worked numbers; no window is opened. The default place is pinned down first, and the test
// of the choice then takes it as given, so that one checks only which place is picked. The last
// test alone uses the disk, saving a place and reading it back through a reopened store.
TEST(DefaultWindowPlace, TakesTheLargestNineBySixteenThatFitsWithAMarginCentred) {
    struct Case {
        const char* what;
        ScreenRect usable;
        WindowPlace place;
    };
    // The place is centred in the usable area and includes that area's origin. For the second
    // display x = 1920 + (2560 - 738) / 2 = 2831, and below the panel y = 40 + (1040 - 944) / 2 =
    // 88. On the 600-row display the same sum gives -20.
    const Case cases[] = {
        {"a 1366 x 768 laptop", {0, 0, 1366, 768}, {485, 32, 396, 704}},
        {"a 1920 x 1080 screen", {0, 0, 1920, 1080}, {681, 44, 558, 992}},
        {"below a 40-pixel panel", {0, 40, 1920, 1040}, {694, 88, 531, 944}},
        {"a second display to the right", {1920, 0, 2560, 1440}, {2831, 64, 738, 1312}},
        {"a portrait display, where the width decides", {0, 0, 1000, 1920}, {41, 144, 918, 1632}},
        {"a display too small for the smallest window", {0, 0, 800, 600}, {220, -20, 360, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlace p = DefaultWindowPlace(c.usable);
        // Multiplying crosswise keeps the check in whole numbers, so the ratio must be exact: 558
        // x 16 and 992 x 9 are both 8928.
        EXPECT_EQ(p.width * 16, p.height * 9) << p.width << " x " << p.height;
        EXPECT_GE(p.width, kMinWindowWidth);
        EXPECT_EQ(p, c.place) << p.x << "," << p.y << " " << p.width << " x " << p.height;
        // A display too low for the smallest window and its margin is passed over. On the laptop
        // the check is just met: 704 rows from y = 32, with 32 more above and below, span 0 to
        // 768.
        if (c.usable.h >= kMinWindowHeight + 64) {
            EXPECT_TRUE(c.usable.Holds({p.x, p.y - 32, p.width, p.height + 64})) << "a margin of 32 all round";
        }
    }
}

TEST(ChooseWindowPlace, RestoresWhatStillFitsADisplayAndFallsBackOtherwise) {
    const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
    const WindowPlace firstDefault = DefaultWindowPlace(two.front());
    struct Case {
        const char* what;
        std::optional<WindowPlace> remembered;
        std::vector<ScreenRect> displays;
        WindowPlace place;
    };
    // A size that fits is kept even when its position is not: 400 x 700 centred on the first
    // display lands at ((1920 - 400) / 2, (1080 - 700) / 2) = (760, 190). A size that is too large
    // or too small is given up for the default, while the fullscreen flag is carried over.
    const Case cases[] = {
        {"nothing remembered", std::nullopt, two, firstDefault},
        {"a resized window", WindowPlace{100, 50, 800, 900, false}, two, {100, 50, 800, 900, false}},
        {"fullscreen, over its window's place", WindowPlace{100, 50, 800, 900, true}, two, {100, 50, 800, 900, true}},
        {"on the second display", WindowPlace{2000, 20, 400, 700, false}, two, {2000, 20, 400, 700, false}},
        {"its display is gone: its size, centred on the first",
         WindowPlace{2000, 20, 400, 700, false},
         {two.front()},
         {760, 190, 400, 700, false}},
        {"partly off every display: centred", WindowPlace{1700, 500, 800, 900, false}, two, {560, 90, 800, 900, false}},
        {"larger than any display: the default, still fullscreen",
         WindowPlace{0, 0, 2500, 1400, true},
         two,
         {firstDefault.x, firstDefault.y, firstDefault.width, firstDefault.height, true}},
        {"smaller than the smallest window: the default", WindowPlace{10, 10, 200, 300, false}, two, firstDefault},
        {"no display reported: a 1280 x 720 one's default", std::nullopt, {}, DefaultWindowPlace({0, 0, 1280, 720})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlace p = ChooseWindowPlace(c.remembered, c.displays);
        EXPECT_EQ(p, c.place) << p.x << "," << p.y << " " << p.width << " x " << p.height << " " << p.fullscreen;
    }
}

TEST(KeepInside, MovesAFrameBackOnTheScreenAndShrinksOnlyWhatCannotFit) {
    const ScreenRect screen{0, 0, 1366, 768};
    struct Case {
        const char* what;
        ScreenRect frame, kept;
    };
    // The frame moves just far enough: past the bottom right it ends at (1366 - 400, 768 - 725) =
    // (966, 43). Only the side that is too long is cut, so 985 rows become 768 and the width stays
    // 542.
    const Case cases[] = {
        {"inside already", {10, 10, 400, 700}, {10, 10, 400, 700}},
        {"its title bar above the top", {480, -20, 400, 725}, {480, 0, 400, 725}},
        {"past the bottom right", {1200, 500, 400, 725}, {966, 43, 400, 725}},
        {"taller than the screen", {100, -96, 542, 985}, {100, 0, 542, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeepInside(c.frame, screen), c.kept);
    }
}

TEST(WindowPlaceStore, KeepsThePlaceAcrossAReopenUnderTheWindowsOwnKeys) {
    TempFolder folder;
    // The negative x matters: a display left of the first has such coordinates, and they must
    // survive saving.
    const WindowPlace place{-300, 25, 700, 1000, true};
    {
        auto store = OpenSettings(folder.Path());
        EXPECT_EQ(LoadWindowPlace(*store), std::nullopt);
        SaveWindowPlace(*store, place);
    }
    // The first store went out of scope above, so this one has to find the place in the folder.
    auto store = OpenSettings(folder.Path());
    EXPECT_EQ(LoadWindowPlace(*store), place);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const SettingsStore::Entry& e : store->List()) EXPECT_EQ(e.key.rfind("window.", 0), 0u) << e.key;

    // A number missing, or a text where a number belongs: nothing to restore.
    for (const char* key : {WindowKeys::kX, WindowKeys::kHeight}) {
        SCOPED_TRACE(key);
        // Saving the whole place again mends the key spoilt in the previous pass, so each pass has
        // a single bad value.
        SaveWindowPlace(*store, place);
        store->SetString(key, "wide");
        EXPECT_EQ(LoadWindowPlace(*store), std::nullopt);
    }
}

}  // namespace
