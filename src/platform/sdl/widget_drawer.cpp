/*
 * Paints the engine's enabled widgets in depth order with shapes and text from the Painter. Draw
 * gathers widgets and running motions in one pass over the objects, sorts the widgets, and for
 * each sets the painter's placement from PlaceOf before DrawOne picks the routine for its kind.
 * Open lists are painted in a last pass, so they cover everything else. The gathered lists hold
 * plain pointers that are good only during the Draw call that filled them.
 */
#include "platform/sdl/widget_drawer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr Color kTextShadow{0, 0, 0, 0.45f};
constexpr Color kDropShadow{0, 0, 0, 0.3f};
constexpr Color kSwitchOff{0.45f, 0.45f, 0.52f, 1};
constexpr float kShadowDrop = 6;
constexpr float kPi = 3.14159265f;

bool Hovered(const Rect& r, CanvasPoint hover) {
    return hover.inside && r.Contains(hover.x, hover.y);
}

Rect Grow(Rect r, float by) {
    return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

Rect Moved(Rect r, float dx, float dy) {
    return {r.x + dx, r.y + dy, r.w, r.h};
}

/// A raised face: a soft shadow below, a light-to-dark body and a gloss on its upper half.
void Face(Painter& painter, Rect r, float radius, Color colour) {
    painter.FillRounded(Moved(r, 0, kShadowDrop), radius, Fade(kDropShadow, colour.a));
    painter.FillRounded(r, radius, Shade(colour, 1.2f), Shade(colour, 0.82f));
    painter.FillRounded({r.x + 4, r.y + 3, r.w - 8, r.h * 0.45f}, std::max(0.0f, radius - 4),
                        {1, 1, 1, 0.16f * colour.a}, {1, 1, 1, 0.02f * colour.a});
}

// The first matching look wins: a backdrop gradient, nothing for a clear colour, a flat gradient
// for full-screen or tap-catching panels, and a rounded card for the rest. The backdrop comes
// before the alpha test, so it shows even on a clear panel.
void DrawPanel(Painter& painter, const Panel& panel, bool effects) {
    const Rect& r = panel.rect;
    // One unit of slack lets rounded sizes still count as full screen.
    const bool fullScreen = r.w >= kCanvasWidth - 1 && r.h >= kCanvasHeight - 1;
    if (const Backdrop* backdrop = effects && fullScreen ? panel.Object().Get<Backdrop>() : nullptr) {
        painter.FillGradient(r, backdrop->top, backdrop->bottom);
        return;
    }
    if (panel.color.a <= 0) return;
    if (fullScreen || panel.catchesTaps) {
        painter.FillGradient(r, Shade(panel.color, 1.25f), Shade(panel.color, 0.8f));
        return;
    }
    // A quarter of the shorter side, up to 28: a 200 x 80 panel gets 20, a 400 x 300 one gets 28.
    const float radius = std::min(28.0f, std::min(r.w, r.h) / 4);
    painter.FillRounded(Moved(Grow(r, 2), 0, 8), radius, Fade(kDropShadow, panel.color.a));
    painter.FillRounded(Grow(r, 2), radius + 2, Fade({1, 1, 1, 0.18f}, panel.color.a));
    painter.FillRounded(r, radius, Shade(panel.color, 1.2f), Shade(panel.color, 0.85f));
}

void DrawLabel(Painter& painter, const Label& label) {
    // Labels have no weight of their own; sizes from 44 up are drawn bold.
    painter.Text(label.text, label.rect, {label.fontSize, label.fontSize >= 44, label.align}, label.color,
                 Fade(kTextShadow, label.color.a));
}

void DrawButton(Painter& painter, const Button& button, CanvasPoint hover) {
    const Rect& r = button.rect;
    const Color face = Hovered(r, hover) ? Shade(button.color, 1.12f) : button.color;
    // Half the shorter side is the most a corner can take, so a button 40 high gets radius 20 and
    // becomes a pill.
    Face(painter, r, std::min(22.0f, std::min(r.w, r.h) / 2), face);
    painter.Text(button.caption, {r.x + 10, r.y, r.w - 20, r.h}, {button.fontSize, true, TextAlign::Center},
                 button.textColor, Fade(kTextShadow, button.textColor.a));
}

void DrawToggle(Painter& painter, const Toggle& toggle, CanvasPoint hover) {
    const Rect& r = toggle.rect;
    const Color plate = Hovered(r, hover) ? Shade(toggle.color, 1.15f) : toggle.color;
    Face(painter, r, std::min(20.0f, r.h / 2), plate);
    // A switch at the right end: a track, green while on, with its knob at the side it points to.
    const float trackH = std::min(r.h * 0.6f, 56.0f), trackW = trackH * 1.9f;
    // On a row 80 high the track is 48 high and 91.2 wide, and it ends 16 short of the right edge.
    const Rect track{r.x + r.w - trackW - 16, r.y + (r.h - trackH) / 2, trackW, trackH};
    const Color on = toggle.Value() ? toggle.checkColor : kSwitchOff;
    painter.FillRounded(track, trackH / 2, Shade(on, 0.8f), Shade(on, 1.1f));
    // Four less than the track's own end radius, which leaves a rim of the track showing around
    // the knob.
    const float knob = trackH / 2 - 4;
    const float knobX = toggle.Value() ? track.x + track.w - trackH / 2 : track.x + trackH / 2;
    painter.FillCircle(knobX, track.y + trackH / 2 + 2, knob, {0, 0, 0, 0.25f});
    painter.FillCircle(knobX, track.y + trackH / 2, knob, {0.97f, 0.97f, 1, 1});
    // The caption starts 24 in from the left and stops 8 short of the track.
    painter.Text(toggle.caption, {r.x + 24, r.y, track.x - r.x - 32, r.h},
                 {toggle.fontSize, true, TextAlign::Left}, toggle.textColor,
                 Fade(kTextShadow, toggle.textColor.a));
}

void DrawClosedList(Painter& painter, const PopupList& list, CanvasPoint hover) {
    const Rect& r = list.rect;
    // An open list does not light up, as the pointer is then busy with its rows.
    const Color face = Hovered(r, hover) && !list.open ? Shade(list.color, 1.15f) : list.color;
    Face(painter, r, std::min(18.0f, r.h / 2), face);
    const float arrow = std::min(r.h * 0.18f, 14.0f);
    const float ax = r.x + r.w - 26 - arrow, ay = r.y + r.h / 2;
    if (list.open)
        painter.FillTriangle(ax - arrow, ay + arrow / 2, ax + arrow, ay + arrow / 2, ax, ay - arrow / 2,
                             list.textColor);
    else
        painter.FillTriangle(ax - arrow, ay - arrow / 2, ax + arrow, ay - arrow / 2, ax, ay + arrow / 2,
                             list.textColor);
    painter.Text(list.Value(), {r.x + 16, r.y, r.w - 32 - 3 * arrow, r.h},
                 {list.fontSize, true, TextAlign::Center}, list.textColor,
                 Fade(kTextShadow, list.textColor.a));
}

void DrawTextField(Painter& painter, const TextField& field, CanvasPoint hover, double time) {
    const Rect& r = field.rect;
    // Sunk into the panel, where a button stands out: a dark well with a rim that lights up while
    // the player types.
    const float radius = std::min(16.0f, r.h / 3);
    const Color rim = field.Editing() ? Color{1, 0.85f, 0.35f, 1} : Hovered(r, hover) ? Color{1, 1, 1, 0.55f}
                                                                                      : Color{1, 1, 1, 0.3f};
    painter.FillRounded(Grow(r, 3), radius + 3, rim);
    painter.FillRounded(r, radius, Shade(field.color, 0.8f), Shade(field.color, 1.15f));
    const Rect inner{r.x + 20, r.y, r.w - 40, r.h};
    const bool empty = field.text.empty();
    // The width returned by the painter is kept to set the caret after the typed text.
    const float width = painter.Text(empty ? field.placeholder : field.text, inner,
                                     {field.fontSize, false, TextAlign::Left},
                                     empty ? Fade(field.textColor, 0.45f) : field.textColor);
    // The caret shows for the first 0.6 of each second. While the placeholder stands in for text,
    // it sits at the start of the field.
    if (field.Editing() && std::fmod(time, 1.0) < 0.6) {
        const float caretX = inner.x + (empty ? 0 : width) + 3;
        painter.FillRect({caretX, r.y + r.h * 0.22f, 3, r.h * 0.56f}, field.textColor);
    }
}

void DrawBar(Painter& painter, const ProgressBar& bar) {
    const Rect& r = bar.rect;
    if (r.w <= 0 || r.h <= 0) return;
    const float radius = r.h / 2;
    painter.FillRounded(r, radius, bar.background);
    // Values outside 0 to 1 are held to the ends, so the fill never leaves its background.
    const float v = std::clamp(bar.value, 0.0f, 1.0f);
    if (v > 0)
        painter.FillRounded({r.x, r.y, r.w * v, r.h}, radius, Shade(bar.fill, 1.15f), Shade(bar.fill, 0.85f));
}

/// Fast at first, settling into place.
float EaseOut(float t) {
    const float u = 1 - t;
    return 1 - u * u * u;
}

/// Past the mark and back: 0 to about 1.15, settling at 1.
float Overshoot(float t) {
    constexpr float k = 2.2f;
    const float u = t - 1;
    return 1 + u * u * ((k + 1) * u + k);
}

/// A move and a scale about the origin, and a fade: p -> scale p + (dx, dy).
struct Affine {
    float scale = 1, dx = 0, dy = 0, alpha = 1;
};

/// What one motion does at progress t (0..1) to what it moves; `pivot` is the centre it scales about.
Affine MotionAt(const WidgetMotion& motion, float t, float pivotX, float pivotY) {
    Affine a;
    switch (motion.kind) {
        case WidgetMotion::Kind::SlideIn:
            a.dy = motion.distance * (1 - EaseOut(t));
            // Fully opaque after 40% of the motion: at t = 0.2 the alpha is 0.5.
            a.alpha = std::min(1.0f, t / 0.4f);
            break;
        case WidgetMotion::Kind::Pop:
            a.scale = std::max(0.0f, Overshoot(t));
            // This shift holds the pivot still: with the pivot at 100 and scale 0.5, dx is 50, and
            // 0.5 * 100 + 50 is 100 again.
            a.dx = pivotX * (1 - a.scale);
            a.dy = pivotY * (1 - a.scale);
            a.alpha = std::min(1.0f, t / 0.25f);
            break;
        case WidgetMotion::Kind::Shake: {
            // Progress turned back into seconds, so the shake swings six times a second however
            // long the motion lasts. The power of 1 - t lets it die away to nothing.
            const float age = t * motion.seconds;
            a.dx = motion.distance * std::sin(2 * kPi * 6 * age) * std::pow(1 - t, 1.5f);
            break;
        }
    }
    return a;
}

bool Playing(const WidgetMotion& motion, double now) {
    // A negative start time marks a motion that has not been started.
    if (motion.startedAt < 0) return false;
    return motion.Progress(now) < 1;
}

}  // namespace

WidgetDrawer::WidgetDrawer(TextureCache& textures) : textures_(textures) {
    shown_.reserve(256);
}

// With effects off no motion is gathered, so widgets appear straight in their final places.
void WidgetDrawer::Draw(Engine& engine, Painter& painter, CanvasPoint hover) {
    const bool effects = EffectsOn();
    const double now = engine.Time().unscaledTime;
    // The order of WidgetSystem::ShownWidgets (depth, then creation), kept in a list reused each frame.
    shown_.clear();
    motions_.clear();
    int order = 0;
    for (const auto& o : engine.Objects()) {
        // Skipped objects add neither widgets nor motions.
        if (!o->ActiveInHierarchy() || o->Destroyed()) continue;
        for (const auto& c : o->Components()) {
            if (auto* w = dynamic_cast<const Widget*>(c.get()); w && w->enabled)
                shown_.push_back({w->depth, order++, w});
            else if (auto* m = dynamic_cast<const WidgetMotion*>(c.get()); m && effects && Playing(*m, now))
                motions_.push_back(m);
        }
    }
    // `order` settles equal depths, since std::sort may shuffle elements that compare equal.
    std::sort(shown_.begin(), shown_.end(), [](const Shown& a, const Shown& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    for (const Shown& s : shown_) {
        if (!motions_.empty()) painter.Place(PlaceOf(*s.widget, now));
        DrawOne(engine, painter, *s.widget, hover, effects);
    }
    // Back to no movement, fade or scale. Without this the open lists would take on the placement
    // of the last widget drawn.
    painter.Place({});
    for (const Shown& s : shown_)
        if (auto* list = dynamic_cast<const PopupList*>(s.widget); list && list->open)
            DrawOpenList(painter, *list);
}

// Walks from the widget's object up through its parents and folds each running motion found there
// into one scale, shift and fade, so moving a panel moves what it contains.
Placement WidgetDrawer::PlaceOf(const Widget& widget, double now) const {
    // The motions from the widget's own object outwards, the nearest applied first.
    Affine all;
    const bool backdrop = dynamic_cast<const Panel*>(&widget) && widget.Object().Get<Backdrop>();
    for (const SceneObject* o = &widget.Object(); o; o = o->Parent()) {
        for (const WidgetMotion* m : motions_) {
            if (&m->Object() != o) continue;
            if (backdrop && o == &widget.Object()) continue;  // a backdrop stays while its panel's content moves
            const Widget* own = o->Get<Widget>();
            // The pivot comes from the widget on the moving object, so a panel's children scale
            // about the panel's centre and keep together. If that object has no widget, the drawn
            // widget's own centre is used.
            const Rect r = own ? own->rect : widget.rect;
            const Affine a = MotionAt(*m, m->Progress(now), r.x + r.w / 2, r.y + r.h / 2);
            // The outer motion acts on the result of the inner ones. Inner scale 0.5 with dx 10,
            // then outer scale 2 with dx 3, combine to scale 1 and dx 23: a point at 4 goes to 12
            // and then to 27 either way.
            all = {all.scale * a.scale, all.dx * a.scale + a.dx, all.dy * a.scale + a.dy, all.alpha * a.alpha};
        }
    }
    Placement p;
    p.scale = all.scale;
    p.dx = all.dx;
    p.dy = all.dy;
    p.alpha = all.alpha;
    return p;
}

// The first cast that succeeds decides the look, so a type derived from another listed here must
// be tested before it. A widget of no listed kind draws nothing.
void WidgetDrawer::DrawOne(Engine& engine, Painter& painter, const Widget& widget, CanvasPoint hover, bool effects) {
    if (auto* panel = dynamic_cast<const Panel*>(&widget)) {
        DrawPanel(painter, *panel, effects);
    } else if (auto* label = dynamic_cast<const Label*>(&widget)) {
        DrawLabel(painter, *label);
    } else if (auto* sprite = dynamic_cast<const Sprite*>(&widget)) {
        // A sprite whose name has no picture is skipped. The picture goes to the cache by
        // reference, so its lifetime is not watched there.
        if (const Texture* picture = engine.Widgets().SpriteTexture(sprite->spriteName))
            painter.Image(textures_.Get(*picture), sprite->rect, sprite->tint);
    } else if (auto* button = dynamic_cast<const Button*>(&widget)) {
        DrawButton(painter, *button, hover);
    } else if (auto* toggle = dynamic_cast<const Toggle*>(&widget)) {
        DrawToggle(painter, *toggle, hover);
    } else if (auto* list = dynamic_cast<const PopupList*>(&widget)) {
        DrawClosedList(painter, *list, hover);
    } else if (auto* bar = dynamic_cast<const ProgressBar*>(&widget)) {
        DrawBar(painter, *bar);
    } else if (auto* field = dynamic_cast<const TextField*>(&widget)) {
        DrawTextField(painter, *field, hover, engine.Time().unscaledTime);
    }
}

void WidgetDrawer::DrawOpenList(Painter& painter, const PopupList& list) {
    // With no items, `size() - 1` below would wrap round to a huge index.
    if (list.items.empty()) return;
    const Rect first = list.ItemRect(0);
    const Rect last = list.ItemRect(list.items.size() - 1);
    // Spans from the top of the first row to the bottom of the last: three rows of 40 starting at
    // 100 give 180 + 40 - 100 = 120.
    const Rect all{first.x, first.y, first.w, last.y + last.h - first.y};
    painter.FillRounded(Moved(Grow(all, 2), 0, 8), 16, kDropShadow);
    painter.FillRounded(Grow(all, 2), 16, {1, 1, 1, 0.25f});
    painter.FillRounded(all, 14, Shade(list.color, 1.1f), Shade(list.color, 0.9f));
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const Rect row = list.ItemRect(i);
        // The chosen row is found by its text, so items with the same text are all highlighted.
        if (list.items[i] == list.Value())
            painter.FillRounded({row.x + 6, row.y + 4, row.w - 12, row.h - 8}, 12,
                                Shade(list.highlightColor, 1.15f), Shade(list.highlightColor, 0.9f));
        painter.Text(list.items[i], row, {list.fontSize, true, TextAlign::Center}, list.textColor,
                     Fade(kTextShadow, list.textColor.a));
    }
}
