#include "engine/layer_json.h"

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"

namespace velane {

namespace {

void writeString(JsonWriter& writer, const std::string& text) {
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

void writeSubtree(const Layer& layer, JsonWriter& writer) {
    for (const Layer* child : layer.children) {
        writeLayerJson(*child, writer);
        writeSubtree(*child, writer);
    }
}

} // namespace

void writeLayerJson(const Layer& layer, JsonWriter& writer) {
    writer.StartObject();
    writer.Key("id");
    writer.Uint(layer.id);
    writer.Key("name");
    writeString(writer, layer.name);
    writer.Key("enabled");
    writer.Bool(layer.enabled);
    writer.Key("opacity");
    writer.Double(static_cast<double>(layer.opacity));
    writer.Key("index");
    if (layer.parent)
        writer.Int(layer.indexInParent());
    else
        writer.Null();
    writer.Key("paintTarget");
    if (layer.paintTarget >= 0)
        writer.Int(layer.paintTarget);
    else if (layer.paintTarget == kPaintTargetMask)
        writer.String("mask");
    else if (layer.paintTarget == kPaintTargetDq)
        writer.String("dq");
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
    writer.EndObject();
}

std::string writeLayerJson(const Layer& layer) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writeLayerJson(layer, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void writeLayerListJson(const SkinLayerManager& manager, JsonWriter& writer) {
    writer.StartArray();
    writeSubtree(*manager.root, writer);
    writer.EndArray();
}

std::string SkinLayerManager::writeLayerListJson() const {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    velane::writeLayerListJson(*this, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences, JsonWriter& writer) {
    writer.StartArray();
    for (const InfluenceInfo& info : influences) {
        writer.StartObject();
        writer.Key("pivot");
        writer.StartArray();
        for (double c : info.pivot)
            writer.Double(c);
        writer.EndArray();
        if (info.hasPath()) {
            writer.Key("path");
            writeString(writer, info.pathName);
        } else {
            writer.Key("name");
            writeString(writer, info.name);
        }
        writer.Key("index");
        writer.Uint(info.logicalIndex);
        writer.Key("labelText");
        writeString(writer, info.labelText);
        writer.Key("labelSide");
        writer.Int(info.labelSide);
        writer.EndObject();
    }
    writer.EndArray();
}

std::string writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writeInfluenceInfoJson(influences, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace velane
