#include "services/games_notices.h"

#include "platform/engine/widgets.h"
#include "platform/games/games_catalog.h"
#include "platform/games/games_client.h"

GamesNotices* GamesNotices::Find() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().FindObjectOfType<GamesNotices>();
}

void GamesNotices::Show(std::string text) {
    if (waiting_.size() >= kMostWaiting) waiting_.pop_front();
    waiting_.push_back(std::move(text));
    if (!showing_) ShowNext();
}

void GamesNotices::OnStarted() {
    // The answer comes from a later Pump, when this behaviour may be gone with its run.
    const std::uint64_t run = GetEngine().RunId();
    SceneObject* object = &Object();
    Games().OnAchievementUnlocked([run, object](const std::string& achievementId) {
        if (!Engine::HasCurrent() || Engine::Current().RunId() != run || !Engine::Current().Alive(object)) return;
        GamesNotices* notices = object->Get<GamesNotices>();
        const CatalogAchievement* achievement = FindCatalogAchievement(achievementId);
        if (notices && achievement) notices->Show("Achievement unlocked: " + std::string(achievement->name));
    });
}

void GamesNotices::OnFrame() {
    if (showing_ && GetEngine().Time().unscaledTime >= hideAt_) ShowNext();
}

void GamesNotices::OnDestroyed() {
    Games().OnAchievementUnlocked(nullptr);
}

void GamesNotices::ShowNext() {
    showing_ = !waiting_.empty();
    if (label && showing_) label->text = waiting_.front();
    if (showing_) {
        waiting_.pop_front();
        hideAt_ = GetEngine().Time().unscaledTime + kShownSeconds;
    }
    if (panel) panel->SetActive(showing_);
}
