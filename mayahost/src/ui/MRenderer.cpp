/*
 * Defines the render item depth priority constants, which rise from dormant filled geometry at 0
 * to selection at 7. It also lets a node ask for a redraw: for any non-null object,
 * setGeometryDrawDirty raises the single view-wide geometryDirty flag.
 */
#include <maya/MRenderItem.h>
#include <maya/MViewport2Renderer.h>

#include "ui/view.h"

namespace MHWRender {

const unsigned int MRenderItem::sDormantFilledDepthPriority = 0;
const unsigned int MRenderItem::sDormantWireDepthPriority = 1;
const unsigned int MRenderItem::sHiliteWireDepthPriority = 2;
const unsigned int MRenderItem::sActiveWireDepthPriority = 3;
const unsigned int MRenderItem::sActiveLineDepthPriority = 4;
const unsigned int MRenderItem::sDormantPointDepthPriority = 5;
const unsigned int MRenderItem::sActivePointDepthPriority = 6;
const unsigned int MRenderItem::sSelectionDepthPriority = 7;

MStatus MRenderer::setGeometryDrawDirty(MObject obj, bool) {
    if (obj.isNull())
        return MStatus::kInvalidParameter;
    mh::ui::activeView().geometryDirty = true;
    return MStatus::kSuccess;
}

} // namespace MHWRender
