// The start-up scene "loadMain": the hub's object and the screen manager's object with every panel.
#include "content/scenes.h"

#include "content/screen_parts.h"
#include "content/sky.h"
#include "content/sounds.h"
#include "content/sprites.h"
#include "content/ui_kit.h"
#include "core/dont_destroy_on_load.h"
#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/engine/audio.h"
#include "platform/engine/effects.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "services/games_notices.h"
#include "services/gpg_init.h"
#include "ui/gui_manager.h"
#include "ui/house_ads.h"
#include "ui/panel_feedback.h"
#include "ui/toggle_sprite.h"

using namespace UiKit;
using namespace ScreenParts;

namespace {

// Builds the panels under root and leaves pointers in gui to those it has to reach later. The
// button callbacks hold gui by reference and run long after this returns, so gui must outlive the
// widgets; the caller ensures that by passing the component that sits on root itself.
void BuildScreens(Engine& engine, SceneObject& root, GUIManager& gui, StageManager& stages) {
    // Music and jingles sit on the screen manager's object and live with it; the music switch
    // governs them all, so they follow the music's volume level.
    gui.mainLoop = &MakeSound(engine, root, "mainLoop", Sounds::MenuLoop(), true);
    gui.ingameLoop = &MakeSound(engine, root, "ingameLoop", Sounds::InFlightLoop(), true);
    gui.winAudio = &MakeSound(engine, root, "winAudio", Sounds::WinJingle(), false);
    gui.loseAudio = &MakeSound(engine, root, "loseAudio", Sounds::LossJingle(), false);
    for (AudioSource* music : {gui.mainLoop, gui.ingameLoop, gui.winAudio, gui.loseAudio}) music->group = AudioGroup::Music;
    // These two sounds are made after the loop above, so they keep the group MakeSound gave them
    // and do not move to the music's.
    PressFeedback& press = root.Add<PressFeedback>();
    press.click = &MakeSound(engine, root, "clickAudio", Sounds::Click(), false);
    press.locked = &MakeSound(engine, root, "lockedAudio", Sounds::LockedKnock(), false);

    // Main menu.
    SceneObject& main = FullPanel(engine, root, "MainPanel", "SKYROCKET");
    gui.MainPanel = &main;
    MakeLabel(engine, main, "MainTagline", Centered(250, 680, 60), "Steer the rocket to the finish!", 34);
    Command(engine, main, gui, "PlayLevelsButton", 380, "PLAY LEVELS", SKY_COMMAND(OnPlayLevelsClick));
    Button& marathonButton =
        Command(engine, main, gui, "PlayMarathonButton", 500, "MARATHON", SKY_COMMAND(OnPlayMarathonClick));
    // Drawn as locked until 15 levels of stage 1 are open; a press still shows the notice.
    const Rect at = marathonButton.rect;
    // The sprite is a child of the button, yet its place is given in the same coordinates as the
    // button's own rectangle, hence the added at.x and at.y. If the button moves, the lock
    // follows.
    marathonButton.Object().Add<MarathonLock>().lock =
        &MakeSprite(engine, marathonButton.Object(), "marathonLock", {at.x + 34, at.y + 22, 52, 52}, "lock").Object();
    // Two half-width buttons with a gap of 12 fill exactly the width of one full button: half + 12
    // + half = kButtonW. They therefore line up with the centred column above and below.
    const float half = (kButtonW - 12) / 2, left = (kCanvasWidth - kButtonW) / 2;
    MakeButton(engine, main, "SettingsButton", {left, 620, half, kButtonH}, "SETTINGS", "OnSettingsPanelClicked",
               [&gui] { gui.OnSettingsPanelClicked(); }, kQuietButtonColor);
    MakeButton(engine, main, "ReplaysButton", {left + half + 12, 620, half, kButtonH}, "REPLAYS",
               "OnShowReplaysClicked", [&gui] { gui.OnShowReplaysClicked(); }, kQuietButtonColor);
    // For this button and the next two, gui receives the scene object and not the Button, so the
    // whole object can be reached from there.
    gui.showLeaderboardButton = &Command(engine, main, gui, "showLeaderboardButton", 740, "LEADERBOARDS",
                                         SKY_COMMAND(OnShowLBClicked), kQuietButtonColor).Object();
    gui.showAchievementsButton = &Command(engine, main, gui, "showAchievementsButton", 860, "ACHIEVEMENTS",
                                          SKY_COMMAND(OnShowAchievementsClicked), kQuietButtonColor).Object();
    gui.gpgLoginButton = &Command(engine, main, gui, "gpgLoginButton", 980, "SIGN IN", SKY_COMMAND(OnGPGLoginClicked),
                                  kQuietButtonColor)
                              .Object();
    MakeButton(engine, main, "RateUsButton", {500, 1100, 190, 70}, "RATE US", "OnRateUsClicked",
               [&gui] { gui.OnRateUsClicked(); }, kQuietButtonColor);

    // The stage manager is needed only by the level screens; nothing else in this function uses
    // it, so it must exist before the screens are built.
    BuildLevelScreens(engine, root, gui, stages);
    BuildFlightScreens(engine, root, gui);

    // Help, shown before the level grid and before a marathon; it names only keys that work.
    SceneObject& help = FullPanel(engine, root, "HelpPanel", "HOW TO FLY");
    gui.HelpPanel = &help;
    MakeLabel(engine, help, "HelpLine1", Centered(270, 680, 50), "Hold the left or right half of the", 34);
    MakeLabel(engine, help, "HelpLine2", Centered(320, 680, 50), "screen, or Left / Right (A / D), to steer.", 34);
    MakeLabel(engine, help, "HelpLine3", Centered(370, 680, 50), "Miss the obstacles, reach the finish.", 34);
    MakeLabel(engine, help, "HelpKeys", Centered(440, 680, 50), "In a flight: P or Esc pause   M mute", 30,
              {0.75f, 0.85f, 1, 1});
    MakeLabel(engine, help, "HelpDifficultyCaption", Centered(540, 680, 50), "Difficulty", 34);
    PopupList& helpList = MakePopup(engine, help, "DifficultyPopupHelp", Centered(600, 360, 80), {"EASY", "NORMAL"});
    // The handler is attached after the list has been made with its entries. It takes no argument,
    // so the choice itself is not passed along here.
    helpList.AddOnChange("OnDifficultyChangedHelp", [&gui] { gui.OnDifficultyChangedHelp(); });
    gui.DifficultyPopupHelp = &helpList.Object();
    // Made without a handler, because the ToggleSprite it has to call goes on the button's own
    // object and so cannot exist yet. The caption is empty since the picture fills the same 360 x
    // 70 rectangle, which is also the size the tips are drawn at.
    Button& tip = MakeButton(engine, help, "HelpTipButton", Centered(700, 360, 70), "", "OnClick", nullptr,
                             kQuietButtonColor);
    ToggleSprite& tipPicture = tip.Object().Add<ToggleSprite>();
    tipPicture.sprite = &MakeSprite(engine, tip.Object(), "HelpTip", Centered(700, 360, 70), "tip_steer");
    // Both names must match pictures that AddSprites registers.
    tipPicture.spriteName_On = "tip_steer";
    tipPicture.spriteName_Off = "tip_finish";
    // Has to agree with the sprite made above, which starts out as "tip_steer"; otherwise the
    // state and the picture would disagree from the start.
    tipPicture.isOn = true;
    // Capturing the local reference is fine after this function returns: the lambda refers to the
    // component itself, which belongs to the button's object.
    tip.AddOnClick("OnClick", [&tipPicture] { tipPicture.OnClick(); });
    Command(engine, help, gui, "HelpOKButton", 800, "OK", SKY_COMMAND(OnHelpOKClick));
    Command(engine, help, gui, "HelpMenuButton", 920, "MENU", SKY_COMMAND(OnMainMenuClicked), kQuietButtonColor);

    BuildSettingsScreen(engine, root, gui);
    BuildReplaysScreen(engine, root, gui);

    // Marathon stage choice.
    SceneObject& stageChoice = FullPanel(engine, root, "MarathonStagePanel", "MARATHON");
    gui.MarathonStagePanel = &stageChoice;
    Command(engine, stageChoice, gui, "Stage1MarathonButton", 380, "STAGE 1", SKY_COMMAND(OnStage1MarathonClicked));
    Command(engine, stageChoice, gui, "Stage2MarathonButton", 500, "STAGE 2", SKY_COMMAND(OnStage2MarathonClicked));
    Command(engine, stageChoice, gui, "Stage3MarathonButton", 620, "STAGE 3", SKY_COMMAND(OnStage3MarathonClicked));
    Command(engine, stageChoice, gui, "StagesMenuButton", 800, "MENU", SKY_COMMAND(OnMainMenuClicked),
            kQuietButtonColor);

    // The two pop-ups lie over another panel.
    gui.InfoPanel = &PopupPanel(engine, root, "InfoPanel", "Open 15 levels of stage 1 to fly a marathon.",
                                SKY_COMMAND(OnOKInfoPanelClicked), gui);
    // The label is found by name inside the pop-up just built, so this must come after PopupPanel,
    // and the name must stay the same as the one used there. Keeping the label lets gui change the
    // notice's wording.
    gui.infoLabel = gui.InfoPanel->FindDescendant("InfoPanelText")->Get<Label>();
    gui.InfoMarathonPanel = &PopupPanel(engine, root, "InfoMarathonPanel",
                                        "Stages 2 and 3 are flown at NORMAL difficulty.",
                                        SKY_COMMAND(OnOKInfoMarathonPanelClicked), gui);
    // A way from the notice to the difficulty list; above OK, which the back key answers.
    Command(engine, *gui.InfoMarathonPanel->FindChild("InfoMarathonPanelCard"), gui, "ChangeDifficultyButton", 604,
            "DIFFICULTY", SKY_COMMAND(OnChangeDifficultyClicked), kQuietButtonColor);

    // Notices lie over every screen and let taps through.
    GamesNotices& notices = root.Add<GamesNotices>();
    // Panel and label share the centre and height, and the label is 40 narrower, which leaves 20
    // free at either side of the text.
    notices.panel = &MakePanel(engine, &root, "NoticePanel", Centered(1050, 660, 96), {0.08f, 0.08f, 0.14f, 0.94f}, 60);
    notices.label = &MakeLabel(engine, *notices.panel, "noticeLabel", Centered(1050, 620, 96), "", 30);
    // Hidden from the start, as the label has no text yet.
    notices.panel->SetActive(false);
    root.Add<HouseAdsFeed>();
}

}  // namespace

// Sets up two separate objects, the hub and the screens, and gives both DontDestroyOnLoad. The hub
// comes first because the screens need its StageManager.
void BuildStartScene(Engine& engine) {
    SceneObject& hub = engine.CreateObject("GameMaster");
    GameMaster& master = hub.Add<GameMaster>();
    // The hub's skies come from Sky::Pictures, the 90 x 160 set, and not from Sprites::Skies,
    // although both sets use the names "sky1" to "sky4". A change to the drawing code of one set
    // does not show in the other.
    master.AllSkyTextures = Sky::Pictures();
    master.CloudSaveImage = Sprites::CloudSaveCover();
    StageManager& stages = hub.Add<StageManager>();
    hub.Add<GPGInit>();
    hub.Add<DontDestroyOnLoad>();

    // Must come before BuildScreens, which already asks for "lock" and "tip_steer" by name.
    AddSprites(engine.Widgets());
    SceneObject& screens = engine.CreateObject("GUIManager");
    GUIManager& gui = screens.Add<GUIManager>();
    screens.Add<DontDestroyOnLoad>();
    BuildScreens(engine, screens, gui, stages);

    // A soft tick each time keys or a pad move the focus, under the sound switch.
    AudioSource& tick = MakeSound(engine, screens, "focusTick", Sounds::FocusTick(), false);
    // The handler keeps a reference to the tick's source, which is made on the screens' object;
    // that object has to live as long as the widgets report focus moves.
    engine.Widgets().OnFocusMoved([&tick] {
        // The setting is read on every move and not once at start-up, so turning the sound switch
        // takes effect from the next move. The 1 passed as the second argument stands for a sound
        // switch that is on.
        if (Settings().GetInt(GameConstants::PREF_AUDIO, 1) == 1) tick.Play();
    });
}
