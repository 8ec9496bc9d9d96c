#pragma once

#include "engine/layer_weights.h"
#include "engine/vertex_mapping.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velane {

class SkinLayerManager;

// Pairs from the text s0,d0,s1,d1,...: items are split at "," and read as
// integers; an item that does not read as a whole integer (surrounding blanks
// allowed) is skipped, and an unpaired last value is ignored.
std::vector<InfluencePair> influencePairsFromText(const std::string& text);
// The same pairs; returns false, with the first item that is not an integer
// in `badItem` when given, when some item was skipped. Blank text reads as no
// pair at all.
bool readInfluencePairsText(const std::string& text, std::vector<InfluencePair>& pairs, std::string* badItem);

// Pairs from a JSON array read as s0,d0,s1,d1,...: only elements that are
// non-negative integers fitting 32 unsigned bits are taken (a value beyond the
// signed range is skipped too, since logical indices are signed); an unpaired
// last value is ignored. Anything that is not an array gives no pair.
std::vector<InfluencePair> influencePairsFromJson(const rapidjson::Value& array);

// A pair resolved against a source and an output matrix.
struct ResolvedPair {
    int32_t sourceColumn = 0;
    int32_t outputColumn = 0;
};

// Resolves the pairs in order: a pair whose source influence has no column in
// `source`, or whose destination is negative, is dropped; the destination influence gets a column in `output`
// (created when missing).
std::vector<ResolvedPair> resolveInfluencePairs(const std::vector<InfluencePair>& pairs, const LayerWeights& source,
                                                LayerWeights& output);

// Source rows of a mapped row: by default the matrix's own rows; a mirror
// that writes into its own source reads the rows it overwrites from a copy.
struct SourceRows {
    const LayerWeights* weights = nullptr;
    // Looks up a saved copy of a vertex's row (null: read the matrix).
    const float* (*saved)(const void* context, uint32_t vertex) = nullptr;
    const void* context = nullptr;

    const float* row(uint32_t vertex) const {
        if (saved)
            if (const float* r = saved(context, vertex))
                return r;
        return vertex < weights->rows ? weights->row(vertex) : nullptr;
    }
};

// The mapped row of one output vertex: `mapped` (the output's column count
// wide) is zeroed, then for every source vertex (v, w) and every resolved pair
// mapped[output column] += w * source row v [source column]. An influence in
// no pair contributes nothing; source vertices past the source rows neither.
void mapRow(const std::vector<std::pair<uint32_t, float>>& sources, const SourceRows& rows,
            const std::vector<ResolvedPair>& pairs, float* mapped, uint32_t width);

// The script event that asks the user interface for a manager's mirror pairs.
constexpr const char* kInitializeInfluencesMirrorMappingEvent = "initializeInfluencesMirrorMapping";

// Asks the scripts for mirror pairs when the manager has none and is bound to
// a skinCluster: fires the event with the skinCluster's absolute name as a
// string argument. Returns whether it asked. Called when the paint tool takes
// a manager as its target.
bool requestInfluencesMirrorMapping(const SkinLayerManager& manager, const std::string& skinClusterAbsoluteName);

} // namespace velane
