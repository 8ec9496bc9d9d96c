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
    // manager is attached. Versions outside 10..14 are refused.
    virtual MStatus readPayload(int32_t version, std::istream& in, unsigned int length);
    // Decodes anything pending, then writes the attached manager's stack as a
    // compressed payload.
    virtual MStatus writePayload(std::ostream& out);

    // Binds the value to a manager and decodes any pending bytes into it. With
    // `lifetime`, the binding holds only while that owner lives: a value read
    // from a node that is deleted afterwards has no manager any more.
    void attach(velane::SkinLayerManager* manager);
    void attach(velane::SkinLayerManager* manager, std::weak_ptr<const void> lifetime);

    // The bound manager; null when none is bound or its owner is gone.
    velane::SkinLayerManager* manager() const;
    bool isPending() const { return pending_; }
    int32_t pendingVersion() const { return pendingVersion_; }

private:
    static MStatus checkVersion(int32_t version);
    void keepPending(int32_t version, std::vector<char>&& bytes);
    void decodePending();
    // The compressed payload of the attached manager, pending bytes decoded first.
    MStatus payloadBytes(std::vector<char>& payload);

    velane::SkinLayerManager* manager_ = nullptr;
    std::weak_ptr<const void> lifetime_;
    bool tracked_ = false;
    std::vector<char> pendingBytes_;
    int32_t pendingVersion_ = 0;
    bool pending_ = false;
};
