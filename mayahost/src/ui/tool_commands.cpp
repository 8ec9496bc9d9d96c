// The tool commands: setToolTo makes a context current, currentCtx names the current one.
#include "cmd/builtin.h"
#include "ui/ui_draw.h"

#include <maya/MEvent.h>
#include <maya/MFrameContext.h>
#include <maya/MPxContext.h>
#include <maya/MUIDrawManager.h>

namespace mh {
namespace {

class SetToolToCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.setObjectType(MSyntax::kStringObjects, 1, 1);
        return s;
    }
    MStatus run() override {
        const std::string name = objectNames().front();
        if (!setCurrentToolContext(name))
            return fail("Object '" + name + "' not found.");
        return MStatus::kSuccess;
    }
};

class CurrentCtxCmd : public BuiltinCommand {
public:
    static MSyntax syntax() { return MSyntax(); }
    MStatus run() override {
        setResult(MString(currentToolContextName().c_str()));
        return MStatus::kSuccess;
    }
};

// mayahostPointer (the stand-in's own): one pointer event for the current tool context, as a hand
// on a mouse or a stylus makes it. `-press X Y`, `-drag X Y`, `-release X Y` or `-move X Y` (pixels,
// origin bottom left), `-shift` and `-ctrl` held, `-pressure P` the stylus pressure of this event
// (what the stylus query of the tool's scripts answers meanwhile). The context draws into the
// tool's draw record, cleared first, and then its feedback as a redraw does.
class PointerCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-p", "-press", MSyntax::kLong, MSyntax::kLong);
        s.addFlag("-d", "-drag", MSyntax::kLong, MSyntax::kLong);
        s.addFlag("-r", "-release", MSyntax::kLong, MSyntax::kLong);
        s.addFlag("-m", "-move", MSyntax::kLong, MSyntax::kLong);
        s.addFlag("-sh", "-shift");
        s.addFlag("-ct", "-ctrl");
        s.addFlag("-pr", "-pressure", MSyntax::kDouble);
        return s;
    }
    MStatus run() override {
        const char* kinds[] = {"-p", "-d", "-r", "-m"};
        const char* kind = nullptr;
        for (const char* k : kinds) {
            if (!flag(k))
                continue;
            if (kind)
                return fail("mayahostPointer takes one of -press, -drag, -release, -move", MStatus::kInvalidParameter);
            kind = k;
        }
        if (!kind)
            return fail("mayahostPointer needs -press, -drag, -release or -move", MStatus::kInvalidParameter);
        MPxContext* context = currentToolContext();
        if (!context)
            return MStatus::kSuccess; // the select tool: nothing to paint

        MEvent event;
        short x = static_cast<short>(integer(kind, 0));
        short y = static_cast<short>(integer(kind, 1));
        event.setPosition(x, y);
        int modifiers = 0;
        if (flag("-sh"))
            modifiers |= MEvent::shiftKey;
        if (flag("-ct"))
            modifiers |= MEvent::controlKey;
        MEvent::ModifierType type = static_cast<MEvent::ModifierType>(modifiers);
        event.setModifiers(type);

        PythonLog& python = PythonLog::get();
        const double restPressure = python.stylusIntensity;
        if (flag("-pr"))
            python.stylusIntensity = dbl("-pr");

        ui::UIDrawRecord& record = ui::toolDrawRecord();
        record.clear();
        MHWRender::MUIDrawManager drawManager(record);
        MHWRender::MFrameContext frame;
        MStatus st;
        const std::string k(kind);
        if (k == "-p")
            st = context->doPress(event, drawManager, frame);
        else if (k == "-d")
            st = context->doDrag(event, drawManager, frame);
        else if (k == "-r")
            st = context->doRelease(event, drawManager, frame);
        else
            st = context->doPtrMoved(event, drawManager, frame);
        // The tool may have been left by what the event ran.
        if (currentToolContext() == context)
            context->drawFeedback(drawManager, frame);
        python.stylusIntensity = restPressure;
        return st;
    }
};

CommandRegistrar r1("setToolTo", makeCommand<SetToolToCmd>, SetToolToCmd::syntax);
CommandRegistrar r2("currentCtx", makeCommand<CurrentCtxCmd>, CurrentCtxCmd::syntax);
CommandRegistrar r3("mayahostPointer", makeCommand<PointerCmd>, PointerCmd::syntax);

} // namespace
} // namespace mh
