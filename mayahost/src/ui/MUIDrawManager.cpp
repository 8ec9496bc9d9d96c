/*
 * Records MUIDrawManager calls into a UIDrawRecord so they can be rasterised later, instead of
 * drawing them at once. beginDrawable appends a drawable, opens it and resets the current style.
 * The style setters change that current style. Each primitive call copies the current style into a
 * new primitive and appends it to the last drawable. Primitives issued while no drawable is open,
 * or when the manager has no record, are dropped. Style setters still take effect until the next
 * beginDrawable resets them.
 */
#include <maya/MUIDrawManager.h>

#include "ui/ui_draw.h"

#include <cmath>

namespace mh {
namespace ui {
// One record shared by every caller, created on first use and kept for the life of the program.
UIDrawRecord& toolDrawRecord() {
    static UIDrawRecord record;
    return record;
}
} // namespace ui
} // namespace mh

namespace MHWRender {

namespace {

using mh::ui::UIDrawPrimitive;

// A primitive in the current style, appended to the open drawable (null outside one).
UIDrawPrimitive* add(mh::ui::UIDrawRecord* record, UIDrawPrimitive::Kind kind, bool twoD) {
    // A record that has drawables but is closed, as it is after endDrawable, also rejects
    // primitives, so calls between endDrawable and the next beginDrawable are lost.
    if (!record || !record->open || record->drawables.empty())
        return nullptr;
    UIDrawPrimitive p;
    p.kind = kind;
    p.twoD = twoD;
    p.style = record->style;
    record->drawables.back().primitives.push_back(p);
    // The pointer addresses the vector's last element, so it is valid only until the next
    // primitive is appended; each caller fills it in at once.
    return &record->drawables.back().primitives.back();
}

void addLine(mh::ui::UIDrawRecord* record, const MPoint& from, const MPoint& to, bool twoD) {
    if (UIDrawPrimitive* p = add(record, UIDrawPrimitive::Line, twoD)) {
        p->a = from;
        p->b = to;
    }
}

void addPoint(mh::ui::UIDrawRecord* record, const MPoint& at, bool twoD) {
    if (UIDrawPrimitive* p = add(record, UIDrawPrimitive::Point, twoD))
        p->a = at;
}

// Maya's default palette, the first entries of the index colours (0 is black, then greys and hues).
MColor indexColour(short index) {
    static const float table[][3] = {{0.0f, 0.0f, 0.0f},     {0.0f, 0.0f, 0.0f},     {0.25f, 0.25f, 0.25f},
                                     {0.5f, 0.5f, 0.5f},     {0.608f, 0.0f, 0.157f}, {0.0f, 0.016f, 0.376f},
                                     {0.0f, 0.0f, 1.0f},     {0.0f, 0.275f, 0.098f}, {0.149f, 0.0f, 0.263f},
                                     {0.784f, 0.0f, 0.784f}, {0.541f, 0.282f, 0.2f}, {0.247f, 0.137f, 0.122f},
                                     {0.6f, 0.149f, 0.0f},   {1.0f, 0.0f, 0.0f},     {0.0f, 1.0f, 0.0f},
                                     {0.0f, 0.255f, 0.6f},   {1.0f, 1.0f, 1.0f},     {1.0f, 1.0f, 0.0f}};
    const int count = static_cast<int>(sizeof(table) / sizeof(table[0]));
    // Indices outside the table are clamped to its ends: with its 18 entries, -3 gives entry 0 and
    // 25 gives entry 17.
    const int i = index < 0 ? 0 : (index >= count ? count - 1 : index);
    return MColor(table[i][0], table[i][1], table[i][2], 1.0f);
}

} // namespace

// Each call starts a new drawable and never reopens the last one; selectability and selection name
// are only stored.
void MUIDrawManager::beginDrawable(Selectability selectability, unsigned int selectionName) {
    if (!record_)
        return;
    mh::ui::UIDrawable d;
    d.selectability = selectability;
    d.selectionName = selectionName;
    record_->drawables.push_back(d);
    record_->open = true;
    // Resetting the style means colour, widths and other settings never carry over from one
    // drawable to the next, so they must be set after beginDrawable.
    record_->style = mh::ui::UIDrawStyle();
}

void MUIDrawManager::endDrawable() {
    if (record_)
        record_->open = false;
}

void MUIDrawManager::setColor(const MColor& color) {
    if (record_)
        record_->style.colour = color;
}
// The index picks an entry of the fixed palette above; out-of-range indices are clamped, not
// rejected.
void MUIDrawManager::setColorIndex(const short index) {
    if (record_)
        record_->style.colour = indexColour(index);
}
void MUIDrawManager::setPointSize(float value) {
    if (record_)
        record_->style.pointSize = value;
}
void MUIDrawManager::setLineWidth(float value) {
    if (record_)
        record_->style.lineWidth = value;
}
// Choosing a named style clears any custom pattern left by the factor-and-pattern overload.
void MUIDrawManager::setLineStyle(LineStyle style) {
    if (record_) {
        record_->style.lineStyle = style;
        record_->style.linePattern = 0;
    }
}
// Only factor and pattern change here; lineStyle keeps its value.
void MUIDrawManager::setLineStyle(unsigned int factor, unsigned short pattern) {
    if (record_) {
        record_->style.lineFactor = factor;
        record_->style.linePattern = pattern;
    }
}
void MUIDrawManager::setPaintStyle(PaintStyle style) {
    if (record_)
        record_->style.paintStyle = style;
}
void MUIDrawManager::setDepthPriority(unsigned int priority) {
    if (record_)
        record_->style.depthPriority = priority;
}
void MUIDrawManager::setFontSize(const unsigned int fontSize) {
    if (record_)
        record_->style.fontSize = fontSize;
}

void MUIDrawManager::line(const MPoint& startPoint, const MPoint& endPoint) {
    addLine(record_, startPoint, endPoint, false);
}
void MUIDrawManager::line2d(const MPoint& startPoint, const MPoint& endPoint) {
    addLine(record_, startPoint, endPoint, true);
}
// Points are taken in pairs: five points give two lines, 0 to 1 and 2 to 3, and the odd last point
// is ignored.
void MUIDrawManager::lineList(const MPointArray& points, bool draw2D) {
    for (unsigned int i = 0; i + 1 < points.length(); i += 2)
        addLine(record_, points[i], points[i + 1], draw2D);
}
// Each point joins the next: five points give four lines, and fewer than two points give none.
void MUIDrawManager::lineStrip(const MPointArray& points, bool draw2D) {
    for (unsigned int i = 0; i + 1 < points.length(); ++i)
        addLine(record_, points[i], points[i + 1], draw2D);
}
void MUIDrawManager::point(const MPoint& p) { addPoint(record_, p, false); }
void MUIDrawManager::point2d(const MPoint& p) { addPoint(record_, p, true); }
void MUIDrawManager::points(const MPointArray& pts, bool draw2D) {
    for (unsigned int i = 0; i < pts.length(); ++i)
        addPoint(record_, pts[i], draw2D);
}

// The normal is stored as given, without normalising, and sets the plane of the circle.
void MUIDrawManager::circle(const MPoint& center, const MVector& normal, double radius, bool filled) {
    if (UIDrawPrimitive* p = add(record_, UIDrawPrimitive::Circle, false)) {
        p->a = center;
        p->normal = normal;
        p->radius = radius;
        p->filled = filled;
    }
}
// A 2D circle lies in the screen plane, so its normal is fixed to +Z.
void MUIDrawManager::circle2d(const MPoint& center, double radius, bool filled) {
    if (UIDrawPrimitive* p = add(record_, UIDrawPrimitive::Circle, true)) {
        p->a = center;
        p->normal = MVector(0.0, 0.0, 1.0);
        p->radius = radius;
        p->filled = filled;
    }
}
// The up vector goes into the normal field; scaleX and scaleY are half extents along the right and
// up directions.
void MUIDrawManager::rect2d(const MPoint& center, const MVector& up, double scaleX, double scaleY, bool filled) {
    if (UIDrawPrimitive* p = add(record_, UIDrawPrimitive::Rect, true)) {
        p->a = center;
        p->normal = up;
        p->scaleX = scaleX;
        p->scaleY = scaleY;
        p->filled = filled;
    }
}
// Only centre, radius and fill are kept, because a sphere has no orientation here.
void MUIDrawManager::sphere(const MPoint& center, double radius, bool filled) {
    if (UIDrawPrimitive* p = add(record_, UIDrawPrimitive::Sphere, false)) {
        p->a = center;
        p->radius = radius;
        p->filled = filled;
    }
}

namespace {
// The alignment enum is kept in the primitive as a plain integer.
void addText(mh::ui::UIDrawRecord* record, const MPoint& position, const MString& text, int alignment, bool twoD) {
    if (UIDrawPrimitive* p = add(record, UIDrawPrimitive::Text, twoD)) {
        p->a = position;
        p->text = text.asChar();
        p->alignment = alignment;
    }
}
} // namespace

// The trailing pointer and flag arguments are ignored; size and colour come from the current
// style.
void MUIDrawManager::text(const MPoint& position, const MString& text, TextAlignment alignment, const int*,
                          const MColor*, bool) {
    addText(record_, position, text, alignment, false);
}
void MUIDrawManager::text2d(const MPoint& position, const MString& text, TextAlignment alignment, const int*,
                            const MColor*, bool) {
    addText(record_, position, text, alignment, true);
}

} // namespace MHWRender
