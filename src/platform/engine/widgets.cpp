/*
 * Turns taps, key moves, typed text and clicks by name into changes of the widgets on screen, and
 * runs the handlers hung on them. Input is first queued and then worked off by Dispatch, which
 * finds the widget for each entry at that moment from a fresh list of the shown widgets in draw
 * order. Taps and clicks meet in Press, which acts by widget kind and then tells the press
 * listener. Key and pad focus is worked out from the same list, so whatever covers a widget for
 * the pointer also covers it for the keys. Widget pointers kept between frames are looked up in
 * that list before use.
 */
#include "platform/engine/widgets.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/utf8.h"

namespace {

// Runs the handlers present at the start, in order. Each is copied before it runs: a handler may
// add handlers to the same widget, which would move the one running.
void RunHandlers(const std::vector<WidgetHandler>& handlers) {
    // An index is used because a handler that adds another may reallocate the vector and
    // invalidate iterators. With n fixed beforehand, a handler added during this run first runs
    // the next time.
    for (std::size_t i = 0, n = handlers.size(); i < n; ++i) {
        std::function<void()> run = handlers[i].run;
        // An entry may have a command name and no function; it is skipped here but still counts
        // for HasCommand and Commands.
        if (run) run();
    }
}

std::vector<std::string> CommandsOf(const std::vector<WidgetHandler>& handlers) {
    std::vector<std::string> commands;
    commands.reserve(handlers.size());
    for (const auto& h : handlers) commands.push_back(h.command);
    return commands;
}

bool HasCommand(const std::vector<WidgetHandler>& handlers, std::string_view command) {
    return std::any_of(handlers.begin(), handlers.end(),
                       [&](const WidgetHandler& h) { return h.command == command; });
}

// Compares addresses and never reads through w, so it can be asked about a remembered widget that
// may no longer exist.
bool Contains(const std::vector<Widget*>& widgets, const Widget* w) {
    return std::find(widgets.begin(), widgets.end(), w) != widgets.end();
}

// The kinds that can hold the focus. Any other kind, such as a panel, stays out of the focus order
// even with focusable set.
bool FocusKind(const Widget* w) {
    return dynamic_cast<const Button*>(w) || dynamic_cast<const Toggle*>(w) || dynamic_cast<const PopupList*>(w) ||
           dynamic_cast<const TextField*>(w);
}

/// The topmost widget of `shown` (in draw order) that catches a tap at the point, or null.
Widget* TopmostAt(const std::vector<Widget*>& shown, float x, float y) {
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->CatchesTaps() && (*it)->rect.Contains(x, y)) return *it;
    return nullptr;
}

/// The widgets of `shown` that keys and pads can reach, in rows of reading order.
std::vector<std::vector<Widget*>> FocusRows(const std::vector<Widget*>& shown) {
    std::vector<Widget*> reachable;
    for (Widget* w : shown) {
        if (!w->focusable || !FocusKind(w)) continue;
        const Rect& r = w->rect;
        // The centre stands for the whole widget: if a tap there would land on something else, the
        // keys cannot reach it either. This keeps the focus inside a dialog whose panel covers the
        // widgets behind it. A widget that does not catch taps never passes.
        if (TopmostAt(shown, r.x + r.w / 2, r.y + r.h / 2) == w) reachable.push_back(w);
    }
    std::stable_sort(reachable.begin(), reachable.end(),
                     [](const Widget* a, const Widget* b) { return a->rect.y < b->rect.y; });
    std::vector<std::vector<Widget*>> rows;
    for (Widget* w : reachable) {
        if (!rows.empty()) {
            // A widget joins the row if its middle lies above the bottom edge of the row's first,
            // highest widget. With a first widget at y 100 and height 40, the edge is 140: one of
            // height 40 at y 110 has its middle at 130 and joins, one at y 125 has it at 145 and
            // starts a new row. Comparing with the first rather than the last stops a slanting
            // line of widgets from chaining into one row.
            const Rect& first = rows.back().front()->rect;
            if (w->rect.y + w->rect.h / 2 < first.y + first.h) {
                rows.back().push_back(w);
                continue;
            }
        }
        rows.push_back({w});
    }
    // Left to right order comes only after the grouping, which needs the highest widget at the
    // front of each row.
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(), [](const Widget* a, const Widget* b) { return a->rect.x < b->rect.x; });
    return rows;
}

std::vector<Widget*> Flatten(const std::vector<std::vector<Widget*>>& rows) {
    std::vector<Widget*> all;
    for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
    return all;
}

// An object counts as below itself, so a button on the same object as the panel is found too. A
// null object gives false.
bool Below(const SceneObject* object, const SceneObject* ancestor) {
    for (const SceneObject* o = object; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// A value that is not among the items gives 0, so the marker starts on the first item.
int IndexOf(const PopupList& list, const std::string& value) {
    auto it = std::find(list.items.begin(), list.items.end(), value);
    return it == list.items.end() ? 0 : static_cast<int>(it - list.items.begin());
}

// Marks a widget as reporting a change for the length of a scope.
class Reporting {
public:
    // The destructor clears the flag even if a handler throws; otherwise the widget would never
    // report again. It clears rather than restores, so a guard must not be nested: both SetValue
    // methods return before making a second one.
    explicit Reporting(bool& flag) : flag_(flag) { flag_ = true; }
    ~Reporting() { flag_ = false; }
    Reporting(const Reporting&) = delete;
    Reporting& operator=(const Reporting&) = delete;

private:
    bool& flag_;
};

}  // namespace

// --- Widgets -------------------------------------------------------------------------------------

bool Widget::Shown() const {
    return enabled && Object().ActiveInHierarchy() && !Object().Destroyed();
}

void Button::AddOnClick(std::string command, std::function<void()> handler) {
    onClick_.push_back({std::move(command), std::move(handler)});
}

std::vector<std::string> Button::Commands() const {
    return CommandsOf(onClick_);
}

void Button::Click() {
    RunHandlers(onClick_);
}

// Handlers run on every outside call, even when the value stays the same, and the value is stored
// first so that they read the new one. If the first of two handlers answers SetValue(true) with
// SetValue(false), the value becomes false, the first is not run again and the second reads false.
void Toggle::SetValue(bool value) {
    value_ = value;
    if (reporting_) return;  // a handler of this toggle set it: the value changes, no nested report
    Reporting guard(reporting_);
    RunHandlers(onChange_);
}

void Toggle::AddOnChange(std::string command, std::function<void()> handler) {
    onChange_.push_back({std::move(command), std::move(handler)});
}

std::vector<std::string> Toggle::Commands() const {
    return CommandsOf(onChange_);
}

// Follows the same reporting rule as Toggle::SetValue. The value is not checked against items
// here; QueueChoice does that for choices made by name.
void PopupList::SetValue(std::string value) {
    value_ = std::move(value);
    if (reporting_) return;  // a handler of this list set it: the value changes, no nested report
    Reporting guard(reporting_);
    RunHandlers(onChange_);
}

void PopupList::AddOnChange(std::string command, std::function<void()> handler) {
    onChange_.push_back({std::move(command), std::move(handler)});
}

std::vector<std::string> PopupList::Commands() const {
    return CommandsOf(onChange_);
}

// Items are rows as high as the closed list, stacked below it, or above it when they would pass
// the canvas bottom. A list at y 500 with height 40 and 5 items would fill 540 to 740; if the
// canvas ends before 740, the items fill 300 to 500 instead, still with item 0 at the top.
Rect PopupList::ItemRect(std::size_t index) const {
    const float row = rect.h;
    const float below = rect.y + rect.h;
    const bool fitsBelow = below + row * static_cast<float>(items.size()) <= kCanvasHeight;
    const float top = fitsBelow ? below : rect.y - row * static_cast<float>(items.size());
    return {rect.x, top + row * static_cast<float>(index), rect.w, row};
}

int PopupList::ItemAt(float canvasX, float canvasY) const {
    if (!open) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (ItemRect(i).Contains(canvasX, canvasY)) return static_cast<int>(i);
    return -1;
}

void PopupList::ActiveChanged(bool active) {
    if (!active) open = false;  // a hidden list comes back closed
}

void TextField::AddOnSubmit(std::string command, std::function<void()> handler) {
    onSubmit_.push_back({std::move(command), std::move(handler)});
}

// A second call during an edit changes nothing, so tapping into a field being edited keeps the
// text Cancel goes back to.
void TextField::BeginEdit() {
    if (editing_) return;
    editing_ = true;
    before_ = text;
}

// Appends until the field holds maxCharacters, counted in characters and not bytes, and drops the
// rest. With a limit of 5 and "abcd" present, typing "xyz" adds only "x".
void TextField::Type(std::string_view typed) {
    if (!editing_) return;
    std::size_t characters = Utf8Characters(text);
    std::size_t at = 0;
    while (at < typed.size() && characters < maxCharacters) {
        const std::size_t from = at;
        const std::optional<char32_t> c = NextCodePoint(typed, at);
        if (!c) {
            ++at;  // a broken byte goes no further
            continue;
        }
        // Control characters such as tabs and line breaks are left out and do not use up the
        // limit.
        if (*c < 0x20 || *c == 0x7F) continue;
        text.append(typed.substr(from, at - from));
        ++characters;
    }
}

void TextField::Erase() {
    if (editing_) text = DropLastCharacter(text);
}

void TextField::Submit() {
    if (!editing_) return;
    // Editing ends before the handlers run, so a handler that calls Submit or Cancel finds nothing
    // to do, and one that calls BeginEdit starts a new edit that lasts.
    editing_ = false;
    RunHandlers(onSubmit_);
}

void TextField::Cancel() {
    if (!editing_) return;
    editing_ = false;
    text = before_;
}

void TextField::ActiveChanged(bool active) {
    // Hiding a field in the middle of an edit puts the old text back and runs no submit handler.
    if (!active) Cancel();
}

// --- The widget system ---------------------------------------------------------------------------

WidgetSystem::WidgetSystem(Engine& engine) : engine_(engine) {}

WidgetSystem::~WidgetSystem() = default;

// Only records the point; what lies there is decided in Dispatch.
void WidgetSystem::Tap(float canvasX, float canvasY) {
    queue_.push_back({Interaction::Kind::Tap, canvasX, canvasY, {}, {}});
}

// True means that the name could be clicked when asked. DeliverClick looks it up again and logs a
// warning if it has gone by then.
bool WidgetSystem::QueueClick(std::string_view name) {
    if (!FindClickable(name)) return false;
    queue_.push_back({Interaction::Kind::Click, 0, 0, std::string(name), {}});
    return true;
}

// The list need not be open, but the value must be one of its items at this moment, else nothing
// is queued.
bool WidgetSystem::QueueChoice(std::string_view popupName, std::string value) {
    PopupList* popup = ShownPopup(popupName);
    if (!popup || std::find(popup->items.begin(), popup->items.end(), value) == popup->items.end())
        return false;
    queue_.push_back({Interaction::Kind::Choice, 0, 0, std::string(popupName), std::move(value)});
    return true;
}

void WidgetSystem::Dispatch() {
    if (queue_.empty()) return;
    // Handlers may queue more; those wait for the next frame.
    std::vector<Interaction> pending = std::move(queue_);
    queue_.clear();
    // Each interaction is resolved now, not when it was queued: a scene load at the start of the
    // frame may have replaced the widgets, and an earlier handler may have switched panels.
    for (const Interaction& i : pending) {
        switch (i.kind) {
            case Interaction::Kind::Tap:
                DeliverTap(i.x, i.y);
                break;
            case Interaction::Kind::Click:
                DeliverClick(i.name);
                break;
            case Interaction::Kind::Choice:
                DeliverChoice(i.name, i.value);
                break;
            case Interaction::Kind::FocusMove:
                DeliverFocusMove(i.move);
                break;
            case Interaction::Kind::Press:
                DeliverPress();
                break;
            case Interaction::Kind::Back:
                DeliverBack();
                break;
            case Interaction::Kind::Text:
                // Text and edit keys go to whichever field is being edited when their turn comes,
                // and are dropped if there is none. A tap queued earlier in the same frame can
                // therefore open the field that receives them.
                if (TextField* field = Editing()) field->Type(i.value);
                break;
            case Interaction::Kind::EditKey:
                if (TextField* field = Editing()) {
                    if (i.key == EditKey::Erase) field->Erase();
                    if (i.key == EditKey::Submit) field->Submit();
                    if (i.key == EditKey::Cancel) field->Cancel();
                }
                break;
            case Interaction::Kind::Typing:
                DeliverTyping(i.name, i.value);
                break;
        }
    }
}

std::vector<Widget*> WidgetSystem::ShownWidgets() const {
    std::vector<Widget*> shown;
    for (const auto& o : engine_.Objects()) {
        if (!o->ActiveInHierarchy() || o->Destroyed()) continue;
        for (const auto& c : o->Components())
            if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled) shown.push_back(w);
    }
    // Lowest depth first, so the last widget is drawn on top and callers walk backwards to find
    // the topmost. The stable sort keeps widgets of equal depth in object and component order,
    // which puts the later one on top.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Widget* a, const Widget* b) { return a->depth < b->depth; });
    return shown;
}

Widget* WidgetSystem::WidgetAt(float canvasX, float canvasY) const {
    std::vector<Widget*> shown = ShownWidgets();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->CatchesTaps() && (*it)->rect.Contains(canvasX, canvasY)) return *it;
    return nullptr;
}

bool WidgetSystem::HitsWidget(float canvasX, float canvasY) const {
    std::vector<Widget*> shown = ShownWidgets();
    // The items of an open list lie outside its own rect, so they need a test of their own before
    // the ordinary one.
    for (Widget* w : shown)
        if (auto* popup = dynamic_cast<PopupList*>(w); popup && popup->ItemAt(canvasX, canvasY) >= 0)
            return true;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->CatchesTaps() && (*it)->rect.Contains(canvasX, canvasY)) return true;
    return false;
}

// Looks through all shown buttons and toggles for an object name before it tries any command: a
// low button on an object called "Play" wins over a topmost one whose command is "Play". Position
// is not considered, so a widget covered by a dialog is found as well.
Widget* WidgetSystem::FindClickable(std::string_view name) const {
    std::vector<Widget*> clickable;
    for (Widget* w : ShownWidgets())
        if (dynamic_cast<Button*>(w) || dynamic_cast<Toggle*>(w)) clickable.push_back(w);
    // Topmost first, by object name before command.
    for (auto it = clickable.rbegin(); it != clickable.rend(); ++it)
        if ((*it)->Object().Name() == name) return *it;
    for (auto it = clickable.rbegin(); it != clickable.rend(); ++it) {
        if (auto* b = dynamic_cast<Button*>(*it); b && HasCommand(b->OnClick(), name)) return b;
        if (auto* t = dynamic_cast<Toggle*>(*it); t && HasCommand(t->OnChange(), name)) return t;
    }
    return nullptr;
}

bool WidgetSystem::IsShown(std::string_view objectName) const {
    for (const auto& o : engine_.Objects()) {
        if (!o->ActiveInHierarchy() || o->Destroyed() || o->Name() != objectName) continue;
        for (const auto& c : o->Components())
            if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled) return true;
    }
    return false;
}

// With several lists of that name, the first in object order is taken, not the topmost.
PopupList* WidgetSystem::ShownPopup(std::string_view name) const {
    for (const auto& o : engine_.Objects()) {
        if (!o->ActiveInHierarchy() || o->Destroyed() || o->Name() != name) continue;
        for (auto* popup : o->GetAll<PopupList>())
            if (popup->enabled) return popup;
    }
    return nullptr;
}

void WidgetSystem::DeliverTap(float x, float y) {
    std::vector<Widget*> shown = ShownWidgets();
    // An open list lies over everything: a tap on one of its items chooses it, a tap on the list
    // itself closes it, and a tap anywhere else closes it and goes on to what lies there.
    PopupList* chosenFrom = nullptr;
    int chosen = -1;
    bool onOpenList = false;
    // Goes from the topmost list down and closes every open one. Only the first list hit by the
    // tap counts, so where two overlap the upper one decides.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        auto* popup = dynamic_cast<PopupList*>(*it);
        if (!popup || !popup->open) continue;
        if (!chosenFrom && !onOpenList) {
            if (int item = popup->ItemAt(x, y); item >= 0) {
                chosenFrom = popup;
                chosen = item;
            } else if (popup->rect.Contains(x, y)) {
                onOpenList = true;
            }
        }
        // Closed only after ItemAt has run, which finds no items in a closed list, and before
        // SetValue, so handlers see the list closed.
        popup->open = false;
    }
    if (chosenFrom) {
        chosenFrom->SetValue(chosenFrom->items[static_cast<std::size_t>(chosen)]);
        Pressed(*chosenFrom);
        return;
    }
    if (onOpenList) return;

    Widget* target = TopmostAt(shown, x, y);
    // Other edits are submitted before the press, so that a button's handler reads finished text.
    // A tap on empty space has a null target and submits them all.
    SubmitEditsBut(dynamic_cast<TextField*>(target));
    if (!target) return;
    if (target->focusable && FocusKind(target)) focus_ = target;  // keys go on from what the pointer chose
    Press(*target);  // the topmost catching widget takes the tap, whatever it is
    // Press does nothing for a text field, so the edit starts here and the press listener is not
    // told.
    if (auto* field = dynamic_cast<TextField*>(target)) field->BeginEdit();
}

void WidgetSystem::SubmitEditsBut(const TextField* keep) {
    for (Widget* w : ShownWidgets())
        if (auto* field = dynamic_cast<TextField*>(w); field && field != keep && field->Editing()) field->Submit();
}

TextField* WidgetSystem::Editing() const {
    for (Widget* w : ShownWidgets())
        if (auto* field = dynamic_cast<TextField*>(w); field && field->Editing()) return field;
    return nullptr;
}

void WidgetSystem::QueueText(std::string typed) {
    queue_.push_back({Interaction::Kind::Text, 0, 0, {}, std::move(typed)});
}

void WidgetSystem::QueueEditKey(EditKey key) {
    Interaction i{Interaction::Kind::EditKey, 0, 0, {}, {}};
    i.key = key;
    queue_.push_back(std::move(i));
}

bool WidgetSystem::QueueTyping(std::string_view name, std::string text) {
    const TextField* field = Find<TextField>(name);
    if (!field || !field->Shown()) return false;
    queue_.push_back({Interaction::Kind::Typing, 0, 0, std::string(name), std::move(text)});
    return true;
}

void WidgetSystem::DeliverTyping(const std::string& name, const std::string& text) {
    TextField* field = Find<TextField>(name);
    if (!field || !field->Shown()) {
        Log::Warning("type " + name + ": no such text field shown any more");
        return;
    }
    // The order matters: other edits are finished first, Type works only during an edit, and it
    // appends, so the old text has to be cleared before it. The character limit applies as it does
    // for typed keys.
    SubmitEditsBut(field);
    field->BeginEdit();
    field->text.clear();
    field->Type(text);
    field->Submit();
}

// Opening a list changes no value and runs no change handlers; those wait until an item is chosen.
// The listener is told last, after the widget's own handlers have run.
void WidgetSystem::Press(Widget& widget) {
    if (auto* button = dynamic_cast<Button*>(&widget))
        button->Click();
    else if (auto* toggle = dynamic_cast<Toggle*>(&widget))
        toggle->SetValue(!toggle->Value());
    else if (auto* popup = dynamic_cast<PopupList*>(&widget))
        popup->open = true;
    else
        return;  // a catching panel takes the tap and does nothing
    Pressed(widget);
}

void WidgetSystem::Pressed(Widget& widget) {
    // Copied: the listener may replace itself.
    if (std::function<void(Widget&)> listener = pressListener_) listener(widget);
}

void WidgetSystem::DeliverClick(const std::string& name) {
    Widget* w = FindClickable(name);
    if (!w) {
        Log::Warning("click " + name + ": nothing shown by that name any more");
        return;
    }
    Press(*w);
}

void WidgetSystem::DeliverChoice(const std::string& popupName, const std::string& value) {
    PopupList* popup = ShownPopup(popupName);
    if (!popup) {
        Log::Warning("choose " + popupName + ": no such list shown any more");
        return;
    }
    // Closes the list if it happened to be open, so a choice by name leaves the same state as a
    // tap on the item.
    popup->open = false;
    popup->SetValue(value);
    Pressed(*popup);
}

// --- The focus of keys and pads ------------------------------------------------------------------

void WidgetSystem::QueueFocusMove(FocusMove move) {
    Interaction i{Interaction::Kind::FocusMove, 0, 0, {}, {}};
    i.move = move;
    queue_.push_back(std::move(i));
}

void WidgetSystem::QueuePress() { queue_.push_back({Interaction::Kind::Press, 0, 0, {}, {}}); }

void WidgetSystem::QueueBack() { queue_.push_back({Interaction::Kind::Back, 0, 0, {}, {}}); }

std::vector<Widget*> WidgetSystem::FocusOrder() const { return Flatten(FocusRows(ShownWidgets())); }

// Returns the focused widget and repairs the focus first, so calling it can change state. Say A
// has the focus and a dialog opens over it: A is still shown but out of reach, goes onto covered_,
// and the first widget in reach gets the focus. Once the dialog has gone, A is in reach again, is
// taken off covered_ and has the focus back. Returns null when nothing can be reached.
Widget* WidgetSystem::Focus() {
    const std::vector<Widget*> shown = ShownWidgets();
    const std::vector<Widget*> order = Flatten(FocusRows(shown));
    if (focus_ && Contains(order, focus_)) return focus_;
    if (focus_ && Contains(shown, focus_) && !Contains(covered_, focus_)) {
        // Still there but out of reach: a dialog came over it, and it takes the focus back after.
        covered_.push_back(focus_);
        // Keeps the memory bounded: beyond 8 remembered widgets the oldest is forgotten.
        constexpr std::size_t kMaxCovered = 8;
        if (covered_.size() > kMaxCovered) covered_.erase(covered_.begin());
    }
    focus_ = nullptr;
    // Works from the newest entry back, so dialogs stacked on one another give the focus back in
    // reverse order.
    while (!covered_.empty()) {
        Widget* last = covered_.back();
        if (Contains(order, last)) {
            covered_.pop_back();
            focus_ = last;
            return focus_;
        }
        if (Contains(shown, last)) break;  // the dialog is still over it
        covered_.pop_back();               // gone with its screen
    }
    if (!order.empty()) focus_ = order.front();
    return focus_;
}

PopupList* WidgetSystem::OpenList() const {
    const std::vector<Widget*> shown = ShownWidgets();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (auto* list = dynamic_cast<PopupList*>(*it); list && list->open) return list;
    return nullptr;
}

// The index of the marked item in the topmost open list, or -1 if no list is open or it has no
// items. The mark starts at the list's current value, and does so again when another list is on
// top or the index no longer fits the items.
int WidgetSystem::FocusItem() {
    PopupList* list = OpenList();
    if (!list || list->items.empty()) {
        focusList_ = nullptr;
        focusItem_ = -1;
        return -1;
    }
    if (list != focusList_ || focusItem_ < 0 || focusItem_ >= static_cast<int>(list->items.size())) {
        focusList_ = list;
        focusItem_ = IndexOf(*list, list->Value());
    }
    return focusItem_;
}

void WidgetSystem::FocusMoved() {
    std::function<void()> listener = onFocusMoved_;  // it may set another listener
    if (listener) listener();
}

void WidgetSystem::DeliverFocusMove(FocusMove move) {
    const bool forward = move == FocusMove::Next || move == FocusMove::Down;
    if (PopupList* list = OpenList()) {
        const int count = static_cast<int>(list->items.size());
        // With one item there is nowhere to go, and with none the remainder below would divide by
        // zero.
        if (count < 2) return;
        // Going back adds count - 1 instead of subtracting 1, which keeps the sum from turning
        // negative: from item 0 of 4, (0 + 3) % 4 gives 3, the last.
        focusItem_ = (FocusItem() + (forward ? 1 : count - 1)) % count;
        FocusMoved();
        return;
    }
    Widget* from = Focus();
    if (!from) return;
    SubmitEditsBut(nullptr);  // moving on from a field keeps what was typed
    const std::vector<std::vector<Widget*>> rows = FocusRows(ShownWidgets());
    Widget* to = from;
    if (move == FocusMove::Next || move == FocusMove::Previous) {
        const std::vector<Widget*> order = Flatten(rows);
        const auto count = static_cast<std::ptrdiff_t>(order.size());
        const std::ptrdiff_t at = std::find(order.begin(), order.end(), from) - order.begin();
        to = order[static_cast<std::size_t>((at + (forward ? 1 : count - 1)) % count)];
    } else {
        const auto count = static_cast<std::ptrdiff_t>(rows.size());
        std::ptrdiff_t row = 0;
        while (row < count && !Contains(rows[static_cast<std::size_t>(row)], from)) ++row;
        // Up and down wrap round at the ends, so down from the last row leads to the first.
        const auto& next = rows[static_cast<std::size_t>((row + (forward ? 1 : count - 1)) % count)];
        const float x = from->rect.x + from->rect.w / 2;
        float nearest = 0;
        for (Widget* w : next) {
            const float d = std::abs(w->rect.x + w->rect.w / 2 - x);
            // The first widget sets the starting distance, and a later one must be strictly
            // nearer. From a centre at 100, widgets centred at 60 and 140 are both 40 away, and
            // the left one is taken.
            if (w == next.front() || d < nearest) {
                nearest = d;
                to = w;
            }
        }
    }
    if (to == from) return;
    focus_ = to;
    FocusMoved();
}

void WidgetSystem::DeliverPress() {
    if (PopupList* list = OpenList()) {
        // Has to be read before the list closes, because FocusItem looks only at open lists. An
        // empty list gives -1 and is closed without a choice.
        const int item = FocusItem();
        list->open = false;
        if (item >= 0) {
            list->SetValue(list->items[static_cast<std::size_t>(item)]);
            Pressed(*list);
        }
        return;
    }
    Widget* w = Focus();
    if (!w) return;
    Press(*w);  // as a tap would, its click sound too
    // Sets the mark afresh on opening. FocusItem alone would keep the old index when the same list
    // is opened again, instead of starting at the current value.
    if (auto* list = dynamic_cast<PopupList*>(w); list && list->open) {
        focusList_ = list;
        focusItem_ = IndexOf(*list, list->Value());
    } else if (auto* field = dynamic_cast<TextField*>(w)) {
        // Press has no effect on a field, so the same key starts an edit here and submits it the
        // next time.
        if (field->Editing())
            field->Submit();
        else
            field->BeginEdit();
    }
}

// Takes back one thing at a time, the innermost first: an edit, then any open lists, then a
// dialog, and only then does the key go to the engine.
void WidgetSystem::DeliverBack() {
    if (TextField* field = Editing()) {
        field->Cancel();
        return;
    }
    const std::vector<Widget*> shown = ShownWidgets();
    bool closed = false;
    for (Widget* w : shown)
        if (auto* list = dynamic_cast<PopupList*>(w); list && list->open) {
            list->open = false;
            closed = true;
        }
    if (closed) return;
    // The last panel in draw order that catches taps, so the topmost one, counts as the dialog.
    const Panel* dialog = nullptr;
    for (Widget* w : shown)
        if (auto* panel = dynamic_cast<Panel*>(w); panel && panel->catchesTaps) dialog = panel;
    if (dialog) {
        // Presses the last button in reading order that belongs to the dialog and can be reached:
        // with "Yes" and "No" side by side, that is "No". Without such a button the key goes on to
        // the engine.
        Button* answer = nullptr;
        for (Widget* w : Flatten(FocusRows(shown)))
            if (auto* button = dynamic_cast<Button*>(w); button && Below(&button->Object(), &dialog->Object()))
                answer = button;
        if (answer) {
            Press(*answer);
            return;
        }
    }
    engine_.ReleaseKey(Key::Back);
}

void WidgetSystem::AddSprite(std::shared_ptr<const Texture> texture) {
    if (!texture) return;
    // The name is copied out first because the texture pointer is moved from in the next
    // statement. A texture with a name already present replaces the earlier one.
    std::string name = texture->name;
    sprites_[std::move(name)] = std::move(texture);
}

// The pointer does not own the texture: replacing the sprite of that name can end its life. An
// unknown name gives null.
const Texture* WidgetSystem::SpriteTexture(std::string_view name) const {
    auto it = sprites_.find(std::string(name));
    return it == sprites_.end() ? nullptr : it->second.get();
}
