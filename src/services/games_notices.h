// Short notices from the games service over whatever screen is up: an achievement unlocked, a
// sign-in that did not go through, a name that was not taken.
#pragma once

#include <deque>
#include <string>

#include "platform/engine/engine.h"

class Label;

/// Shows one notice at a time for a few seconds on its panel; the ones that come meanwhile wait
/// their turn. Lives on the screen manager's object, so that notices outlast scene loads.
class GamesNotices : public Behaviour {
public:
    /// How long a notice stays up, in seconds of real time.
    static constexpr double kShownSeconds = 3;
    /// Notices that may wait; one past them takes the oldest waiting one's place.
    static constexpr std::size_t kMostWaiting = 4;

    SceneObject* panel = nullptr;  ///< set by the scene; hidden while there is no notice
    Label* label = nullptr;

    /// The notices of the running game, or null when there are none.
    static GamesNotices* Find();
    /// Shows the text when nothing is up, else after what is.
    void Show(std::string text);

    /// Listens for unlocked achievements.
    void OnStarted() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void ShowNext();

    std::deque<std::string> waiting_;
    bool showing_ = false;
    double hideAt_ = 0;
};
