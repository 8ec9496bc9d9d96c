#pragma once

#include "engine/influence_info.h"
#include "engine/kinds.h"
#include "engine/layer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

namespace velane {

class SkinLayerManager;

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Room formatJsonDouble needs at `out`.
constexpr std::size_t kJsonDoubleChars = 32;

// A double as the shortest text that reads back to the same value, laid out
// as RapidJSON lays out numbers (1.0, 0.30000001192092896, 1e-7, 1.5e30),
// written at `out` (kJsonDoubleChars of room, no terminating zero); returns
// the end. Non-finite values give "null".
char* formatJsonDouble(double value, char* out);
std::string formatJsonDouble(double value);

// Writes a double in the form of formatJsonDouble (any RapidJSON writer).
template <typename Writer>
void writeJsonDouble(Writer& writer, double value) {
    char text[kJsonDoubleChars];
    const char* end = formatJsonDouble(value, text);
    if (text[0] == 'n')
        writer.Null();
    else
        writer.RawValue(text, static_cast<std::size_t>(end - text), rapidjson::kNumberType);
}

template <typename Writer>
void writeJsonString(Writer& writer, const std::string& text) {
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// The members of a layer's attribute object, in their fixed order (id, name,
// enabled, opacity, index, paintTarget, parentId, children, effects), without
// the braces around them.
template <typename Writer>
void writeLayerMembers(const Layer& layer, Writer& writer) {
    writer.Key("id");
    writer.Uint(layer.id);
    writer.Key("name");
    writeJsonString(writer, layer.name);
    writer.Key("enabled");
    writer.Bool(layer.enabled);
    writer.Key("opacity");
    writeJsonDouble(writer, static_cast<double>(layer.opacity));
    writer.Key("index");
    if (layer.parent)
        writer.Int(layer.indexInParent());
    else
        writer.Null();
    writer.Key("paintTarget");
    if (layer.paintTarget >= 0)
        writer.Int(layer.paintTarget);
    else if (const char* name = paintTargetName(layer.paintTarget))
        writer.String(name);
    else
        writer.Null();
    writer.Key("parentId");
    if (layer.parent && layer.parent->id != 0)
        writer.Uint(layer.parent->id);
    else
        writer.Null();
    writer.Key("children");
    writer.StartArray();
    for (const Layer* child : layer.children)
        writer.Uint(child->id);
    writer.EndArray();
    writer.Key("effects");
    writer.StartObject();
    writer.Key("mirrorMask");
    writer.Bool(layer.effects.config.mirrorMask);
    writer.Key("mirrorWeights");
    writer.Bool(layer.effects.config.mirrorWeights);
    writer.Key("mirrorDq");
    writer.Bool(layer.effects.config.mirrorDq);
    writer.EndObject();
}

// The array describing a list of influences (any RapidJSON writer).
template <typename Writer>
void writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences, Writer& writer) {
    writer.StartArray();
    for (const InfluenceInfo& info : influences) {
        writer.StartObject();
        writer.Key("pivot");
        writer.StartArray();
        for (double c : info.pivot)
            writeJsonDouble(writer, c);
        writer.EndArray();
        if (info.hasPath()) {
            writer.Key("path");
            writeJsonString(writer, info.pathName);
        } else {
            writer.Key("name");
            writeJsonString(writer, info.name);
        }
        writer.Key("index");
        writer.Uint(info.logicalIndex);
        writer.Key("labelText");
        writeJsonString(writer, info.labelText);
        writer.Key("labelSide");
        writer.Int(info.labelSide);
        writer.EndObject();
    }
    writer.EndArray();
}

// The attribute object of one layer (compact, fixed key order).
void writeLayerJson(const Layer& layer, JsonWriter& writer);
std::string writeLayerJson(const Layer& layer);
// The array of every layer below the root, depth-first pre-order.
void writeLayerListJson(const SkinLayerManager& manager, JsonWriter& writer);
std::string writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences);

} // namespace velane
