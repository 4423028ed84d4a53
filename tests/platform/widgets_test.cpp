/*
 * Drives widgets through a real Engine and checks which of them a tap, a script's click or a list
 * choice reaches. Tap, QueueClick and QueueChoice only queue; handlers run in the next RunFrame,
 * so tests queue, run a frame and then compare what the handlers recorded. One fixture builds a
 * menu with a hidden second panel, the other a pair of lists whose handlers set each other. The
 * remaining tests place their widgets on a bare engine.
 */
#include "platform/widgets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace {

// A widget of kind T on a fresh object named `name`.
template <class T>
T& AddWidget(Engine& engine, const std::string& name, Rect rect, int depth = 0,
             SceneObject* parent = nullptr) {
    T& w = engine.CreateObject(name, parent).Add<T>();
    w.rect = rect;
    w.depth = depth;
    return w;
}

// A menu scene as the game builds one: a panel holding a button with a caption, a toggle and a
// second panel holding a button of its own.
class MenuScene : public ::testing::Test {
public:
    // The builder fills the fixture's pointers, which stay null until the scene has been built;
    // the scene has to be registered before Launch. Tests may use the pointers once SetUp is
    // through.
    void SetUp() override {
        engine.RegisterScene("menu", [this](Engine& e) {
            panel = &AddWidget<Panel>(e, "MainPanel", {0, 0, 720, 1280});
            play = &AddWidget<Button>(e, "PlayButton", {100, 100, 200, 80}, 1, &panel->Object());
            play->AddOnClick("OnPlayLevelsClick", [this] { clicks.push_back("play"); });
            // Rects are canvas positions, not offsets from the parent: the caption is a child of
            // the button and repeats its rect. Depth 2 lays it over the button's depth 1.
            caption = &AddWidget<Label>(e, "PlayCaption", {100, 100, 200, 80}, 2, &play->Object());
            music = &AddWidget<Toggle>(e, "MusicToggle", {100, 300, 200, 80}, 1, &panel->Object());
            // The handler reads the value after the change, so a first tap records "on" and a
            // second one "off".
            music->AddOnChange("OnMusicChanged", [this] { clicks.push_back(music->Value() ? "on" : "off"); });
            other = &AddWidget<Panel>(e, "SettingsPanel", {0, 0, 720, 1280});
            back = &AddWidget<Button>(e, "BackButton", {100, 500, 200, 80}, 1, &other->Object());
            back->AddOnClick("OnBackFromSettings", [this] { clicks.push_back("back"); });
            // Only the panel's object is switched off. The back button keeps its own active flag
            // and is hidden through its parent.
            other->Object().SetActive(false);
        });
        engine.Launch();
        engine.RunFrame();
    }

    Engine engine;
    Panel* panel = nullptr;
    Button* play = nullptr;
    Label* caption = nullptr;
    Toggle* music = nullptr;
    Panel* other = nullptr;
    Button* back = nullptr;
    // One entry per handler run, in the order they ran.
    std::vector<std::string> clicks;
};

TEST_F(MenuScene, ShownFollowsActivationDownTheHierarchyAndTheEnabledFlag) {
    struct Case {
        const char* what;
        // Takes the fixture as an argument, so the lambdas in the table need no captures.
        std::function<void(MenuScene&)> change;
        bool panelShown, playShown, captionShown;
    };
    // Two switches are told apart here. An inactive object hides its whole subtree, while a
    // cleared enabled flag hides that one widget: with the panel disabled, the button and caption
    // still show.
    const Case cases[] = {
        {"as built", [](MenuScene&) {}, true, true, true},
        {"panel object hidden", [](MenuScene& s) { s.panel->Object().SetActive(false); }, false, false,
         false},
        {"button object hidden", [](MenuScene& s) { s.play->Object().SetActive(false); }, true, false, false},
        {"panel disabled", [](MenuScene& s) { s.panel->enabled = false; }, false, true, true},
        {"button disabled", [](MenuScene& s) { s.play->enabled = false; }, true, false, true},
        {"panel destroyed", [](MenuScene& s) { s.engine.Destroy(s.panel->Object()); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case's change. A destroyed object cannot be brought back this way,
        // so that case has to stay last in the table.
        panel->Object().SetActive(true);
        play->Object().SetActive(true);
        panel->enabled = play->enabled = true;
        c.change(*this);
        EXPECT_EQ(panel->Shown(), c.panelShown);
        EXPECT_EQ(play->Shown(), c.playShown);
        EXPECT_EQ(caption->Shown(), c.captionShown);
        // Asking by object name must agree with asking the widget itself, also for the destroyed
        // panel.
        EXPECT_EQ(engine.Widgets().IsShown("MainPanel"), c.panelShown);
    }
    EXPECT_FALSE(back->Shown());
    // The back button is not touched; activating its parent is enough to show it.
    other->Object().SetActive(true);
    EXPECT_TRUE(back->Shown());
}

TEST_F(MenuScene, ShownWidgetsComeInDepthThenCreationOrder) {
    // Depths are 0, 1, 1 and 2. The toggle was created after the caption but comes before it by
    // depth; the button precedes the toggle because it was created first.
    std::vector<Widget*> expected{panel, play, music, caption};
    EXPECT_EQ(engine.Widgets().ShownWidgets(), expected);
    EXPECT_EQ(engine.Widgets().FindLabel("PlayCaption"), caption);
    panel->Object().SetActive(false);
    EXPECT_TRUE(engine.Widgets().ShownWidgets().empty());
    EXPECT_EQ(engine.Widgets().FindLabel("PlayCaption"), caption);  // found while hidden too
    // The name exists but belongs to a button, and the lookup wants a label.
    EXPECT_EQ(engine.Widgets().FindLabel("PlayButton"), nullptr);
}

TEST_F(MenuScene, TapsWaitForTheInputStageAndGoThroughLabels) {
    engine.Widgets().Tap(150, 120);  // on the caption, which lies over the button
    EXPECT_TRUE(clicks.empty());
    // This answers at once from the current layout; just the click waits for the frame.
    EXPECT_TRUE(engine.Widgets().HitsWidget(150, 120));
    engine.RunFrame();
    EXPECT_EQ(clicks, std::vector<std::string>{"play"});

    engine.Widgets().Tap(150, 320);
    // Two taps queued before one frame both count, in order: the toggle goes on and off again and
    // leaves two records.
    engine.Widgets().Tap(150, 320);
    engine.RunFrame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"play", "on", "off"}));
    EXPECT_FALSE(music->Value());

    engine.Widgets().Tap(150, 520);  // where the hidden settings panel's button would be
    // MainPanel covers this point and is shown, but it does not catch taps, so it is no hit.
    EXPECT_FALSE(engine.Widgets().HitsWidget(150, 520));
    engine.RunFrame();
    EXPECT_EQ(clicks.size(), 3u);
}

TEST(WidgetSystem, TapGoesToTheTopmostShownWidgetOnly) {
    Engine engine;
    std::vector<std::string> hits;
    // The click handler keeps the name pointer itself, so callers pass string literals, which
    // outlive the button.
    auto button = [&](const char* name, Rect r, int depth) -> Button& {
        Button& b = AddWidget<Button>(engine, name, r, depth);
        b.AddOnClick(name, [&hits, name] { hits.push_back(name); });
        return b;
    };
    button("low", {0, 0, 100, 100}, 1);
    Button& high = button("high", {50, 50, 100, 100}, 5);
    button("tieFirst", {300, 0, 100, 100}, 3);
    button("tieSecond", {300, 0, 100, 100}, 3);
    Panel& backdrop = AddWidget<Panel>(engine, "backdrop", {500, 0, 200, 200}, 9);
    backdrop.catchesTaps = true;
    button("underBackdrop", {500, 0, 100, 100}, 1);
    AddWidget<Panel>(engine, "glass", {0, 600, 720, 100}, 9);  // a plain panel lets taps through
    button("underGlass", {0, 600, 100, 100}, 1);

    struct Case {
        float x, y;
        const char* expected;  // null: nobody
        // Not the same as having an expected name: on the backdrop something is hit although no
        // handler runs.
        bool hits;
    };
    // At (75, 75) both "low" (0 to 100) and "high" (50 to 150) contain the point, and depth 5 wins
    // over 1. At (550, 50) the backdrop's depth 9 keeps the tap from the button below it.
    const Case cases[] = {
        {75, 75, "high", true},                                     // overlap of low and high
        {20, 20, "low", true},                                      // low alone
        {350, 50, "tieSecond", true},                               // same depth: the later one is on top
        {550, 50, nullptr, true},                                   // the backdrop catches it
        {50, 650, "underGlass", true}, {200, 400, nullptr, false},  // empty canvas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        // The cases share one engine and one record, so the previous hit has to go first.
        hits.clear();
        EXPECT_EQ(engine.Widgets().HitsWidget(c.x, c.y), c.hits);
        engine.Widgets().Tap(c.x, c.y);
        engine.RunFrame();
        EXPECT_EQ(hits, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    }

    // With the top button hidden, the same point (75, 75) now belongs to the one below.
    high.Object().SetActive(false);
    hits.clear();
    engine.Widgets().Tap(75, 75);
    engine.RunFrame();
    EXPECT_EQ(hits, std::vector<std::string>{"low"});
}

TEST_F(MenuScene, ScriptClicksByObjectNameOrCommandOnlyWhenShown) {
    WidgetSystem& widgets = engine.Widgets();
    // A click can be named by its object or by the command of its handler. The first two lines
    // reach the same button, hence "play" twice after the frame.
    EXPECT_TRUE(widgets.QueueClick("PlayButton"));
    EXPECT_TRUE(widgets.QueueClick("OnPlayLevelsClick"));
    EXPECT_TRUE(widgets.QueueClick("MusicToggle"));
    EXPECT_TRUE(clicks.empty());
    engine.RunFrame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"play", "play", "on"}));

    EXPECT_FALSE(widgets.QueueClick("OnBackFromSettings"));  // its panel is hidden
    EXPECT_FALSE(widgets.QueueClick("BackButton"));
    EXPECT_FALSE(widgets.QueueClick("PlayCaption"));  // a label is not clickable
    EXPECT_FALSE(widgets.QueueClick("NoSuchThing"));
    // A refused request must leave nothing behind for the next frame.
    EXPECT_FALSE(widgets.HasQueued());

    other->Object().SetActive(true);
    EXPECT_TRUE(widgets.QueueClick("OnBackFromSettings"));
    engine.RunFrame();
    EXPECT_EQ(clicks.back(), "back");
}

TEST_F(MenuScene, AClickQueuedOnAWidgetHiddenBeforeTheInputStageIsDropped) {
    // Started after SetUp, so the single entry counted below comes from the dropped click and not
    // from building the menu.
    Log::Capture log;
    ASSERT_TRUE(engine.Widgets().QueueClick("OnPlayLevelsClick"));
    // The request was accepted while the button was shown, so visibility has to be checked a
    // second time when the frame handles the queue.
    panel->Object().SetActive(false);
    engine.RunFrame();
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(MenuScene, ClickHandlersRunInOrderAndHandlersAddedWhileRunningWaitForTheNextClick) {
    // The second handler adds a third while the button's handlers are being run, so the run must
    // cope with a list that grows under it.
    play->AddOnClick("second", [this] {
        clicks.push_back("second");
        play->AddOnClick("third", [this] { clicks.push_back("third"); });
    });
    // Click runs the handlers directly, without the queue or a frame.
    play->Click();
    EXPECT_EQ(clicks, (std::vector<std::string>{"play", "second"}));
    // The third handler is registered by now, though it has not run.
    EXPECT_EQ(play->Commands(), (std::vector<std::string>{"OnPlayLevelsClick", "second", "third"}));
}

TEST_F(MenuScene, EveryPressIsToldAfterItsHandlersAndNothingElseIs) {
    PopupList& list = AddWidget<PopupList>(engine, "List", {400, 700, 200, 80}, 1, &panel->Object());
    list.items = {"EASY", "NORMAL"};
    list.AddOnChange("OnDifficultyChanged", [this, &list] { clicks.push_back(list.Value()); });
    // Covers y from 1000 to 1280, below the other widgets, so the tap at (300, 1100) lands on it
    // alone.
    Panel& modal = AddWidget<Panel>(engine, "Modal", {0, 1000, 720, 280}, 5, &panel->Object());
    modal.catchesTaps = true;
    std::vector<std::string> told;
    // Stores how many handler records exist at the moment of the call. "PlayButton after 1" means
    // the button's handler had already run when the listener was told.
    engine.Widgets().SetPressListener([&](Widget& w) {
        told.push_back(w.Object().Name() + " after " + std::to_string(clicks.size()));
    });

    struct Case {
        const char* what;
        std::function<void()> press;
        std::vector<std::string> told;
    };
    // The rows build on each other, as the scene and clicks carry over: the button makes 1, the
    // toggle 2, opening the list adds none, the item makes 3 and the script's choice 4. The tap at
    // (450, 800) falls in the list's first row, y 780 to 860. Reordering rows changes the expected
    // numbers.
    const Case cases[] = {
        {"a tap on a button", [&] { engine.Widgets().Tap(150, 120); }, {"PlayButton after 1"}},
        {"a script's click on a toggle", [&] { engine.Widgets().QueueClick("MusicToggle"); },
         {"MusicToggle after 2"}},
        {"a tap opening a list", [&] { engine.Widgets().Tap(450, 720); }, {"List after 2"}},
        {"a tap on one of its items", [&] { engine.Widgets().Tap(450, 800); }, {"List after 3"}},
        {"a script's choice", [&] { engine.Widgets().QueueChoice("List", "EASY"); }, {"List after 4"}},
        {"a tap on a catching panel", [&] { engine.Widgets().Tap(300, 1100); }, {}},
        {"a tap on empty canvas", [&] { engine.Widgets().Tap(650, 400); }, {}},
        {"a value set by code", [&] { music->SetValue(true); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        c.press();
        engine.RunFrame();
        EXPECT_EQ(told, c.told);
    }
    // The listener refers to the local vector above, while the engine lives on until the fixture
    // is destroyed, so it is taken off before the test ends.
    engine.Widgets().SetPressListener(nullptr);
    engine.Widgets().Tap(150, 120);
    engine.RunFrame();
    // The last case cleared the vector and added nothing, so an entry here could come just from
    // this tap.
    EXPECT_TRUE(told.empty());
}

TEST(WidgetSystem, ToggleSetFromCodeReportsEvenWithoutChangeButNotInsideItsOwnReport) {
    Engine engine;
    Toggle& toggle = AddWidget<Toggle>(engine, "AudioToggle", {0, 0, 100, 100});
    std::vector<bool> seen;
    toggle.AddOnChange("OnAudioChanged", [&] {
        seen.push_back(toggle.Value());
        // When the handler sees true it sets false itself. The value changes, but the record gains
        // one true and no false after it.
        if (toggle.Value()) toggle.SetValue(false);  // changes the value without a nested report
    });
    toggle.SetValue(false);
    // The value is already false, and the handler still runs again.
    toggle.SetValue(false);
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    toggle.SetValue(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(toggle.Value());
    toggle.SetValue(false);
    EXPECT_EQ(seen.size(), 4u);  // the guard was released after the nested set
}

// Two difficulty lists kept in line by one handler that sets both, as the settings and help
// screens are.
class LinkedLists : public ::testing::Test {
public:
    // Each list gets its own command but both lead to SetGameDifficulty, so setting one list
    // drives the other.
    void SetUp() override {
        settings = &AddWidget<PopupList>(engine, "DifficultyPopup", {100, 100, 300, 60});
        help = &AddWidget<PopupList>(engine, "DifficultyPopupHelp", {100, 700, 300, 60});
        for (PopupList* list : {settings, help}) list->items = {"EASY", "NORMAL"};
        settings->AddOnChange("OnDifficultyChanged", [this] { SetGameDifficulty(settings->Value()); });
        help->AddOnChange("OnDifficultyChangedHelp", [this] { SetGameDifficulty(help->Value()); });
    }
    // Ends after two runs because a list does not report a set made inside its own report. For a
    // choice on settings, run 1 sets help, whose report is run 2; there both sets are silent, and
    // so is the set of settings back in run 1. Starting from help works the same way with the
    // roles swapped.
    void SetGameDifficulty(const std::string& value) {
        runs.push_back(value);
        help->SetValue(value);
        settings->SetValue(value);
    }

    Engine engine;
    PopupList* settings = nullptr;
    PopupList* help = nullptr;
    // The value passed to each run of the shared handler.
    std::vector<std::string> runs;
};

TEST_F(LinkedLists, OneChoiceOrSetRunsTheSharedHandlerTwiceAndBothShowTheValue) {
    struct Case {
        const char* what;
        std::function<void(LinkedLists&)> act;
    };
    // An ASSERT that fails in one of these lambdas leaves just the lambda; the loop below still
    // checks that case and goes on.
    const Case cases[] = {
        {"choice on settings",
         [](LinkedLists& t) { ASSERT_TRUE(t.engine.Widgets().QueueChoice("DifficultyPopup", "NORMAL")); }},
        {"choice on help",
         [](LinkedLists& t) {
             ASSERT_TRUE(t.engine.Widgets().QueueChoice("DifficultyPopupHelp", "NORMAL"));
         }},
        {"set from code", [](LinkedLists& t) { t.settings->SetValue("NORMAL"); }},
        {"tap open, tap item",
         [](LinkedLists& t) {
             // The list covers y 100 to 160, so this opens it. Its rows are as high as the list:
             // the first takes 160 to 220 and the second 220 to 280, which is where y 230 falls.
             t.engine.Widgets().Tap(150, 130);
             t.engine.RunFrame();
             ASSERT_TRUE(t.settings->open);
             ASSERT_TRUE(t.engine.Widgets().HitsWidget(150, 230));
             t.engine.Widgets().Tap(150, 230);  // the second row
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings both lists back to EASY through the shared handler, which adds to runs, so the
        // clearing has to come after it.
        settings->SetValue("EASY");
        runs.clear();
        c.act(*this);
        engine.RunFrame();
        EXPECT_EQ(runs, (std::vector<std::string>{"NORMAL", "NORMAL"}));
        EXPECT_EQ(settings->Value(), "NORMAL");
        EXPECT_EQ(help->Value(), "NORMAL");
        // Choosing an item also closes the list.
        EXPECT_FALSE(settings->open);
    }
}

TEST_F(LinkedLists, ChoicesOutsideTheItemsOrOnHiddenListsAreRefused) {
    WidgetSystem& widgets = engine.Widgets();
    // The text is not among the items, so the choice is refused although the list is shown.
    EXPECT_FALSE(widgets.QueueChoice("DifficultyPopup", "HARD"));
    help->Object().SetActive(false);
    EXPECT_FALSE(widgets.QueueChoice("DifficultyPopupHelp", "EASY"));
    EXPECT_FALSE(widgets.QueueChoice("NoList", "EASY"));
    EXPECT_FALSE(widgets.HasQueued());
    // Code may still set any text; it reaches the lists only.
    settings->SetValue("HARD");
    // The help list is still inactive here and takes the value all the same, so setting from code
    // does not depend on being shown.
    EXPECT_EQ(help->Value(), "HARD");
}

TEST_F(LinkedLists, AnOpenListClosesOnATapElsewhereWhichGoesOnToWhatLiesThere) {
    // Lies clear of both lists and of their opened rows, the lowest of which ends at y 880.
    Button& ok = AddWidget<Button>(engine, "OK", {500, 1000, 100, 100});
    int okClicks = 0;
    ok.AddOnClick("OnOK", [&] { ++okClicks; });
    engine.Widgets().Tap(150, 130);
    engine.RunFrame();
    ASSERT_TRUE(settings->open);
    // One tap does two things in the same frame: it closes the open list and clicks the button. No
    // row was chosen, so the shared handler does not run.
    engine.Widgets().Tap(550, 1050);
    engine.RunFrame();
    EXPECT_FALSE(settings->open);
    EXPECT_EQ(okClicks, 1);
    EXPECT_TRUE(runs.empty());

    engine.Widgets().Tap(150, 130);
    engine.RunFrame();
    // No frame runs between hiding and showing, so the closing cannot depend on one.
    settings->Object().SetActive(false);
    settings->Object().SetActive(true);
    EXPECT_FALSE(settings->open);  // a hidden list comes back closed
}

TEST(PopupList, ItemsOpenBelowOrAboveWhenTheCanvasEndsBelow) {
    Engine engine;
    PopupList& list = AddWidget<PopupList>(engine, "list", {10, 100, 200, 50});
    list.items = {"A", "B", "C"};
    EXPECT_EQ(list.ItemRect(0), (Rect{10, 150, 200, 50}));
    EXPECT_EQ(list.ItemRect(2), (Rect{10, 250, 200, 50}));
    // ItemRect gives a row's place whether the list is open or not, while ItemAt finds rows just
    // when it is open. The point (20, 260) lies in row 2, y 250 to 300.
    EXPECT_EQ(list.ItemAt(20, 260), -1);  // closed
    list.open = true;
    EXPECT_EQ(list.ItemAt(20, 260), 2);
    // Below the list, three rows of 50 would run from 1250 to 1400, past the canvas. They go above
    // instead, starting at 1200 - 150 = 1050, still in item order, and end where the list begins.
    list.rect.y = 1200;
    EXPECT_EQ(list.ItemRect(0), (Rect{10, 1050, 200, 50}));
    EXPECT_EQ(list.ItemRect(2), (Rect{10, 1150, 200, 50}));
}

TEST(WidgetSystem, SpritesFindTheirPicturesByName) {
    Engine engine;
    auto star = std::make_shared<Texture>();
    // Set before the texture is handed over, since AddSprite gets no separate name to find it by.
    star->name = "star_on";
    engine.Widgets().AddSprite(star);
    EXPECT_EQ(engine.Widgets().SpriteTexture("star_on"), star.get());
    EXPECT_EQ(engine.Widgets().SpriteTexture("star_off"), nullptr);
}

}  // namespace
