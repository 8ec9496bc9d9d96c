#ifndef MAYAHOST_MPXCONTEXT_H
#define MAYAHOST_MPXCONTEXT_H
#include <maya/MStatus.h>
#include <maya/MString.h>

class MEvent;
class MCursor;
class MPxToolCommand;
namespace MHWRender {
class MUIDrawManager;
class MFrameContext;
} // namespace MHWRender

namespace mh {
struct ContextCommandEntry;
}

// Base of an interactive tool. Made by a context command's makeObj.
class MPxContext {
public:
    MPxContext();
    virtual ~MPxContext();

    virtual void toolOnSetup(MEvent& event);
    virtual void toolOffCleanup();

    virtual MStatus doPress(MEvent& event);
    virtual MStatus doRelease(MEvent& event);
    virtual MStatus doDrag(MEvent& event);
    virtual MStatus doPtrMoved(MEvent& event);
    virtual MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);
    virtual MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                              const MHWRender::MFrameContext& context);
    virtual MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);
    virtual MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                               const MHWRender::MFrameContext& context);
    virtual MStatus drawFeedback(MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);

    virtual void getClassName(MString& name) const;

    MStatus setTitleString(const MString& str);
    MString titleString() const;
    MStatus setCursor(const MCursor& cursor);

    // A new tool command of the type registered with this context's command (null when none
    // was registered). The host owns it: a finalised undoable one moves to the undo queue; the
    // others are deleted when the context makes its next tool command or goes away.
    MPxToolCommand* newToolCommand();

#ifdef MAYAHOST_INTERNAL
    // Host side: the context command entry that made this context.
    void setHostEntry(const mh::ContextCommandEntry* entry) { entry_ = entry; }
    // Host side: the name of the cursor last set (see MCursor::hostName).
    const char* hostCursorName() const { return cursorName_; }
#endif

private:
    const mh::ContextCommandEntry* entry_ = nullptr;
    MString title_;
    const char* cursorName_ = "default";
};

#endif
