// Context commands make tool contexts; a finalised tool command enters the undo queue.
#include "script_session.h"

#include <maya/MFnPlugin.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>

namespace {

// A count shared by every StrokeTool: each redoIt adds one and each undoIt takes one away. It is
// never reset, so the test's absolute checks assume it starts at 0.
int g_strokes = 0;

class StrokeTool : public MPxToolCommand {
public:
    // The test sets this per command; isUndoable reports it, which decides whether finalize puts
    // the command in the undo queue.
    bool undoable = false;
    static void* creator() { return new StrokeTool; }
    MStatus redoIt() override {
        ++g_strokes;
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        --g_strokes;
        return MStatus::kSuccess;
    }
    bool isUndoable() const override { return undoable; }
    // The single argument passed to doFinalize becomes the label that UndoQueue::labels reports.
    MStatus finalize() override {
        MArgList label;
        label.addArg(MString("Test stroke"));
        return doFinalize(label);
    }
};

class StrokeContext : public MPxContext {
public:
    void getClassName(MString& name) const override { name = "sampleStrokeContext"; }
};

class StrokeContextCmd : public MPxContextCommand {
public:
    static void* creator() { return new StrokeContextCmd; }
    MPxContext* makeObj() override { return new StrokeContext; }
};

MStatus init(MObject obj) {
    MFnPlugin p(obj);
    // The context command and the tool command are registered as a pair. The context created by
    // sampleStrokeCtx hands out StrokeTool objects through newToolCommand.
    return p.registerContextCommand("sampleStrokeCtx", StrokeContextCmd::creator, "sampleStrokeTool",
                                    StrokeTool::creator);
}

MStatus uninit(MObject obj) {
    MFnPlugin p(obj);
    return p.deregisterContextCommand("sampleStrokeCtx", "sampleStrokeTool");
}

} // namespace

TEST(CmdTool, FinalisedUndoableToolCommandsEnterTheUndoQueue) {
    std::string error;
    ASSERT_TRUE(mh::PluginManager::get().loadLinked("sampleTool", init, uninit, error)) << error;
    // Flushing means the queue-size checks below count only this test's strokes.
    ASSERT_TRUE(script::mel("undoInfo -flush").ok);
    const std::string name = script::text("sampleStrokeCtx");
    // Each run of the context command returns a new name with a count appended: 1 here, 2 for the
    // second run further down.
    EXPECT_EQ(name, "sampleStrokeCtx1");
    MPxContext* ctx = mh::findToolContext(name);
    ASSERT_NE(ctx, nullptr);
    MString cls;
    ctx->getClassName(cls);
    EXPECT_EQ(cls, MString("sampleStrokeContext"));

    // A stroke that changed nothing is not undoable: it stays out of the queue.
    auto* idle = static_cast<StrokeTool*>(ctx->newToolCommand());
    ASSERT_NE(idle, nullptr);
    // finalize succeeds even for a command that is not undoable; it just does not enter the queue.
    EXPECT_TRUE(idle->finalize());
    EXPECT_EQ(mh::UndoQueue::get().size(), 0u);

    auto* stroke = static_cast<StrokeTool*>(ctx->newToolCommand());
    stroke->undoable = true;
    // redoIt is called directly to do the stroke's work, and finalize does not run it again, so
    // g_strokes is 1 afterwards.
    stroke->redoIt();
    EXPECT_TRUE(stroke->finalize());
    EXPECT_EQ(mh::UndoQueue::get().labels(), std::vector<std::string>{"Test stroke"});
    EXPECT_EQ(g_strokes, 1);
    // undo calls undoIt (count 0), and redo calls redoIt again (count 1).
    ASSERT_TRUE(script::mel("undo").ok);
    EXPECT_EQ(g_strokes, 0);
    ASSERT_TRUE(script::mel("redo").ok);
    EXPECT_EQ(g_strokes, 1);

    // A second context gets its own name; unloading takes the contexts and the queue down.
    EXPECT_EQ(script::text("sampleStrokeCtx"), "sampleStrokeCtx2");
    // Unloading removes the registered contexts, so the name found above no longer resolves. It
    // also empties the queue and removes the context command.
    ASSERT_TRUE(mh::PluginManager::get().unload("sampleTool", error)) << error;
    EXPECT_EQ(mh::findToolContext(name), nullptr);
    EXPECT_EQ(mh::UndoQueue::get().size(), 0u);
    EXPECT_FALSE(script::mel("sampleStrokeCtx").ok);
}
