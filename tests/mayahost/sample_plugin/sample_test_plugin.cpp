// Test plug-in for the stand-in host.
//   sampleEcho    parses every argument kind and reports what it saw as its result
//   sampleCounter undoable: adds -by N to a process counter (sampleCounter -q reads it)
//   samplePeek    not undoable: reads the counter
//   sampleBlobNode node with an internal storable attribute `blob` of data type sampleBlobData
//   sampleBlob    sets / reads a node's blob payload and what the data type last received on read
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>
#include <maya/MSyntax.h>

#include <istream>
#include <ostream>
#include <string>

namespace {

const MTypeId kBlobDataId(0x7f001);
const MTypeId kBlobNodeId(0x7f002);

// Each byte becomes two lowercase digits, high nibble first: "Az" (0x41, 0x7a) becomes "417a".
std::string toHex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// Reverses toHex two digits at a time, mapping 'a' to 'f' to 10 to 15 and digits to 0 to 9; a
// string of odd length is refused and leaves out unchanged.
bool fromHex(const std::string& h, std::string& out) {
    if (h.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < h.size(); i += 2) {
        auto v = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
        out.push_back(static_cast<char>(v(h[i]) * 16 + v(h[i + 1])));
    }
    return true;
}

// What the data type received from the host on the last read, and in which form.
std::string g_lastRead, g_lastForm;
// Shared by sampleCounter and samplePeek for the life of the process.
int g_counter = 0;

// Payload bytes. ASCII form: VERSION LENGTH {"hex", "hex"} (two quoted chunks).
class BlobData : public MPxData {
public:
    std::string payload;

    // Expects version 3, then the byte count, then the chunk array; the globals are updated only
    // when all three checks pass.
    MStatus readASCII(const MArgList& args, unsigned& index) override {
        MStatus st;
        int version = args.asInt(index++, &st);
        if (!st || version != 3)
            return MStatus::kFailure;
        int length = args.asInt(index++, &st);
        if (!st)
            return st;
        MStringArray chunks = args.asStringArray(index, &st);
        if (!st)
            return st;
        std::string bytes;
        for (unsigned i = 0; i < chunks.length(); ++i) {
            std::string part;
            if (!fromHex(chunks[i].asChar(), part))
                return MStatus::kFailure;
            bytes += part;
        }
        // The length counts decoded bytes, not hex digits: chunks "41" and "7a" need length 2.
        if (static_cast<int>(bytes.size()) != length)
            return MStatus::kInvalidParameter;
        payload = bytes;
        g_lastRead = bytes;
        g_lastForm = "ascii";
        return MStatus::kSuccess;
    }
    // The stream must hold all `length` bytes, or its fail state makes the read fail.
    MStatus readBinary(std::istream& in, unsigned length) override {
        std::string bytes(length, '\0');
        // A zero length skips the read, so an empty payload succeeds while the stream is still
        // good.
        if (length)
            in.read(&bytes[0], length);
        if (!in)
            return MStatus::kFailure;
        payload = bytes;
        g_lastRead = bytes;
        g_lastForm = "binary";
        return MStatus::kSuccess;
    }
    MStatus writeASCII(std::ostream& out) override {
        const std::string h = toHex(payload);
        // The split point is rounded down to whole bytes: 3 bytes give 6 digits and half = (6/4)*2
        // = 2, so the chunks hold 2 and 4 digits; an empty payload writes two empty chunks.
        const size_t half = (h.size() / 4) * 2;
        // The leading 3 is the version readASCII requires.
        out << 3 << " " << payload.size() << " {\n\"" << h.substr(0, half) << "\",\n\"" << h.substr(half) << "\"}";
        return MStatus::kSuccess;
    }
    // Only raw bytes are written; on reading, the host passes the length to readBinary.
    MStatus writeBinary(std::ostream& out) override {
        out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
        return MStatus::kSuccess;
    }
    // The source is taken to be a BlobData.
    void copy(const MPxData& src) override { payload = static_cast<const BlobData&>(src).payload; }
    MTypeId typeId() const override { return kBlobDataId; }
    MString name() const override { return "sampleBlobData"; }
    static void* creator() { return new BlobData; }
};

class BlobNode : public MPxNode {
public:
    static MObject aBlob, aLink;
    // The value of `blob` lives here, not in the data block.
    std::string payload;
    static void* creator() { return new BlobNode; }
    // Internal makes the host reach the payload through getInternalValue and setInternalValue;
    // storable makes scenes save it.
    static MStatus initialize() {
        MFnTypedAttribute t;
        aBlob = t.create("blob", "bl", kBlobDataId);
        t.setStorable(true);
        t.setInternal(true);
        t.setConnectable(false);
        MStatus st = addAttribute(aBlob);
        if (!st)
            return st;
        // A message input, for connections that only name another node.
        MFnMessageAttribute m;
        aLink = m.create("link", "lk");
        return addAttribute(aLink);
    }
    // Each read builds new plugin data holding a copy of the node's payload.
    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override {
        if (plug.attribute() != aBlob)
            return MPxNode::getInternalValue(plug, handle);
        MFnPluginData fn;
        MObject o = fn.create(kBlobDataId);
        static_cast<BlobData*>(fn.data())->payload = payload;
        handle.set(o);
        return true;
    }
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override {
        if (plug.attribute() != aBlob)
            return MPxNode::setInternalValue(plug, handle);
        // Data that is not plugin data gives null and is refused.
        auto* d = static_cast<BlobData*>(handle.asPluginData());
        if (!d)
            return false;
        payload = d->payload;
        return true;
    }
};
MObject BlobNode::aBlob, BlobNode::aLink;

// Returns null when the name matches nothing or the node is not a sampleBlobNode, so userNode is
// cast only after the type check.
BlobNode* blobNodeOf(const MString& name) {
    MSelectionList sl;
    MObject o;
    if (!sl.add(name) || !sl.getDependNode(0, o))
        return nullptr;
    MFnDependencyNode fn(o);
    if (fn.typeId() != kBlobNodeId)
        return nullptr;
    return static_cast<BlobNode*>(fn.userNode());
}

class BlobCmd : public MPxCommand {
public:
    static void* creator() { return new BlobCmd; }
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-s", "-set", MSyntax::kString);
        s.addFlag("-lr", "-lastRead");
        s.addFlag("-lf", "-lastForm");
        s.enableQuery(true);
        s.setObjectType(MSyntax::kStringObjects, 0, 1);
        return s;
    }
    MStatus doIt(const MArgList& args) override {
        MStatus st;
        MArgDatabase db(syntax(), args, &st);
        if (!st)
            return st;
        // -lastRead and -lastForm report the globals before the node lookup, so they need no
        // object.
        if (db.isFlagSet("-lr")) {
            setResult(MString(toHex(g_lastRead).c_str()));
            return MStatus::kSuccess;
        }
        if (db.isFlagSet("-lf")) {
            setResult(MString(g_lastForm.c_str()));
            return MStatus::kSuccess;
        }
        MStringArray objs;
        db.getObjects(objs);
        BlobNode* node = objs.length() ? blobNodeOf(objs[0]) : nullptr;
        if (!node) {
            displayError("sampleBlob needs an sampleBlobNode");
            return MStatus::kInvalidParameter;
        }
        // A query returns the payload in hex; -set stores hex-decoded bytes directly on the node;
        // with neither, nothing changes.
        if (db.isQuery()) {
            setResult(MString(toHex(node->payload).c_str()));
        } else if (db.isFlagSet("-s")) {
            std::string bytes;
            if (!fromHex(db.flagArgumentString("-s", 0).asChar(), bytes))
                return MStatus::kInvalidParameter;
            node->payload = bytes;
        }
        return MStatus::kSuccess;
    }
};

// Reports every parsed value, one "name=value" item per flag, as a string array result.
class EchoCmd : public MPxCommand {
public:
    static void* creator() { return new EchoCmd; }
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-b", "-bool", MSyntax::kBoolean);
        s.addFlag("-i", "-int", MSyntax::kLong);
        s.addFlag("-u", "-unsigned", MSyntax::kUnsigned);
        s.addFlag("-d", "-double", MSyntax::kDouble);
        s.addFlag("-s", "-string", MSyntax::kString);
        s.addFlag("-n", "-none");
        s.addFlag("-p", "-pair", MSyntax::kString, MSyntax::kLong);
        s.makeFlagMultiUse("-pair");
        // At least one object is required, and the current selection fills it when none is given.
        s.setObjectType(MSyntax::kSelectionList, 1);
        s.useSelectionAsDefault(true);
        s.enableQuery(true);
        s.enableEdit(true);
        return s;
    }
    // Items come out in a fixed order: query, edit, each flag value, each pair use, then the
    // objects.
    MStatus doIt(const MArgList& args) override {
        MStatus st;
        MArgDatabase db(syntax(), args, &st);
        if (!st)
            return st;
        MStringArray out;
        if (db.isQuery())
            out.append("query");
        if (db.isEdit())
            out.append("edit");
        bool b;
        int i;
        unsigned u;
        double d;
        MString s;
        // A value is reported only when its flag is set and its argument was read.
        if (db.isFlagSet("-bool") && db.getFlagArgument("-b", 0, b))
            out.append(MString("bool=") + (b ? 1 : 0));
        if (db.isFlagSet("int") && db.getFlagArgument("-int", 0, i))
            out.append(MString("int=") + i);
        if (db.isFlagSet("-u") && db.getFlagArgument("-u", 0, u))
            out.append(MString("unsigned=") + u);
        if (db.isFlagSet("-d") && db.getFlagArgument("-double", 0, d))
            out.append(MString("double=") + d);
        if (db.isFlagSet("-s") && db.getFlagArgument("-s", 0, s))
            out.append(MString("string=") + s);
        if (db.isQuery() && db.isFlagSet("-d"))
            out.append("double?");
        if (db.isFlagSet("-n"))
            out.append("none");
        // One item per use: "-p a 1 -p b 2" gives "pair=a:1" and "pair=b:2".
        for (unsigned k = 0; k < db.numberOfFlagUses("-p"); ++k) {
            MArgList use;
            db.getFlagArgumentList("-p", k, use);
            out.append(MString("pair=") + use.asString(0) + ":" + use.asInt(1));
        }
        MSelectionList objects;
        db.getObjects(objects);
        MStringArray names;
        objects.getSelectionStrings(names);
        for (unsigned k = 0; k < names.length(); ++k)
            out.append(MString("object=") + names[k]);
        setResult(out);
        return MStatus::kSuccess;
    }
};

class CounterCmd : public MPxCommand {
public:
    static void* creator() { return new CounterCmd; }
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-by", "-by", MSyntax::kLong);
        s.enableQuery(true);
        return s;
    }
    MStatus doIt(const MArgList& args) override {
        MStatus st;
        MArgDatabase db(syntax(), args, &st);
        if (!st)
            return st;
        // A query leaves undoable_ false, so only changes are recorded for undo.
        if (db.isQuery()) {
            setResult(g_counter);
            return MStatus::kSuccess;
        }
        // Reset on every call, so a missing -by adds 1.
        by_ = 1;
        if (db.isFlagSet("-by"))
            db.getFlagArgument("-by", 0, by_);
        undoable_ = true;
        return redoIt();
    }
    // Undo subtracts the same by_: -by 5 takes 2 to 7, and undo brings it back to 2.
    MStatus redoIt() override {
        g_counter += by_;
        setResult(g_counter);
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        g_counter -= by_;
        return MStatus::kSuccess;
    }
    bool isUndoable() const override { return undoable_; }

private:
    int by_ = 1;
    bool undoable_ = false;
};

// Not undoable: adds one to the counter without an undo record.
class PeekCmd : public MPxCommand {
public:
    static void* creator() { return new PeekCmd; }
    // The result is the counter after the increment.
    MStatus doIt(const MArgList&) override {
        ++g_counter;
        setResult(g_counter);
        return MStatus::kSuccess;
    }
};

} // namespace

MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Velane tests", "0.1", "Any");
    // The data type is registered first, because BlobNode::initialize creates an attribute of
    // kBlobDataId; each failure returns at once.
    MStatus st = plugin.registerData("sampleBlobData", kBlobDataId, BlobData::creator);
    if (!st)
        return st;
    st = plugin.registerNode("sampleBlobNode", kBlobNodeId, BlobNode::creator, BlobNode::initialize);
    if (!st)
        return st;
    st = plugin.registerCommand("sampleEcho", EchoCmd::creator, EchoCmd::syntax);
    if (!st)
        return st;
    st = plugin.registerCommand("sampleCounter", CounterCmd::creator, CounterCmd::syntax);
    if (!st)
        return st;
    st = plugin.registerCommand("samplePeek", PeekCmd::creator);
    if (!st)
        return st;
    return plugin.registerCommand("sampleBlob", BlobCmd::creator, BlobCmd::syntax);
}

// Registrations are taken down in the reverse order: commands, then the node, then the data type
// it uses; the first failure stops the rest.
MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    for (const char* c : {"sampleBlob", "samplePeek", "sampleCounter", "sampleEcho"}) {
        MStatus st = plugin.deregisterCommand(c);
        if (!st)
            return st;
    }
    MStatus st = plugin.deregisterNode(kBlobNodeId);
    if (!st)
        return st;
    return plugin.deregisterData(kBlobDataId);
}
