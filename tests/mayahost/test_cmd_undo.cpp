// The undo queue with plug-in commands (undoable and not) and built-in scene commands.
#include "script_session.h"

#include "deform/skin_cluster.h"

#include <maya/MCommandMessage.h>
#include <maya/MPxNode.h>

using script::mel;
using script::text;

// sampleCounter keeps counting across tests and scenes, so SetUp records its value and counter()
// reports only the change since. For example, 7 at SetUp and 12 now gives 5. SetUp also asserts
// that file -new left the undo queue empty.
class CmdUndo : public ::testing::Test {
protected:
    static void SetUpTestSuite() { script::loadTestPlugin(); }
    void SetUp() override {
        ASSERT_TRUE(mel("file -new -f").ok);
        ASSERT_EQ(mh::UndoQueue::get().size(), 0u);
        counter0_ = std::stoi(text("sampleCounter -q"));
    }
    int counter() { return std::stoi(text("sampleCounter -q")) - counter0_; }
    int counter0_ = 0;
};

TEST_F(CmdUndo, UndoAndRedoWalkTheQueue) {
    // The counter goes 0 +2 +3 = 5. Each undo or redo then moves one entry back or forward.
    ASSERT_TRUE(mel("sampleCounter -by 2; sampleCounter -by 3").ok);
    EXPECT_EQ(counter(), 5);
    ASSERT_TRUE(mel("undo").ok);
    EXPECT_EQ(counter(), 2);
    ASSERT_TRUE(mel("undo; undo").ok); // the second finds nothing and only warns
    EXPECT_EQ(counter(), 0);
    ASSERT_TRUE(mel("redo; redo").ok);
    EXPECT_EQ(counter(), 5);
    ASSERT_TRUE(mel("undo; sampleCounter -by 10").ok); // a new command drops what could be redone
    EXPECT_EQ(counter(), 12);
    ASSERT_TRUE(mel("redo").ok);
    // Nothing is left to redo after the new command, so the count stays at 12.
    EXPECT_EQ(counter(), 12);
    // Labels are the commands' texts. "-by 3" was dropped when "-by 10" was added.
    EXPECT_EQ(mh::UndoQueue::get().labels(), (std::vector<std::string>{"sampleCounter -by 2", "sampleCounter -by 10"}));
}

TEST_F(CmdUndo, NonUndoableCommandsStayOutOfTheQueue) {
    ASSERT_TRUE(mel("sampleCounter -by 4; samplePeek; sampleCounter -q").ok);
    EXPECT_EQ(mh::UndoQueue::get().size(), 1u);
    // The count is 5, not 4, so samplePeek changed the counter by one without entering the queue.
    // That is why undo below leaves 1.
    EXPECT_EQ(counter(), 5);
    ASSERT_TRUE(mel("undo").ok); // undoes sampleCounter, not samplePeek
    EXPECT_EQ(counter(), 1);
    // Commands run with undo disabled do not enter it either.
    ASSERT_TRUE(MGlobal::executeCommand("sampleCounter -by 7", false, false));
    EXPECT_EQ(mh::UndoQueue::get().size(), 1u);
}

TEST_F(CmdUndo, BuiltinSceneCommandsUndo) {
    struct Case {
        const char* setup;
        const char* command;
        const char* probe;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"", "createNode transform -n U", "objExists U", "0", "1"},
        {"createNode transform -n R", "rename R S", "objExists S", "0", "1"},
        {"createNode transform -n T", "setAttr T.translateX 4.5", "getAttr T.translateX", "0", "4.5"},
        {"createNode transform -n V", "setAttr V.t 1 2 3", "getAttr V.t", "0 0 0", "1 2 3"},
        {"createNode transform -n P; createNode transform -n Q", "connectAttr P.translateX Q.translateY",
         "listConnections -s 1 -d 0 Q.translateY", "", "P"},
        {"createNode transform -n W; select -cl", "select -r W", "ls -sl", "", "W"},
        {"createNode transform -n M", "move 1 2 3 M", "xform -q -ws -t M", "0 0 0", "1 2 3"},
    };
    // Each case starts from a new scene and flushes the queue after its setup, so the one undo
    // reverts exactly the command under test.
    for (const Case& c : cases) {
        ASSERT_TRUE(mel("file -new -f").ok);
        ASSERT_TRUE(mel(c.setup).ok) << c.setup;
        ASSERT_TRUE(mel("undoInfo -flush").ok);
        ASSERT_TRUE(mel(c.command).ok) << c.command;
        EXPECT_EQ(text(c.probe), c.after) << c.command;
        ASSERT_TRUE(mel("undo").ok);
        EXPECT_EQ(text(c.probe), c.before) << "undo " << c.command;
        ASSERT_TRUE(mel("redo").ok);
        EXPECT_EQ(text(c.probe), c.after) << "redo " << c.command;
    }
}

namespace {

// The helper looks a node up by name in the scene; the tests treat a false result as not found.
mh::NodePtr node(const char* name) { return mh::Scene::get().findNode(name); }

} // namespace

// Undoing a creation keeps the node object aside; redo puts the very same object back, with its plug-in instance,
// internal data and connections.
TEST_F(CmdUndo, RedoneCreationGivesBackTheSameNode) {
    struct Case {
        const char* command; // the undoable creation
        const char* node;
        const char* after; // run after the creation, outside the queue
        const char* probe;
        const char* expected;
    };
    const Case cases[] = {
        {"createNode sampleBlobNode -n blob", "blob", "sampleBlob -set \"0aff10\" blob", "sampleBlob -q blob",
         "0aff10"},
        {"createNode transform -n T", "T",
         "createNode transform -n S; connectAttr T.translateX S.translateY; setAttr T.translateX 2.5",
         "getAttr S.translateY", "2.5"},
        {"polyCube -n box", "box", "", "ls -l -type mesh", "|box|boxShape"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mel("file -new -f").ok);
        ASSERT_TRUE(mel(c.command).ok) << c.command;
        mh::NodePtr made = node(c.node);
        ASSERT_TRUE(made) << c.command;
        MPxNode* instance = made->userNode();
        // The follow-up runs with undo off, so the only queue entry is the creation. An empty
        // string (the polyCube case) must still succeed.
        ASSERT_TRUE(MGlobal::executeCommand(c.after, false, false)) << c.after;
        // The size is taken now so it can be checked that undo and redo add no entries.
        const std::size_t queued = mh::UndoQueue::get().size();
        ASSERT_TRUE(mel("undo").ok);
        // The test still holds the node object after undo; it only stops being alive.
        EXPECT_FALSE(made->alive()) << c.command;
        EXPECT_EQ(text(std::string("objExists ") + c.node), "0") << c.command;
        ASSERT_TRUE(mel("redo").ok);
        // Pointer equality shows redo put back the very same node object, not a copy rebuilt from
        // the command.
        EXPECT_EQ(node(c.node), made) << c.command;
        EXPECT_TRUE(made->alive()) << c.command;
        EXPECT_EQ(made->userNode(), instance) << c.command;
        EXPECT_EQ(text(c.probe), c.expected) << c.command;
        EXPECT_EQ(mh::UndoQueue::get().size(), queued) << c.command;
    }
}

// delete is undoable: undo restores the same nodes with their values, data, children and connections; redo deletes
// them again.
TEST_F(CmdUndo, DeleteUndoesAndRedoes) {
    ASSERT_TRUE(mel("createNode transform -n P; createNode transform -n Q; createNode transform -n K -p Q;"
                    "connectAttr P.translateX Q.translateY; connectAttr Q.translateZ P.rotateX;"
                    "setAttr P.translateX 1.5; setAttr Q.translateZ 0.25; setAttr K.scaleY 3;"
                    "createNode sampleBlobNode -n blob; sampleBlob -set \"c0ffee\" blob")
                    .ok);
    // The pointers are kept so the undone deletes can be checked to bring back the same objects.
    mh::NodePtr q = node("Q"), k = node("K"), blob = node("blob");
    MPxNode* blobInstance = blob->userNode();
    // Two delete commands are queued: the selected Q (with its child K), then blob. Undo takes
    // them back in reverse order.
    ASSERT_TRUE(mel("select -r Q; delete; delete blob").ok);
    EXPECT_EQ(text("ls -l -type transform"), "|P");
    EXPECT_EQ(text("objExists blob"), "0");
    EXPECT_EQ(text("listConnections P.translateX"), "");

    // The first undo restores only blob, with its plug-in instance and data; Q is still deleted.
    ASSERT_TRUE(mel("undo").ok);
    EXPECT_EQ(node("blob"), blob);
    EXPECT_EQ(blob->userNode(), blobInstance);
    EXPECT_EQ(text("sampleBlob -q blob"), "c0ffee");
    EXPECT_EQ(text("objExists Q"), "0");
    // The second undo restores Q and K, Q's selection, and both connections. So Q.translateY reads
    // P's 1.5, and P.rotateX reads Q's 0.25.
    ASSERT_TRUE(mel("undo").ok);
    EXPECT_EQ(node("Q"), q);
    EXPECT_EQ(node("K"), k);
    EXPECT_EQ(text("ls -l -type transform"), "|P |Q |Q|K");
    EXPECT_EQ(text("ls -sl"), "Q");
    EXPECT_EQ(text("getAttr Q.translateY"), "1.5");
    EXPECT_EQ(text("getAttr P.rotateX"), "0.25");
    EXPECT_EQ(text("getAttr K.scaleY"), "3");

    // Redoing both deletes leaves only P again, and undoing both afterwards restores the same
    // nodes once more.
    ASSERT_TRUE(mel("redo; redo").ok);
    EXPECT_EQ(text("ls -l -type transform"), "|P");
    EXPECT_EQ(text("objExists blob"), "0");
    ASSERT_TRUE(mel("undo; undo").ok);
    EXPECT_EQ(node("Q"), q);
    EXPECT_EQ(text("listConnections -p 1 Q.translateY"), "P.translateX");
    EXPECT_EQ(text("sampleBlob -q blob"), "c0ffee");
}

// Undo of the skinCluster command takes the deformer out with its weights; redo puts the same node back, still
// deforming the mesh.
TEST_F(CmdUndo, RedoneSkinClusterKeepsItsWeights) {
    ASSERT_TRUE(mel("joint -n j0 -p 0 0 0; select -cl; joint -n j1 -p 1 0 0; polyCube -n box;"
                    "skinCluster -n sk j0 j1 box")
                    .ok);
    mh::NodePtr sk = node("sk");
    ASSERT_TRUE(sk);
    // Weights for vertex 3 are set directly on the cluster's state, outside the queue: 0.25 to
    // influence 0 and 0.75 to influence 1. Redo can only show 0.75 for j1 if it brings back the
    // kept node, not a fresh one.
    mh::SkinClusterState* st = mh::skinClusterState(*sk);
    ASSERT_TRUE(st);
    st->setWeight(3, 0, 0.25);
    st->setWeight(3, 1, 0.75);
    // Undo removes sk, and boxShape.inMesh loses its incoming connection.
    ASSERT_TRUE(mel("undo").ok);
    EXPECT_FALSE(sk->alive());
    EXPECT_EQ(text("listConnections -s 1 -d 0 boxShape.inMesh"), "");
    ASSERT_TRUE(mel("redo").ok);
    EXPECT_EQ(node("sk"), sk);
    EXPECT_EQ(text("listConnections -s 1 -d 0 boxShape.inMesh"), "sk");
    // The matrix inputs come back in influence order, j0 then j1.
    EXPECT_EQ(text("listConnections -s 1 -d 0 sk.matrix"), "j0 j1");
    EXPECT_EQ(text("skinPercent -t j1 -q sk box.vtx[3]"), "0.75");
}

// Command callbacks hear each command's text before it runs: one that reads the state during `undo`
// still sees what the undo is about to change.
TEST_F(CmdUndo, CommandCallbacksRunBeforeTheCommandUntilRemoved) {
    // The callback is a captureless lambda reached through a void pointer, so the counter baseline
    // is copied into this record; the callback cannot reach the fixture.
    struct Heard {
        std::vector<std::string> commands;
        std::vector<int> counters;
        int counter0 = 0;
    } heard;
    heard.counter0 = counter0_;
    MStatus s;
    const MCallbackId id = MCommandMessage::addCommandCallback(
        [](const MString& command, void* data) {
            auto* h = static_cast<Heard*>(data);
            const std::string text = command.asChar();
            // The callback runs sampleCounter -q itself, which raises this callback again; that
            // inner call returns here without recording.
            if (text.rfind("sampleCounter -q", 0) == 0)
                return; // the callback's own query below
            h->commands.push_back(text);
            // The value is read before each command runs: 0 before "-by 2", 2 before undo, and 0
            // before redo.
            h->counters.push_back(std::stoi(script::text("sampleCounter -q")) - h->counter0);
        },
        &heard, &s);
    ASSERT_TRUE(s);
    // Adding a null callback is refused with a failing status.
    MCommandMessage::addCommandCallback(nullptr, nullptr, &s);
    EXPECT_FALSE(s);

    ASSERT_TRUE(mel("sampleCounter -by 2; undo; redo").ok);
    EXPECT_EQ(heard.commands, (std::vector<std::string>{"sampleCounter -by 2", "undo", "redo"}));
    EXPECT_EQ(heard.counters, (std::vector<int>{0, 2, 0}));
    ASSERT_TRUE(MMessage::removeCallback(id));
    // After removal the undo is not heard, and removing the same id a second time fails.
    ASSERT_TRUE(mel("undo").ok);
    EXPECT_EQ(heard.commands.size(), 3u);
    EXPECT_FALSE(MMessage::removeCallback(id));
}
