#pragma once

// What the paint settings command reaches of the paint tool that is current.

namespace velane {

class PaintContextControls {
public:
    virtual ~PaintContextControls() = default;
    virtual bool displayNodeVisible() const = 0;
    virtual void setDisplayNodeVisible(bool visible) = 0;
};

// The paint tool in use, or null. The paint context sets itself here while it
// is the current tool and clears it when it stops.
PaintContextControls* currentPaintContext();
void setCurrentPaintContext(PaintContextControls* context);

} // namespace velane
