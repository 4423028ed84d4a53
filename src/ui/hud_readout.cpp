/*
 * Copies the hub's flight state into the display every frame, through helpers that write only what
 * has changed. The mode decides whether the level strip or the marathon's best is filled. The best
 * is requested once for each load of the game scene and lands in a shared record, which later
 * frames read when it is answered.
 */
#include "ui/hud_readout.h"

#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_client.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "services/gpg_services.h"
#include "ui/flight_figures.h"

namespace {

constexpr int kGameScenePosition = 2;

void Show(SceneObject* object, bool shown) {
    if (object && object->ActiveSelf() != shown) object->SetActive(shown);
}

void SetText(Label* label, std::string text) {
    if (label && label->text != text) label->text = std::move(text);
}

}  // namespace

const std::string& HudReadout::MarathonBoard() {
    const GameMaster* hub = GameMaster::Instance();
    const StageManager* stages = hub ? hub->stageManager : nullptr;
    // At EASY the stage does not matter, and without a stage manager the same board serves. At
    // NORMAL, a stage other than 2 or 3 falls through to the last line.
    if (!stages || stages->gameDifficulty == StageManager::Difficulty::EASY) return GPGServices::MarathonCasualChamp_LB;
    if (stages->CurrentMarathonStage == 2) return GPGServices::Marathon17_32_LB;
    if (stages->CurrentMarathonStage == 3) return GPGServices::Marathon33_48_LB;
    return GPGServices::MarathonChamp_LB;
}

std::optional<std::int64_t> HudReadout::BoardBest() const {
    if (!best_ || !best_->answered || !best_->ok) return std::nullopt;
    return best_->height;
}

void HudReadout::OnFrame() {
    const GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    const bool levels = hub->GAMEMODE == GameMaster::GameMode::LEVELS;
    Show(levelStrip, levels);
    if (levels)
        FillLevels(*hub);
    else
        FillMarathon(*hub);
}

void HudReadout::FillLevels(const GameMaster& hub) {
    SetText(levelLabel, "LEVEL " + std::to_string(hub.CurrentLevel));
    SetText(attemptLabel, "ATTEMPT " + std::to_string(GameUtils::GetTotalAttemptsOnCurrentLevel()));
    if (!progress) return;
    const float done = LevelProgress(hub);
    progress->value = done;
    // Centres the marker on the end of the filled part: a bar at x 100 and 200 wide, half done,
    // puts a marker 20 wide at 190.
    if (progressMarker) {
        Rect& at = progressMarker->rect;
        at.x = progress->rect.x + progress->rect.w * done - at.w / 2;
    }
}

void HudReadout::FillMarathon(const GameMaster& hub) {
    Engine& engine = GetEngine();
    // Asked once a marathon's flight has its scene: chained levels keep it, a new marathon reloads.
    if (engine.ActiveScenePosition() == kGameScenePosition && askedLoad_ != engine.SceneLoads()) {
        // Noted even while signed out, so signing in during a flight brings no request until the
        // scene loads again.
        askedLoad_ = engine.SceneLoads();
        // A fresh record keeps the last marathon's best off the screen; an answer still on its way
        // to the old record is not seen here.
        best_ = std::make_shared<Best>();
        if (Games().IsSignedIn()) {
            Games().LoadPlayerScore(MarathonBoard(), [best = best_](bool ok, std::optional<std::int64_t> height) {
                best->answered = true;
                best->ok = ok;
                best->height = height;
            });
        }
    }
    if (!bestLabel) return;
    const bool known = best_ && best_->answered && best_->ok && best_->height;
    // Hidden before the return, so an old figure does not stay up while the answer is awaited.
    Show(&bestLabel->Object(), known);
    if (!known) return;
    const std::int64_t climbed = hub.rocketDistance;
    // A climb equal to the best does not count as beating it. With a best of 100, a climb of 120
    // reads "BEST 120 m" in beatenColor.
    const bool beaten = climbed > *best_->height;
    SetText(bestLabel, "BEST " + std::to_string(beaten ? climbed : *best_->height) + " m");
    bestLabel->color = beaten ? beatenColor : bestColor;
}
