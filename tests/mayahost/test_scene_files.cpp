// Scenes saved as mayaAscii and mayaBinary and opened again: nodes, values, connections and
// plug-in data values (through an internal attribute) come back.
#include "script_session.h"

#include <cstdio>
#include <fstream>
#include <sstream>

using script::mel;
using script::text;

namespace {

std::string tempPath(const std::string& name) { return std::string(VELANE_BINARY_DIR) + "/mayahost_" + name; }

// Bytes that stress both forms: NUL, quotes, backslash, newline, high bytes, 40 bytes long.
const char* kPayloadHex = "00225c0a0dff7b7d2c3b2d2d6c640001020304058081feff"
                          "48656c6c6f2c20224d61796122207b7d";

} // namespace

class SceneFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { script::loadTestPlugin(); }
    void build() {
        ASSERT_TRUE(mel("file -new -f;"
                        "createNode transform -n grp;"
                        "createNode transform -n kid -p grp;"
                        "setAttr kid.t 1 -2.25 3.125;"
                        "setAttr kid.rotateX 0.5;"
                        "createNode transform -n other;"
                        "connectAttr kid.translateX other.translateY;"
                        "createNode sampleBlobNode -n blob;"
                        "sampleBlob -set \"" +
                        std::string(kPayloadHex) + "\" blob")
                        .ok);
    }
    void check() {
        EXPECT_EQ(text("ls -l -type transform"), "|grp |grp|kid |other");
        EXPECT_EQ(text("getAttr kid.t"), "1 -2.25 3.125");
        EXPECT_EQ(text("getAttr kid.rotateX"), "0.5");
        EXPECT_EQ(text("listConnections -p 1 other.translateY"), "kid.translateX");
        EXPECT_EQ(text("getAttr other.translateY"), "1");
        EXPECT_EQ(text("sampleBlob -q blob"), kPayloadHex);
    }
};

TEST_F(SceneFiles, AsciiAndBinaryRoundTrip) {
    struct Case {
        const char* file;
        const char* type;
        const char* form;
    };
    const Case cases[] = {{"round.ma", "mayaAscii", "ascii"}, {"round.mb", "mayaBinary", "binary"}};
    std::vector<std::string> received;
    for (const Case& c : cases) {
        build();
        const std::string path = tempPath(c.file);
        ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"" + c.type + "\"").ok) << c.file;
        ASSERT_TRUE(mel("file -new -f").ok);
        EXPECT_EQ(text("ls -type transform"), "");
        script::Run open = mel("file -open -f \"" + path + "\"");
        ASSERT_TRUE(open.ok) << c.file << ": " << open.error;
        check();
        EXPECT_EQ(text("sampleBlob -lastForm"), c.form);
        received.push_back(text("sampleBlob -lastRead"));
    }
    // readASCII and readBinary received the same bytes.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], kPayloadHex);
    EXPECT_EQ(received[1], received[0]);
}

TEST_F(SceneFiles, AsciiFileIsMayaStyleText) {
    build();
    const std::string path = tempPath("style.ma");
    ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"mayaAscii\"").ok);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string t = ss.str();
    // Values and connections are written with short attribute names, as Maya does.
    auto shortName = [](const char* node, const char* attr) {
        return mh::Scene::get().findNode(node)->findAttribute(attr)->shortName;
    };
    const std::string rx = shortName("kid", "rotateX"), tx = shortName("kid", "translateX"),
                      ty = shortName("other", "translateY");
    for (const std::string& fragment :
         {std::string("requires \"sampleTestPlugin\" \"0.1\";\n"),
          std::string("createNode transform -n \"kid\" -p \"grp\";\n"), "\tsetAttr \"." + rx + "\" 0.5;\n",
          std::string("createNode sampleBlobNode -n \"blob\";\n"),
          std::string("\tsetAttr \".bl\" -type \"sampleBlobData\" 3 40 {\n\""),
          "connectAttr \"kid." + tx + "\" \"other." + ty + "\";\n"})
        EXPECT_NE(t.find(fragment), std::string::npos) << fragment << "\n---\n" << t;
}

TEST_F(SceneFiles, OpeningWithoutThePluginFailsAndChangesNothing) {
    build();
    const std::string path = tempPath("needs.ma");
    ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"mayaAscii\"").ok);
    ASSERT_TRUE(mel("file -new -f; unloadPlugin sampleTestPlugin; createNode transform -n keeper").ok);
    script::Run r = mel("file -open -f \"" + path + "\"");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("requires the plug-in \"sampleTestPlugin\", which is not loaded"), std::string::npos)
        << r.error;
    EXPECT_EQ(text("ls -type transform"), "keeper");
    script::loadTestPlugin();
    ASSERT_TRUE(mel("file -open -f \"" + path + "\"").ok);
    check();
}

TEST_F(SceneFiles, DamagedFilesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"trunc.mb", std::string("MHBSCN01NODE\x50\0\0\0ab", 18), "runs past the end"},
        {"bad.ma", "createNode transform -n \"a\";\n\tsetAttr \".tx\" -type;\n", "unexpected flag -type"},
        {"nonode.ma", "createNode noSuchType -n \"a\";\n", "Unknown node type \"noSuchType\""},
        {"noattr.ma", "createNode transform -n \"a\";\n\tsetAttr \".nope\" 1;\n", "No attribute \"nope\""},
    };
    for (const Case& c : cases) {
        const std::string path = tempPath(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        script::Run r = mel("file -open -f \"" + path + "\"");
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
    }
}
