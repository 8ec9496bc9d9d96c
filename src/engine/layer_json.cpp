/*
 * Writes layers and influence lists as JSON text through a rapidjson writer, and formats doubles
 * in a fixed shortest round-trip form. writeLayerListJson emits one flat array of every layer
 * below the manager's root, in depth-first pre-order, each as an object filled by
 * writeLayerMembers. The string-returning forms wrap the writer forms with a StringBuffer.
 */
#include "engine/layer_json.h"

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velane {

namespace {

void writeSubtree(const Layer& layer, JsonWriter& writer) {
    // Each child is written before its own subtree, bottom child first; the root itself is never
    // written.
    for (const Layer* child : layer.children) {
        writeLayerJson(*child, writer);
        writeSubtree(*child, writer);
    }
}

} // namespace

char* formatJsonDouble(double value, char* out) {
    auto put = [&out](const char* text, std::size_t n) {
        std::memcpy(out, text, n);
        out += n;
    };
    auto zeros = [&out](int n) {
        for (int i = 0; i < n; ++i)
            *out++ = '0';
    };
    // NaN and infinities are written as null.
    if (!std::isfinite(value)) {
        put("null", 4);
        return out;
    }
    // signbit also catches -0.0, which comes out as "-0.0".
    if (std::signbit(value)) {
        *out++ = '-';
        value = -value;
    }
    if (value == 0.0) {
        put("0.0", 3);
        return out;
    }
    // Shortest round-trip digits d1.d2d3...e±x, taken apart into the digit
    // string and the power of ten of its last digit.
    char sci[kJsonDoubleChars];
    // Scientific to_chars without a precision gives the shortest digits that read back to the same
    // double.
    const char* sciEnd = std::to_chars(sci, sci + sizeof(sci), value, std::chars_format::scientific).ptr;
    char digits[kJsonDoubleChars];
    int length = 0;
    const char* p = sci;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[length++] = *p;
    int exponent = 0;
    // The '+' of a positive exponent is skipped before parsing it.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), sciEnd, exponent);
    // For 1234.5 the text is "1.2345e+03": digits "12345", length 5, exponent 3, so k = -1 and kk
    // = 4.
    const int k = exponent - (length - 1); // value = digits x 10^k
    const int kk = length + k;             // 10^(kk-1) <= value < 10^kk
    auto exponentText = [&](int x) {
        *out++ = 'e';
        out = std::to_chars(out, out + 8, x).ptr;
    };
    // A whole number of at most 21 digits is written in full with ".0": 1e20 (digits "1", k 20, kk
    // 21) gives "100000000000000000000.0".
    if (k >= 0 && kk <= 21) {
        put(digits, static_cast<std::size_t>(length));
        zeros(k);
        put(".0", 2);
    } else if (kk > 0 && kk <= 21) {
        put(digits, static_cast<std::size_t>(kk));
        *out++ = '.';
        put(digits + kk, static_cast<std::size_t>(length - kk));
    } else if (kk > -6 && kk <= 0) {
        put("0.", 2);
        zeros(-kk);
        put(digits, static_cast<std::size_t>(length));
    } else {
        *out++ = digits[0];
        if (length > 1) {
            *out++ = '.';
            put(digits + 1, static_cast<std::size_t>(length - 1));
        }
        exponentText(kk - 1);
    }
    return out;
}

std::string formatJsonDouble(double value) {
    char text[kJsonDoubleChars];
    // The pointer form returns the end of what it wrote, which bounds the string.
    return std::string(text, formatJsonDouble(value, text));
}

void writeLayerJson(const Layer& layer, JsonWriter& writer) {
    writer.StartObject();
    writeLayerMembers(layer, writer);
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

std::string writeInfluenceInfoJson(const std::vector<InfluenceInfo>& influences) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writeInfluenceInfoJson(influences, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace velane
