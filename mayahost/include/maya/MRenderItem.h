#ifndef MAYAHOST_MRENDERITEM_H
#define MAYAHOST_MRENDERITEM_H

namespace MHWRender {

// A drawable item of Viewport 2.0. Only the stock depth priorities are here so far.
class MRenderItem {
public:
    static const unsigned int sDormantFilledDepthPriority;
    static const unsigned int sDormantWireDepthPriority;
    static const unsigned int sHiliteWireDepthPriority;
    static const unsigned int sActiveWireDepthPriority;
    static const unsigned int sActiveLineDepthPriority;
    static const unsigned int sDormantPointDepthPriority;
    static const unsigned int sActivePointDepthPriority;
    static const unsigned int sSelectionDepthPriority;
};

} // namespace MHWRender

#endif
