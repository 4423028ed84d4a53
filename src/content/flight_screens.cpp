// The screens of a flight: the in-game display, the win, the pause and the crash over the frozen
// flight with where the player stands, the coming-soon screen and the marathon's result.
#include "content/screen_parts.h"
#include "content/sounds.h"
#include "platform/engine/audio.h"
#include "platform/engine/effects.h"
#include "ui/flight_figures.h"
#include "ui/gui_manager.h"
#include "ui/hud_readout.h"
#include "ui/panel_feedback.h"

using namespace UiKit;
using namespace ScreenParts;

namespace {

constexpr Color kGold{1, 0.85f, 0.35f, 1};
constexpr Color kKeys{0.75f, 0.85f, 1, 1};

/// The top of the in-game display, left of the pause button: level, attempt and progress in LEVELS
/// mode; the height and the best on the stage's board in MARATHON mode.
void BuildReadout(Engine& engine, SceneObject& hud, GUIManager& gui) {
    constexpr Color kStrip{0.02f, 0.03f, 0.1f, 0.45f};
    HudReadout& readout = hud.Add<HudReadout>();
    SceneObject& strip = MakePanel(engine, &hud, "hudLevelStrip", {30, 30, 550, 96}, kStrip, 11);
    readout.levelStrip = &strip;
    readout.levelLabel = &MakeLabel(engine, strip, "hudLevelLabel", {50, 36, 250, 46}, "", 32);
    readout.levelLabel->align = TextAlign::Left;
    readout.attemptLabel =
        &MakeLabel(engine, strip, "hudAttemptLabel", {300, 36, 262, 46}, "", 28, {1, 1, 1, 0.85f});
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
    gui.heightLabelInGame =
        &MakeLabel(engine, heightDisplay, "heightLabelInGame", {30, 30, 300, 90}, "0 m", 48);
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

/// Where the player stands, on a screen over the frozen flight: the level and attempt (or the
/// marathon's stage), the height and the way done, and the keys that work there.
void Figures(Engine& engine, SceneObject& panel, float top, std::string keys, std::string marathonKeys,
             float keysAt) {
    FlightFigures& figures = panel.Add<FlightFigures>();
    const std::string name = panel.Name();
    figures.standing = &MakeLabel(engine, panel, name + "Standing", Centered(top, 680, 56), "", 40, kGold);
    figures.climb = &MakeLabel(engine, panel, name + "Climb", Centered(top + 60, 680, 50), "", 34);
    SceneObject& bar = engine.CreateObject(name + "Progress", &panel);
    figures.bar = &bar.Add<ProgressBar>();
    figures.bar->rect = Centered(top + 124, 460, 14);
    figures.bar->depth = 12;
    figures.bar->background = {1, 1, 1, 0.18f};
    figures.bar->fill = {1, 0.6f, 0.2f, 1};
    figures.keys = std::move(keys);
    figures.marathonKeys = std::move(marathonKeys);
    figures.hint = &MakeLabel(engine, panel, name + "Keys", Centered(keysAt, 680, 50), "", 30, kKeys);
}

}  // namespace

void BuildFlightScreens(Engine& engine, SceneObject& root, GUIManager& gui) {
    gui.ExplodePFX = &Explode;

    // In-game display: transparent, so the sky and the touch zones show through.
    SceneObject& hud = MakePanel(engine, &root, "HUDPanel", kFullScreen, {0, 0, 0, 0}, 10);
    gui.HUDPanel = &hud;
    // In a flight keys steer; P and Escape pause, so the focus leaves this button alone.
    MakeButton(
        engine, hud, "PauseButton", {600, 30, 90, 90}, "II", "OnPauseClicked",
        [&gui] { gui.OnPauseClicked(); }, kQuietButtonColor)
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
        SceneObject& star =
            MakeSprite(engine, won, "star" + std::to_string(s + 1), starAt[s], "star").Object();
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
    Command(engine, won, gui, "NextLevelButton", 800, "NEXT LEVEL", SKY_COMMAND(OnNextLevelClicked));
    Command(engine, won, gui, "WonMenuButton", 920, "MENU", SKY_COMMAND(OnMainMenuClicked),
            kQuietButtonColor);
    Command(engine, won, gui, "WonWatchButton", 1040, "WATCH", SKY_COMMAND(OnWatchClicked),
            kQuietButtonColor);

    // Paused, over the frozen flight.
    SceneObject& pause = FullPanel(engine, root, "PausePanel", "PAUSED");
    gui.PausePanel = &pause;
    OverTheWorld(pause, {0.03f, 0.04f, 0.12f, 0.4f}, {0.03f, 0.04f, 0.12f, 0.7f}, 0);
    Figures(engine, pause, 290, "P resume   R restart the level", "P resume   R start again", 760);
    Command(engine, pause, gui, "ResumeButton", 500, "RESUME", SKY_COMMAND(OnResumeClicked));
    Command(engine, pause, gui, "PauseMenuButton", 620, "MENU", SKY_COMMAND(OnMainMenuClicked),
            kQuietButtonColor);

    // Coming soon: the levels ran out.
    SceneObject& soon = FullPanel(engine, root, "SoonPanel", "MORE SOON!");
    gui.SoonPanel = &soon;
    OverTheWorld(soon, {0.02f, 0.02f, 0.08f, 0.35f}, {0.02f, 0.03f, 0.1f, 0.78f}, 0.6f);
    MakeLabel(engine, soon, "SoonText", Centered(320, 680, 60), "New levels are on their way.", 36);
    gui.attemptsSoonLabel = &MakeLabel(engine, soon, "attemptsSoonLabel", Centered(420, 680, 60), "", 40);
    Command(engine, soon, gui, "SoonMenuButton", 800, "MENU", SKY_COMMAND(OnMainMenuClicked),
            kQuietButtonColor);

    // Crashed in a level, over the frozen flight.
    SceneObject& retry = FullPanel(engine, root, "RetryPanel", "CRASHED!");
    gui.RetryPanel = &retry;
    OverTheWorld(retry, {0.06f, 0.02f, 0.05f, 0.32f}, {0.04f, 0.02f, 0.06f, 0.7f}, 0.45f);
    Figures(engine, retry, 270, "R retry", "", 880);
    Command(engine, retry, gui, "RetryButton", 500, "RETRY", SKY_COMMAND(OnRetryButtonClicked));
    Command(engine, retry, gui, "RetryMenuButton", 620, "MENU", SKY_COMMAND(OnMainMenuClicked),
            kQuietButtonColor);
    Command(engine, retry, gui, "RetryWatchButton", 740, "WATCH", SKY_COMMAND(OnWatchClicked),
            kQuietButtonColor);

    // Marathon result.
    SceneObject& marathon = FullPanel(engine, root, "MarathonPanel", "MARATHON OVER");
    gui.MarathonPanel = &marathon;
    OverTheWorld(marathon, {0.02f, 0.02f, 0.08f, 0.4f}, {0.02f, 0.03f, 0.1f, 0.8f}, 0.5f);
    marathon.Add<AudioSource>().clip = Sounds::MarathonPanelChime();
    MakeLabel(engine, marathon, "HeightCaption", Centered(300, 680, 60), "You climbed", 36);
    gui.heightLabel = &MakeLabel(engine, marathon, "heightLabel", Centered(370, 680, 100), "0 m", 72);
    MarathonBestMark& best = marathon.Add<MarathonBestMark>();
    best.mark = &MakeLabel(engine, marathon, "newBestLabel", Centered(478, 680, 60), "NEW BEST!", 44, kGold);
    best.mark->Object().SetActive(false);
    Command(engine, marathon, gui, "RetryMarathonButton", 600, "FLY AGAIN",
            SKY_COMMAND(RetryMarathonClicked));
    Command(engine, marathon, gui, "MarathonMenuButton", 720, "MENU", SKY_COMMAND(OnMainMenuClicked),
            kQuietButtonColor);
    Command(engine, marathon, gui, "MarathonWatchButton", 840, "WATCH", SKY_COMMAND(OnWatchClicked),
            kQuietButtonColor);
    MakeLabel(engine, marathon, "MarathonKeys", Centered(960, 680, 50), "R fly again", 30, kKeys);
}
