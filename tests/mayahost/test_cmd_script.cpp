// MEL execution as the program shows it, and the record of Python callbacks.
#include "script_session.h"

#include <iostream>
#include <sstream>

TEST(CmdScript, ResultsAndErrorsAreReportedWithTheirLine) {
    std::ostringstream out;
    mh::MelOptions o;
    o.out = &out;
    // With echoResults on, each result is printed as "// Result: ... //". sourceName is the file
    // name that error lines carry.
    o.echoResults = true;
    o.sourceName = "demo.mel";
    mh::MelOutcome r = mh::executeMel("file -new -f;\n"
                                      "createNode transform -n a;  // string result\n"
                                      "setAttr a.t 1 2.5 3;\n"
                                      "getAttr a.t;\n"
                                      "getAttr a.v;\n"
                                      "getAttr a.nope;\n"
                                      "getAttr a.translateX;\n",
                                      o);
    EXPECT_FALSE(r.status);
    EXPECT_EQ(r.failures, 1);
    const std::string text = out.str();
    EXPECT_NE(text.find("// Result: a //"), std::string::npos) << text;
    EXPECT_NE(text.find("// Result: 1 2.5 3 //"), std::string::npos) << text;
    EXPECT_NE(text.find("// Result: 1 //"), std::string::npos) << text; // visibility is a boolean: 1
    EXPECT_NE(text.find("// Error: demo.mel line 6: getAttr: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Result: 1 2.5 3 //\n// Result: 1 //\n// Result"), std::string::npos)
        << "the run must stop at the failing line: " << text;

    // With keepGoing the run continues and still reports the failure.
    std::ostringstream out2;
    o.out = &out2;
    // The same options are reused with keepGoing added. Node a is still in the scene from the run
    // above, and translateX is 1 from its setAttr.
    o.keepGoing = true;
    r = mh::executeMel("getAttr a.nope;\ngetAttr a.translateX;\n", o);
    EXPECT_EQ(r.failures, 1);
    // The 1 printed here is translateX, which proves the line after the failure ran.
    EXPECT_NE(out2.str().find("// Result: 1 //"), std::string::npos) << out2.str();
}

TEST(CmdScript, UnknownCommandsAndSyntaxErrorsFail) {
    script::Run r = script::mel("noSuchCommand -x 1");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Cannot find procedure \"noSuchCommand\"."), std::string::npos) << r.error;
    r = script::mel("ls;\nls \"open");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("line 2: Syntax error: unterminated string"), std::string::npos) << r.error;
}

// Each executeCommand overload converts the command's result into the type of its out-argument:
// double, double array, int or string array.
TEST(CmdScript, ExecuteCommandResultForms) {
    ASSERT_TRUE(MGlobal::executeCommand("file -new -f; createNode transform -n r1; setAttr r1.translateY 2"));
    double d = 0;
    EXPECT_TRUE(MGlobal::executeCommand("getAttr r1.translateY", d));
    EXPECT_DOUBLE_EQ(d, 2.0);
    MDoubleArray da;
    EXPECT_TRUE(MGlobal::executeCommand("getAttr r1.t", da));
    EXPECT_EQ(da.length(), 3u);
    int i = 0;
    EXPECT_TRUE(MGlobal::executeCommand("objExists r1", i));
    EXPECT_EQ(i, 1);
    MStringArray sa;
    // The test expects only r1 to be listed after file -new.
    EXPECT_TRUE(MGlobal::executeCommand("ls -type transform", sa));
    ASSERT_EQ(sa.length(), 1u);
    EXPECT_EQ(sa[0], MString("r1"));
    EXPECT_EQ(MGlobal::executeCommandStringResult("nodeType r1"), MString("transform"));
    EXPECT_EQ(MGlobal::executeCommandStringResult("hotkeySet -q -current"), MString("Maya_Default"));
    // Creating a hotkey set and making it current changes what -q -current reports. An unknown set
    // cannot be made current.
    EXPECT_TRUE(MGlobal::executeCommand("hotkeySet Velane2; hotkeySet -e -current Velane2"));
    EXPECT_EQ(MGlobal::executeCommandStringResult("hotkeySet -q -current"), MString("Velane2"));
    EXPECT_FALSE(MGlobal::executeCommand("hotkeySet -e -current NoSuchSet"));
    // A failing command makes the typed overload return false.
    EXPECT_FALSE(MGlobal::executeCommand("getAttr r1.nothing", d));
}

TEST(CmdScript, PythonLinesAreRecordedAndTheStylusAnswers) {
    // The log is cleared first, so it holds only this test's Python lines.
    ASSERT_TRUE(script::mel("pythonCallLog -clear").ok);
    const MString query("from Velane2 import pluginCallbacks; pluginCallbacks.getStylusIntensity()");
    MStatus st;
    // The stylus query answers 1.0 until stylusIntensity sets another value.
    EXPECT_EQ(MGlobal::executePythonCommandStringResult(query, false, false, &st).asDouble(), 1.0);
    EXPECT_TRUE(st);
    ASSERT_TRUE(script::mel("stylusIntensity -value 0.25").ok);
    EXPECT_EQ(MGlobal::executePythonCommandStringResult(query).asDouble(), 0.25);
    const MString event("from Velane2 import pluginCallbacks; pluginCallbacks.paintToolStarted()");
    EXPECT_TRUE(MGlobal::executePythonCommand(event));
    // Each Python line is recorded verbatim in the order it ran: the query twice, then the event.
    EXPECT_EQ(script::strings("pythonCallLog"),
              (std::vector<std::string>{query.asChar(), query.asChar(), event.asChar()}));
    // -clear returns the entries it removed (3 here), after which the log is empty.
    EXPECT_EQ(script::strings("pythonCallLog -clear").size(), 3u);
    EXPECT_TRUE(script::strings("pythonCallLog").empty());
}

TEST(CmdScript, InViewMessagesAreRecorded) {
    ASSERT_TRUE(MGlobal::executeCommand(
        "inViewMessage -msg \"Selected influence: <hl>joint1</hl>\" -position \"midCenterTop\" -dragKill;"));
    std::vector<std::string> all = script::strings("inViewMessage -list");
    ASSERT_FALSE(all.empty());
    // The newest message is last, with its <hl> markup kept as it was given.
    EXPECT_EQ(all.back(), "Selected influence: <hl>joint1</hl>");
}

// One error line per failure: a command that displayed its error and failed with the bare status code shows only
// that error; the status text appears when the command displayed nothing; built-in commands keep the line form.
TEST(CmdScript, EachFailureShowsOneErrorForm) {
    script::loadTestPlugin();
    ASSERT_TRUE(script::mel("file -new -f; createNode sampleBlobNode -n blob; createNode transform -n t").ok);
    struct Case {
        const char* command;
        const char* shown;      // everything printed
        const char* firstError; // what the outcome keeps
    };
    // First case: sampleBlob displayed its own error and failed with a bare status, so only that
    // line prints, while firstError gets the source-and-line prefix. Second case: nothing was
    // displayed, so the status text forms the one line. Third case: built-in getAttr prints both
    // its displayed error and the line form.
    const Case cases[] = {
        {"sampleBlob t;", "// Error: sampleBlob needs an sampleBlobNode //\n",
         "err.mel line 1: sampleBlob: sampleBlob needs an sampleBlobNode"},
        {"sampleBlob -set \"abc\" blob;",
         "// Error: err.mel line 1: sampleBlob: (kInvalidParameter): Invalid Parameter //\n",
         "err.mel line 1: sampleBlob: (kInvalidParameter): Invalid Parameter"},
        {"getAttr t.nope;",
         "// Error: No object matches name: t.nope //\n// Error: err.mel line 1: getAttr: No object matches name: "
         "t.nope //\n",
         "err.mel line 1: getAttr: No object matches name: t.nope"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        // o.out is std::cout, and cout's buffer is swapped for out's, so the run's result lines
        // and anything else written to std::cout land in one string.
        std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
        mh::MelOptions o;
        o.out = &std::cout;
        o.sourceName = "err.mel";
        mh::MelOutcome r = mh::executeMel(c.command, o);
        // The buffer is put back before the checks, with no ASSERT in between that could return
        // while cout is still redirected.
        std::cout.rdbuf(saved);
        EXPECT_FALSE(r.status) << c.command;
        EXPECT_EQ(out.str(), c.shown) << c.command;
        EXPECT_EQ(r.firstError, c.firstError) << c.command;
    }
}
