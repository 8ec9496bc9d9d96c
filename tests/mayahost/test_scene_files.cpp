// Scenes saved as mayaAscii and mayaBinary and opened again: nodes, values, connections and
// plug-in data values (through an internal attribute) come back.
#include "script_session.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MSceneMessage.h>
#include <maya/MSelectionList.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

using script::mel;
using script::text;

namespace {

// Every temporary file goes to the build directory with a "mayahost_" prefix, so
// tempPath("round.ma") gives VELANE_BINARY_DIR + "/mayahost_round.ma", and each run overwrites the
// files of the run before.
std::string tempPath(const std::string& name) { return std::string(VELANE_BINARY_DIR) + "/mayahost_" + name; }

// Bytes that stress both forms: NUL, quotes, backslash, newline, high bytes, 40 bytes long.
const char* kPayloadHex = "00225c0a0dff7b7d2c3b2d2d6c640001020304058081feff"
                          "48656c6c6f2c20224d61796122207b7d";

} // namespace

// The tests share one pattern: build() makes a known scene, the test saves it and brings it back
// in some way, and check() asserts that the same scene is there.
class SceneFiles : public ::testing::Test {
protected:
    // Runs once for the whole suite; build() creates a sampleBlobNode and calls sampleBlob, and
    // the plug-in test below reloads the plug-in itself after unloading it.
    static void SetUpTestSuite() { script::loadTestPlugin(); }
    // Starts from a forced new scene so nothing from an earlier test or loop pass is saved again;
    // a failed ASSERT here leaves only build(), so the calling test goes on and its own checks
    // fail.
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
    // other.translateY is never set directly: it reads 1 only because the connection from
    // kid.translateX came back, and "ls -l" gives full paths, so "|grp|kid" proves the parenting
    // survived.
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
    // The form string is what sampleBlob -lastForm is expected to report after the blob value was
    // read through the ascii or the binary reader.
    const Case cases[] = {{"round.ma", "mayaAscii", "ascii"}, {"round.mb", "mayaBinary", "binary"}};
    std::vector<std::string> received;
    for (const Case& c : cases) {
        // Rebuilt on every pass so the binary save starts from a freshly made scene, not from the
        // ascii file just reopened.
        build();
        const std::string path = tempPath(c.file);
        ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"" + c.type + "\"").ok) << c.file;
        // Emptying the scene before opening proves that what check() finds came from the file, not
        // from the scene that was saved.
        ASSERT_TRUE(mel("file -new -f").ok);
        EXPECT_EQ(text("ls -type transform"), "");
        script::Run open = mel("file -open -f \"" + path + "\"");
        ASSERT_TRUE(open.ok) << c.file << ": " << open.error;
        check();
        EXPECT_EQ(text("sampleBlob -lastForm"), c.form);
        // Kept per form so the input of the two readers can be compared after the loop.
        received.push_back(text("sampleBlob -lastRead"));
    }
    // readASCII and readBinary received the same bytes.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], kPayloadHex);
    // With received[0] already equal to the payload, this makes the binary reader's input equal to
    // it as well.
    EXPECT_EQ(received[1], received[0]);
}

// Reads the saved .ma back as raw text and only searches it for fragments, so the order and the
// other lines of the file may change without failing the test.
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
        // The expected short names come from the scene's own attribute table rather than being
        // written out, so the test follows whatever short name each attribute is registered with.
        return mh::Scene::get().findNode(node)->findAttribute(attr)->shortName;
    };
    const std::string rx = shortName("kid", "rotateX"), tx = shortName("kid", "translateX"),
                      ty = shortName("other", "translateY");
    // A missing fragment fails with the fragment and the whole file printed, which shows how the
    // actual line differs.
    for (const std::string& fragment :
         {std::string("requires \"sampleTestPlugin\" \"0.1\";\n"),
          std::string("createNode transform -n \"kid\" -p \"grp\";\n"), "\tsetAttr \"." + rx + "\" 0.5;\n",
          std::string("createNode sampleBlobNode -n \"blob\";\n"),
          std::string("\tsetAttr \".bl\" -type \"sampleBlobData\" 3 40 {\n\""),
          "connectAttr \"kid." + tx + "\" \"other." + ty + "\";\n"})
        EXPECT_NE(t.find(fragment), std::string::npos) << fragment << "\n---\n" << t;
}

// The keeper transform marks the scene that was open before the failed open; finding it alone
// afterwards shows the missing plug-in is caught before the current scene is replaced.
TEST_F(SceneFiles, OpeningWithoutThePluginFailsAndChangesNothing) {
    build();
    const std::string path = tempPath("needs.ma");
    ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"mayaAscii\"").ok);
    // unloadPlugin runs after file -new, so no sampleBlobNode is left in the scene when the
    // plug-in goes away.
    ASSERT_TRUE(mel("file -new -f; unloadPlugin sampleTestPlugin; createNode transform -n keeper").ok);
    script::Run r = mel("file -open -f \"" + path + "\"");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("requires the plug-in \"sampleTestPlugin\", which is not loaded"), std::string::npos)
        << r.error;
    EXPECT_EQ(text("ls -type transform"), "keeper");
    // Reloading and opening the same file shows the file itself was sound and only the missing
    // plug-in stopped it.
    script::loadTestPlugin();
    ASSERT_TRUE(mel("file -open -f \"" + path + "\"").ok);
    check();
}

namespace {

// Pieces of a mayaBinary file: little-endian numbers, length-prefixed strings and lists, tagged chunks.
std::string u32le(uint32_t v) {
    // Byte i holds bits 8i to 8i+7, low byte first, so u32le(0x50) is the four bytes 0x50, 0, 0,
    // 0.
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
}
std::string f64le(double d) {
    uint64_t v;
    // memcpy takes the bit pattern of the double without breaking aliasing rules; the low 32 bits
    // are written first, giving eight little-endian bytes.
    std::memcpy(&v, &d, 8);
    return u32le(static_cast<uint32_t>(v)) + u32le(static_cast<uint32_t>(v >> 32));
}
// A length prefix then the bytes, so str("") is four zero bytes and str("mesh") is eight bytes.
std::string str(const std::string& s) { return u32le(static_cast<uint32_t>(s.size())) + s; }
// Exactly four bytes of tag are read, so every tag passed must have at least four characters; the
// prefixed body length is what cutPoints uses to step from chunk to chunk.
std::string chunk(const char* tag, const std::string& body) {
    return std::string(tag, 4) + u32le(static_cast<uint32_t>(body.size())) + body;
}
// A mesh node whose stored mesh has one face with the given vertex count.
std::string meshWithFaceCount(double count) {
    // A zero count stands for an empty list.
    const std::string none = u32le(0);
    // Only the double in the one-element list varies between callers, so a refusal of the file
    // comes from that value alone.
    const std::string attr = str("i") + u32le(3) + none + u32le(1) + f64le(count) + none + none + none + none;
    // The 8-byte header, one NODE chunk, one ATTR chunk holding attribute "i", and a closing DONE
    // chunk with an empty body.
    return "MHBSCN01" + chunk("NODE", str("mesh") + str("m") + str("")) + chunk("ATTR", attr) + chunk("DONE", "");
}

} // namespace

TEST_F(SceneFiles, DamagedFilesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // Each case is raw bytes written straight to disk without the saver; in trunc.mb the NODE
    // chunk claims 0x50 body bytes but only "ab" follows, and the explicit length 18 (8 header, 4
    // tag, 4 length, 2 body) keeps the embedded zero bytes a C-string constructor would stop at.
    const Case cases[] = {
        {"trunc.mb", std::string("MHBSCN01NODE\x50\0\0\0ab", 18), "runs past the end"},
        {"bad.ma", "createNode transform -n \"a\";\n\tsetAttr \".tx\" -type;\n", "unexpected flag -type"},
        {"nonode.ma", "createNode noSuchType -n \"a\";\n", "Unknown node type \"noSuchType\""},
        {"noattr.ma", "createNode transform -n \"a\";\n\tsetAttr \".nope\" 1;\n", "No attribute \"nope\""},
        // An element index past an unsigned int names no element (it must not wrap round to element 0).
        {"bigindex.ma", "createNode skinCluster -n \"s\";\n\tsetAttr \".wl[4294967296].w[0]\" 0.5;\n",
         "No attribute \"wl[4294967296].w[0]\""},
        {"badindex.ma", "createNode skinCluster -n \"s\";\n\tsetAttr \".wl[1x].w[0]\" 0.5;\n",
         "No attribute \"wl[1x].w[0]\""},
        // Mesh values are read as strictly as setAttr takes them: no text for a number, no int out of range.
        {"bigconnect.ma",
         "createNode mesh -n \"m\";\n\tsetAttr \".i\" -type \"mesh\" {\"0\", \"0\", \"0\", \"1\", \"0\", \"0\", "
         "\"0\", \"1\", \"0\"} {\"3\"} {\"0\", \"1\", \"4294967298\"};\n",
         "malformed mesh value on m.i"},
        {"textpoint.ma",
         "createNode mesh -n \"m\";\n\tsetAttr \".i\" -type \"mesh\" {\"0\", \"0\", \"0\", \"one\", \"0\", \"0\", "
         "\"0\", \"1\", \"0\"} {\"3\"} {\"0\", \"1\", \"2\"};\n",
         "malformed mesh value on m.i"},
        // Integer lists are stored as doubles: one that is no int is damage, not a value to convert.
        {"hugecount.mb", meshWithFaceCount(1e300), "malformed ATTR chunk"},
        {"nancount.mb", meshWithFaceCount(std::nan("")), "malformed ATTR chunk"},
    };
    for (const Case& c : cases) {
        const std::string path = tempPath(c.name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before mel opens it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        script::Run r = mel("file -open -f \"" + path + "\"");
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
    }
}

namespace {

// Binary mode returns the bytes as stored, with no newline translation, so cut offsets match what
// the loader reads.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Offsets where a saved file can be cut without breaking a line (.ma, after the header line) or a chunk (.mb).
std::vector<size_t> cutPoints(const std::string& bytes, bool binary) {
    std::vector<size_t> out;
    if (!binary) {
        // Each offset just past a newline is a cut; p + 1 < size drops the offset at the very end,
        // which would cut nothing.
        for (size_t p = bytes.find('\n'); p != std::string::npos && p + 1 < bytes.size(); p = bytes.find('\n', p + 1))
            out.push_back(p + 1);
        return out;
    }
    // Past the 8-byte header each chunk start is a cut, and 8 + len skips tag, length and body, so
    // a chunk at 8 with a 12-byte body puts the next cut at 28; the loop ends when fewer than 8
    // bytes remain, so the full length is never a cut.
    for (size_t p = 8; p + 8 <= bytes.size();) {
        out.push_back(p);
        uint32_t len = 0;
        std::memcpy(&len, bytes.data() + p + 4, 4);
        p += 8 + len;
    }
    return out;
}

} // namespace

// A file cut short is refused with an error naming it, and the open scene stays as it was.
TEST_F(SceneFiles, TruncatedFilesAreRefusedAndNothingChanges) {
    struct Case {
        const char* file;
        const char* type;
        bool binary;
    };
    const Case cases[] = {{"cut.ma", "mayaAscii", false}, {"cut.mb", "mayaBinary", true}};
    for (const Case& c : cases) {
        build();
        const std::string path = tempPath(c.file);
        ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"" + c.type + "\"").ok) << c.file;
        const std::string whole = fileBytes(path);
        const std::vector<size_t> cuts = cutPoints(whole, c.binary);
        // More than five cut points makes the loop cover a spread of boundaries and not only the
        // first lines or chunks.
        ASSERT_GT(cuts.size(), 5u) << c.file;
        const std::string cutPath = tempPath(std::string("part_") + c.file);
        for (size_t cut : cuts) {
            std::ofstream(cutPath, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
            // Each cut is opened over a fresh scene with one transform and a known name, so the
            // checks after the open can show neither changed.
            ASSERT_TRUE(mel("file -new -f; createNode transform -n keeper; file -rename \"keep.ma\"").ok);
            script::Run r = mel("file -open -f \"" + cutPath + "\"");
            EXPECT_FALSE(r.ok) << c.file << " cut at " << cut;
            // The error must name the file that was cut, not the path that was saved.
            EXPECT_NE(r.error.find(cutPath), std::string::npos) << c.file << " cut at " << cut << ": " << r.error;
            EXPECT_NE(r.error.find("truncated"), std::string::npos) << c.file << " cut at " << cut << ": " << r.error;
            EXPECT_EQ(text("ls -type transform"), "keeper") << c.file << " cut at " << cut;
            EXPECT_EQ(text("file -q -sn"), "keep.ma") << c.file << " cut at " << cut;
        }
        // The whole file still opens.
        ASSERT_TRUE(mel("file -open -f \"" + path + "\"").ok) << c.file;
        check();
    }
}

// A failure after the old scene was replaced leaves an empty, untitled scene and says so.
TEST_F(SceneFiles, FailureWhileLoadingLeavesNoHalfScene) {
    // Node a is well formed and b fails on ".nope", so the error arrives after loading has begun;
    // unlike the truncated files above, the old scene does not survive.
    const std::string path = tempPath("half.ma");
    std::ofstream(path, std::ios::binary)
        << "createNode transform -n \"a\";\n\tsetAttr \".tx\" 2;\ncreateNode transform -n \"b\";\n\tsetAttr "
           "\".nope\" 1;\n";
    ASSERT_TRUE(mel("file -new -f; createNode transform -n keeper; file -rename \"keep.ma\"").ok);
    script::Run r = mel("file -open -f \"" + path + "\"");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("the scene was not loaded and is now empty"), std::string::npos) << r.error;
    // Neither a nor keeper is left and the scene name is empty, matching "now empty" in the
    // message.
    EXPECT_EQ(text("ls -type transform"), "");
    EXPECT_EQ(text("file -q -sn"), "");
}

namespace {
// The path a save is expected to write, and one entry per callback call.
struct Heard {
    std::string path;
    std::vector<std::string> calls;
};
// Each entry names the event and whether the file can be opened at that moment, giving strings
// such as "before no file" that show the order of callbacks against the write.
void note(Heard& h, const char* what) {
    h.calls.push_back(std::string(what) + (std::ifstream(h.path).good() ? " file" : " no file"));
}
} // namespace

// Save callbacks run around the write; a node marked not to be written is left out with its children and
// connections.
TEST_F(SceneFiles, SaveLeavesOutDoNotWriteNodesAndCallsBackAroundTheWrite) {
    build();
    MSelectionList list;
    ASSERT_TRUE(list.add("grp"));
    MObject grp;
    ASSERT_TRUE(list.getDependNode(0, grp));
    MFnDependencyNode fn(grp);
    // canBeWritten flips with setDoNotWrite on the same function set.
    EXPECT_TRUE(fn.canBeWritten());
    ASSERT_TRUE(fn.setDoNotWrite(true));
    EXPECT_FALSE(fn.canBeWritten());

    const std::string path = tempPath("partial.ma");
    // Deleting a file left by an earlier run makes "before no file" a real proof that the before
    // callback runs ahead of the write.
    std::remove(path.c_str());
    Heard heard{path, {}};
    MStatus status;
    // Captureless lambdas convert to the plain function pointer addCallback takes; heard is the
    // client data and must outlive both callbacks, which are removed before it goes out of scope.
    const MCallbackId before = MSceneMessage::addCallback(
        MSceneMessage::kBeforeSave, [](void* h) { note(*static_cast<Heard*>(h), "before"); }, &heard, &status);
    ASSERT_TRUE(status);
    const MCallbackId after = MSceneMessage::addCallback(
        MSceneMessage::kAfterSave, [](void* h) { note(*static_cast<Heard*>(h), "after"); }, &heard, &status);
    ASSERT_TRUE(status);
    ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"mayaAscii\"").ok);
    MMessage::removeCallback(before);
    MMessage::removeCallback(after);
    EXPECT_EQ(heard.calls, std::vector<std::string>({"before no file", "after file"}));

    // Only other is left: grp goes and kid with it, the kid.translateX connection into other goes
    // too, while blob, not under grp, is still written.
    ASSERT_TRUE(mel("file -new -f; file -open -f \"" + path + "\"").ok);
    EXPECT_EQ(text("ls -l -type transform"), "|other");
    EXPECT_EQ(text("listConnections -p 1 other.translateY"), "");
    EXPECT_EQ(text("sampleBlob -q blob"), kPayloadHex);
}
