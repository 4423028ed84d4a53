#include "platform/widgets.h"

#include <algorithm>
#include <utility>

#include "platform/log.h"

namespace {

// Runs the handlers present at the start, in order. Each is copied before it runs: a handler may
// add handlers to the same widget, which would move the one running.
void RunHandlers(const std::vector<WidgetHandler>& handlers) {
    // The count is read once, so handlers added by a handler wait for the next run; indexing stays
    // valid when the vector grows, as iterators would not.
    for (std::size_t i = 0, n = handlers.size(); i < n; ++i) {
        std::function<void()> run = handlers[i].run;
        // A handler may carry a command name alone, and calling an empty std::function would
        // throw.
        if (run) run();
    }
}

std::vector<std::string> CommandsOf(const std::vector<WidgetHandler>& handlers) {
    std::vector<std::string> commands;
    commands.reserve(handlers.size());
    for (const auto& h : handlers) commands.push_back(h.command);
    return commands;
}

// Matches the exact spelling, letter case included.
bool HasCommand(const std::vector<WidgetHandler>& handlers, std::string_view command) {
    return std::any_of(handlers.begin(), handlers.end(),
                       [&](const WidgetHandler& h) { return h.command == command; });
}

// Marks a widget as reporting a change for the length of a scope.
class Reporting {
public:
    explicit Reporting(bool& flag) : flag_(flag) { flag_ = true; }
    // Runs however the scope ends, so a handler that throws does not leave the widget silent. It
    // clears the flag outright, which is right because callers leave early when it is already set.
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

// Runs the handlers alone; the press listener hears of a click through WidgetSystem::Press.
void Button::Click() {
    RunHandlers(onClick_);
}

// Setting the value it already has is reported as well.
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

// Takes any text without comparing it with items, and reports a repeated value too.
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

// Rows are as high as the list itself and hang below it, or stand above it if they would pass the
// canvas's lower edge. With y 600, height 40 and three items they would span 640 to 760; if that
// does not fit they start at 480 and end at 600. Item 0 is the uppermost either way.
Rect PopupList::ItemRect(std::size_t index) const {
    const float row = rect.h;
    const float below = rect.y + rect.h;
    const bool fitsBelow = below + row * static_cast<float>(items.size()) <= kCanvasHeight;
    const float top = fitsBelow ? below : rect.y - row * static_cast<float>(items.size());
    return {rect.x, top + row * static_cast<float>(index), rect.w, row};
}

int PopupList::ItemAt(float canvasX, float canvasY) const {
    // A closed list has no items on screen, so callers need not test open first.
    if (!open) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (ItemRect(i).Contains(canvasX, canvasY)) return static_cast<int>(i);
    return -1;
}

void PopupList::ActiveChanged(bool active) {
    if (!active) open = false;  // a hidden list comes back closed
}

// --- The widget system ---------------------------------------------------------------------------

WidgetSystem::WidgetSystem(Engine& engine) : engine_(engine) {}

WidgetSystem::~WidgetSystem() = default;

// Stores the point alone; which widget it hits is decided in Dispatch.
void WidgetSystem::Tap(float canvasX, float canvasY) {
    queue_.push_back({Interaction::Kind::Tap, canvasX, canvasY, {}, {}});
}

// The look-up here just gives the caller an answer; the name is queued, not the widget, and is
// looked up again on delivery.
bool WidgetSystem::QueueClick(std::string_view name) {
    if (!FindClickable(name)) return false;
    queue_.push_back({Interaction::Kind::Click, 0, 0, std::string(name), {}});
    return true;
}

// Accepts a value only if a shown list of that name offers it now. The list need not be open.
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
        }
    }
}

// Collects the enabled widgets of active objects in draw order, lowest depth first; the stable
// sort keeps scene order at equal depth. The pointers are not owned, so a list must not be kept
// from one frame to the next.
std::vector<Widget*> WidgetSystem::ShownWidgets() const {
    std::vector<Widget*> shown;
    for (const auto& o : engine_.Objects()) {
        if (!o->ActiveInHierarchy() || o->Destroyed()) continue;
        for (const auto& c : o->Components())
            if (auto* w = dynamic_cast<Widget*>(c.get()); w && w->enabled) shown.push_back(w);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Widget* a, const Widget* b) { return a->depth < b->depth; });
    return shown;
}

// Looks at the widgets' own rectangles; the items of an open list lie outside its rectangle and
// are not found here, unlike in HitsWidget.
Widget* WidgetSystem::WidgetAt(float canvasX, float canvasY) const {
    std::vector<Widget*> shown = ShownWidgets();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->CatchesTaps() && (*it)->rect.Contains(canvasX, canvasY)) return *it;
    return nullptr;
}

bool WidgetSystem::HitsWidget(float canvasX, float canvasY) const {
    std::vector<Widget*> shown = ShownWidgets();
    // Items of an open list cover the scene beyond any widget's rectangle, and a touch on them
    // must count as taken.
    for (Widget* w : shown)
        if (auto* popup = dynamic_cast<PopupList*>(w); popup && popup->ItemAt(canvasX, canvasY) >= 0)
            return true;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->CatchesTaps() && (*it)->rect.Contains(canvasX, canvasY)) return true;
    return false;
}

// Whether something lies over the widget is not tested, so a click by name reaches a button that a
// tap could not. A name match wins over a command match even when the latter's widget is higher.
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

// Takes the first match in scene order, whatever its depth.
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
        popup->open = false;
    }
    if (chosenFrom) {
        chosenFrom->SetValue(chosenFrom->items[static_cast<std::size_t>(chosen)]);
        Pressed(*chosenFrom);
        return;
    }
    if (onOpenList) return;

    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        Widget* w = *it;
        if (!w->CatchesTaps() || !w->rect.Contains(x, y)) continue;
        Press(*w);
        return;  // the topmost catching widget takes the tap, whatever it is
    }
}

// Carries out what a tap or press means for each kind. Text fields fall through to the return as
// well: the callers start or submit their edits, and the press listener is not told.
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

// Acts on the widget alone: unlike a tap, it neither moves the focus nor submits open edits nor
// closes open lists.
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
    // Closed first, so the change handlers already see the list shut.
    popup->open = false;
    popup->SetValue(value);
    Pressed(*popup);
}

// A texture replaces an earlier one of the same name, and a null one is ignored.
void WidgetSystem::AddSprite(std::shared_ptr<const Texture> texture) {
    if (!texture) return;
    std::string name = texture->name;
    sprites_[std::move(name)] = std::move(texture);
}

// The pointer is not owned: it holds as long as the texture is kept here or by someone else, and a
// later AddSprite of the same name may end that. An unknown name gives null.
const Texture* WidgetSystem::SpriteTexture(std::string_view name) const {
    auto it = sprites_.find(std::string(name));
    return it == sprites_.end() ? nullptr : it->second.get();
}
