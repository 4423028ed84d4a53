/*
 * Decides who gets each press, key and pad action: a service's screen lying over the game, the
 * widgets, or the engine's touch zones. Positions go from window pixels to canvas units through
 * the letterbox, then to fractions of the canvas for the touch input. What a pointer landed on
 * holds until it is lifted, and keys and pads holding a zone act as one more finger in its middle.
 * Changing engines or losing the focus lifts every finger first.
 */
#include "platform/sdl/input_router.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/ads.h"
#include "platform/ads/local_ads.h"
#include "platform/engine/touch.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_catalog.h"
#include "platform/games/games_client.h"
#include "platform/games/games_screens.h"
#include "platform/sdl/overlay_layout.h"

namespace {

struct ScreenPoint {
    float x, y;
};

// The canvas's right and bottom edges are exclusive, so a press past them is clamped to just below
// 1.
constexpr float kJustInside = 1.0f - 1e-6f;

/// The touch zone of one side, when the scene has one.
const HitArea* Zone(const Engine& engine, ZoneSide side) {
    SceneObject* zone = engine.Find(side == ZoneSide::Left ? "MoveLeft" : "MoveRight");
    return zone ? zone->Get<HitArea>() : nullptr;
}

/// The screen point of a press. One beside the canvas lands on its nearest edge, just inside it,
/// and at a height within that side's zone: a press anywhere in the left or right half of a wide
/// window holds that half's zone (the row the zones leave free is the pause button's, in the canvas).
ScreenPoint ToScreen(const Engine& engine, CanvasPoint p) {
    ScreenPoint s{std::clamp(p.x / kCanvasWidth, 0.0f, kJustInside), std::clamp(p.y / kCanvasHeight, 0.0f, kJustInside)};
    // A press straight above or below the canvas stops here, at the clamped edge; only one to the
    // side is moved to a zone's height.
    if (p.x >= 0 && p.x < kCanvasWidth) return s;
    // The zone's lower end is exclusive, hence nextafter: for a zone from 0.25 to 0.75, a press at
    // 0.1 lands on 0.25 and one at 0.9 just under 0.75. An empty zone is left out because clamp
    // needs its bounds in order.
    if (const HitArea* zone = Zone(engine, p.x < 0 ? ZoneSide::Left : ZoneSide::Right); zone && zone->yMin < zone->yMax)
        s.y = std::clamp(s.y, zone->yMin, std::nextafter(zone->yMax, zone->yMin));
    return s;
}

/// Where a held zone puts its finger: the middle of the zone's hit area, or of that screen half.
ScreenPoint ZoneCentre(const Engine& engine, ZoneSide side) {
    if (const HitArea* area = Zone(engine, side))
        return {(area->xMin + area->xMax) / 2, (area->yMin + area->yMax) / 2};
    return {side == ZoneSide::Left ? 0.25f : 0.75f, 0.75f};
}

/// The games service's screens when one is over the game, else null.
GamesScreens* OpenGamesScreens() {
    GamesScreens* screens = Games().Screens();
    return screens && screens->Open() != GamesScreens::Page::None ? screens : nullptr;
}

/// Whether a service's screen lies over the game: the games service's screens or the interstitial.
bool OverlayOpen() {
    if (OpenGamesScreens()) return true;
    // Only the local ads service can tell what it shows; with another one the cast gives null and
    // no interstitial is counted.
    auto* ads = dynamic_cast<LocalAds*>(&Ads());
    return ads && ads->View().interstitialShowing;
}

bool AnyPopupOpen(const WidgetSystem& widgets) {
    for (Widget* w : widgets.ShownWidgets())
        if (auto* popup = dynamic_cast<PopupList*>(w); popup && popup->open) return true;
    return false;
}

}  // namespace

Letterbox FitCanvas(int windowWidth, int windowHeight) {
    Letterbox box;
    box.windowWidth = windowWidth;
    box.windowHeight = windowHeight;
    if (windowWidth <= 0 || windowHeight <= 0) {
        // Marks a window without an area; WindowToCanvas tests for it before dividing.
        box.scale = 0;
        return box;
    }
    // The tighter side sets the scale and the other gets equal bars: a window as high as the
    // canvas and twice as wide gives scale 1 and a bar of half a canvas width on each side.
    box.scale = std::min(static_cast<float>(windowWidth) / kCanvasWidth,
                         static_cast<float>(windowHeight) / kCanvasHeight);
    box.x = (static_cast<float>(windowWidth) - kCanvasWidth * box.scale) / 2;
    box.y = (static_cast<float>(windowHeight) - kCanvasHeight * box.scale) / 2;
    return box;
}

CanvasPoint WindowToCanvas(const Letterbox& box, float windowX, float windowY) {
    if (box.scale <= 0) return {};
    CanvasPoint p{(windowX - box.x) / box.scale, (windowY - box.y) / box.scale, false};
    // Points outside keep their real coordinates, since ToScreen picks the side from x.
    p.inside = p.x >= 0 && p.x < kCanvasWidth && p.y >= 0 && p.y < kCanvasHeight;
    return p;
}

namespace {

/// A finger that lands on a widget picks no zone while it stays down.
void TestWidgetsFirst(Engine& engine) {
    // The test captures the engine, not the router, so after a Retarget the old engine still asks
    // its own widgets.
    Engine* e = &engine;
    engine.Touch().SetWidgetHitTest(
        [e](float x, float y) { return e->Widgets().HitsWidget(x * kCanvasWidth, y * kCanvasHeight); });
}

}  // namespace

InputRouter::InputRouter(Engine& engine) : engine_(&engine) { TestWidgetsFirst(engine); }

InputRouter::~InputRouter() = default;

void InputRouter::Retarget(Engine& engine) {
    if (&engine == engine_) return;
    // Must run before engine_ changes: the fingers to lift were put on the old engine.
    ReleaseAll();
    engine_ = &engine;
    TestWidgetsFirst(engine);
}

void InputRouter::SetWindowSize(int width, int height) {
    box_ = FitCanvas(width, height);
}

bool InputRouter::PressOverlay(CanvasPoint p) {
    if (GamesScreens* screens = OpenGamesScreens()) {
        if (OverlayLayout::kCloseButton.Contains(p.x, p.y)) {
            screens->Close();
        } else if (screens->Open() == GamesScreens::Page::Board) {
            if (OverlayLayout::kBackButton.Contains(p.x, p.y)) screens->Back();
        } else if (screens->Open() == GamesScreens::Page::Boards) {
            for (std::size_t i = 0; i < CatalogBoards().size(); ++i)
                if (OverlayLayout::BoardRow(i).Contains(p.x, p.y)) screens->OpenBoard(i);
        }
        // An open screen takes every press on the canvas, even one that hits no button, so nothing
        // beneath it reacts.
        return true;
    }
    if (auto* ads = dynamic_cast<LocalAds*>(&Ads())) {
        LocalAdsView view = ads->View();
        if (view.interstitialShowing) {
            if (OverlayLayout::kCloseButton.Contains(p.x, p.y)) ads->CloseInterstitial();
            return true;
        }
        // Unlike the interstitial, a banner takes only the presses that land on it.
        for (const LocalAdsBanner& banner : view.banners)
            if (OverlayLayout::Banner(banner.size, banner.position).Contains(p.x, p.y)) return true;
    }
    return false;
}

void InputRouter::PointerDown(int pointer, float windowX, float windowY) {
    if (pointer < 0 || pointer >= kMaxPointers) return;
    Pointer& ptr = pointers_[static_cast<std::size_t>(pointer)];
    // A second press without a release lifts the first finger before a new one is put down.
    if (ptr.down) PointerUp(pointer);
    const CanvasPoint p = WindowToCanvas(box_, windowX, windowY);
    if (pointer == 0) hover_ = p;
    ptr.down = true;
    // Stays false when an overlay or a widget takes the press, so later moves and the release send
    // nothing to the touch input.
    ptr.finger = false;
    if (p.inside) {
        if (PressOverlay(p)) return;
        // An open list closes on any tap, so a tap beside it goes to the widgets too.
        WidgetSystem& widgets = engine_->Widgets();
        if (widgets.HitsWidget(p.x, p.y) || AnyPopupOpen(widgets)) {
            widgets.Tap(p.x, p.y);
            return;
        }
    }
    ptr.finger = true;
    const ScreenPoint s = ToScreen(*engine_, p);
    engine_->Touch().PutFinger(kPointerFingerBase + pointer, s.x, s.y);
}

void InputRouter::PointerMove(int pointer, float windowX, float windowY) {
    if (pointer < 0 || pointer >= kMaxPointers) return;
    const CanvasPoint p = WindowToCanvas(box_, windowX, windowY);
    // Followed with or without a button held, as the mouse can hover.
    if (pointer == 0) hover_ = p;
    const Pointer& ptr = pointers_[static_cast<std::size_t>(pointer)];
    // A drag that began on a widget never turns into a finger on a zone.
    if (!ptr.down || !ptr.finger) return;
    const ScreenPoint s = ToScreen(*engine_, p);
    engine_->Touch().MoveFinger(kPointerFingerBase + pointer, s.x, s.y);
}

void InputRouter::PointerUp(int pointer) {
    if (pointer < 0 || pointer >= kMaxPointers) return;
    Pointer& ptr = pointers_[static_cast<std::size_t>(pointer)];
    if (ptr.down && ptr.finger) engine_->Touch().LiftFinger(kPointerFingerBase + pointer);
    ptr = {};
}

// Each holder has its own bit, and the finger moves only when the zone goes between free and held.
// With holders 0 and 1 both down the bits are 3; releasing holder 0 leaves 2 and the zone stays
// held, and releasing holder 1 lifts the finger. Repeated downs change nothing.
void InputRouter::HoldZone(ZoneSide side, ZoneHolder holder, bool down) {
    std::uint8_t& held = holders_[side == ZoneSide::Left ? 0 : 1];
    const bool before = held != 0;
    const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(holder));
    held = down ? static_cast<std::uint8_t>(held | bit) : static_cast<std::uint8_t>(held & ~bit);
    if (before != (held != 0)) SetZone(side, held != 0);
}

void InputRouter::SetZone(ZoneSide side, bool held) {
    const int finger = side == ZoneSide::Left ? kLeftZoneFinger : kRightZoneFinger;
    if (!held) {
        engine_->Touch().LiftFinger(finger);
        return;
    }
    const ScreenPoint s = ZoneCentre(*engine_, side);
    engine_->Touch().PutFinger(finger, s.x, s.y);
}

bool InputRouter::CloseOverlay() {
    if (GamesScreens* screens = OpenGamesScreens()) {
        screens->Back();
        return true;
    }
    if (auto* ads = dynamic_cast<LocalAds*>(&Ads()); ads && ads->View().interstitialShowing) {
        ads->CloseInterstitial();
        return true;
    }
    return false;
}

void InputRouter::Back() {
    if (!CloseOverlay()) engine_->Widgets().QueueBack();
}

void InputRouter::MoveFocus(FocusMove move) {
    if (GamesScreens* screens = OpenGamesScreens()) {
        // The selection runs along one line, so Next and Down step forward and the other moves
        // step back.
        screens->MoveSelection(move == FocusMove::Next || move == FocusMove::Down ? 1 : -1);
        return;
    }
    // With the interstitial showing, the move is dropped rather than reaching the widgets hidden
    // under it.
    if (!OverlayOpen()) engine_->Widgets().QueueFocusMove(move);
}

void InputRouter::Press() {
    if (GamesScreens* screens = OpenGamesScreens()) {
        screens->Press();
        return;
    }
    if (!CloseOverlay()) engine_->Widgets().QueuePress();
}

void InputRouter::Shortcut(Key key) {
    // Mute works over any overlay; other shortcuts are dropped while one is open.
    if (key == Key::Mute || !OverlayOpen()) engine_->ReleaseKey(key);
}

void InputRouter::KeyChanged(int key, bool down) {
    // Erasing first keeps at most one entry for a key and forgets it on release.
    std::erase(heldFromFlight_, key);
    // With nothing to focus, the key was pressed for the game itself and is remembered as such.
    if (down && engine_->Widgets().FocusOrder().empty()) heldFromFlight_.push_back(key);
}

void InputRouter::KeyMovesFocus(int key, FocusMove move, bool repeat) {
    // If a menu appears while such a key is still held, its repeats would run through the focus;
    // they are ignored until the key is pressed afresh.
    if (repeat && std::find(heldFromFlight_.begin(), heldFromFlight_.end(), key) != heldFromFlight_.end()) return;
    MoveFocus(move);
}

bool InputRouter::Editing() const {
    return engine_->Widgets().Editing() != nullptr;
}

void InputRouter::Text(std::string typed) {
    if (Editing()) engine_->Widgets().QueueText(std::move(typed));
}

void InputRouter::Edit(EditKey key) {
    if (Editing()) engine_->Widgets().QueueEditKey(key);
}

void InputRouter::ReleaseAll() {
    heldFromFlight_.clear();
    for (int i = 0; i < kMaxPointers; ++i) PointerUp(i);
    for (ZoneSide side : {ZoneSide::Left, ZoneSide::Right}) {
        std::uint8_t& held = holders_[side == ZoneSide::Left ? 0 : 1];
        if (held != 0) SetZone(side, false);
        // With the holders cleared, the release that arrives later for a key still held finds the
        // zone free and lifts nothing.
        held = 0;
    }
}

void InputRouter::FocusLost() {
    ReleaseAll();
    // Sent straight to the engine, not through Shortcut, which would drop it under an overlay.
    engine_->ReleaseKey(Key::Pause);
}
