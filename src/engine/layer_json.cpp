#include "engine/layer_json.h"

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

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

std::string formatJsonDouble(double value) {
    if (!std::isfinite(value))
        return "null";
    std::string out;
    if (std::signbit(value)) {
        out.push_back('-');
        value = -value;
    }
    if (value == 0.0)
        return out + "0.0";
    // Shortest round-trip digits d1.d2d3...e±x, taken apart into the digit
    // string and the power of ten of its last digit.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            digits.push_back(sci[i]);
    const int length = static_cast<int>(digits.size());
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const int k = exponent - (length - 1); // value = digits x 10^k
    const int kk = length + k;             // 10^(kk-1) <= value < 10^kk
    auto exponentText = [](int x) {
        std::string t = "e";
        if (x < 0) {
            t.push_back('-');
            x = -x;
        }
        return t + std::to_string(x);
    };
    if (k >= 0 && kk <= 21)
        return out + digits + std::string(static_cast<size_t>(k), '0') + ".0";
    if (kk > 0 && kk <= 21)
        return out + digits.substr(0, static_cast<size_t>(kk)) + "." + digits.substr(static_cast<size_t>(kk));
    if (kk > -6 && kk <= 0)
        return out + "0." + std::string(static_cast<size_t>(-kk), '0') + digits;
    if (length == 1)
        return out + digits + exponentText(kk - 1);
    return out + digits.substr(0, 1) + "." + digits.substr(1) + exponentText(kk - 1);
}

void writeLayerJson(const Layer& layer, JsonWriter& writer) {
    writer.StartObject();
    writer.Key("id");
    writer.Uint(layer.id);
    writer.Key("name");
    writeString(writer, layer.name);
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
            writeJsonDouble(writer, c);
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
