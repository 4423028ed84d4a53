// Short notices over whatever screen is up: an achievement unlocked, a sign-in that did not go
// through, a name that was not taken, the sound switched off or on.
#pragma once

#include <deque>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

class Label;

/// Shows one notice at a time for a few seconds on its panel; the ones that come meanwhile wait
/// their turn. Lives on the screen manager's object, so that notices outlast scene loads. The
/// panel goes where it covers no button of the screen under it.
class GamesNotices : public Behaviour {
public:
    /// How long a notice stays up, in seconds of real time.
    static constexpr double kShownSeconds = 3;
    /// How long a notice of the moment stays up (ShowAtOnce).
    static constexpr double kMomentSeconds = 1.5;
    /// Notices that may wait; one past them takes the oldest waiting one's place.
    static constexpr std::size_t kMostWaiting = 4;

    SceneObject* panel = nullptr;  ///< set by the scene; hidden while there is no notice
    Label* label = nullptr;

    /// The notices of the running game, or null when there are none.
    static GamesNotices* Find();
    /// Shows the text when nothing is up, else after what is.
    void Show(std::string text);
    /// Shows the text at once for a moment, in place of what is up: for what answers a key. A
    /// notice it interrupts comes back after it; an earlier one of the moment does not.
    void ShowAtOnce(std::string text);

    /// Listens for unlocked achievements.
    void OnStarted() override;
    void OnFrame() override;
    void OnDestroyed() override;

    /// Where a notice of this size goes over the shown widgets: the first of a few places down the
    /// screen that overlaps no button, toggle, list or field; else the one that overlaps least.
    static Rect FreePlace(const WidgetSystem& widgets, const SceneObject* notice, float width, float height);

private:
    void ShowNext();
    void Put(std::string text, double seconds);
    /// Moves the panel and its label to a free place for the screen shown now.
    void Place();

    std::deque<std::string> waiting_;
    bool showing_ = false;
    bool momentary_ = false;  // the notice up is one of the moment
    double hideAt_ = 0;
};
