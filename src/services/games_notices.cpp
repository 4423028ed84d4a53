/*
 * Queues short texts and shows them one at a time on a panel that moves out of the way of the
 * controls beneath it. Show and ShowAtOnce feed the queue or the panel, Put starts a text's
 * display time, and OnFrame either moves on to the next text when that time is up or places the
 * panel again. An unlocked achievement enters through the callback set in OnStarted and takes the
 * same path as any other text.
 */
#include "services/games_notices.h"

#include <algorithm>
#include <limits>

#include "platform/games/games_catalog.h"
#include "platform/games/games_client.h"

namespace {

/// The tops of the places a notice may take, best first: low on the screen, then just under a
/// title, then the top edge, then in between.
constexpr float kPlaces[] = {1050, 1150, 230, 24, 900, 760};

bool Catches(const Widget& w) {
    return dynamic_cast<const Button*>(&w) || dynamic_cast<const Toggle*>(&w) || dynamic_cast<const PopupList*>(&w) ||
           dynamic_cast<const TextField*>(&w);
}

// Area shared by two rectangles, 0 when they only touch. For {0, 0, 100, 50} and {60, 30, 100, 50}
// it is 40 * 20 = 800. Both sides are tested because two negative ones would multiply to a
// positive area.
float Overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

bool Within(const SceneObject* object, const SceneObject* root) {
    for (; object; object = object->Parent())
        if (object == root) return true;
    return false;
}

}  // namespace

GamesNotices* GamesNotices::Find() {
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().FindObjectOfType<GamesNotices>();
}

// Adds up the covered area for each place and returns at once on a zero. Otherwise the smallest
// sum wins, and a tie keeps the earlier place because the comparison is strict.
Rect GamesNotices::FreePlace(const WidgetSystem& widgets, const SceneObject* notice, float width, float height) {
    Rect best{(kCanvasWidth - width) / 2, kPlaces[0], width, height};
    float least = std::numeric_limits<float>::infinity();
    const std::vector<Widget*> shown = widgets.ShownWidgets();
    for (float top : kPlaces) {
        const Rect place{(kCanvasWidth - width) / 2, top, width, height};
        float covered = 0;
        // The notice's own widgets are skipped, or it would try to avoid itself.
        for (const Widget* w : shown)
            if (Catches(*w) && !Within(&w->Object(), notice)) covered += Overlap(place, w->rect);
        if (covered == 0) return place;
        if (covered < least) {
            least = covered;
            best = place;
        }
    }
    return best;
}

void GamesNotices::Show(std::string text) {
    // The text on screen is not in the queue, so a full queue drops a waiting text and never the
    // shown one.
    if (waiting_.size() >= kMostWaiting) waiting_.pop_front();
    waiting_.push_back(std::move(text));
    if (!showing_) ShowNext();
}

void GamesNotices::ShowAtOnce(std::string text) {
    // A notice it interrupts is shown again after it, whole; one of the moment is out of date.
    if (showing_ && !momentary_ && label) waiting_.push_front(label->text);
    // Put overwrites the label, so the interrupted text must be queued before this call.
    Put(std::move(text), kMomentSeconds);
    momentary_ = true;
}

void GamesNotices::OnStarted() {
    // The answer comes from a later Pump, when this behaviour may be gone with its run.
    const std::uint64_t run = GetEngine().RunId();
    // The callback holds the object and run number instead of this, and looks the behaviour up
    // again when the answer comes.
    SceneObject* object = &Object();
    Games().OnAchievementUnlocked([run, object](const std::string& achievementId) {
        if (!Engine::HasCurrent() || Engine::Current().RunId() != run || !Engine::Current().Alive(object)) return;
        GamesNotices* notices = object->Get<GamesNotices>();
        const CatalogAchievement* achievement = FindCatalogAchievement(achievementId);
        if (notices && achievement) notices->Show("Achievement unlocked: " + std::string(achievement->name));
    });
}

void GamesNotices::OnFrame() {
    if (!showing_) return;
    if (GetEngine().Time().unscaledTime >= hideAt_) {
        ShowNext();
        return;
    }
    Place();  // the screen under it may have changed
}

void GamesNotices::OnDestroyed() {
    Games().OnAchievementUnlocked(nullptr);
}

void GamesNotices::ShowNext() {
    if (waiting_.empty()) {
        showing_ = false;
        if (panel) panel->SetActive(false);
        return;
    }
    std::string text = std::move(waiting_.front());
    waiting_.pop_front();
    Put(std::move(text), kShownSeconds);
    momentary_ = false;
}

void GamesNotices::Put(std::string text, double seconds) {
    showing_ = true;
    if (label) label->text = std::move(text);
    // Unscaled time keeps the game's time scale from stretching or shortening a notice.
    hideAt_ = GetEngine().Time().unscaledTime + seconds;
    if (panel) panel->SetActive(true);
    Place();
}

void GamesNotices::Place() {
    Widget* box = panel ? panel->Get<Widget>() : nullptr;
    if (!box) return;
    const Rect place = FreePlace(GetEngine().Widgets(), panel, box->rect.w, box->rect.h);
    const float dx = place.x - box->rect.x, dy = place.y - box->rect.y;
    if (dx == 0 && dy == 0) return;
    box->rect = place;
    // The label moves by the panel's offset, which keeps its position within the panel.
    if (label) {
        label->rect.x += dx;
        label->rect.y += dy;
    }
}
