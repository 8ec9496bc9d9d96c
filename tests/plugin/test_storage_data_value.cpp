// The layer data value as Maya sees it: binary and text forms, version checks,
// pending bytes decoded on attach and before a write.
#include "host/skin_layer_data.h"

#include "core/scene.h"
#include "engine/skin_layer_manager.h"
#include "host/layer_data_format.h"
#include "test_storage_builder.h"

#include <maya/MArgList.h>
#include <maya/MStringArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace velane;
using storagetest::LayerSpec;
using storagetest::StackSpec;

namespace {

std::vector<std::string> messagesShown(mh::DisplayedMessage::Kind kind) {
    std::vector<std::string> out;
    for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
        if (m.kind == kind)
            out.push_back(m.text);
    return out;
}

std::vector<std::string> errorsShown() { return messagesShown(mh::DisplayedMessage::Error); }

class StorageDataValue : public ::testing::Test {
protected:
    void SetUp() override { mh::Scene::get().clearMessages(); }

    // Two vertices, a group holding a weighted leaf with a mask, a second leaf.
    static StackSpec stack() {
        StackSpec s;
        s.vertexCount = 2;
        LayerSpec leaf;
        leaf.name = "Arm";
        leaf.rows = 2;
        leaf.mask = {1.0, 0.5};
        leaf.columns = {{3, {0.25, 1.0}}, {1, {0.75, 0.0}}};
        LayerSpec group;
        group.name = "Group";
        group.children = {leaf};
        LayerSpec top;
        top.name = "Top";
        top.rows = 2;
        top.opacity = 0.5;
        s.layers = {group, top};
        s.axis = "undefined";
        s.influencesMapping = {{1, 3}};
        return s;
    }

    // A manager holding stack().
    static void fill(SkinLayerManager& manager) {
        // Version 14 bytes built from stack() go through the same decoder the data value uses. An
        // empty string from decodePayload means success. The ASSERT only returns from this helper,
        // so a caller keeps running after a failed fill.
        const std::vector<char> bytes = storagetest::payload(14, stack());
        ASSERT_EQ(layerdata::decodePayload(14, bytes.data(), bytes.size(), manager), "");
    }

    // A binary block: int32 version, then the payload.
    static std::string binaryBlock(int32_t version, const std::vector<char>& payload) {
        // The version is written by StreamBuilder::i32. BinaryFormRoundTrip expects version 14 as
        // the bytes 0e 00 00 00, so the block starts with four little-endian bytes, then the
        // payload bytes unchanged.
        storagetest::StreamBuilder b;
        b.i32(version);
        b.bytes.insert(b.bytes.end(), payload.begin(), payload.end());
        return std::string(b.bytes.begin(), b.bytes.end());
    }

    static MStatus readBlock(SkinLayerData& data, const std::string& block) {
        // The whole block size is passed as the length, so readBinary is told to expect every byte
        // in the stream.
        std::istringstream in(block);
        return data.readBinary(in, static_cast<unsigned int>(block.size()));
    }

    // The arguments Maya hands to readASCII for a text written by writeASCII:
    // the two integers and the array of quoted strings.
    static MArgList parseText(const std::string& text) {
        // The version and the stated length are read as integers. After them, each run between a
        // pair of double quotes becomes one element of the string array, and the braces and
        // newlines between runs are skipped.
        std::istringstream in(text);
        int version = 0, length = 0;
        in >> version >> length;
        MStringArray strings;
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // After a string is taken, open is set to its closing quote, so the loop's own search
        // starts just past it and finds the next opening quote.
        for (std::size_t open = rest.find('"'); open != std::string::npos; open = rest.find('"', open + 1)) {
            const std::size_t close = rest.find('"', open + 1);
            strings.append(MString(rest.substr(open + 1, close - open - 1).c_str()));
            open = close;
        }
        MArgList args;
        args.addArg(version);
        args.addArg(length);
        args.addArg(strings);
        return args;
    }
};

} // namespace

TEST_F(StorageDataValue, IdentityOfTheDataType) {
    SkinLayerData data;
    EXPECT_EQ(data.typeId().id(), 1137285u);
    EXPECT_EQ(std::string(data.name().asChar()), "vln2SkinLayerDataStorage");
    // creator returns a new object through a base pointer. The test casts it, checks that it
    // starts unbound and not pending, and deletes it itself.
    auto* created = static_cast<SkinLayerData*>(SkinLayerData::creator());
    EXPECT_EQ(created->manager(), nullptr);
    EXPECT_FALSE(created->isPending());
    delete created;
}

TEST_F(StorageDataValue, BinaryFormRoundTrip) {
    SkinLayerManager source;
    fill(source);
    SkinLayerData out;
    out.attach(&source);
    std::ostringstream written;
    ASSERT_TRUE(out.writeBinary(written));
    const std::string block = written.str();
    ASSERT_GT(block.size(), 4u);
    // The first four bytes are the version, 14, as a little-endian int32.
    EXPECT_EQ(block.substr(0, 4), std::string("\x0e\x00\x00\x00", 4));
    // Everything after the version is exactly the compressed payload that writePayload makes from
    // the same manager.
    EXPECT_EQ(std::vector<char>(block.begin() + 4, block.end()), layerdata::writePayload(source));

    SkinLayerData in;
    ASSERT_TRUE(readBlock(in, block));
    // Reading only keeps the bytes and their version; nothing is decoded until attach gives the
    // value a manager.
    EXPECT_TRUE(in.isPending());
    EXPECT_EQ(in.pendingVersion(), 14);
    SkinLayerManager target;
    in.attach(&target);
    EXPECT_FALSE(in.isPending());
    EXPECT_EQ(layerdata::writeRawStream(target), layerdata::writeRawStream(source));
    EXPECT_EQ(target.mirrorSettings.axis, 3); // "undefined" survives the trip
    EXPECT_TRUE(errorsShown().empty());
}

TEST_F(StorageDataValue, TextFormRoundTrip) {
    SkinLayerManager source;
    fill(source);
    SkinLayerData out;
    out.attach(&source);
    std::ostringstream written;
    ASSERT_TRUE(out.writeASCII(written));
    const std::string text = written.str();
    const std::vector<char> payload = layerdata::writePayload(source);
    // The text form is the version, a space, then the container body made from the payload.
    EXPECT_EQ(text, "14 " + layerdata::asciiContainerBody(payload.data(), payload.size()));
    // The body itself begins with the payload size, then " {", a newline and the first quoted
    // chunk.
    EXPECT_EQ(text.rfind("14 " + std::to_string(payload.size()) + " {\n\"", 0), 0u);

    SkinLayerData in;
    unsigned int index = 0;
    ASSERT_TRUE(in.readASCII(parseText(text), index));
    // readASCII moves the index past the three arguments it used: the version, the length and the
    // string array.
    EXPECT_EQ(index, 3u);
    SkinLayerManager target;
    in.attach(&target);
    EXPECT_EQ(layerdata::writeRawStream(target), layerdata::writeRawStream(source));
}

TEST_F(StorageDataValue, VersionsOutsideTheReadableRangeAreReportedAndKept) {
    // The payload is built as version 13 but stored under other versions. It is never decoded in
    // these cases, so its layout does not matter.
    const std::vector<char> payload = storagetest::payload(13, stack());
    // 9 and -1 fall below the readable range 10 to 14 and give one message; 15 falls above it and
    // gives another.
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {9, "format too old"},
        {-1, "format too old"},
        {15, "failed reading skin layer data: newer Velane plugin version required"},
    };
    for (const auto& [version, message] : cases) {
        SCOPED_TRACE(version);
        mh::Scene::get().clearMessages();
        // The error is shown, yet the read succeeds: a refused value would be
        // dropped by the scene reader and the layers lost at the next save.
        SkinLayerData binary;
        const std::string block = binaryBlock(version, payload);
        EXPECT_EQ(readBlock(binary, block), MStatus::kSuccess);
        EXPECT_TRUE(binary.isPending());
        EXPECT_EQ(binary.pendingVersion(), version);

        SkinLayerData text;
        const std::string body = layerdata::asciiContainerBody(payload.data(), payload.size());
        unsigned int index = 0;
        EXPECT_EQ(text.readASCII(parseText(std::to_string(version) + " " + body), index), MStatus::kSuccess);
        // One copy of the message comes from the binary read and one from the text read.
        EXPECT_EQ(errorsShown(), (std::vector<std::string>{message, message}));

        // Attached with a keeper, nothing is decoded and the bytes are written back as read.
        SkinLayerManager manager;
        auto lifetime = std::make_shared<char>(0);
        UnreadLayerData unread;
        // Because the version is out of range and a keeper is given, attach moves the bytes and
        // their version into the UnreadLayerData instead of decoding them.
        binary.attach(&manager, lifetime, &unread);
        EXPECT_TRUE(manager.root->children.empty());
        ASSERT_TRUE(unread.held);
        EXPECT_EQ(unread.version, version);
        EXPECT_EQ(unread.payload, payload);
        SkinLayerData save;
        // A second value bound to the same manager and keeper writes the held bytes back
        // unchanged, with the original version, in both forms.
        save.attach(&manager, lifetime, &unread);
        std::ostringstream binaryOut, textOut;
        ASSERT_TRUE(save.writeBinary(binaryOut));
        EXPECT_EQ(binaryOut.str(), block);
        ASSERT_TRUE(save.writeASCII(textOut));
        EXPECT_EQ(textOut.str(), std::to_string(version) + " " + body);
        EXPECT_EQ(errorsShown().size(), 2u); // nothing shown again
    }
    // Versions 10 to 13 are kept uncompressed and decoded on attach.
    mh::Scene::get().clearMessages();
    SkinLayerData old;
    // The payload is built with version 10's own layout, so it decodes on attach like a current
    // one.
    ASSERT_TRUE(readBlock(old, binaryBlock(10, storagetest::payload(10, stack()))));
    SkinLayerManager manager;
    old.attach(&manager);
    EXPECT_EQ(manager.root->children.size(), 2u);
    EXPECT_TRUE(errorsShown().empty());
}

TEST_F(StorageDataValue, DamagedBytesAreKeptUntilTheManagerHasLayers) {
    std::vector<char> payload = storagetest::payload(14, stack());
    struct Case {
        const char* what;
        std::vector<char> bytes;
        std::string error;
    };
    std::vector<char> badLength(payload);
    std::fill(badLength.begin(), badLength.begin() + 5, '\xff'); // no varint ends within five bytes
    // Half the payload keeps an intact length header but cuts the compressed body short, which
    // gives error (2) rather than (1).
    std::vector<char> shortBlock(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(payload.size() / 2));
    const std::vector<Case> cases = {
        {"unreadable length", badLength, "failed to uncompress skin data (1)"},
        {"block cut short", shortBlock, "failed to uncompress skin data (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mh::Scene::get().clearMessages();
        const std::string block = binaryBlock(14, c.bytes);
        SkinLayerData in;
        ASSERT_TRUE(readBlock(in, block));
        SkinLayerManager manager;
        auto lifetime = std::make_shared<char>(0);
        UnreadLayerData unread;
        in.attach(&manager, lifetime, &unread);
        // The error is shown when attach tries to decode, and only once.
        EXPECT_EQ(errorsShown(), (std::vector<std::string>{c.error}));
        EXPECT_TRUE(manager.root->children.empty());
        ASSERT_TRUE(unread.held);

        SkinLayerData save;
        save.attach(&manager, lifetime, &unread);
        std::ostringstream kept;
        ASSERT_TRUE(save.writeBinary(kept));
        EXPECT_EQ(kept.str(), block);

        // Once the manager holds layers, its own stack is what is saved.
        fill(manager);
        std::ostringstream replaced;
        ASSERT_TRUE(save.writeBinary(replaced));
        EXPECT_EQ(replaced.str(), binaryBlock(14, layerdata::writePayload(manager)));

        // Without a keeper (no node) the bytes are not kept anywhere.
        SkinLayerData loose;
        ASSERT_TRUE(readBlock(loose, block));
        SkinLayerManager other;
        loose.attach(&other);
        std::ostringstream fresh;
        ASSERT_TRUE(loose.writeBinary(fresh));
        EXPECT_EQ(fresh.str(), binaryBlock(14, layerdata::writePayload(other)));
    }
}

TEST_F(StorageDataValue, BrokenTextArgumentsFailQuietly) {
    const std::vector<char> payload = storagetest::payload(14, stack());
    const std::string body = layerdata::asciiContainerBody(payload.data(), payload.size());

    // The stated length must match the decoded bytes.
    SkinLayerData wrongLength;
    unsigned int index = 0;
    const MStatus status = wrongLength.readASCII(
        parseText("14 " + std::to_string(payload.size() + 1) + body.substr(body.find(' '))), index);
    EXPECT_EQ(status, MStatus::kInvalidParameter);
    EXPECT_FALSE(wrongLength.isPending());

    // No string array where the chunks should be.
    MArgList args;
    args.addArg(14);
    args.addArg(static_cast<int>(payload.size()));
    // A plain string stands where readASCII expects the array of chunks.
    args.addArg(MString("not an array"));
    SkinLayerData noArray;
    index = 0;
    const MStatus arrayStatus = noArray.readASCII(args, index);
    // MStatus converts to false on any failure code, so this checks for failure without naming the
    // code.
    EXPECT_FALSE(arrayStatus);
    EXPECT_FALSE(noArray.isPending());
    // Both fail by their status alone: nothing is shown.
    EXPECT_TRUE(messagesShown(mh::DisplayedMessage::Warning).empty());
    EXPECT_TRUE(errorsShown().empty());
}

TEST_F(StorageDataValue, ShortBinaryBlocks) {
    SkinLayerData empty;
    std::istringstream nothing("");
    // A length of zero reads nothing and succeeds, and leaves nothing pending.
    EXPECT_TRUE(empty.readBinary(nothing, 0));
    EXPECT_FALSE(empty.isPending());

    // A length that cannot hold the version, or a stream shorter than the length.
    SkinLayerData tooShort;
    // The length, 2, is smaller than the four bytes the version needs, so the read fails.
    EXPECT_EQ(readBlock(tooShort, std::string("\x0e\x00", 2)), MStatus::kFailure);
    SkinLayerData streamEndsEarly;
    const std::string block = binaryBlock(13, storagetest::payload(13, stack()));
    // The stream is five bytes shorter than the length passed in, so the read runs out and fails
    // without keeping anything.
    std::istringstream in(block.substr(0, block.size() - 5));
    EXPECT_EQ(streamEndsEarly.readBinary(in, static_cast<unsigned int>(block.size())), MStatus::kFailure);
    EXPECT_FALSE(streamEndsEarly.isPending());
}

TEST_F(StorageDataValue, PendingBytesAreDecodedBeforeAWrite) {
    // Bound first, then read: the bytes wait until the value is written.
    SkinLayerManager manager;
    SkinLayerData data;
    // The value is bound before it reads, so the decode of the read bytes is deferred to
    // writeBinary.
    data.attach(&manager);
    ASSERT_TRUE(readBlock(data, binaryBlock(14, storagetest::payload(14, stack()))));
    EXPECT_TRUE(data.isPending());
    EXPECT_TRUE(manager.root->children.empty());

    std::ostringstream written;
    ASSERT_TRUE(data.writeBinary(written));
    EXPECT_FALSE(data.isPending());
    EXPECT_EQ(manager.root->children.size(), 2u);
    const std::string block = written.str();
    EXPECT_EQ(std::vector<char>(block.begin() + 4, block.end()), layerdata::writePayload(manager));

    // Without a manager there is nothing to write.
    SkinLayerData unbound;
    std::ostringstream none;
    // A value with no manager fails the write and shows an error instead of writing an empty
    // block.
    EXPECT_EQ(unbound.writeBinary(none), MStatus::kFailure);
    EXPECT_EQ(errorsShown(), (std::vector<std::string>{"Velane: skin layer data has no layer manager to save"}));
}

TEST_F(StorageDataValue, FailedDecodeIsShownOnceAndChangesNothing) {
    std::vector<char> payload = storagetest::payload(14, stack());
    payload.resize(payload.size() / 2); // the snappy block ends early
    SkinLayerData data;
    ASSERT_TRUE(readBlock(data, binaryBlock(14, payload)));

    SkinLayerManager manager;
    // A layer of the manager's own shows whether the failed decode changed the stack.
    Layer* own = manager.createLayer();
    own->setParent(manager.root, -1);
    data.attach(&manager);
    EXPECT_EQ(errorsShown(), (std::vector<std::string>{"failed to uncompress skin data (2)"}));
    // Pending is cleared even though the decode failed, so the bad bytes are not decoded again.
    EXPECT_FALSE(data.isPending());
    ASSERT_EQ(manager.root->children.size(), 1u);
    EXPECT_EQ(manager.root->children[0], own);

    // Not retried on a second attach or a write.
    data.attach(&manager);
    std::ostringstream written;
    // The write succeeds and saves the manager's own layer; the failed bytes are not tried again.
    EXPECT_TRUE(data.writeBinary(written));
    EXPECT_EQ(errorsShown().size(), 1u);

    // An inconsistent stream inside a sound snappy block names the fault.
    mh::Scene::get().clearMessages();
    storagetest::StreamBuilder bad;
    // The fields are vertex count 2, root child count 1, then a name length of 500 with only four
    // bytes after it.
    bad.i32(2).i32(1).i32(500).i32(0); // a name length beyond the data
    std::string compressed;
    // A valid snappy block moves the fault into the raw stream. The message then names corruption
    // instead of a failed uncompress.
    snappy::Compress(bad.bytes.data(), bad.bytes.size(), &compressed);
    SkinLayerData corrupt;
    ASSERT_TRUE(readBlock(corrupt, binaryBlock(14, std::vector<char>(compressed.begin(), compressed.end()))));
    corrupt.attach(&manager);
    EXPECT_EQ(errorsShown(), (std::vector<std::string>{"Velane: skin layer data is truncated or corrupt"}));
    EXPECT_EQ(manager.root->children.size(), 1u);
}

TEST_F(StorageDataValue, CopyTakesPendingBytesAndManager) {
    SkinLayerManager manager;
    SkinLayerData original;
    // Version 12 is in the readable range, so the bytes stay pending until attach.
    ASSERT_TRUE(readBlock(original, binaryBlock(12, storagetest::payload(12, stack()))));
    EXPECT_TRUE(original.isPending());

    SkinLayerData copy;
    // copy carries over the pending bytes and their version, so the copy can decode them on its
    // own attach.
    copy.copy(original);
    EXPECT_TRUE(copy.isPending());
    EXPECT_EQ(copy.pendingVersion(), 12);
    copy.attach(&manager);
    EXPECT_EQ(manager.root->children.size(), 2u);

    SkinLayerData bound;
    bound.attach(&manager);
    SkinLayerData second;
    // Copying a bound value carries the manager pointer, and nothing is pending.
    second.copy(bound);
    EXPECT_EQ(second.manager(), &manager);
    EXPECT_FALSE(second.isPending());
}
