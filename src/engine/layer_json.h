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

// A double as the shortest text that reads back to the same value, laid out
// as RapidJSON lays out numbers (1.0, 0.30000001192092896, 1e-7, 1.5e30).
// Non-finite values give "null".
std::string formatJsonDouble(double value);

// Writes a double in the form of formatJsonDouble (any RapidJSON writer).
template <typename Writer>
void writeJsonDouble(Writer& writer, double value) {
    std::string text = formatJsonDouble(value);
    if (text == "null")
        writer.Null();
    else
        writer.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
}

// The attribute object of one layer (compact, fixed key order).
void writeLayerJson(const Layer& layer, JsonWriter& writer);
std::string writeLayerJson(const Layer& layer);
// The array of every layer below the root, depth-first pre-order.
void writeLayerListJson(const SkinLayerManager& manager, JsonWriter& writer);
// The array describing a list of influences.
void writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences, JsonWriter& writer);
std::string writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences);

} // namespace velane
