// The data value that carries a layer stack in and out of a saved scene.
#pragma once

#include <maya/MPxData.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace velane {
class SkinLayerManager;
}

// A saved layer stack that could not be read (a newer format version, an older
// one, or damaged bytes), kept exactly as it was stored: while its owner holds no
// layers, saving writes these bytes back, so a plug-in that can read them still
// finds the layers.
struct UnreadLayerData {
    int32_t version = 0;
    std::vector<char> payload;
    bool held = false;
};

// Holds either nothing, or bytes read from a scene that wait for a manager to be
// decoded into, and the manager it belongs to. Writing always serialises the
// attached manager as it is at that moment.
class SkinLayerData : public MPxData {
public:
    static const MTypeId id;       // velane::kLayerDataTypeId
    static const MString typeName; // velane::kLayerDataTypeName
    static void* creator();

    SkinLayerData() = default;
    ~SkinLayerData() override = default;

    MStatus readASCII(const MArgList& args, unsigned int& lastElement) override;
    MStatus readBinary(std::istream& in, unsigned int length) override;
    MStatus writeASCII(std::ostream& out) override;
    MStatus writeBinary(std::ostream& out) override;
    void copy(const MPxData& other) override;
    MTypeId typeId() const override;
    MString name() const override;

    // Keeps `length` bytes of a payload of the given version for decoding once a
    // manager is attached. A version outside 10..14 shows its error, yet the bytes
    // are kept all the same (and the read succeeds) so that they can be saved back.
    virtual MStatus readPayload(int32_t version, std::istream& in, unsigned int length);
    // Decodes anything pending, then writes the attached manager's stack as a
    // compressed payload.
    virtual MStatus writePayload(std::ostream& out);

    // Binds the value to a manager and decodes any pending bytes into it. With
    // `lifetime`, the binding holds only while that owner lives: a value read
    // from a node that is deleted afterwards has no manager any more.
    void attach(velane::SkinLayerManager* manager);
    void attach(velane::SkinLayerManager* manager, std::weak_ptr<const void> lifetime);
    // The same, and a payload that cannot be decoded is moved into `unread`
    // (which must live as long as `lifetime`) instead of being dropped. A value
    // attached so writes the bytes of `unread` while the manager has no layers.
    void attach(velane::SkinLayerManager* manager, std::weak_ptr<const void> lifetime, UnreadLayerData* unread);

    // The bound manager; null when none is bound or its owner is gone.
    velane::SkinLayerManager* manager() const;
    bool isPending() const { return pending_; }
    int32_t pendingVersion() const { return pendingVersion_; }

private:
    // Shows the error of a version outside 10..14; nothing for a readable one.
    static void reportUnreadableVersion(int32_t version);
    void keepPending(int32_t version, std::vector<char>&& bytes);
    void decodePending();
    // The version and payload to save: the attached manager's stack compressed,
    // pending bytes decoded first; or the kept bytes of a stack that could not be
    // read, while the manager has no layers.
    MStatus payloadBytes(int32_t& version, std::vector<char>& payload);
    UnreadLayerData* unread() const;

    velane::SkinLayerManager* manager_ = nullptr;
    std::weak_ptr<const void> lifetime_;
    bool tracked_ = false;
    std::vector<char> pendingBytes_;
    int32_t pendingVersion_ = 0;
    bool pending_ = false;
    UnreadLayerData* unread_ = nullptr;
};
