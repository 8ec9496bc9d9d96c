#pragma once

// What the paint settings command and the weights display reach of the paint tool that is current.

#include "paint/core/selection_view.h"

#include <cstdint>

namespace velane {

class SkinLayerManager;

class PaintContextControls {
public:
    virtual ~PaintContextControls() = default;
    virtual bool displayNodeVisible() const = 0;
    virtual void setDisplayNodeVisible(bool visible) = 0;
    // The manager the tool is painting on, or null while nothing is bound.
    virtual SkinLayerManager* boundManager() const = 0;
    // Whether the full help overlay is shown (otherwise only the "toggle help" row).
    virtual bool helpVisible() const = 0;
    // The component selection weights the tool read last (not present without
    // a selection), and a number that changes each time it reads them again.
    virtual SelectionWeightsView selectionWeights() const { return SelectionWeightsView(); }
    virtual uint64_t selectionVersion() const { return 0; }
};

// The paint tool in use, or null. The paint context sets itself here while it
// is the current tool and clears it when it stops.
PaintContextControls* currentPaintContext();
void setCurrentPaintContext(PaintContextControls* context);

} // namespace velane
