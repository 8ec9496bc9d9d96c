#include "mirror/influence_pairs.h"

#include "engine/host_interfaces.h"
#include "engine/skin_layer_manager.h"
#include "engine/text_values.h"

#include <cmath>
#include <limits>

namespace velane {

namespace {

std::vector<InfluencePair> pairUp(const std::vector<int32_t>& values) {
    std::vector<InfluencePair> pairs;
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        pairs.push_back({values[i], values[i + 1]});
    return pairs;
}

} // namespace

bool readInfluencePairsText(const std::string& text, std::vector<InfluencePair>& pairs, std::string* badItem) {
    std::vector<int32_t> values;
    bool allRead = true;
    if (text.find_first_not_of(" \t") != std::string::npos) {
        for (const std::string& item : splitComma(text)) {
            int32_t v = 0;
            if (readInteger(item, v)) {
                values.push_back(v);
            } else if (allRead) {
                allRead = false;
                if (badItem)
                    *badItem = item;
            }
        }
    }
    pairs = pairUp(values);
    return allRead;
}

std::vector<InfluencePair> influencePairsFromText(const std::string& text) {
    std::vector<InfluencePair> pairs;
    readInfluencePairsText(text, pairs, nullptr);
    return pairs;
}

std::vector<InfluencePair> influencePairsFromJson(const rapidjson::Value& array) {
    std::vector<int32_t> values;
    if (!array.IsArray())
        return {};
    for (const auto& item : array.GetArray()) {
        if (item.IsUint()) {
            if (item.GetUint() <= static_cast<unsigned>(std::numeric_limits<int32_t>::max()))
                values.push_back(static_cast<int32_t>(item.GetUint()));
        } else if (item.IsDouble()) {
            // 3.0 is an integer written as a double; 2.5 is not.
            double d = item.GetDouble();
            if (d >= 0.0 && d <= std::numeric_limits<int32_t>::max() && std::floor(d) == d)
                values.push_back(static_cast<int32_t>(d));
        }
    }
    return pairUp(values);
}

std::vector<ResolvedPair> resolveInfluencePairs(const std::vector<InfluencePair>& pairs, const LayerWeights& source,
                                                LayerWeights& output) {
    // A negative destination names no influence: such a pair is dropped
    // like one whose source has no column.
    std::vector<ResolvedPair> resolved;
    std::vector<int32_t> destinations;
    for (const InfluencePair& p : pairs) {
        if (p.destination >= 0 && source.columnOf(p.source) >= 0) {
            resolved.push_back({source.columnOf(p.source), -1});
            destinations.push_back(p.destination);
        }
    }
    // Columns are created only after every source column is known: creating
    // one can reallocate `output`, which may be `source` itself, and give a
    // later pair's source a column it did not have, so the pairs kept are
    // the ones chosen above.
    for (size_t i = 0; i < resolved.size(); ++i)
        resolved[i].outputColumn = output.ensureColumn(destinations[i]);
    return resolved;
}

void mapRow(const std::vector<std::pair<uint32_t, float>>& sources, const SourceRows& rows,
            const std::vector<ResolvedPair>& pairs, float* mapped, uint32_t width) {
    for (uint32_t c = 0; c < width; ++c)
        mapped[c] = 0.0f;
    for (const auto& s : sources) {
        const float* r = rows.row(s.first);
        if (!r)
            continue;
        for (const ResolvedPair& p : pairs)
            mapped[p.outputColumn] = std::fma(s.second, r[p.sourceColumn], mapped[p.outputColumn]);
    }
}

bool requestInfluencesMirrorMapping(const SkinLayerManager& manager, const std::string& skinClusterAbsoluteName) {
    if (!manager.mirrorSettings.influencesMapping.empty() || !manager.skinCluster)
        return false;
    fireScriptEvent(kInitializeInfluencesMirrorMappingEvent, scriptStringLiteral(skinClusterAbsoluteName));
    return true;
}

} // namespace velane
