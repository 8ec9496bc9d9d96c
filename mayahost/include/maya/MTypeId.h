/*
 * Wraps a single unsigned id. The two-argument form packs a prefix and a low byte into it, and
 * equality compares only the packed value.
 */
#ifndef MAYAHOST_MTYPEID_H
#define MAYAHOST_MTYPEID_H

// Identifier of a node or data type.
class MTypeId {
public:
    MTypeId() = default;
    MTypeId(unsigned int id) : id_(id) {}
    // Keeps only the low 8 bits of id under prefix shifted left by 8. For example, (0x12, 0x345)
    // gives 0x1245.
    MTypeId(unsigned int prefix, unsigned int id) : id_((prefix << 8) | (id & 0xff)) {}
    MTypeId(const MTypeId&) = default;
    MTypeId& operator=(const MTypeId&) = default;
    bool operator==(const MTypeId& o) const { return id_ == o.id_; }
    bool operator!=(const MTypeId& o) const { return id_ != o.id_; }
    unsigned int id() const { return id_; }

private:
    unsigned int id_ = 0;
};

#endif
