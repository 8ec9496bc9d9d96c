#ifndef MAYAHOST_MUIDRAWMANAGER_H
#define MAYAHOST_MUIDRAWMANAGER_H
#include <maya/MColor.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>
#include <maya/MVector.h>

namespace mh {
namespace ui {
struct UIDrawRecord;
}
} // namespace mh

namespace MHWRender {

// Simple UI drawing (lines, circles, points, text) for Viewport 2.0. Draw calls are grouped into
// drawables, each opened by beginDrawable and closed by endDrawable; calls outside a drawable are
// ignored. Style settings (colour, widths, depth priority, ...) apply to the calls that follow
// them inside the same drawable.
class MUIDrawManager {
public:
    enum FontSize { kDefaultFontSize = 12, kSmallFontSize = 9 };
    enum TextAlignment { kLeft, kCenter, kRight };
    enum LineStyle { kSolid, kShortDotted, kShortDashed, kDashed, kDotted };
    enum PaintStyle { kFlat, kStippled, kShaded };
    enum Selectability { kNonSelectable, kSelectable, kAutomatic };

    void beginDrawable(Selectability selectability = kNonSelectable, unsigned int selectionName = 0);
    void endDrawable();

    void setColor(const MColor& color);
    void setColorIndex(const short index);
    void setPointSize(float value);
    void setLineWidth(float value);
    void setLineStyle(LineStyle style);
    void setLineStyle(unsigned int factor, unsigned short pattern);
    void setPaintStyle(PaintStyle style);
    void setDepthPriority(unsigned int priority);
    void setFontSize(const unsigned int fontSize);

    void line(const MPoint& startPoint, const MPoint& endPoint);
    void line2d(const MPoint& startPoint, const MPoint& endPoint);
    void lineList(const MPointArray& points, bool draw2D);
    void lineStrip(const MPointArray& points, bool draw2D);
    void point(const MPoint& point);
    void point2d(const MPoint& point);
    void points(const MPointArray& points, bool draw2D);
    void circle(const MPoint& center, const MVector& normal, double radius, bool filled = false);
    void circle2d(const MPoint& center, double radius, bool filled = false);
    void rect2d(const MPoint& center, const MVector& up, double scaleX, double scaleY, bool filled = false);
    void sphere(const MPoint& center, double radius, bool filled = false);
    void text(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
              const int* backgroundSize = NULL, const MColor* backgroundColor = NULL, bool dynamic = false);
    void text2d(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
                const int* backgroundSize = NULL, const MColor* backgroundColor = NULL, bool dynamic = false);

#ifdef MAYAHOST_INTERNAL
    // Host side: a draw manager that records into `record`.
    explicit MUIDrawManager(mh::ui::UIDrawRecord& record) : record_(&record) {}
    mh::ui::UIDrawRecord& record() const { return *record_; }
#endif

private:
    MUIDrawManager(const MUIDrawManager&) = delete;
    MUIDrawManager& operator=(const MUIDrawManager&) = delete;
    mh::ui::UIDrawRecord* record_ = nullptr;
};

} // namespace MHWRender

#endif
