// The start-up scene "loadMain": the hub's object and the screen manager's object with every panel.
#include "content/scenes.h"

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
#include "progress/level_browser.h"
#include "progress/level_info.h"
#include "progress/stage_manager.h"
#include "replay/ghost.h"
#include "services/games_notices.h"
#include "services/gpg_init.h"
#include "services/player_name_field.h"
#include "ui/gui_manager.h"
#include "ui/hud_readout.h"
#include "ui/panel_feedback.h"
#include "ui/toggle_sprite.h"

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

/// A full-screen panel with its title. Its backdrop hides the world's shapes; with the effects on it
/// lets a little of the sky through.
SceneObject& FullPanel(Engine& engine, SceneObject& root, std::string name, std::string title) {
    SceneObject& panel = MakePanel(engine, &root, std::move(name), kFullScreen, kPanelColor, 10);
    Backdrop& backdrop = panel.Add<Backdrop>();
    backdrop.top = {0.04f, 0.06f, 0.17f, 0.78f};
    backdrop.bottom = {0.03f, 0.04f, 0.12f, 0.9f};
    MakeLabel(engine, panel, panel.Name() + "Title", Centered(140, 680, 110), std::move(title), 72,
              {1, 0.85f, 0.35f, 1});
    panel.SetActive(false);
    return panel;
}

/// A result screen over the world: see-through enough for what goes on behind it, its content
/// rising into place as it is shown.
void OverTheWorld(SceneObject& panel, Color top, Color bottom, float seconds) {
    Backdrop& backdrop = *panel.Get<Backdrop>();
    backdrop.top = top;
    backdrop.bottom = bottom;
    if (seconds <= 0) return;
    WidgetMotion& slide = panel.Add<WidgetMotion>();
    slide.kind = WidgetMotion::Kind::SlideIn;
    slide.seconds = seconds;
    slide.distance = 220;
}

/// The three outlines a level's stars fill; drawn under the stars, so a star not won shows its outline.
void StarOutlines(Engine& engine, SceneObject& parent, const std::string& prefix, const Rect (&at)[3], int depth) {
    for (int s = 0; s < 3; ++s) {
        Sprite& outline = MakeSprite(engine, parent, prefix + std::to_string(s + 1), at[s], "star_empty");
        outline.depth = depth;
    }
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

/// The three grids under the levels panel: buttons "Level1" to "Level48" with a lock, a label and
/// three stars each, and the page buttons "PreviousPage" and "NextPage".
void BuildLevelGrids(Engine& engine, SceneObject& levelsPanel, StageManager& stages) {
    constexpr float kCell = 160, kButton = 130, kLeft = 70, kTop = 300;
    SceneObject** grids[] = {&stages.Stage1GRID, &stages.Stage2GRID, &stages.Stage3GRID};
    for (int stage = 1; stage <= 3; ++stage) {
        SceneObject& grid = MakePanel(engine, &levelsPanel, "Stage" + std::to_string(stage) + "GRID",
                                      {0, 240, kCanvasWidth, 760}, {0, 0, 0, 0}, 11);
        *grids[stage - 1] = &grid;
        MakeLabel(engine, grid, "StageTitle" + std::to_string(stage), Centered(240, 680, 50),
                  "STAGE " + std::to_string(stage), 40);
        for (int i = 0; i < 16; ++i) {
            int number = (stage - 1) * 16 + i + 1;
            Rect cell{kLeft + (i % 4) * kCell, kTop + (i / 4) * 180.0f, kButton, kButton};
            Button& button = MakeButton(engine, grid, "Level" + std::to_string(number), cell, "", "OnClick", nullptr,
                                        kQuietButtonColor);
            SceneObject& object = button.Object();
            LevelInfo& info = object.Add<LevelInfo>();
            info.LevelIndex = number;
            info.StageIndex = stage;
            button.AddOnClick("OnClick", [&info] { info.OnClick(); });
            WidgetMotion& shake = object.Add<WidgetMotion>();
            shake.kind = WidgetMotion::Kind::Shake;
            shake.seconds = 0.4f;
            shake.distance = 12;
            Label& label =
                MakeLabel(engine, object, "levelLabel", {cell.x, cell.y + 10, cell.w, 70}, std::to_string(number), 48);
            MakeSprite(engine, object, "lock", {cell.x + 35, cell.y + 20, 60, 60}, "lock");
            const Rect starAt[3] = {{cell.x + 12, cell.y + 88, 32, 32},
                                    {cell.x + 50, cell.y + 88, 32, 32},
                                    {cell.x + 88, cell.y + 88, 32, 32}};
            // Under the label, so they go with it: shown on open levels, hidden with a lock.
            StarOutlines(engine, label.Object(), "starOutline", starAt, label.depth);
            for (int s = 0; s < 3; ++s) {
                Sprite& star = MakeSprite(engine, object, "star" + std::to_string(s + 1), starAt[s], "star");
                (s == 0 ? info.star1 : s == 1 ? info.star2 : info.star3) = &star.Object();
                star.Object().SetActive(false);
            }
        }
        if (stage > 1) grid.SetActive(false);
    }
    for (const char* name : {"PreviousPage", "NextPage"}) {
        bool next = std::string(name) == "NextPage";
        Button& page = MakeButton(engine, levelsPanel, name, {next ? 460.0f : 60.0f, 1020, 200, 90}, next ? ">" : "<",
                                  "OnClick", nullptr, kQuietButtonColor);
        LevelBrowser& browser = page.Object().Add<LevelBrowser>();
        page.AddOnClick("OnClick", [&browser] { browser.OnClick(); });
        page.Object().Add<PageDimmer>().next = next;
    }
}

/// The top of the in-game display, left of the pause button: level, attempt and progress in LEVELS
/// mode; the height and the best on the stage's board in MARATHON mode.
void BuildReadout(Engine& engine, SceneObject& hud, GUIManager& gui) {
    constexpr Color kStrip{0.02f, 0.03f, 0.1f, 0.45f};
    HudReadout& readout = hud.Add<HudReadout>();
    SceneObject& strip = MakePanel(engine, &hud, "hudLevelStrip", {30, 30, 550, 96}, kStrip, 11);
    readout.levelStrip = &strip;
    readout.levelLabel = &MakeLabel(engine, strip, "hudLevelLabel", {50, 36, 250, 46}, "", 32);
    readout.levelLabel->align = TextAlign::Left;
    readout.attemptLabel = &MakeLabel(engine, strip, "hudAttemptLabel", {300, 36, 262, 46}, "", 28, {1, 1, 1, 0.85f});
    readout.attemptLabel->align = TextAlign::Right;
    SceneObject& bar = engine.CreateObject("hudProgress", &strip);
    readout.progress = &bar.Add<ProgressBar>();
    readout.progress->rect = {50, 94, 510, 12};
    readout.progress->depth = 12;
    readout.progress->background = {1, 1, 1, 0.15f};
    readout.progress->fill = {1, 0.6f, 0.2f, 1};
    readout.progressMarker = &MakeSprite(engine, strip, "hudProgressRocket", {50 - 8, 80, 16, 40}, "rocket");

    SceneObject& heightDisplay = MakePanel(engine, &hud, "heightDisplay", {30, 30, 550, 90}, kStrip, 11);
    gui.heightDisplay = &heightDisplay;
    gui.heightLabelInGame = &MakeLabel(engine, heightDisplay, "heightLabelInGame", {30, 30, 300, 90}, "0 m", 48);
    readout.bestLabel = &MakeLabel(engine, heightDisplay, "hudBestLabel", {330, 30, 230, 90}, "", 28);
    readout.bestLabel->align = TextAlign::Right;
    readout.bestLabel->Object().SetActive(false);
}

/// The win's explosion where the rocket was: a white flash, a golden burst and a slower red one.
void Explode(SceneObject& at) {
    struct Burst {
        Color color;
        int sparks;
        float speed, lifetime;
    };
    const Burst bursts[] = {
        {{1, 0.97f, 0.85f, 1}, 110, 8, 0.6f},
        {{1, 0.78f, 0.22f, 1}, 160, 5.5f, 1.7f},
        {{1, 0.38f, 0.28f, 1}, 90, 3, 2.1f},
    };
    Engine& engine = at.GetEngine();
    int index = 0;
    for (const Burst& b : bursts) {
        // An object draws one burst: the first goes on the template's own object, the others on children.
        SceneObject* part = &at;
        if (index++ > 0) part = &engine.CreateObject(at.Name() + "Burst" + std::to_string(index), &at);
        ParticleEffect& fx = part->Add<ParticleEffect>();
        fx.color = b.color;
        fx.sparks = b.sparks;
        fx.speed = b.speed;
        fx.lifetime = b.lifetime;
    }
}

void BuildScreens(Engine& engine, SceneObject& root, GUIManager& gui, StageManager& stages) {
    gui.ExplodePFX = &Explode;
    // Music and jingles sit on the screen manager's object and live with it.
    gui.mainLoop = &MakeSound(engine, root, "mainLoop", Sounds::MenuLoop(), true);
    gui.ingameLoop = &MakeSound(engine, root, "ingameLoop", Sounds::InFlightLoop(), true);
    gui.winAudio = &MakeSound(engine, root, "winAudio", Sounds::WinJingle(), false);
    gui.loseAudio = &MakeSound(engine, root, "loseAudio", Sounds::LossJingle(), false);
    PressFeedback& press = root.Add<PressFeedback>();
    press.click = &MakeSound(engine, root, "clickAudio", Sounds::Click(), false);
    press.locked = &MakeSound(engine, root, "lockedAudio", Sounds::LockedKnock(), false);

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

    // Level grid: one page of 16 level buttons per stage, and the two page buttons.
    SceneObject& levels = FullPanel(engine, root, "LevelsPanel", "LEVELS");
    gui.LevelsPanel = &levels;
    BuildLevelGrids(engine, levels, stages);
    MakeButton(engine, levels, "LevelsMenuButton", {275, 1020, 170, 90}, "MENU", "OnMainMenuClicked",
               [&gui] { gui.OnMainMenuClicked(); }, kQuietButtonColor);

    // In-game display: transparent, so the sky and the touch zones show through.
    SceneObject& hud = MakePanel(engine, &root, "HUDPanel", kFullScreen, {0, 0, 0, 0}, 10);
    gui.HUDPanel = &hud;
    // In a flight keys steer; P and Escape pause, so the focus leaves this button alone.
    MakeButton(engine, hud, "PauseButton", {600, 30, 90, 90}, "II", "OnPauseClicked", [&gui] { gui.OnPauseClicked(); },
               kQuietButtonColor)
        .focusable = false;
    BuildReadout(engine, hud, gui);
    SceneObject& healthBar = engine.CreateObject("HealthBar", &hud);
    gui.HealthBar = &healthBar.Add<ProgressBar>();
    gui.HealthBar->rect = {30, 1230, 0, 0};
    gui.heightDisplay->SetActive(false);
    hud.SetActive(false);

    // Level won.
    SceneObject& won = FullPanel(engine, root, "WONPanel", "WELL DONE!");
    gui.WONPanel = &won;
    OverTheWorld(won, {0.02f, 0.02f, 0.08f, 0.12f}, {0.02f, 0.03f, 0.1f, 0.6f}, 0.6f);
    won.Add<AudioSource>().clip = Sounds::WinPanelChime();
    gui.levelLabel = &MakeLabel(engine, won, "levelLabel", Centered(280, 680, 70), "", 48);
    const Rect starAt[3] = {{150, 400, 130, 130}, {295, 370, 130, 130}, {440, 400, 130, 130}};
    StarOutlines(engine, won, "starOutline", starAt, 11);
    SceneObject** stars[] = {&gui.star1, &gui.star2, &gui.star3};
    for (int s = 0; s < 3; ++s) {
        SceneObject& star = MakeSprite(engine, won, "star" + std::to_string(s + 1), starAt[s], "star").Object();
        // One after another, once the panel has risen, each with its ping.
        WidgetMotion& pop = star.Add<WidgetMotion>();
        pop.kind = WidgetMotion::Kind::Pop;
        pop.delay = 0.55f + 0.25f * static_cast<float>(s);
        pop.seconds = 0.35f;
        star.Add<AudioSource>().clip = Sounds::StarPop(s + 1);
        star.Add<StarChime>();
        *stars[s] = &star;
    }
    gui.attemptsLabel = &MakeLabel(engine, won, "attemptsLabel", Centered(580, 680, 60), "", 40);
    gui.timeTakenLabel = &MakeLabel(engine, won, "timeTakenLabel", Centered(650, 680, 50), "", 32);
    Command(engine, won, gui, "NextLevelButton", 800, "NEXT LEVEL", COMMAND(OnNextLevelClicked));
    Command(engine, won, gui, "WonMenuButton", 920, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);
    Command(engine, won, gui, "WonWatchButton", 1040, "WATCH", COMMAND(OnWatchClicked), kQuietButtonColor);

    // Paused.
    SceneObject& pause = FullPanel(engine, root, "PausePanel", "PAUSED");
    gui.PausePanel = &pause;
    OverTheWorld(pause, {0.03f, 0.04f, 0.12f, 0.6f}, {0.03f, 0.04f, 0.12f, 0.85f}, 0);
    Command(engine, pause, gui, "ResumeButton", 500, "RESUME", COMMAND(OnResumeClicked));
    Command(engine, pause, gui, "PauseMenuButton", 620, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Help, shown before the level grid and before a marathon.
    SceneObject& help = FullPanel(engine, root, "HelpPanel", "HOW TO FLY");
    gui.HelpPanel = &help;
    MakeLabel(engine, help, "HelpLine1", Centered(270, 680, 50), "Hold the left or right half of the", 34);
    MakeLabel(engine, help, "HelpLine2", Centered(320, 680, 50), "screen, or Left / Right (A / D), to steer.", 34);
    MakeLabel(engine, help, "HelpLine3", Centered(370, 680, 50), "Miss the obstacles, reach the finish.", 34);
    MakeLabel(engine, help, "HelpKeys", Centered(440, 680, 50), "P pause   M mute   Esc back", 30,
              {0.75f, 0.85f, 1, 1});
    MakeLabel(engine, help, "HelpDifficultyCaption", Centered(540, 680, 50), "Difficulty", 34);
    PopupList& helpList = MakePopup(engine, help, "DifficultyPopupHelp", Centered(600, 360, 80), {"EASY", "NORMAL"});
    helpList.AddOnChange("OnDifficultyChangedHelp", [&gui] { gui.OnDifficultyChangedHelp(); });
    gui.DifficultyPopupHelp = &helpList.Object();
    Button& tip = MakeButton(engine, help, "HelpTipButton", Centered(700, 360, 70), "", "OnClick", nullptr,
                             kQuietButtonColor);
    ToggleSprite& tipPicture = tip.Object().Add<ToggleSprite>();
    tipPicture.sprite = &MakeSprite(engine, tip.Object(), "HelpTip", Centered(700, 360, 70), "tip_steer");
    tipPicture.spriteName_On = "tip_steer";
    tipPicture.spriteName_Off = "tip_finish";
    tipPicture.isOn = true;
    tip.AddOnClick("OnClick", [&tipPicture] { tipPicture.OnClick(); });
    Command(engine, help, gui, "HelpOKButton", 800, "OK", COMMAND(OnHelpOKClick));
    Command(engine, help, gui, "HelpMenuButton", 920, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Coming soon: the levels ran out.
    SceneObject& soon = FullPanel(engine, root, "SoonPanel", "MORE SOON!");
    gui.SoonPanel = &soon;
    OverTheWorld(soon, {0.02f, 0.02f, 0.08f, 0.35f}, {0.02f, 0.03f, 0.1f, 0.78f}, 0.6f);
    MakeLabel(engine, soon, "SoonText", Centered(320, 680, 60), "New levels are on their way.", 36);
    gui.attemptsSoonLabel = &MakeLabel(engine, soon, "attemptsSoonLabel", Centered(420, 680, 60), "", 40);
    Command(engine, soon, gui, "SoonMenuButton", 800, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // Crashed in a level.
    SceneObject& retry = FullPanel(engine, root, "RetryPanel", "CRASHED!");
    gui.RetryPanel = &retry;
    OverTheWorld(retry, {0.06f, 0.02f, 0.05f, 0.45f}, {0.04f, 0.02f, 0.06f, 0.82f}, 0.45f);
    Command(engine, retry, gui, "RetryButton", 500, "RETRY", COMMAND(OnRetryButtonClicked));
    Command(engine, retry, gui, "RetryMenuButton", 620, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);
    Command(engine, retry, gui, "RetryWatchButton", 740, "WATCH", COMMAND(OnWatchClicked), kQuietButtonColor);

    // Marathon result.
    SceneObject& marathon = FullPanel(engine, root, "MarathonPanel", "MARATHON OVER");
    gui.MarathonPanel = &marathon;
    OverTheWorld(marathon, {0.02f, 0.02f, 0.08f, 0.4f}, {0.02f, 0.03f, 0.1f, 0.8f}, 0.5f);
    marathon.Add<AudioSource>().clip = Sounds::MarathonPanelChime();
    MakeLabel(engine, marathon, "HeightCaption", Centered(300, 680, 60), "You climbed", 36);
    gui.heightLabel = &MakeLabel(engine, marathon, "heightLabel", Centered(370, 680, 100), "0 m", 72);
    Command(engine, marathon, gui, "RetryMarathonButton", 600, "FLY AGAIN", COMMAND(RetryMarathonClicked));
    Command(engine, marathon, gui, "MarathonMenuButton", 720, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);
    Command(engine, marathon, gui, "MarathonWatchButton", 840, "WATCH", COMMAND(OnWatchClicked),
            kQuietButtonColor);

    // Settings.
    SceneObject& settings = FullPanel(engine, root, "SettingsPanel", "SETTINGS");
    gui.SettingsPanel = &settings;
    MakeLabel(engine, settings, "DifficultyCaption", Centered(300, 680, 50), "Difficulty", 34);
    PopupList& list = MakePopup(engine, settings, "DifficultyPopup", Centered(360, 360, 80), {"EASY", "NORMAL"});
    list.AddOnChange("OnDifficultyChanged", [&gui] { gui.OnDifficultyChanged(); });
    gui.DifficultyPopup = &list.Object();
    Toggle& audio = MakeToggle(engine, settings, "AudioToggle", Centered(500, 360, 80), "SOUND");
    audio.AddOnChange("OnAudioChanged", [&gui] { gui.OnAudioChanged(); });
    gui.AudioToggle = &audio.Object();
    Toggle& music = MakeToggle(engine, settings, "MusicToggle", Centered(610, 360, 80), "MUSIC");
    music.AddOnChange("OnMusicChanged", [&gui] { gui.OnMusicChanged(); });
    gui.MusicToggle = &music.Object();
    Toggle& ghost = MakeToggle(engine, settings, "GhostToggle", Centered(720, 360, 80), "GHOST");
    GhostSwitch& ghostSwitch = ghost.Object().Add<GhostSwitch>();
    ghost.AddOnChange("OnGhostChanged", [&ghostSwitch] { ghostSwitch.OnChanged(); });
    MakeLabel(engine, settings, "PlayerNameCaption", Centered(835, 680, 40), "Your name on the leaderboards", 30);
    MakeTextField(engine, settings, "PlayerNameField", Centered(880, 460, 80)).Object().Add<PlayerNameField>();
    Command(engine, settings, gui, "SettingsBackButton", 1020, "BACK", COMMAND(OnBackFromSettings), kQuietButtonColor);

    // Marathon stage choice.
    SceneObject& stageChoice = FullPanel(engine, root, "MarathonStagePanel", "MARATHON");
    gui.MarathonStagePanel = &stageChoice;
    Command(engine, stageChoice, gui, "Stage1MarathonButton", 380, "STAGE 1", COMMAND(OnStage1MarathonClicked));
    Command(engine, stageChoice, gui, "Stage2MarathonButton", 500, "STAGE 2", COMMAND(OnStage2MarathonClicked));
    Command(engine, stageChoice, gui, "Stage3MarathonButton", 620, "STAGE 3", COMMAND(OnStage3MarathonClicked));
    Command(engine, stageChoice, gui, "StagesMenuButton", 800, "MENU", COMMAND(OnMainMenuClicked), kQuietButtonColor);

    // The two pop-ups lie over another panel.
    gui.InfoPanel = &PopupPanel(engine, root, "InfoPanel", "Open 15 levels of stage 1 to fly a marathon.",
                                COMMAND(OnOKInfoPanelClicked), gui);
    gui.infoLabel = gui.InfoPanel->FindDescendant("InfoPanelText")->Get<Label>();
    gui.InfoMarathonPanel = &PopupPanel(engine, root, "InfoMarathonPanel",
                                        "Stages 2 and 3 are flown at NORMAL difficulty.",
                                        COMMAND(OnOKInfoMarathonPanelClicked), gui);

    // The games service's notices lie over every screen and let taps through.
    GamesNotices& notices = root.Add<GamesNotices>();
    notices.panel = &MakePanel(engine, &root, "NoticePanel", Centered(1050, 660, 96), {0.08f, 0.08f, 0.14f, 0.94f}, 60);
    notices.label = &MakeLabel(engine, *notices.panel, "noticeLabel", Centered(1050, 620, 96), "", 30);
    notices.panel->SetActive(false);
}

#undef COMMAND

}  // namespace

void BuildStartScene(Engine& engine) {
    SceneObject& hub = engine.CreateObject("GameMaster");
    GameMaster& master = hub.Add<GameMaster>();
    master.AllSkyTextures = Sky::Pictures();
    master.CloudSaveImage = Sprites::CloudSaveCover();
    StageManager& stages = hub.Add<StageManager>();
    hub.Add<GPGInit>();
    hub.Add<DontDestroyOnLoad>();

    AddSprites(engine.Widgets());
    SceneObject& screens = engine.CreateObject("GUIManager");
    GUIManager& gui = screens.Add<GUIManager>();
    screens.Add<DontDestroyOnLoad>();
    BuildScreens(engine, screens, gui, stages);

    // A soft tick each time keys or a pad move the focus, under the sound switch.
    AudioSource& tick = MakeSound(engine, screens, "focusTick", Sounds::FocusTick(), false);
    engine.Widgets().OnFocusMoved([&tick] {
        if (Settings().GetInt(GameConstants::PREF_AUDIO, 1) == 1) tick.Play();
    });
}
