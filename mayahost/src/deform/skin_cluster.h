// The built-in "skinCluster" deformer node.
//
// Attributes as in Maya: matrix[] and bindPreMatrix[] (influence transforms by logical index), weightList[].weights[]
// (per-vertex sparse influence weights), blendWeights[] (per-vertex dual-quaternion blend), skinningMethod (0 linear,
// 1 dual quaternion, 2 weight blended), normalizeWeights (0 none, 1 interactive, 2 post), maxInfluences,
// maintainMaxInfluences, envelope, input[].inputGeometry, input[].groupId, outputGeometry[], message.
//
// Weights and blend weights live in per-vertex rows inside the node (SkinClusterState), not as one plug value per
// weight; plugs on weightList/blendWeights read and write the same rows.
#pragma once

#include "core/node.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mh {

struct SkinClusterAttrs {
    const Attribute* matrix = nullptr;
    const Attribute* bindPreMatrix = nullptr;
    const Attribute* weightList = nullptr;
    const Attribute* weights = nullptr;
    const Attribute* blendWeights = nullptr;
    const Attribute* skinningMethod = nullptr;
    const Attribute* normalizeWeights = nullptr;
    const Attribute* maxInfluences = nullptr;
    const Attribute* maintainMaxInfluences = nullptr;
    const Attribute* envelope = nullptr;
    const Attribute* input = nullptr;
    const Attribute* inputGeometry = nullptr;
    const Attribute* groupId = nullptr;
    const Attribute* outputGeometry = nullptr;
};
const SkinClusterAttrs& skinClusterAttrs();

// Which logical indices of a per-vertex array exist, with constant-time access by physical index (position among
// the existing indices in ascending order). Appending past the last index keeps the physical order; other changes
// re-index it on the next physical access.
class PresenceIndex {
public:
    bool has(unsigned v) const { return v < present_.size() && present_[v]; }
    void add(unsigned v);
    void remove(unsigned v);
    // Indices 0..n-1 all present.
    void assignDense(size_t n);
    // One past the highest index ever added.
    size_t extent() const { return present_.size(); }
    size_t count() const;
    // Logical index of physical element p; false when p >= count().
    bool at(size_t p, unsigned& logical) const;
    // Existing indices, ascending.
    void list(std::vector<unsigned>& out) const;

private:
    void reindex() const;
    std::vector<uint8_t> present_;
    mutable std::vector<unsigned> order_;
    mutable bool ordered_ = true;
};

// Per-vertex sparse weights: row v lists (influence logical index, weight) in ascending influence order.
struct SkinClusterState {
    std::vector<std::vector<std::pair<unsigned, double>>> rows;
    PresenceIndex rowPresent; // weightList[v] exists
    std::vector<double> blend;
    PresenceIndex blendPresent; // blendWeights[v] exists

    // weightList[v].weights[i]; false when absent.
    bool weight(unsigned v, unsigned i, double& value) const;
    // Sets (creating weightList[v] and its weights[i]); with eraseZero a zero weight removes the entry instead.
    void setWeight(unsigned v, unsigned i, double value, bool eraseZero = false);
    void removeWeight(unsigned v, unsigned i);
    void removeRow(unsigned v);
    void setBlend(unsigned v, double value);
    double blendOf(unsigned v) const { return v < blend.size() && blendPresent.has(v) ? blend[v] : 0.0; }
    size_t presentRowCount() const;
};

bool isSkinClusterNode(const Node& node);
// The state of a skinCluster node (null for other nodes).
SkinClusterState* skinClusterState(Node& node);
// Existing logical indices of matrix[] (ascending): position k is physical index k.
std::vector<unsigned> influenceLogicalIndices(Node& skinCluster);
// Marks the weights changed so the output geometry is recomputed.
void skinWeightsChanged(Node& skinCluster);
void skinBlendWeightsChanged(Node& skinCluster);

// Record of MFnSkinCluster::setWeights / setBlendWeights calls, for tests of code that writes weights. So that long
// runs do not grow without bound, the oldest calls are dropped once the log holds more than 10000 calls or 16 million
// vertex indices.
struct SkinWriteCall {
    enum Kind { SetWeights, SetBlendWeights } kind;
    std::string skinCluster;     // node name
    unsigned vertexCount = 0;    // vertices written
    bool wholeMesh = false;      // a null or complete component was given
    std::vector<int> vertices;   // component elements in order (empty for the whole mesh)
    std::vector<int> influences; // physical influence indices passed (setWeights)
    bool normalize = false;
};
std::vector<SkinWriteCall>& skinWriteLog();
void recordSkinWrite(SkinWriteCall call);
void clearSkinWriteLog();

} // namespace mh
