/*
 * Builds small menus out of panels, buttons, labels, toggles, lists and text fields and drives
 * them as a pointer, a key pad or a script would. Input is queued on the widget system and acts
 * when the frame's input stage dispatches it, so a test queues, runs a frame and then reads a log
 * that the handlers wrote. Questions such as what is shown, what a point hits or where the focus
 * is are answered at once from the present state. The fixtures supply the screens, and each keeps
 * its own log.
 */
#include "platform/engine/widgets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace {

// A widget of kind T on a fresh object named `name`.
template <class T>
T& AddWidget(Engine& engine, const std::string& name, Rect rect, int depth = 0,
             SceneObject* parent = nullptr) {
    // The object holds the widget, so the returned reference is good only while that object lives.
    T& w = engine.CreateObject(name, parent).Add<T>();
    w.rect = rect;
    w.depth = depth;
    return w;
}

// A menu scene as the game builds one: a panel holding a button with a caption, a toggle and a
// second panel holding a button of its own.
class MenuScene : public ::testing::Test {
public:
    void SetUp() override {
        // The builder fills in the fixture's pointers while the scene is built, so they are null
        // until the launch.
        engine.RegisterScene("menu", [this](Engine& e) {
            panel = &AddWidget<Panel>(e, "MainPanel", {0, 0, 720, 1280});
            play = &AddWidget<Button>(e, "PlayButton", {100, 100, 200, 80}, 1, &panel->Object());
            play->AddOnClick("OnPlayLevelsClick", [this] { clicks.push_back("play"); });
            // Covers exactly the button's rectangle one depth higher, so a tap on the button
            // always meets the caption first.
            caption = &AddWidget<Label>(e, "PlayCaption", {100, 100, 200, 80}, 2, &play->Object());
            music = &AddWidget<Toggle>(e, "MusicToggle", {100, 300, 200, 80}, 1, &panel->Object());
            music->AddOnChange("OnMusicChanged", [this] { clicks.push_back(music->Value() ? "on" : "off"); });
            other = &AddWidget<Panel>(e, "SettingsPanel", {0, 0, 720, 1280});
            back = &AddWidget<Button>(e, "BackButton", {100, 500, 200, 80}, 1, &other->Object());
            back->AddOnClick("OnBackFromSettings", [this] { clicks.push_back("back"); });
            // Hiding the object takes the back button with it, though that button's own object
            // stays active.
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
    std::vector<std::string> clicks;
};

TEST_F(MenuScene, ShownFollowsActivationDownTheHierarchyAndTheEnabledFlag) {
    struct Case {
        // In the table, an inactive object hides everything below it, while a cleared enabled flag
        // hides just the one widget: with the panel disabled, the button and caption still show.
        const char* what;
        std::function<void(MenuScene&)> change;
        bool panelShown, playShown, captionShown;
    };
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
        // Undoes the previous case. Destroying cannot be undone, so that case has to stay last.
        panel->Object().SetActive(true);
        play->Object().SetActive(true);
        panel->enabled = play->enabled = true;
        c.change(*this);
        // No frame runs in between, so a change, even a Destroy, must show in the answers at once.
        EXPECT_EQ(panel->Shown(), c.panelShown);
        EXPECT_EQ(play->Shown(), c.playShown);
        EXPECT_EQ(caption->Shown(), c.captionShown);
        EXPECT_EQ(engine.Widgets().IsShown("MainPanel"), c.panelShown);
    }
    EXPECT_FALSE(back->Shown());
    other->Object().SetActive(true);
    EXPECT_TRUE(back->Shown());
}

TEST_F(MenuScene, ShownWidgetsComeInDepthThenCreationOrder) {
    // The panel has depth 0; play and music share depth 1 and keep the order they were made in;
    // the caption was made before the music toggle but comes last with depth 2.
    std::vector<Widget*> expected{panel, play, music, caption};
    EXPECT_EQ(engine.Widgets().ShownWidgets(), expected);
    EXPECT_EQ(engine.Widgets().FindLabel("PlayCaption"), caption);
    panel->Object().SetActive(false);
    EXPECT_TRUE(engine.Widgets().ShownWidgets().empty());
    EXPECT_EQ(engine.Widgets().FindLabel("PlayCaption"), caption);  // found while hidden too
    // The object exists, but it carries a button and no label.
    EXPECT_EQ(engine.Widgets().FindLabel("PlayButton"), nullptr);
}

TEST_F(MenuScene, TapsWaitForTheInputStageAndGoThroughLabels) {
    engine.Widgets().Tap(150, 120);  // on the caption, which lies over the button
    EXPECT_TRUE(clicks.empty());
    // Asking what a point hits needs no frame and does not click anything.
    EXPECT_TRUE(engine.Widgets().HitsWidget(150, 120));
    engine.RunFrame();
    EXPECT_EQ(clicks, std::vector<std::string>{"play"});

    engine.Widgets().Tap(150, 320);
    engine.Widgets().Tap(150, 320);
    engine.RunFrame();
    // Two taps queued in one frame both act, one after the other, so the toggle goes on and off
    // again.
    EXPECT_EQ(clicks, (std::vector<std::string>{"play", "on", "off"}));
    EXPECT_FALSE(music->Value());

    engine.Widgets().Tap(150, 520);  // where the hidden settings panel's button would be
    // The main panel covers this point, but a plain panel does not count as a hit.
    EXPECT_FALSE(engine.Widgets().HitsWidget(150, 520));
    engine.RunFrame();
    EXPECT_EQ(clicks.size(), 3u);
}

TEST(WidgetSystem, TapGoesToTheTopmostShownWidgetOnly) {
    // No scene is launched here; objects are made straight on the engine, and its frames dispatch
    // taps all the same.
    Engine engine;
    std::vector<std::string> hits;
    auto button = [&](const char* name, Rect r, int depth) -> Button& {
        Button& b = AddWidget<Button>(engine, name, r, depth);
        // Copies the name pointer, which stays valid because the callers pass string literals.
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
        // Whether the point counts as taken by the menu. This differs from a click: the backdrop
        // takes the point, yet no button hears of it.
        bool hits;
    };
    const Case cases[] = {
        {75, 75, "high", true},                                     // overlap of low and high
        {20, 20, "low", true},                                      // low alone
        {350, 50, "tieSecond", true},                               // same depth: the later one is on top
        {550, 50, nullptr, true},                                   // the backdrop catches it
        {50, 650, "underGlass", true}, {200, 400, nullptr, false},  // empty canvas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        hits.clear();
        EXPECT_EQ(engine.Widgets().HitsWidget(c.x, c.y), c.hits);
        engine.Widgets().Tap(c.x, c.y);
        engine.RunFrame();
        EXPECT_EQ(hits, c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    }

    high.Object().SetActive(false);
    hits.clear();
    // The point that went to the high button above now reaches the low one underneath.
    engine.Widgets().Tap(75, 75);
    engine.RunFrame();
    EXPECT_EQ(hits, std::vector<std::string>{"low"});
}

TEST_F(MenuScene, ScriptClicksByObjectNameOrCommandOnlyWhenShown) {
    WidgetSystem& widgets = engine.Widgets();
    // A name may be the object's or that of a command registered on the widget; the first two
    // calls reach the same button, which is why "play" comes twice.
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
    // A refused click is turned down when it is queued and leaves nothing behind for the next
    // frame.
    EXPECT_FALSE(widgets.HasQueued());

    other->Object().SetActive(true);
    EXPECT_TRUE(widgets.QueueClick("OnBackFromSettings"));
    engine.RunFrame();
    EXPECT_EQ(clicks.back(), "back");
}

TEST_F(MenuScene, AClickQueuedOnAWidgetHiddenBeforeTheInputStageIsDropped) {
    // Starts before the click is queued, so the message about the dropped click is caught.
    Log::Capture log;
    ASSERT_TRUE(engine.Widgets().QueueClick("OnPlayLevelsClick"));
    // The click was accepted while the button showed; whether it shows is checked again when the
    // click is due.
    panel->Object().SetActive(false);
    engine.RunFrame();
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(MenuScene, ClickHandlersRunInOrderAndHandlersAddedWhileRunningWaitForTheNextClick) {
    play->AddOnClick("second", [this] {
        clicks.push_back("second");
        // Adds to the list of handlers while that list is being run.
        play->AddOnClick("third", [this] { clicks.push_back("third"); });
    });
    // Click() acts at once, without the queue or a frame.
    play->Click();
    EXPECT_EQ(clicks, (std::vector<std::string>{"play", "second"}));
    // The late handler is registered already, although the click that added it did not call it.
    EXPECT_EQ(play->Commands(), (std::vector<std::string>{"OnPlayLevelsClick", "second", "third"}));
}

TEST_F(MenuScene, EveryPressIsToldAfterItsHandlersAndNothingElseIs) {
    // Its rows open below it, 80 high: the first spans y 780 to 860, so the tap at 800 chooses
    // "EASY".
    PopupList& list = AddWidget<PopupList>(engine, "List", {400, 700, 200, 80}, 1, &panel->Object());
    list.items = {"EASY", "NORMAL"};
    list.AddOnChange("OnDifficultyChanged", [this, &list] { clicks.push_back(list.Value()); });
    Panel& modal = AddWidget<Panel>(engine, "Modal", {0, 1000, 720, 280}, 5, &panel->Object());
    modal.catchesTaps = true;
    std::vector<std::string> told;
    engine.Widgets().SetPressListener([&](Widget& w) {
        // The size of the click log shows whether the widget's own handlers had already run when
        // the listener was told.
        told.push_back(w.Object().Name() + " after " + std::to_string(clicks.size()));
    });

    struct Case {
        const char* what;
        std::function<void()> press;
        std::vector<std::string> told;
    };
    // The click log is never cleared between cases, so the numbers build on one another and the
    // order of the rows matters. Opening the list leaves the count at 2 because it changes no
    // value; choosing "EASY" a second time still counts, since a choice reports even without a
    // change.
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
    // The listener refers to locals of this test, while the engine belongs to the fixture. After
    // this, a press still clicks but is told to nobody.
    engine.Widgets().SetPressListener(nullptr);
    engine.Widgets().Tap(150, 120);
    engine.RunFrame();
    EXPECT_TRUE(told.empty());
}

TEST(WidgetSystem, ToggleSetFromCodeReportsEvenWithoutChangeButNotInsideItsOwnReport) {
    Engine engine;
    Toggle& toggle = AddWidget<Toggle>(engine, "AudioToggle", {0, 0, 100, 100});
    std::vector<bool> seen;
    toggle.AddOnChange("OnAudioChanged", [&] {
        seen.push_back(toggle.Value());
        if (toggle.Value()) toggle.SetValue(false);  // changes the value without a nested report
    });
    toggle.SetValue(false);
    toggle.SetValue(false);
    // The toggle started out false, so neither call changed anything, and both still reported.
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));
    toggle.SetValue(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
    // The handler's own set took effect, though it added no entry to the log.
    EXPECT_FALSE(toggle.Value());
    toggle.SetValue(false);
    EXPECT_EQ(seen.size(), 4u);  // the guard was released after the nested set
}

// Two difficulty lists kept in line by one handler that sets both, as the settings and help
// screens are.
class LinkedLists : public ::testing::Test {
public:
    void SetUp() override {
        settings = &AddWidget<PopupList>(engine, "DifficultyPopup", {100, 100, 300, 60});
        help = &AddWidget<PopupList>(engine, "DifficultyPopupHelp", {100, 700, 300, 60});
        for (PopupList* list : {settings, help}) list->items = {"EASY", "NORMAL"};
        settings->AddOnChange("OnDifficultyChanged", [this] { SetGameDifficulty(settings->Value()); });
        help->AddOnChange("OnDifficultyChangedHelp", [this] { SetGameDifficulty(help->Value()); });
    }
    // Runs twice for one choice. A choice on settings calls it once; setting help then reports and
    // calls it again, and inside that second run both sets stay silent because each list is
    // already within its own report. The remaining set of settings is silent too, so the calls
    // come to an end.
    void SetGameDifficulty(const std::string& value) {
        runs.push_back(value);
        help->SetValue(value);
        settings->SetValue(value);
    }

    Engine engine;
    PopupList* settings = nullptr;
    PopupList* help = nullptr;
    std::vector<std::string> runs;
};

TEST_F(LinkedLists, OneChoiceOrSetRunsTheSharedHandlerTwiceAndBothShowTheValue) {
    struct Case {
        const char* what;
        std::function<void(LinkedLists&)> act;
    };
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
             t.engine.Widgets().Tap(150, 130);
             // The list opens when this frame dispatches the tap; the item can be tapped only
             // after that.
             t.engine.RunFrame();
             ASSERT_TRUE(t.settings->open);
             // The list spans y 100 to 160 and its rows follow, 60 each, so 230 lies in the second
             // one, from 220 to 280. An open list counts as hit there, outside its own rectangle.
             ASSERT_TRUE(t.engine.Widgets().HitsWidget(150, 230));
             t.engine.Widgets().Tap(150, 230);  // the second row
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also brings help back to "EASY" through the shared handler; the runs this causes are
        // then cleared.
        settings->SetValue("EASY");
        runs.clear();
        c.act(*this);
        engine.RunFrame();
        EXPECT_EQ(runs, (std::vector<std::string>{"NORMAL", "NORMAL"}));
        EXPECT_EQ(settings->Value(), "NORMAL");
        EXPECT_EQ(help->Value(), "NORMAL");
        EXPECT_FALSE(settings->open);
    }
}

TEST_F(LinkedLists, ChoicesOutsideTheItemsOrOnHiddenListsAreRefused) {
    WidgetSystem& widgets = engine.Widgets();
    // Checked against the items when queued, so a wrong choice never reaches the input stage.
    EXPECT_FALSE(widgets.QueueChoice("DifficultyPopup", "HARD"));
    help->Object().SetActive(false);
    EXPECT_FALSE(widgets.QueueChoice("DifficultyPopupHelp", "EASY"));
    EXPECT_FALSE(widgets.QueueChoice("NoList", "EASY"));
    EXPECT_FALSE(widgets.HasQueued());
    // Code may still set any text; it reaches the lists only.
    settings->SetValue("HARD");
    // Help is hidden at this point and still takes the value, because setting from code depends
    // neither on being shown nor on the items.
    EXPECT_EQ(help->Value(), "HARD");
}

TEST_F(LinkedLists, AnOpenListClosesOnATapElsewhereWhichGoesOnToWhatLiesThere) {
    Button& ok = AddWidget<Button>(engine, "OK", {500, 1000, 100, 100});
    int okClicks = 0;
    ok.AddOnClick("OnOK", [&] { ++okClicks; });
    engine.Widgets().Tap(150, 130);
    engine.RunFrame();
    ASSERT_TRUE(settings->open);
    engine.Widgets().Tap(550, 1050);
    engine.RunFrame();
    // One tap does both: it closes the list and clicks the button it landed on.
    EXPECT_FALSE(settings->open);
    EXPECT_EQ(okClicks, 1);
    // Closing without a choice is no change, so the shared handler does not run.
    EXPECT_TRUE(runs.empty());

    engine.Widgets().Tap(150, 130);
    engine.RunFrame();
    // Hiding alone closes the list; no frame runs between hiding and showing it again.
    settings->Object().SetActive(false);
    settings->Object().SetActive(true);
    EXPECT_FALSE(settings->open);  // a hidden list comes back closed
}

TEST(PopupList, ItemsOpenBelowOrAboveWhenTheCanvasEndsBelow) {
    Engine engine;
    PopupList& list = AddWidget<PopupList>(engine, "list", {10, 100, 200, 50});
    list.items = {"A", "B", "C"};
    // Rows have the list's own size and follow it downwards: row 0 at 100 + 50, row 2 at 100 + 3 *
    // 50.
    EXPECT_EQ(list.ItemRect(0), (Rect{10, 150, 200, 50}));
    EXPECT_EQ(list.ItemRect(2), (Rect{10, 250, 200, 50}));
    EXPECT_EQ(list.ItemAt(20, 260), -1);  // closed
    list.open = true;
    EXPECT_EQ(list.ItemAt(20, 260), 2);
    // Three rows below would reach 1250 + 150 = 1400, past the canvas height of 1280. They go
    // above instead, starting at 1200 - 150 = 1050, still in order from the top, so the last row
    // touches the list.
    list.rect.y = 1200;
    EXPECT_EQ(list.ItemRect(0), (Rect{10, 1050, 200, 50}));
    EXPECT_EQ(list.ItemRect(2), (Rect{10, 1150, 200, 50}));
}

// [SECTION] The focus of keys and pads -------------------------------------------------------------

/// A menu laid out as the game's are: a button, a row of three, a switch, a list, a button that
/// keys leave alone, a small button bottom right; a dialog that lies over it all, and a second screen.
struct FocusMenu {
    // The handlers keep this menu's address, so it must stay in place for as long as the engine
    // runs frames.
    explicit FocusMenu(Engine& e) {
        menu = &AddWidget<Panel>(e, "Menu", {0, 0, 720, 1280});
        SceneObject* m = &menu->Object();
        // Pressing this swaps the screens from inside a click handler, which lets a test see what
        // happens to input still queued behind it.
        button(e, "Play", {200, 100, 320, 90}, m, [this] {
            menu->Object().SetActive(false);
            other->Object().SetActive(true);
        });
        button(e, "Left", {40, 300, 200, 90}, m);
        button(e, "Middle", {260, 310, 200, 70}, m);  // a little lower, still on the row
        button(e, "Right", {480, 300, 200, 90}, m);
        sound = &AddWidget<Toggle>(e, "Sound", {200, 500, 320, 80}, 1, m);
        sound->AddOnChange("OnAudioChanged", [this] { heard.push_back(sound->Value() ? "sound on" : "sound off"); });
        list = &AddWidget<PopupList>(e, "Difficulty", {200, 700, 320, 80}, 1, m);
        list->items = {"EASY", "NORMAL"};
        // Set before the handler is added, so the starting value leaves no entry in the log.
        list->SetValue("EASY");
        list->AddOnChange("OnDifficultyChanged", [this] { heard.push_back("chose " + list->Value()); });
        // Shown and clickable, but left out when the focus moves.
        button(e, "Quiet", {200, 900, 320, 80}, m).focusable = false;
        button(e, "Rate", {500, 1100, 190, 70}, m);

        // Covers the whole canvas at a depth far above the menu; its card and button lie higher
        // still.
        dialog = &AddWidget<Panel>(e, "Dialog", {0, 0, 720, 1280}, 40);
        dialog->catchesTaps = true;
        Panel& card = AddWidget<Panel>(e, "Card", {110, 500, 500, 400}, 41, &dialog->Object());
        button(e, "DialogOK", {260, 700, 200, 90}, &card.Object(), [this] { dialog->Object().SetActive(false); }, 42);
        dialog->Object().SetActive(false);

        other = &AddWidget<Panel>(e, "Other", {0, 0, 720, 1280});
        button(e, "OtherFirst", {200, 400, 320, 90}, &other->Object());
        button(e, "OtherSecond", {200, 600, 320, 90}, &other->Object());
        other->Object().SetActive(false);

        // Counts the moves reported by the widget system, so tests can tell a move from a focus
        // that merely changed hands.
        e.Widgets().OnFocusMoved([this] { ++moves; });
    }

    Button& button(Engine& e, const std::string& name, Rect r, SceneObject* parent,
                   std::function<void()> also = {}, int depth = 1) {
        Button& b = AddWidget<Button>(e, name, r, depth, parent);
        b.AddOnClick("On" + name, [this, name, also] {
            heard.push_back(name);
            // An empty std::function throws when called, and most buttons here have no extra
            // action.
            if (also) also();
        });
        return b;
    }

    Panel* menu = nullptr;
    Panel* dialog = nullptr;
    Panel* other = nullptr;
    Toggle* sound = nullptr;
    PopupList* list = nullptr;
    std::vector<std::string> heard;
    int moves = 0;
};

// The focus may be null, which this turns into a word a failed comparison can print.
std::string NameOf(const Widget* w) { return w ? w->Object().Name() : "nothing"; }

std::vector<std::string> Names(const std::vector<Widget*>& widgets) {
    std::vector<std::string> names;
    for (const Widget* w : widgets) names.push_back(NameOf(w));
    return names;
}

void Frame(Engine& engine) { engine.RunFrame(); }

TEST(Focus, StartsOnTheFirstInReadingOrderAndWalksTheLayout) {
    {
        Engine engine;
        FocusMenu menu(engine);
        // Rows from top to bottom, and left to right within a row. Middle starts 10 lower than its
        // neighbours and still sorts between them; Quiet and the widgets of the hidden panels are
        // missing.
        EXPECT_EQ(Names(engine.Widgets().FocusOrder()),
                  (std::vector<std::string>{"Play", "Left", "Middle", "Right", "Sound", "Difficulty", "Rate"}));
        EXPECT_EQ(NameOf(engine.Widgets().Focus()), "Play");
    }
    using M = FocusMove;
    struct Case {
        const char* what;
        // Up and Down choose by horizontal nearness: Play and Middle are both centred on x 360, so
        // Down from Play passes over Left. Four Downs visit Middle, Sound and Difficulty, skip
        // Quiet and end on Rate.
        std::vector<FocusMove> moves;
        const char* lands;
    };
    const Case cases[] = {
        {"next walks a row left to right", {M::Next, M::Next, M::Next, M::Next}, "Sound"},
        {"previous wraps round to the last", {M::Previous}, "Rate"},
        {"next wraps round to the first", {M::Previous, M::Next}, "Play"},
        {"down takes the nearest across", {M::Down}, "Middle"},
        {"down from a row's end", {M::Next, M::Next, M::Next, M::Down}, "Sound"},
        {"up goes to the row above", {M::Next, M::Up}, "Play"},
        {"down passes what keys leave alone", {M::Down, M::Down, M::Down, M::Down}, "Rate"},
        {"up wraps round to the last row", {M::Up}, "Rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        FocusMenu menu(engine);
        for (FocusMove move : c.moves) engine.Widgets().QueueFocusMove(move);
        EXPECT_EQ(NameOf(engine.Widgets().Focus()), "Play");  // moves wait for the input stage
        Frame(engine);
        EXPECT_EQ(NameOf(engine.Widgets().Focus()), c.lands);
        // Wrapping round counts as a move like any other.
        EXPECT_EQ(menu.moves, static_cast<int>(c.moves.size()));
        // Moving the focus presses nothing.
        EXPECT_TRUE(menu.heard.empty());
    }
}

TEST(Focus, APressClicksFlipsOpensAndChoosesAndBackClosesTheList) {
    Engine engine;
    FocusMenu menu(engine);
    WidgetSystem& widgets = engine.Widgets();
    // From Play through Left, Middle and Right to Sound. The press queued behind the moves acts in
    // the same frame, on the widget they lead to.
    for (int i = 0; i < 4; ++i) widgets.QueueFocusMove(FocusMove::Next);
    widgets.QueuePress();
    Frame(engine);
    EXPECT_EQ(menu.heard, std::vector<std::string>{"sound on"});

    widgets.QueueFocusMove(FocusMove::Next);
    widgets.QueuePress();
    Frame(engine);
    ASSERT_TRUE(menu.list->open);
    EXPECT_EQ(widgets.FocusItem(), 0);  // on the value it shows
    // While the list is open, Down walks its items instead of leaving the widget.
    widgets.QueueFocusMove(FocusMove::Down);
    Frame(engine);
    EXPECT_EQ(widgets.FocusItem(), 1);
    EXPECT_EQ(NameOf(widgets.Focus()), "Difficulty");  // the list keeps the focus while open
    widgets.QueuePress();
    Frame(engine);
    EXPECT_FALSE(menu.list->open);
    EXPECT_EQ(menu.list->Value(), "NORMAL");
    EXPECT_EQ(menu.heard, (std::vector<std::string>{"sound on", "chose NORMAL"}));
    // No item has the focus once the list is closed.
    EXPECT_EQ(widgets.FocusItem(), -1);

    // Open again, walk round the items, and back out: closed, nothing chosen, nothing for the game.
    widgets.QueuePress();
    widgets.QueueFocusMove(FocusMove::Down);
    widgets.QueueBack();
    Frame(engine);
    // A back button passed on to the game would show up one frame later, so a single frame could
    // not prove that it was used up.
    Frame(engine);
    EXPECT_FALSE(menu.list->open);
    EXPECT_EQ(menu.list->Value(), "NORMAL");
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
    EXPECT_EQ(menu.heard.size(), 2u);
}

TEST(Focus, ADialogTakesTheFocusAndGivesItBackWhenBackClosesIt) {
    Engine engine;
    FocusMenu menu(engine);
    WidgetSystem& widgets = engine.Widgets();
    widgets.QueueFocusMove(FocusMove::Previous);
    Frame(engine);
    EXPECT_EQ(NameOf(widgets.Focus()), "Rate");

    menu.dialog->Object().SetActive(true);
    // Asked without a frame in between: showing the dialog moves the focus at once.
    EXPECT_EQ(NameOf(widgets.Focus()), "DialogOK");
    EXPECT_EQ(Names(widgets.FocusOrder()), std::vector<std::string>{"DialogOK"});  // nothing under it
    // The count so far, so the check below sees just the move tried inside the dialog.
    const int moves = menu.moves;
    widgets.QueueFocusMove(FocusMove::Next);
    Frame(engine);
    EXPECT_EQ(menu.moves, moves);  // nowhere to go

    widgets.QueueBack();
    Frame(engine);
    Frame(engine);
    // Back closed the dialog by clicking its button, so the handler ran as for a press.
    EXPECT_EQ(menu.heard, std::vector<std::string>{"DialogOK"});
    EXPECT_FALSE(menu.dialog->Shown());
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
    // Rate was still shown under the dialog, so the focus returns there and not to the first
    // widget.
    EXPECT_EQ(NameOf(widgets.Focus()), "Rate");

    // With nothing open the back button goes on to the game, in the next frame.
    widgets.QueueBack();
    Frame(engine);
    // The frame that dispatches the back does not yet show the key as released; the following one
    // does.
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
    Frame(engine);
    EXPECT_TRUE(engine.KeyReleased(Key::Back));
}

TEST(Focus, KeysOfOneFrameActInTurnAcrossTheScreenThatTheFirstOpens) {
    Engine engine;
    FocusMenu menu(engine);
    WidgetSystem& widgets = engine.Widgets();
    widgets.QueuePress();  // Play shows the other screen
    // Resolved when its turn comes and not when queued: by then the other screen is up with its
    // first button in focus, so this leads to the second.
    widgets.QueueFocusMove(FocusMove::Next);
    widgets.QueuePress();
    Frame(engine);
    EXPECT_EQ(menu.heard, (std::vector<std::string>{"Play", "OtherSecond"}));
    EXPECT_EQ(menu.moves, 1);  // the new screen taking the focus is not a move
}

TEST(Focus, ANewScreenStartsAtItsFirstAndAWidgetGoneWithItsObjectIsLetGo) {
    Engine engine;
    FocusMenu menu(engine);
    WidgetSystem& widgets = engine.Widgets();
    widgets.QueueFocusMove(FocusMove::Down);
    Frame(engine);
    menu.menu->Object().SetActive(false);
    menu.other->Object().SetActive(true);
    // The menu's focus was on Middle, which is no longer shown, so the new screen begins at its
    // first widget.
    EXPECT_EQ(NameOf(widgets.Focus()), "OtherFirst");

    engine.Destroy(*engine.Find("OtherFirst"));
    Frame(engine);  // gone for good
    EXPECT_EQ(NameOf(widgets.Focus()), "OtherSecond");
    engine.Destroy(*engine.Find("OtherSecond"));
    Frame(engine);
    // With nothing left to focus the answer is null, and the press queued next must pass without
    // effect.
    EXPECT_EQ(widgets.Focus(), nullptr);
    widgets.QueuePress();
    Frame(engine);
    EXPECT_TRUE(menu.heard.empty());

    menu.other->Object().SetActive(false);
    menu.menu->Object().SetActive(true);
    EXPECT_EQ(NameOf(widgets.Focus()), "Play");  // the first again, not where it was before
}

TEST(Focus, ATapPutsTheFocusWhereThePointerChose) {
    Engine engine;
    FocusMenu menu(engine);
    WidgetSystem& widgets = engine.Widgets();
    widgets.Tap(580, 340);  // Right
    widgets.Tap(100, 1000);  // nothing there: the focus stays
    Frame(engine);
    EXPECT_EQ(NameOf(widgets.Focus()), "Right");
    widgets.QueueFocusMove(FocusMove::Next);
    Frame(engine);
    // Keys carry on from the tapped widget, not from where the keys last stood.
    EXPECT_EQ(NameOf(widgets.Focus()), "Sound");
}

TEST(WidgetSystem, SpritesFindTheirPicturesByName) {
    Engine engine;
    auto star = std::make_shared<Texture>();
    star->name = "star_on";
    engine.Widgets().AddSprite(star);
    EXPECT_EQ(engine.Widgets().SpriteTexture("star_on"), star.get());
    // A name that was never added gives null.
    EXPECT_EQ(engine.Widgets().SpriteTexture("star_off"), nullptr);
}

}  // namespace

namespace {

// A settings screen with a name field above a button, as the game lays one out.
class NameField : public ::testing::Test {
public:
    void SetUp() override {
        engine.RegisterScene("settings", [this](Engine& e) {
            panel = &AddWidget<Panel>(e, "SettingsPanel", {0, 0, 720, 1280});
            field = &AddWidget<TextField>(e, "PlayerNameField", {130, 780, 460, 80}, 1, &panel->Object());
            // Kept small so that short texts already reach the limit; the starting "Ada" leaves
            // room for two more.
            field->maxCharacters = 5;
            field->text = "Ada";
            field->AddOnSubmit("OnNameSubmitted", [this] { submitted.push_back(field->text); });
            button = &AddWidget<Button>(e, "BackButton", {130, 900, 460, 90}, 1, &panel->Object());
            button->AddOnClick("OnBack", [this] { submitted.push_back("(back clicked)"); });
        });
        engine.Launch();
        engine.RunFrame();
    }
    // Runs the input stage by itself, without the rest of a frame. Tests that look at the game's
    // back key still need RunFrame().
    void Dispatch() { engine.Widgets().Dispatch(); }

    Engine engine;
    Panel* panel = nullptr;
    TextField* field = nullptr;
    Button* button = nullptr;
    std::vector<std::string> submitted;
};

}  // namespace

TEST_F(NameField, ATapStartsTheEditTypingGoesInAtTheEndAndSubmitKeepsIt) {
    WidgetSystem& widgets = engine.Widgets();
    // Nothing is being edited yet, although the field already has the focus.
    widgets.QueueText("x");
    Dispatch();
    EXPECT_EQ(field->text, "Ada") << "text before the edit starts goes nowhere";

    widgets.Tap(200, 800);
    Dispatch();
    ASSERT_TRUE(field->Editing());
    EXPECT_EQ(widgets.Editing(), field);
    EXPECT_EQ(widgets.Focus(), field);
    // A control goes nowhere, a broken byte neither, and what passes five characters is cut.
    widgets.QueueText("\xC3\xA9\t\xFF" "bcdef");
    widgets.QueueEditKey(EditKey::Erase);
    widgets.QueueEditKey(EditKey::Erase);
    widgets.QueueText("!");
    Dispatch();
    EXPECT_EQ(field->text, "Ada!") << "the erase takes the whole two-byte letter";
    // Typing alone never submits; the handler waits for the submit key.
    EXPECT_TRUE(submitted.empty());
    widgets.QueueEditKey(EditKey::Submit);
    Dispatch();
    EXPECT_FALSE(field->Editing());
    EXPECT_EQ(submitted, (std::vector<std::string>{"Ada!"}));
    EXPECT_EQ(widgets.Editing(), nullptr);
}

TEST_F(NameField, BackCancelsTheEditAndGoesNoFurtherAndHidingCancelsToo) {
    WidgetSystem& widgets = engine.Widgets();
    struct Case {
        const char* what;
        std::function<void(NameField&)> end;
    };
    const Case cases[] = {
        {"back", [](NameField& s) { s.engine.Widgets().QueueBack(); }},
        {"cancel key", [](NameField& s) { s.engine.Widgets().QueueEditKey(EditKey::Cancel); }},
        {"panel hidden", [](NameField& s) { s.panel->Object().SetActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->Object().SetActive(true);
        widgets.Tap(200, 800);
        widgets.QueueText("Bob");
        Dispatch();
        // "Bob" is cut after two letters, so the edit has visibly changed the text before it is
        // cancelled.
        ASSERT_EQ(field->text, "AdaBo");
        c.end(*this);
        Dispatch();
        EXPECT_FALSE(field->Editing());
        // Cancelling puts back the text from before the edit and calls no submit handler.
        EXPECT_EQ(field->text, "Ada");
        EXPECT_TRUE(submitted.empty());
        // Back would reach the game a frame after its dispatch, so one full frame has to run
        // before checking.
        engine.RunFrame();
        EXPECT_FALSE(engine.KeyReleased(Key::Back)) << "a cancelled edit is no back button for the game";
    }
}

TEST_F(NameField, KeysStartAndSubmitTheEditAndMovingOnOrTappingElsewhereKeepsTheText) {
    WidgetSystem& widgets = engine.Widgets();
    ASSERT_EQ(widgets.Focus(), field);
    widgets.QueuePress();
    widgets.QueueText("!");
    // Queued input acts in order, so within a single dispatch the first press opens the edit, the
    // text goes in, and this press closes it.
    widgets.QueuePress();  // a press while editing is the submit of the keys
    Dispatch();
    EXPECT_EQ(submitted, (std::vector<std::string>{"Ada!"}));

    widgets.QueuePress();
    widgets.QueueText("?");
    // Leaving the field by keys submits as well, which gives the first "Ada!?" in the log.
    widgets.QueueFocusMove(FocusMove::Down);
    Dispatch();
    EXPECT_EQ(widgets.Focus(), button);
    widgets.Tap(200, 800);
    // The field is full with "Ada!?", so this sixth character is dropped and the same text is
    // submitted again.
    widgets.QueueText("#");
    widgets.Tap(200, 920);  // the button takes the tap, and the edit ends with its text kept
    Dispatch();
    // The submit comes before the click, so the button's handler already finds the edit finished.
    EXPECT_EQ(submitted, (std::vector<std::string>{"Ada!", "Ada!?", "Ada!?", "(back clicked)"}));
    EXPECT_FALSE(field->Editing());
    EXPECT_EQ(field->text, "Ada!?") << "five characters at most";
}

TEST_F(NameField, AScriptTypesAWholeTextIntoAShownFieldAndSubmitsIt) {
    WidgetSystem& widgets = engine.Widgets();
    EXPECT_FALSE(widgets.QueueTyping("NoSuchField", "x"));
    ASSERT_TRUE(widgets.QueueTyping("PlayerNameField", "Zoe"));
    Dispatch();
    // The typed text replaces the old one; appended and cut it would have read "AdaZo".
    EXPECT_EQ(submitted, (std::vector<std::string>{"Zoe"}));
    panel->Object().SetActive(false);
    // A hidden field is refused when the text is queued, just like an unknown name.
    EXPECT_FALSE(widgets.QueueTyping("PlayerNameField", "Yan"));
}
