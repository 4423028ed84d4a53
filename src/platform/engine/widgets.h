// The widget toolkit: panels, labels, sprites, buttons, toggles, pop-up lists, text fields and
// progress bars.
//
// Widgets are components laid out in a virtual canvas of kCanvasWidth x kCanvasHeight (origin top
// left, y down, absolute canvas coordinates). A widget is shown while it is enabled and its object
// is active in the hierarchy, so hiding a panel's object hides everything under it. The window
// backend draws the shown widgets in depth order on top of the world; the toolkit only keeps their
// data and delivers taps, clicks and choices in the input stage of a frame.
//
// [SECTION] Layout and handlers
// [SECTION] Widget kinds
// [SECTION] The widget system (taps, clicks, choices, and the focus of keys and pads)
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"

// [SECTION] Layout and handlers ------------------------------------------------------------------

/// Size of the virtual canvas that widgets are laid out in; the backend letterboxes it.
inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

/// A rectangle of the canvas: top-left corner and size.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    /// Whether the point lies inside (left and top edges included, right and bottom excluded).
    bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    friend bool operator==(Rect, Rect) = default;
};

/// Horizontal placement of text in its rectangle; text is always centred vertically.
enum class TextAlign { Left, Center, Right };

/// A click or change handler with the name of the command it is bound to (scripts click by it).
struct WidgetHandler {
    std::string command;
    std::function<void()> run;
};

// [SECTION] Widget kinds -------------------------------------------------------------------------

/// What every widget has: a place on the canvas, an enabled flag and a draw and hit order.
class Widget : public Component {
public:
    Rect rect;
    bool enabled = true;
    int depth = 0;  ///< higher draws later and takes taps first; ties go by creation order
    bool focusable = true;  ///< keys and pads may put the focus on it (buttons, toggles and lists)

    /// Enabled, its object active in the hierarchy and not destroyed.
    bool Shown() const;
    /// Whether a tap on it stops at it (buttons, toggles, pop-up lists, catching panels).
    virtual bool CatchesTaps() const { return false; }
};

/// A rectangle of colour that groups other widgets; hiding its object hides them.
class Panel : public Widget {
public:
    Color color{0, 0, 0, 0};   ///< background; transparent by default
    bool catchesTaps = false;  ///< a modal pop-up's backdrop: taps on it go no further
    bool CatchesTaps() const override { return catchesTaps; }
};

/// A line of text.
class Label : public Widget {
public:
    std::string text;
    int fontSize = 32;  ///< canvas pixels
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
};

/// A named picture stretched over its rectangle; the name is looked up in the system's atlas.
class Sprite : public Widget {
public:
    std::string spriteName;
    Color tint{1, 1, 1, 1};
    void SetSpriteName(std::string name) { spriteName = std::move(name); }
};

/// A tappable face with a caption; a click runs its handlers in the order they were added.
class Button : public Widget {
public:
    std::string caption;
    int fontSize = 36;
    Color color{0.2f, 0.35f, 0.7f, 1};  ///< face
    Color textColor{1, 1, 1, 1};

    void AddOnClick(std::string command, std::function<void()> handler);
    const std::vector<WidgetHandler>& OnClick() const { return onClick_; }
    /// The commands of its handlers, in order.
    std::vector<std::string> Commands() const;
    /// Runs the click handlers, as a player's tap does.
    void Click();
    bool CatchesTaps() const override { return true; }

private:
    std::vector<WidgetHandler> onClick_;
};

/// An on/off switch with a caption; a tap flips it.
class Toggle : public Widget {
public:
    std::string caption;
    int fontSize = 32;
    Color color{0.25f, 0.25f, 0.3f, 1};      ///< the box
    Color checkColor{0.3f, 0.85f, 0.4f, 1};  ///< the mark drawn while on
    Color textColor{1, 1, 1, 1};

    bool Value() const { return value_; }
    /// Sets the value and reports a change to the handlers, even when the value stays the same,
    /// except while this toggle is already reporting a change.
    void SetValue(bool value);
    void AddOnChange(std::string command, std::function<void()> handler);
    const std::vector<WidgetHandler>& OnChange() const { return onChange_; }
    std::vector<std::string> Commands() const;
    bool CatchesTaps() const override { return true; }

private:
    bool value_ = false;
    bool reporting_ = false;
    std::vector<WidgetHandler> onChange_;
};

/// A choice among texts: a tap opens the list of items below (or above) it, a tap on an item
/// chooses it.
class PopupList : public Widget {
public:
    std::vector<std::string> items;
    bool open = false;  ///< the item list is out; draw it on top of every widget
    int fontSize = 32;
    Color color{0.2f, 0.2f, 0.25f, 1};  ///< the closed face and the item rows
    Color textColor{1, 1, 1, 1};
    Color highlightColor{0.3f, 0.45f, 0.8f, 1};  ///< the row of the current value

    const std::string& Value() const { return value_; }
    /// Sets the value (any text, not only an item) and reports a change to the handlers, even
    /// when the value stays the same, except while this list is already reporting a change.
    void SetValue(std::string value);
    void AddOnChange(std::string command, std::function<void()> handler);
    const std::vector<WidgetHandler>& OnChange() const { return onChange_; }
    std::vector<std::string> Commands() const;
    /// Where item `index` is drawn while open: rows of the list's height, below the list, or above
    /// it when they would leave the canvas.
    Rect ItemRect(std::size_t index) const;
    /// The item under the point while open, or -1.
    int ItemAt(float canvasX, float canvasY) const;
    bool CatchesTaps() const override { return true; }

protected:
    void ActiveChanged(bool active) override;

private:
    std::string value_;
    bool reporting_ = false;
    std::vector<WidgetHandler> onChange_;
};

/// A line of text the player types. A tap or a press of the keys starts the editing; typed text
/// goes in at the end, up to maxCharacters; the erase key takes the last character away; submit
/// keeps the text and runs the submit handlers; cancel (the back key) puts the text back as it
/// was. Hiding the field cancels an edit under way.
class TextField : public Widget {
public:
    std::string text;
    std::string placeholder;  ///< shown dimmed while the text is empty
    std::size_t maxCharacters = 24;
    int fontSize = 32;
    Color color{0.1f, 0.1f, 0.2f, 1};  ///< the box
    Color textColor{1, 1, 1, 1};

    bool Editing() const { return editing_; }
    void AddOnSubmit(std::string command, std::function<void()> handler);
    const std::vector<WidgetHandler>& OnSubmit() const { return onSubmit_; }
    /// Starts an edit, remembering the text to put back; nothing while one is under way.
    void BeginEdit();
    /// Adds typed UTF-8 text at the end while editing; controls and broken bytes are dropped,
    /// and what would pass maxCharacters.
    void Type(std::string_view typed);
    /// Takes the last character away while editing.
    void Erase();
    /// Ends the edit, keeping the text, and runs the submit handlers.
    void Submit();
    /// Ends the edit with the text as it was before it.
    void Cancel();
    bool CatchesTaps() const override { return true; }

protected:
    void ActiveChanged(bool active) override;

private:
    bool editing_ = false;
    std::string before_;
    std::vector<WidgetHandler> onSubmit_;
};

/// The keys of an edit that are not text.
enum class EditKey { Erase, Submit, Cancel };

/// A bar filled by value, 0 (empty) to 1 (full), from the left.
class ProgressBar : public Widget {
public:
    float value = 0;
    Color background{0.15f, 0.15f, 0.15f, 1};
    Color fill{0.3f, 0.8f, 0.35f, 1};
};

// [SECTION] The widget system --------------------------------------------------------------------

/// Where a key or a pad moves the focus: along the reading order (wrapping at the ends), or to the
/// row above or below, onto the widget nearest across.
enum class FocusMove { Next, Previous, Up, Down };

/// Delivers a player's taps, keys and pads and a script's clicks and choices to widgets in the
/// input stage, finds widgets for drawing and scripts, and holds the named pictures that sprites show.
///
/// Keys and pads act on one focused widget of the screen: a shown button, toggle or pop-up list that
/// a tap at its centre would reach (so not one under a dialog). A new screen puts the focus on its
/// first widget in reading order; when a dialog closes, the widget it covered takes it back.
class WidgetSystem {
public:
    explicit WidgetSystem(Engine& engine);
    ~WidgetSystem();
    WidgetSystem(const WidgetSystem&) = delete;
    WidgetSystem& operator=(const WidgetSystem&) = delete;

    /// The input stage: delivers what was queued since the last call, in order.
    void Dispatch();

    /// Queues a player's tap at a canvas point; at dispatch the topmost shown widget there gets it.
    void Tap(float canvasX, float canvasY);
    /// Whether a tap at the point would land on a widget (so it must not steer).
    bool HitsWidget(float canvasX, float canvasY) const;
    /// Queues a click on the shown button or toggle whose object is named `name`, or else on the
    /// shown one bound to the command `name`. False (and nothing queued) when none is shown.
    bool QueueClick(std::string_view name);
    /// Queues choosing `value` on the shown pop-up list whose object is named `popupName`. False
    /// (and nothing queued) when none is shown or the value is not one of its items.
    bool QueueChoice(std::string_view popupName, std::string value);
    /// Whether interactions wait for the next dispatch.
    bool HasQueued() const { return !queue_.empty(); }
    /// Presses a widget at once, as a player's tap on it does: clicks a button, flips a toggle,
    /// opens a pop-up list. Then tells the press listener.
    void Press(Widget& widget);
    /// Told after each press of a button, toggle or pop-up list and each choice from a list, by a
    /// player or a script, once its handlers have run (the click sounds). One listener; null for none.
    void SetPressListener(std::function<void(Widget&)> listener) { pressListener_ = std::move(listener); }

    /// Queues a move of the focus; with a list open, the move goes along its items instead.
    void QueueFocusMove(FocusMove move);
    /// Queues a press of the focused widget: a button clicks, a toggle flips, a closed list opens
    /// and an open one takes its highlighted item.
    void QueuePress();
    /// Queues the back button: at dispatch it cancels an edit under way, else closes an open list,
    /// else answers the dialog on top through its last button, else reaches the game as Key::Back
    /// in the next frame.
    void QueueBack();
    /// Queues typed text for the field being edited (dropped when none is).
    void QueueText(std::string typed);
    /// Queues an edit key for the field being edited (dropped when none is).
    void QueueEditKey(EditKey key);
    /// Queues a script's typing: the shown text field named `name` takes `text` as typed in one
    /// edit, and submits it. False (and nothing queued) when no such field is shown.
    bool QueueTyping(std::string_view name, std::string text);
    /// The shown text field being edited, or null: while there is one, keys are for it.
    TextField* Editing() const;
    /// The widget that keys and pads act on, brought up to date with the screen; null when nothing
    /// shown can take the focus.
    Widget* Focus();
    /// Puts the focus on the widget, as the screen that shows it wants (its first widget is not
    /// always where the player goes on); it holds while the widget can take the focus.
    void FocusOn(Widget& widget) { focus_ = &widget; }
    /// The highlighted item of the open list that keys move through, or -1.
    int FocusItem();
    /// The widgets that can take the focus, in reading order: rows top to bottom (a widget whose
    /// middle lies within the first of a row joins it), left to right within a row.
    std::vector<Widget*> FocusOrder() const;
    /// Sets what runs each time a key or a pad moves the focus (not when a new screen takes it).
    void OnFocusMoved(std::function<void()> listener) { onFocusMoved_ = std::move(listener); }

    /// Every shown widget, in draw order (depth, then creation order).
    std::vector<Widget*> ShownWidgets() const;
    /// The topmost shown widget that catches a tap at the point, or null.
    Widget* WidgetAt(float canvasX, float canvasY) const;
    /// The shown button or toggle that a script's `click name` means, or null.
    Widget* FindClickable(std::string_view name) const;
    /// The first widget of kind T on an object with this name, shown or not (destroyed ones aside).
    template <class T>
    T* Find(std::string_view objectName) const {
        for (const auto& o : engine_.Objects())
            if (!o->Destroyed() && o->Name() == objectName)
                if (T* t = o->Get<T>()) return t;
        return nullptr;
    }
    /// The label on the object with this name, shown or not, or null.
    Label* FindLabel(std::string_view objectName) const { return Find<Label>(objectName); }
    /// Whether some object with this name carries a shown widget.
    bool IsShown(std::string_view objectName) const;

    /// Adds or replaces a picture under its name for sprites to show.
    void AddSprite(std::shared_ptr<const Texture> texture);
    /// The picture with this name, or null.
    const Texture* SpriteTexture(std::string_view name) const;

private:
    struct Interaction {
        enum class Kind { Tap, Click, Choice, FocusMove, Press, Back, Text, EditKey, Typing } kind;
        float x = 0, y = 0;
        std::string name, value;
        FocusMove move = FocusMove::Next;
        EditKey key = EditKey::Submit;
    };
    void DeliverTap(float x, float y);
    void DeliverClick(const std::string& name);
    void DeliverChoice(const std::string& popupName, const std::string& value);
    void DeliverFocusMove(FocusMove move);
    void DeliverPress();
    void DeliverBack();
    void DeliverTyping(const std::string& name, const std::string& text);
    /// Ends any edit but that of `keep`, keeping its text: the player went on elsewhere.
    void SubmitEditsBut(const TextField* keep);
    PopupList* ShownPopup(std::string_view name) const;
    /// The topmost shown list that is open, or null.
    PopupList* OpenList() const;
    void FocusMoved();

    Engine& engine_;
    void Pressed(Widget& widget);

    std::vector<Interaction> queue_;
    std::unordered_map<std::string, std::shared_ptr<const Texture>> sprites_;
    // The focus and the widgets it left under dialogs, newest last. These are compared with the
    // shown widgets before any use: a widget may have gone with its scene since.
    Widget* focus_ = nullptr;
    std::vector<Widget*> covered_;
    const PopupList* focusList_ = nullptr;  // the open list that focusItem_ counts in
    int focusItem_ = -1;
    std::function<void()> onFocusMoved_;
    std::function<void(Widget&)> pressListener_;
};
