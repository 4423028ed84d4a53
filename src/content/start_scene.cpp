// The start-up scene "loadMain": the hub's object and the screen manager's object with every panel.
#include "content/scenes.h"

#include "content/sounds.h"
#include "content/ui_kit.h"
#include "core/dont_destroy_on_load.h"
#include "core/game_master.h"
#include "platform/audio.h"
#include "ui/gui_manager.h"

using namespace UiKit;

namespace {

constexpr Rect kFullScreen{0, 0, kCanvasWidth, kCanvasHeight};
constexpr float kButtonW = 460, kButtonH = 96;

AudioSource& MakeSound(Engine& engine, SceneObject& parent, std::string name, std::shared_ptr<const SoundClip> clip,
                       bool loop) {
    SceneObject& object = engine.CreateObject(std::move(name), &parent);
    AudioSource& source = object.Add<AudioSource>();
    source.clip = std::move(clip);
    source.loop = loop;
    return source;
}

/// A command button of a panel, bound to one of the screen manager's commands.
Button& Command(Engine& engine, SceneObject& panel, GUIManager& gui, std::string name, float y, std::string caption,
                std::string command, void (GUIManager::*method)(), Color color = kButtonColor) {
    return MakeButton(engine, panel, std::move(name), Centered(y, kButtonW, kButtonH), std::move(caption),
                      std::move(command), [&gui, method] { (gui.*method)(); }, color);
}

SceneObject& FullPanel(Engine& engine, SceneObject& root, std::string name, std::string title) {
    SceneObject& panel = MakePanel(engine, &root, std::move(name), kFullScreen, kPanelColor, 10);
    MakeLabel(engine, panel, panel.Name() + "Title", Centered(140, 680, 110), std::move(title), 72,
              {1, 0.85f, 0.35f, 1});
    panel.SetActive(false);
    return panel;
}

SceneObject& PopupPanel(Engine& engine, SceneObject& root, std::string name, std::string text,
                        std::string okCommand, void (GUIManager::*ok)(), GUIManager& gui) {
    SceneObject& backdrop = MakePanel(engine, &root, std::move(name), kFullScreen, {0, 0, 0, 0.55f}, 40, true);
    SceneObject& card = MakePanel(engine, &backdrop, backdrop.Name() + "Card", Centered(430, 620, 420), kPopupColor, 41);
    MakeLabel(engine, card, backdrop.Name() + "Text", Centered(480, 580, 200), std::move(text), 34);
    Command(engine, card, gui, backdrop.Name() + "OK", 720, "OK", std::move(okCommand), ok);
    backdrop.SetActive(false);
    return backdrop;
}

#define COMMAND(method) #method, &GUIManager::method

void BuildScreens(Engine& engine, SceneObject& root, GUIManager& gui) {
    // Music and jingles sit on the screen manager's object and live with it.
    gui.mainLoop = &MakeSound(engine, root, "mainLoop", Sounds::MenuLoop(), true);
    gui.ingameLoop = &MakeSound(engine, root, "ingameLoop", Sounds::InFlightLoop(), true);
    gui.winAudio = &MakeSound(engine, root, "winAudio", Sounds::WinJingle(), false);
    gui.loseAudio = &MakeSound(engine, root, "loseAudio", Sounds::LossJingle(), false);

    // Main menu.
    SceneObject& main = FullPanel(engine, root, "MainPanel", "SKYROCKET");
    gui.MainPanel = &main;
    MakeLabel(engine, main, "MainTagline", Centered(250, 680, 60), "Steer the rocket to the finish!", 34);
    Command(engine, main, gui, "PlayLevelsButton", 380, "PLAY LEVELS", COMMAND(OnPlayLevelsClick));
    Command(engine, main, gui, "PlayMarathonButton", 500, "MARATHON", COMMAND(OnPlayMarathonClick));
    Command(engine, main, gui, "SettingsButton", 620, "SETTINGS", COMMAND(OnSettingsPanelClicked),
            kQuietButtonColor);
    gui.showLeaderboardButton = &Command(engine, main, gui, "showLeaderboardButton", 740, "LEADERBOARDS",
                                         COMMAND(OnShowLBClicked), kQuietButtonColor).Object();
    gui.showAchievementsButton = &Command(engine, main, gui, "showAchievementsButton", 860, "ACHIEVEMENTS",
                                          COMMAND(OnShowAchievementsClicked), kQuietButtonColor).Object();
    gui.gpgLoginButton =
        &Command(engine, main, gui, "gpgLoginButton", 980, "SIGN IN", COMMAND(OnGPGLoginClicked), kQuietButtonColor)
             .Object();
    MakeButton(engine, main, "RateUsButton", {500, 1100, 190, 70}, "RATE US", "OnRateUsClicked",
               [&gui] { gui.OnRateUsClicked(); }, kQuietButtonColor);

    // Level grid: the grids themselves are added by the level browser.
    SceneObject& levels = FullPanel(engine, root, "LevelsPanel", "LEVELS");
    gui.LevelsPanel = &levels;
    Command(engine, levels, gui, "LevelsMenuButton", 1150, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // In-game display: transparent, so the sky and the touch zones show through.
    SceneObject& hud = MakePanel(engine, &root, "HUDPanel", kFullScreen, {0, 0, 0, 0}, 10);
    gui.HUDPanel = &hud;
    MakeButton(engine, hud, "PauseButton", {600, 30, 90, 90}, "II", "OnPauseClicked", [&gui] { gui.OnPauseClicked(); },
               kQuietButtonColor);
    SceneObject& heightDisplay = MakePanel(engine, &hud, "heightDisplay", {30, 30, 300, 90}, {0, 0, 0, 0.35f}, 11);
    gui.heightDisplay = &heightDisplay;
    gui.heightLabelInGame = &MakeLabel(engine, heightDisplay, "heightLabelInGame", {30, 30, 300, 90}, "0 m", 48);
    SceneObject& healthBar = engine.CreateObject("HealthBar", &hud);
    gui.HealthBar = &healthBar.Add<ProgressBar>();
    gui.HealthBar->rect = {30, 1230, 0, 0};
    heightDisplay.SetActive(false);
    hud.SetActive(false);

    // Level won.
    SceneObject& won = FullPanel(engine, root, "WONPanel", "WELL DONE!");
    gui.WONPanel = &won;
    won.Add<AudioSource>().clip = Sounds::WinPanelChime();
    gui.levelLabel = &MakeLabel(engine, won, "levelLabel", Centered(280, 680, 70), "", 48);
    gui.star1 = &MakeSprite(engine, won, "star1", {150, 400, 130, 130}, "star").Object();
    gui.star2 = &MakeSprite(engine, won, "star2", {295, 370, 130, 130}, "star").Object();
    gui.star3 = &MakeSprite(engine, won, "star3", {440, 400, 130, 130}, "star").Object();
    gui.attemptsLabel = &MakeLabel(engine, won, "attemptsLabel", Centered(580, 680, 60), "", 40);
    gui.timeTakenLabel = &MakeLabel(engine, won, "timeTakenLabel", Centered(650, 680, 50), "", 32);
    Command(engine, won, gui, "NextLevelButton", 800, "NEXT LEVEL", COMMAND(OnNextLevelClicked));
    Command(engine, won, gui, "WonMenuButton", 920, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Paused.
    SceneObject& pause = FullPanel(engine, root, "PausePanel", "PAUSED");
    gui.PausePanel = &pause;
    Command(engine, pause, gui, "ResumeButton", 500, "RESUME", COMMAND(OnResumeClicked));
    Command(engine, pause, gui, "PauseMenuButton", 620, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Help, shown before the level grid and before a marathon.
    SceneObject& help = FullPanel(engine, root, "HelpPanel", "HOW TO FLY");
    gui.HelpPanel = &help;
    MakeLabel(engine, help, "HelpLine1", Centered(300, 680, 60), "Hold the left or right half of", 36);
    MakeLabel(engine, help, "HelpLine2", Centered(360, 680, 60), "the screen to steer the rocket.", 36);
    MakeLabel(engine, help, "HelpLine3", Centered(420, 680, 60), "Miss the obstacles, reach the finish.", 36);
    MakeLabel(engine, help, "HelpDifficultyCaption", Centered(540, 680, 50), "Difficulty", 34);
    MakePopup(engine, help, "DifficultyPopupHelp", Centered(600, 360, 80), {"EASY", "NORMAL"});
    gui.DifficultyPopupHelp = help.FindChild("DifficultyPopupHelp");
    Command(engine, help, gui, "HelpOKButton", 800, "OK", COMMAND(OnHelpOKClick));
    Command(engine, help, gui, "HelpMenuButton", 920, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Coming soon: the levels ran out.
    SceneObject& soon = FullPanel(engine, root, "SoonPanel", "MORE SOON!");
    gui.SoonPanel = &soon;
    MakeLabel(engine, soon, "SoonText", Centered(320, 680, 60), "New levels are on their way.", 36);
    gui.attemptsSoonLabel = &MakeLabel(engine, soon, "attemptsSoonLabel", Centered(420, 680, 60), "", 40);
    Command(engine, soon, gui, "SoonMenuButton", 800, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Crashed in a level.
    SceneObject& retry = FullPanel(engine, root, "RetryPanel", "CRASHED!");
    gui.RetryPanel = &retry;
    Command(engine, retry, gui, "RetryButton", 500, "RETRY", COMMAND(OnRetryButtonClicked));
    Command(engine, retry, gui, "RetryMenuButton", 620, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Marathon result.
    SceneObject& marathon = FullPanel(engine, root, "MarathonPanel", "MARATHON OVER");
    gui.MarathonPanel = &marathon;
    marathon.Add<AudioSource>().clip = Sounds::MarathonPanelChime();
    MakeLabel(engine, marathon, "HeightCaption", Centered(300, 680, 60), "You climbed", 36);
    gui.heightLabel = &MakeLabel(engine, marathon, "heightLabel", Centered(370, 680, 100), "0 m", 72);
    Command(engine, marathon, gui, "RetryMarathonButton", 600, "FLY AGAIN", COMMAND(RetryMarathonClicked));
    Command(engine, marathon, gui, "MarathonMenuButton", 720, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Settings.
    SceneObject& settings = FullPanel(engine, root, "SettingsPanel", "SETTINGS");
    gui.SettingsPanel = &settings;
    MakeLabel(engine, settings, "DifficultyCaption", Centered(300, 680, 50), "Difficulty", 34);
    gui.DifficultyPopup = &MakePopup(engine, settings, "DifficultyPopup", Centered(360, 360, 80), {"EASY", "NORMAL"})
                               .Object();
    gui.AudioToggle = &MakeToggle(engine, settings, "AudioToggle", Centered(520, 360, 80), "SOUND").Object();
    gui.MusicToggle = &MakeToggle(engine, settings, "MusicToggle", Centered(640, 360, 80), "MUSIC").Object();
    Command(engine, settings, gui, "SettingsBackButton", 880, "BACK", COMMAND(OnBackFromSettings), kQuietButtonColor);

    // Marathon stage choice.
    SceneObject& stages = FullPanel(engine, root, "MarathonStagePanel", "MARATHON");
    gui.MarathonStagePanel = &stages;
    Command(engine, stages, gui, "Stage1MarathonButton", 380, "STAGE 1", COMMAND(OnStage1MarathonClicked));
    Command(engine, stages, gui, "Stage2MarathonButton", 500, "STAGE 2", COMMAND(OnStage2MarathonClicked));
    Command(engine, stages, gui, "Stage3MarathonButton", 620, "STAGE 3", COMMAND(OnStage3MarathonClicked));
    Command(engine, stages, gui, "StagesMenuButton", 800, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // The two pop-ups lie over another panel.
    gui.InfoPanel = &PopupPanel(engine, root, "InfoPanel", "Open 15 levels of stage 1 to fly a marathon.",
                                COMMAND(OnOKInfoPanelClicked), gui);
    gui.infoLabel = gui.InfoPanel->FindDescendant("InfoPanelText")->Get<Label>();
    gui.InfoMarathonPanel = &PopupPanel(engine, root, "InfoMarathonPanel",
                                        "Stages 2 and 3 are flown at NORMAL difficulty.",
                                        COMMAND(OnOKInfoMarathonPanelClicked), gui);
}

#undef COMMAND

}  // namespace

void BuildStartScene(Engine& engine) {
    SceneObject& hub = engine.CreateObject("GameMaster");
    hub.Add<GameMaster>();
    hub.Add<DontDestroyOnLoad>();

    SceneObject& screens = engine.CreateObject("GUIManager");
    GUIManager& gui = screens.Add<GUIManager>();
    screens.Add<DontDestroyOnLoad>();
    BuildScreens(engine, screens, gui);
}
