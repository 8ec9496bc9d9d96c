// What MUIDrawManager records: drawables made of simple primitives with the style they were drawn in.
// The picture renderer draws these; tests read them to see what a context or an override drew.
#pragma once

#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <string>
#include <vector>

namespace mh {
namespace ui {

// The style a primitive is drawn with (set by the draw manager's set* calls).
struct UIDrawStyle {
    MColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    float pointSize = 2.0f;
    float lineWidth = 1.0f;
    int lineStyle = 0;              // MUIDrawManager::LineStyle
    unsigned int lineFactor = 1;    // custom stipple, when set through setLineStyle(factor, pattern)
    unsigned short linePattern = 0; // 0: the lineStyle applies
    int paintStyle = 0;             // MUIDrawManager::PaintStyle
    unsigned int depthPriority = 0;
    unsigned int fontSize = 12;
};

struct UIDrawPrimitive {
    enum Kind { Point, Line, Circle, Rect, Sphere, Text };
    Kind kind = Point;
    // 2D primitives are in viewport pixels (origin bottom left); 3D ones in world space.
    bool twoD = false;
    MPoint a;       // point, line start, circle/rect/sphere centre, text position
    MPoint b;       // line end
    MVector normal; // circle normal (3D), rect up vector
    double radius = 0.0;
    double scaleX = 0.0, scaleY = 0.0; // rect half sizes
    bool filled = false;
    std::string text;
    int alignment = 0; // MUIDrawManager::TextAlignment
    UIDrawStyle style;
};

struct UIDrawable {
    int selectability = 0; // MUIDrawManager::Selectability
    unsigned int selectionName = 0;
    std::vector<UIDrawPrimitive> primitives;
};

struct UIDrawRecord {
    std::vector<UIDrawable> drawables;
    // State of the drawable being recorded.
    bool open = false;
    UIDrawStyle style;

    void clear() {
        drawables.clear();
        open = false;
        style = UIDrawStyle();
    }
    // Every primitive of every drawable, in drawing order.
    std::vector<const UIDrawPrimitive*> primitives() const {
        std::vector<const UIDrawPrimitive*> all;
        for (const UIDrawable& d : drawables)
            for (const UIDrawPrimitive& p : d.primitives)
                all.push_back(&p);
        return all;
    }
};

// What the current tool context drew on its last event (the host clears it before each event and
// hands a draw manager over it to the context); it stays on screen until the next event.
UIDrawRecord& toolDrawRecord();

} // namespace ui
} // namespace mh
