#pragma once

#include "engine/influence_info.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

namespace velane {

class Layer;
class SkinLayerManager;

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The attribute object of one layer (compact, fixed key order).
void writeLayerJson(const Layer& layer, JsonWriter& writer);
std::string writeLayerJson(const Layer& layer);
// The array of every layer below the root, depth-first pre-order.
void writeLayerListJson(const SkinLayerManager& manager, JsonWriter& writer);
// The array describing a list of influences.
void writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences, JsonWriter& writer);
std::string writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences);

} // namespace velane
