// The settings screen's field for the name the player is shown by on the leaderboards.
#pragma once

#include <functional>
#include <string>
#include <type_traits>

#include "platform/engine/engine.h"

class Label;
class TextField;

/// Lives on the text field's object: fills the field with the player's name from the games
/// service each time the field is shown, and asks the service to take a typed name. A name the
/// service does not take is put back, with a notice saying so. While a name is typed to its
/// longest, a note under the field says that it is full.
class PlayerNameField : public Behaviour {
public:
    /// The name the field shows while the service has not told it yet, or while signed out.
    static constexpr const char* kSignedOutText = "Sign in to choose a name";
    /// What the note says while the typed name is as long as a name may be.
    static constexpr const char* kFullText = "That is the most a name may hold: 24 characters";

    Label* fullNote = nullptr;  ///< set by the scene; shown only while the field is full

    void OnCreated() override;
    void OnEnabled() override;
    /// Reads the name once the player is signed in, should the field be shown before.
    void OnFrame() override;

    /// The field's submit: checks the typed name and sends it to the service.
    void OnNameSubmitted();

private:
    TextField* Field() const;
    /// Runs done on the game thread only if this behaviour is still there by then.
    template <class... Args>
    auto WhileAlive(std::type_identity_t<std::function<void(PlayerNameField&, Args...)>> done);

    std::string known_;  // the name as the service last told or took it
    bool asked_ = false;  // the name was asked for since the field was shown
};
