/*
 * Implements a Maya data type that carries a mesh's layer stack through scene files. Reading, in
 * ASCII or binary form, only stores the version and raw payload bytes as pending. Decoding into a
 * SkinLayerManager waits until attach gives the value a manager. Saving asks the manager for a
 * fresh payload. As an exception, it writes back the bytes of an unreadable stack held in
 * UnreadLayerData while the manager's root has no children. When attached with a lifetime that has
 * since expired, the value behaves as if it had no manager.
 */
#include "host/skin_layer_data.h"

#include "engine/constants.h"
#include "engine/skin_layer_manager.h"
#include "host/layer_data_format.h"

#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MStringArray.h>

#include <exception>
#include <istream>
#include <ostream>
#include <string>

using velane::SkinLayerManager;
namespace layerdata = velane::layerdata;

const MTypeId SkinLayerData::id(velane::kLayerDataTypeId);
const MString SkinLayerData::typeName(velane::kLayerDataTypeName);

void* SkinLayerData::creator() { return new SkinLayerData; }

MTypeId SkinLayerData::typeId() const { return id; }

MString SkinLayerData::name() const { return typeName; }

namespace {

// Reads exactly `length` bytes; false when the stream ends first.
bool readBytes(std::istream& in, unsigned int length, std::vector<char>& out) {
    // The buffer is sized before reading, and gcount confirms that every byte arrived.
    out.resize(length);
    if (length == 0)
        return true;
    in.read(out.data(), static_cast<std::streamsize>(length));
    return static_cast<std::size_t>(in.gcount()) == length;
}

void writeLE32(std::ostream& out, int32_t v) {
    char bytes[4];
    // The version is written as four bytes through storeU32, the same encoding readBinary loads
    // with loadU32.
    layerdata::storeU32(bytes, static_cast<uint32_t>(v));
    out.write(bytes, 4);
}

} // namespace

MStatus SkinLayerData::readASCII(const MArgList& args, unsigned int& lastElement) {
    MStatus status;
    const int version = args.asInt(lastElement++, &status);
    if (!status)
        return status;
    const int length = args.asInt(lastElement++, &status);
    if (!status)
        return status;
    const MStringArray chunks = args.asStringArray(lastElement, &status);
    if (!status) // the text is unreadable ("error reading input file"); the failed status says so, quietly
        return status;
    std::vector<std::string> texts;
    texts.reserve(chunks.length());
    for (unsigned int i = 0; i < chunks.length(); ++i)
        texts.emplace_back(chunks[i].asChar(), chunks[i].length());
    std::vector<char> bytes;
    // The decoded bytes must match the declared length, or the value is refused with
    // kInvalidParameter.
    if (!layerdata::decodeAsciiChunks(texts, length, bytes)) // "Error decoding binary data", quietly
        return MStatus::kInvalidParameter;
    // A version this plug-in cannot read is reported, and its bytes are kept to
    // be saved back.
    reportUnreadableVersion(version);
    keepPending(version, std::move(bytes));
    return MStatus::kSuccess;
}

MStatus SkinLayerData::readBinary(std::istream& in, unsigned int length) {
    if (length == 0)
        return MStatus::kSuccess;
    char versionBytes[4];
    // The length includes the four version bytes, so anything shorter is treated as corrupt.
    if (length < 4 || !in.read(versionBytes, 4)) {
        MGlobal::displayError("Velane: skin layer data is truncated or corrupt");
        return MStatus::kFailure;
    }
    // The rest of the stream, length minus four bytes, is the payload.
    return readPayload(static_cast<int32_t>(layerdata::loadU32(versionBytes)), in, length - 4);
}

MStatus SkinLayerData::readPayload(int32_t version, std::istream& in, unsigned int length) {
    // A refused value would be dropped by the scene reader, and the next save
    // would write an empty stack over it: the error is shown and the bytes kept.
    reportUnreadableVersion(version);
    std::vector<char> bytes;
    if (!readBytes(in, length, bytes)) {
        MGlobal::displayError("Velane: skin layer data is truncated or corrupt");
        return MStatus::kFailure;
    }
    keepPending(version, std::move(bytes));
    return MStatus::kSuccess;
}

void SkinLayerData::reportUnreadableVersion(int32_t version) {
    switch (layerdata::versionFit(version)) {
    case layerdata::VersionFit::TooOld: MGlobal::displayError("format too old"); break;
    case layerdata::VersionFit::TooNew:
        MGlobal::displayError("failed reading skin layer data: newer Velane plugin version required");
        break;
    // A readable version shows nothing. The other two cases only display an error and do not
    // refuse the value.
    case layerdata::VersionFit::Readable: break;
    }
}

void SkinLayerData::keepPending(int32_t version, std::vector<char>&& bytes) {
    // Decoding needs the manager, known only once the value is attached to a node.
    pendingVersion_ = version;
    pendingBytes_ = std::move(bytes);
    // An empty payload leaves nothing pending, so nothing is decoded for it.
    pending_ = !pendingBytes_.empty();
}

SkinLayerManager* SkinLayerData::manager() const {
    // Untracked attachments, made by the one-argument attach, never expire.
    if (tracked_ && lifetime_.expired())
        return nullptr;
    return manager_;
}

void SkinLayerData::decodePending() {
    SkinLayerManager* target = manager();
    // Decoding waits until bytes are pending and a live manager is known. Until then it is a
    // no-op, and the pending state stays as it is.
    if (!pending_ || target == nullptr)
        return;
    // Cleared first: a payload that fails is not tried again.
    pending_ = false;
    std::vector<char> bytes;
    bytes.swap(pendingBytes_);
    // The holder is fetched before decoding. Without one, the bytes of a failed payload are
    // dropped.
    UnreadLayerData* keep = unread();
    bool failed = false;
    // Unreadable versions go straight to the holder, without another error message.
    if (layerdata::versionFit(pendingVersion_) != layerdata::VersionFit::Readable) {
        failed = true; // its error was shown when it was read
    } else {
        std::string error;
        std::string warning;
        try {
            error = layerdata::decodePayload(pendingVersion_, bytes.data(), bytes.size(), *target, warning);
        } catch (const std::exception& e) {
            error = std::string("Velane: failed loading skin layer data: ") + e.what();
        }
        failed = !error.empty();
        if (failed)
            MGlobal::displayError(MString(error.c_str()));
        else if (!warning.empty())
            MGlobal::displayWarning(MString(warning.c_str()));
    }
    // Setting held is what makes payloadBytes write these exact bytes back at the next save.
    if (failed && keep) {
        keep->version = pendingVersion_;
        keep->payload = std::move(bytes);
        keep->held = true;
    }
}

UnreadLayerData* SkinLayerData::unread() const { return manager() ? unread_ : nullptr; }

void SkinLayerData::attach(SkinLayerManager* manager) {
    // This overload clears any lifetime tracking and holder from an earlier attach.
    manager_ = manager;
    lifetime_.reset();
    tracked_ = false;
    unread_ = nullptr;
    decodePending();
}

void SkinLayerData::attach(SkinLayerManager* manager, std::weak_ptr<const void> lifetime) {
    attach(manager, std::move(lifetime), nullptr);
}

void SkinLayerData::attach(SkinLayerManager* manager, std::weak_ptr<const void> lifetime, UnreadLayerData* unread) {
    manager_ = manager;
    lifetime_ = std::move(lifetime);
    tracked_ = true;
    unread_ = unread;
    decodePending();
}

MStatus SkinLayerData::payloadBytes(int32_t& version, std::vector<char>& payload) {
    SkinLayerManager* source = manager();
    if (source == nullptr) {
        MGlobal::displayError("Velane: skin layer data has no layer manager to save");
        return MStatus::kFailure;
    }
    // Any pending data is decoded, or moved into the holder, before the manager is written, so it
    // is not lost from the save.
    decodePending();
    // The stack that could not be read stays in the scene, byte for byte, until
    // layers are given to this manager.
    if (const UnreadLayerData* keep = unread(); keep && keep->held && source->root->children.empty()) {
        version = keep->version;
        payload = keep->payload;
        return MStatus::kSuccess;
    }
    // Otherwise the current format version and a payload written from the manager are used. An
    // exception becomes an error message and a failed status.
    version = layerdata::kWrittenVersion;
    try {
        payload = layerdata::writePayload(*source);
    } catch (const std::exception& e) {
        MGlobal::displayError(MString((std::string("Velane: failed saving skin layer data: ") + e.what()).c_str()));
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

MStatus SkinLayerData::writePayload(std::ostream& out) {
    int32_t version = 0;
    std::vector<char> payload;
    const MStatus status = payloadBytes(version, payload);
    if (!status)
        return status;
    // Only the payload is written, without the version.
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    return out ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus SkinLayerData::writeBinary(std::ostream& out) {
    int32_t version = 0;
    std::vector<char> payload;
    const MStatus status = payloadBytes(version, payload);
    if (!status)
        return status;
    // The four version bytes come first, followed by the payload, which is the layout readBinary
    // expects.
    writeLE32(out, version);
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    return out ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus SkinLayerData::writeASCII(std::ostream& out) {
    int32_t version = 0;
    std::vector<char> payload;
    const MStatus status = payloadBytes(version, payload);
    if (!status)
        return status;
    // The version comes first, then a space, then the encoded payload body.
    out << version << ' ' << layerdata::asciiContainerBody(payload.data(), payload.size());
    return out ? MStatus::kSuccess : MStatus::kFailure;
}

void SkinLayerData::copy(const MPxData& other) {
    // Other data types and self-copies are ignored.
    const auto* source = dynamic_cast<const SkinLayerData*>(&other);
    if (source == nullptr || source == this)
        return;
    pendingBytes_ = source->pendingBytes_;
    pending_ = source->pending_;
    pendingVersion_ = source->pendingVersion_;
    // The copy shares the source's manager, lifetime and holder pointers. A pending payload is
    // duplicated, so each value decodes its own copy.
    manager_ = source->manager_;
    lifetime_ = source->lifetime_;
    tracked_ = source->tracked_;
    unread_ = source->unread_;
}
