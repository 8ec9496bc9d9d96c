#ifndef MAYAHOST_MEVENT_H
#define MAYAHOST_MEVENT_H
#include <maya/MStatus.h>

// A mouse event handed to a tool context. Pixel coordinates start at the bottom left corner of
// the view.
class MEvent {
public:
    enum ModifierType {
        shiftKey = 1 << 0,
        controlKey = 1 << 2,
    };
    enum MouseButtonType {
        kLeftMouse = 1 << 6,
        kMiddleMouse = 1 << 7,
    };

    MEvent();
    virtual ~MEvent();

    MStatus getPosition(short& x_pos, short& y_pos) const;
    MStatus setPosition(short& x_pos, short& y_pos);
    MStatus getWindowPosition(short& x_pos, short& y_pos) const;
    MouseButtonType mouseButton(MStatus* ReturnStatus = NULL) const;
    bool isModifierNone(MStatus* ReturnStatus = NULL) const;
    bool isModifierShift(MStatus* ReturnStatus = NULL) const;
    bool isModifierControl(MStatus* ReturnStatus = NULL) const;
    bool isModifierKeyRelease(MStatus* ReturnStatus = NULL) const;
    bool isModifierMiddleMouseButton(MStatus* ReturnStatus = NULL) const;
    bool isModifierLeftMouseButton(MStatus* ReturnStatus = NULL) const;
    ModifierType modifiers(MStatus* ReturnStatus = NULL) const;
    MStatus setModifiers(ModifierType& modType);

#ifdef MAYAHOST_INTERNAL
    // Host side: the button that caused the event.
    void setMouseButton(MouseButtonType button) { button_ = button; }
#endif

private:
    short x_ = 0;
    short y_ = 0;
    int modifiers_ = 0;
    MouseButtonType button_ = kLeftMouse;
};

#endif
