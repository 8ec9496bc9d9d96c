// Flag parsing as a plug-in command sees it, through the test plug-in's sampleEcho command.
#include "script_session.h"

using script::mel;
using script::strings;
using Strings = std::vector<std::string>;

// The suite's nodes and plug-in are set up once, so every test here shares one scene: A and B
// exist, and the selection starts empty. A test that changes the selection has to clear it again,
// because sampleEcho falls back to the selection when given no objects.
class CmdArgs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        script::loadTestPlugin();
        // The final select -cl matters: with nothing selected, a sampleEcho line without objects
        // fails instead of echoing a leftover selection.
        ASSERT_TRUE(mel("file -new -f; createNode transform -n A; createNode transform -n B; select -cl").ok);
    }
};

TEST_F(CmdArgs, EveryArgumentTypeByShortAndLongName) {
    struct Case {
        const char* line;
        Strings expected;
    };
    // -n (-none) takes no argument, so the token after it is read as an object. -string 5 keeps
    // the digits as text, and -double 1e3 comes back printed as 1000.
    const Case cases[] = {
        {"sampleEcho -b on -i 7 -u 3 -d 2.5 -s \"x y\" -n A",
         {"bool=1", "int=7", "unsigned=3", "double=2.5", "string=x y", "none", "object=A"}},
        {"sampleEcho -bool false -int -4 -unsigned 0 -double 1e3 -string 5 -none B",
         {"bool=0", "int=-4", "unsigned=0", "double=1000", "string=5", "none", "object=B"}},
        // A multi-use flag with two arguments per use keeps each use apart.
        {"sampleEcho -p a 1 -pair b 2 -p c -3 A B", {"pair=a:1", "pair=b:2", "pair=c:-3", "object=A", "object=B"}},
        // Query: flags take no arguments; edit: they do.
        {"sampleEcho -q -d A", {"query", "double?", "object=A"}},
        {"sampleEcho -edit -s t A", {"edit", "string=t", "object=A"}},
    };
    // The whole vector is compared, so both the count and the order of the echoed items matter.
    // The streamed line names the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(strings(c.line), c.expected) << c.line;
}

TEST_F(CmdArgs, WrongArgumentsAreRefusedWithAMessage) {
    struct Case {
        const char* line;
        const char* message;
    };
    // -d A fails because, without -q, -d needs a double and takes A as its argument. In -p a A, A
    // fills the pair's int slot. The bare sampleEcho case relies on the selection being empty.
    const Case cases[] = {
        {"sampleEcho -i x A", "Invalid argument 1 for flag '-i': 'x' is not of type int"},
        {"sampleEcho -int 2.5 A", "'2.5' is not of type int"},
        {"sampleEcho -u -1 A", "'-1' is not of type unsigned int"},
        {"sampleEcho -b maybe A", "'maybe' is not of type boolean"},
        {"sampleEcho -d A", "'A' is not of type double"},
        {"sampleEcho -s", "Flag '-s' needs 1 argument"},
        {"sampleEcho -p a A", "'A' is not of type int"},
        {"sampleEcho -zz A", "Invalid flag '-zz'"},
        {"sampleEcho -i 1 -i 2 A", "Flag '-i' can only be used once"},
        {"sampleEcho nosuch", "No object matches name: nosuch"},
        {"sampleEcho", "Not enough objects: at least 1 required"},
    };
    for (const Case& c : cases) {
        // Clearing first means the scan below sees only this case's displayed messages and not an
        // earlier case's.
        mh::Scene::get().clearMessages();
        script::Run r = mel(c.line);
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << " -> " << r.error;
        // The parse error is also shown to the user.
        bool shown = false;
        // Any displayed error whose text contains the expected message counts as shown.
        for (const auto& m : mh::Scene::get().messages())
            shown = shown || (m.kind == mh::DisplayedMessage::Error && m.text.find(c.message) != std::string::npos);
        EXPECT_TRUE(shown) << c.line;
    }
}

TEST_F(CmdArgs, SelectionIsTheDefaultObjectList) {
    ASSERT_TRUE(mel("select -r B A").ok);
    // With only -n given, the objects come from the selection in selection order: B, then A, as
    // selected.
    EXPECT_EQ(strings("sampleEcho -n"), (Strings{"none", "object=B", "object=A"}));
    // Objects on the command line win over the selection.
    EXPECT_EQ(strings("sampleEcho A"), (Strings{"object=A"}));
    // Clearing here also restores the empty selection that the other tests of this suite rely on.
    ASSERT_TRUE(mel("select -cl").ok);
    EXPECT_FALSE(mel("sampleEcho").ok);
}

// The MArgList is built by hand, so each conversion is checked against the kind of value that was
// added: int, double, string, string array, bool.
TEST(ArgList, ConversionsKeepTheArgumentKind) {
    MArgList a;
    a.addArg(3);
    a.addArg(2.5);
    a.addArg(MString("-flag"));
    MStringArray items;
    items.append("p");
    items.append("q");
    a.addArg(items);
    a.addArg(true);
    MStatus st;
    EXPECT_EQ(a.length(), 5u);
    EXPECT_EQ(a.asInt(0, &st), 3);
    EXPECT_TRUE(st);
    EXPECT_DOUBLE_EQ(a.asDouble(1), 2.5);
    a.asInt(1, &st); // 2.5 is not a whole number
    EXPECT_FALSE(st);
    // The lookup matches the stored "-flag" by its long name and returns its position, 2.
    EXPECT_EQ(a.flagIndex("-f", "-flag"), 2u);
    unsigned idx = 3;
    // asStringArray takes the index by reference and moves it past the array it read, here from 3
    // to 4.
    MStringArray got = a.asStringArray(idx, &st);
    EXPECT_TRUE(st);
    EXPECT_EQ(idx, 4u);
    ASSERT_EQ(got.length(), 2u);
    EXPECT_EQ(got[1], MString("q"));
    idx = 0;
    a.asStringArray(idx, &st); // not an array: refused, index unchanged
    EXPECT_FALSE(st);
    EXPECT_EQ(idx, 0u);
    EXPECT_TRUE(a.asBool(4, &st));
    // Index 9 is past the 5 stored arguments, so the read fails through the status.
    a.asString(9, &st);
    EXPECT_FALSE(st);
}

// A flag is refused if it reuses a taken short or long name, or the -q name that enableQuery
// reserves. Making an unknown flag multi-use also fails.
TEST(Syntax, RefusesDuplicateFlagNames) {
    MSyntax s;
    s.enableQuery(true);
    EXPECT_TRUE(s.addFlag("-x", "-xray", MSyntax::kDouble));
    EXPECT_FALSE(s.addFlag("-x", "-other"));
    EXPECT_FALSE(s.addFlag("-o", "-xray"));
    EXPECT_FALSE(s.addFlag("-q", "-quick"));
    EXPECT_FALSE(s.makeFlagMultiUse("-nope"));
}
