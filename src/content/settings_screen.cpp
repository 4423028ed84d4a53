// The settings screen: the difficulty, the sound and music switches with their volume levels, the
// ghost and the game's own content in the ads' places, and the player's name.
#include "content/screen_parts.h"
#include "platform/engine/audio.h"
#include "platform/engine/widgets.h"
#include "replay/ghost.h"
#include "services/player_name_field.h"
#include "ui/gui_manager.h"
#include "ui/house_ads.h"
#include "ui/volume_control.h"

using namespace UiKit;
using namespace ScreenParts;

namespace {

/// A switch and, beside it, its volume level: a minus, the level's bar with its percent, a plus.
Toggle& SwitchWithVolume(Engine& engine, SceneObject& panel, const std::string& name,
                         const std::string& caption, float y, AudioGroup group, const std::string& command) {
    // The switch takes x 40 to 340 and the volume holder 360 to 660. Inside the holder stand the
    // minus at 365, the label and the bar from about 445 to 575, and the plus at 585, so nothing
    // overlaps.
    Toggle& toggle = MakeToggle(engine, panel, name, {40, y, 300, 80}, caption);
    SceneObject& holder = MakePanel(engine, &panel, name + "Volume", {360, y, 300, 80}, {0, 0, 0, 0}, 11);
    // One VolumeControl on the holder serves both buttons, the label and the bar. The buttons
    // capture it by reference, so it has to last as long as they do.
    VolumeControl& volume = holder.Add<VolumeControl>();
    volume.group = group;
    volume.label = &MakeLabel(engine, holder, name + "VolumeLabel", {445, y + 4, 130, 36}, "", 26);
    SceneObject& bar = engine.CreateObject(name + "VolumeBar", &holder);
    volume.bar = &bar.Add<ProgressBar>();
    volume.bar->rect = {450, y + 48, 120, 14};
    volume.bar->depth = 12;
    volume.bar->background = {1, 1, 1, 0.18f};
    volume.bar->fill = {0.3f, 0.85f, 0.4f, 1};
    // The command's name is put together from the caller's prefix: "OnSoundVolume" becomes
    // "OnSoundVolumeDown" here and "OnSoundVolumeUp" below, so each switch needs a prefix of its
    // own.
    MakeButton(
        engine, holder, name + "VolumeDown", {365, y + 5, 70, 70}, "\xE2\x88\x92", command + "Down",
        [&volume] { volume.Step(-1); }, kQuietButtonColor);  // a minus sign
    MakeButton(
        engine, holder, name + "VolumeUp", {585, y + 5, 70, 70}, "+", command + "Up",
        [&volume] { volume.Step(+1); }, kQuietButtonColor);
    return toggle;
}

}  // namespace

// Lays the screen out from top to bottom and connects each control to whatever handles its change:
// GUIManager for the difficulty, sound, music and tips, and components on the controls' own
// objects for the ghost and the name.
void BuildSettingsScreen(Engine& engine, SceneObject& root, GUIManager& gui) {
    SceneObject& settings = FullPanel(engine, root, "SettingsPanel", "SETTINGS");
    gui.SettingsPanel = &settings;
    MakeLabel(engine, settings, "DifficultyCaption", Centered(262, 680, 50), "Difficulty", 34);
    PopupList& list =
        MakePopup(engine, settings, "DifficultyPopup", Centered(316, 360, 80), {"EASY", "NORMAL"});
    list.AddOnChange("OnDifficultyChanged", [&gui] { gui.OnDifficultyChanged(); });
    // gui is given the scene object and not the PopupList itself; the sound and music switches are
    // handed over in the same way.
    gui.DifficultyPopup = &list.Object();

    // The sound row is at y 430 and the music row at 530; each is 80 high, which leaves 20 between
    // them.
    Toggle& audio =
        SwitchWithVolume(engine, settings, "AudioToggle", "SOUND", 430, AudioGroup::Sound, "OnSoundVolume");
    audio.AddOnChange("OnAudioChanged", [&gui] { gui.OnAudioChanged(); });
    gui.AudioToggle = &audio.Object();
    Toggle& music =
        SwitchWithVolume(engine, settings, "MusicToggle", "MUSIC", 530, AudioGroup::Music, "OnMusicVolume");
    music.AddOnChange("OnMusicChanged", [&gui] { gui.OnMusicChanged(); });
    gui.MusicToggle = &music.Object();

    Toggle& ghost = MakeToggle(engine, settings, "GhostToggle", {40, 630, 300, 80}, "GHOST");
    // The switch's logic sits on the toggle's own object, so a change goes straight to GhostSwitch
    // and not through gui.
    GhostSwitch& ghostSwitch = ghost.Object().Add<GhostSwitch>();
    ghost.AddOnChange("OnGhostChanged", [&ghostSwitch] { ghostSwitch.OnChanged(); });
    // The game's own tips and news where a phone would show ads; on unless the player turned them off.
    Toggle& house = MakeToggle(engine, settings, "HouseAdsToggle", {380, 630, 300, 80}, "TIPS");
    // gui handles the change, but unlike the sound and music switches this toggle is not stored in
    // one of its fields here.
    house.AddOnChange("OnHouseAdsChanged", [&gui] { gui.OnHouseAdsChanged(); });

    MakeLabel(engine, settings, "PlayerNameCaption", Centered(742, 680, 40), "Your name on the leaderboards",
              30);
    TextField& name = MakeTextField(engine, settings, "PlayerNameField", Centered(788, 460, 80));
    PlayerNameField& field = name.Object().Add<PlayerNameField>();
    // The note is a child of the settings panel, not of the text field, and the name field reaches
    // it through this pointer. Its text is fixed here, so only its visibility has to change later.
    field.fullNote = &MakeLabel(engine, settings, "PlayerNameFull", Centered(874, 680, 40),
                                PlayerNameField::kFullText, 26, {1, 0.8f, 0.45f, 1});
    // Hidden from the start, so the note does not show when the screen is first opened.
    field.fullNote->Object().SetActive(false);
    // SKY_COMMAND expands to two arguments, the text "OnBackFromSettings" and the pointer to that
    // method, which fill Command's command and method parameters.
    Command(engine, settings, gui, "SettingsBackButton", 1020, "BACK", SKY_COMMAND(OnBackFromSettings),
            kQuietButtonColor);
}
