/*
 * Keeps a text field in step with the name the games service holds for the player. Enabling the
 * field clears a flag, and the first signed-in frame after that asks for the name once; a submit
 * cleans the typed text and sends it. Answers to both come back through a guard that drops them if
 * the field has gone, and the last confirmed name is what a refused entry falls back to.
 */
#include "services/player_name_field.h"

#include "platform/base/log.h"
#include "platform/base/utf8.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_client.h"
#include "platform/games/player_name.h"
#include "services/games_notices.h"

namespace {

void Notice(const std::string& text) {
    if (GamesNotices* notices = GamesNotices::Find()) notices->Show(text);
}

}  // namespace

template <class... Args>
auto PlayerNameField::WhileAlive(std::type_identity_t<std::function<void(PlayerNameField&, Args...)>> done) {
    const std::uint64_t run = GetEngine().RunId();
    SceneObject* object = &Object();
    return [run, object, done = std::move(done)](Args... args) {
        // The order matters: an engine must exist before its run is compared, and the object must
        // be alive before it is dereferenced. The run number keeps a pointer from an earlier run
        // from being looked up in a later one.
        if (!Engine::HasCurrent() || Engine::Current().RunId() != run || !Engine::Current().Alive(object)) return;
        if (PlayerNameField* field = object->Get<PlayerNameField>()) done(*field, std::move(args)...);
    };
}

TextField* PlayerNameField::Field() const {
    return Object().Get<TextField>();
}

void PlayerNameField::OnCreated() {
    if (TextField* field = Field()) {
        field->maxCharacters = kPlayerNameCharacters;
        field->placeholder = kSignedOutText;
        field->AddOnSubmit("OnNameSubmitted", [this] { OnNameSubmitted(); });
    }
}

void PlayerNameField::OnEnabled() {
    asked_ = false;
    if (TextField* field = Field(); field && !Games().IsSignedIn()) field->text.clear();
    // Runs the frame step at once, so a signed-in player's name is asked for without waiting a
    // frame.
    OnFrame();
}

void PlayerNameField::OnFrame() {
    if (fullNote) {
        const TextField* field = Field();
        const bool full = field && field->Editing() && Utf8Characters(field->text) >= field->maxCharacters;
        if (fullNote->Object().ActiveSelf() != full) fullNote->Object().SetActive(full);
    }
    if (asked_ || !Games().IsSignedIn()) return;
    // Set before the answer is known, so a failed request is not repeated every frame but only
    // after the field is enabled again.
    asked_ = true;
    Games().LoadPlayerName(WhileAlive<bool, std::string>([](PlayerNameField& self, bool ok, std::string name) {
        TextField* field = self.Field();
        // An answer that arrives during typing must not replace the player's text.
        if (!ok || !field || field->Editing()) return;
        self.known_ = name;
        field->text = std::move(name);
    }));
}

void PlayerNameField::OnNameSubmitted() {
    TextField* field = Field();
    if (!field) return;
    if (!Games().IsSignedIn()) {
        field->text = known_;
        Notice("Sign in to choose a name");
        return;
    }
    const std::optional<std::string> name = CleanPlayerName(field->text);
    if (!name) {
        field->text = known_;
        Notice("A name is 1 to 24 letters, digits or signs");
        return;
    }
    field->text = *name;
    // Compared after cleaning, so an entry that cleans to the known name sends nothing.
    if (*name == known_) return;
    Games().SetPlayerName(*name, WhileAlive<bool>([name = *name](PlayerNameField& self, bool taken) {
        if (taken) {
            self.known_ = name;
            Log::Info("Player name set");
            return;
        }
        // The player may have begun typing again by now; that text is left alone.
        if (TextField* f = self.Field(); f && !f->Editing()) f->text = self.known_;
        Notice("The name could not be changed; try again later");
    }));
}
