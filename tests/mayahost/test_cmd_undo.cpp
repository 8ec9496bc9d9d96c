// The undo queue with plug-in commands (undoable and not) and built-in scene commands.
#include "script_session.h"

using script::mel;
using script::text;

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
    EXPECT_EQ(counter(), 12);
    EXPECT_EQ(mh::UndoQueue::get().labels(), (std::vector<std::string>{"sampleCounter -by 2", "sampleCounter -by 10"}));
}

TEST_F(CmdUndo, NonUndoableCommandsStayOutOfTheQueue) {
    ASSERT_TRUE(mel("sampleCounter -by 4; samplePeek; sampleCounter -q").ok);
    EXPECT_EQ(mh::UndoQueue::get().size(), 1u);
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
