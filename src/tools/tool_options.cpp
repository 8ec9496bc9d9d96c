/*
 * Implements the readers of ToolOptions over the object that parse returns. Every reader goes
 * through find, which treats a missing member and JSON null alike, and then checks the value's
 * JSON kind. integer, number, indexList and influence throw a StatusException with
 * kInvalidParameter through refuse when the kind is wrong. text, nodeName, fraction and flag fall
 * back quietly instead. wholeNumber is the shared test for integral values: it accepts JSON
 * integers and doubles with no fractional part alike.
 */
#include "tools/tool_options.h"

#include "commands/layers_cmd.h"
#include "engine/exceptions.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velane {

namespace {

// Never returns, so a failing branch can end with it. The message names the member, for example:
// "layer" must be a whole number in the 32-bit range.
[[noreturn]] void refuse(const char* name, const char* expected) {
    throw StatusException(StatusCode::kInvalidParameter,
                          std::string("vln2Tools: \"") + name + "\" must be " + expected);
}

// A JSON number with a whole value within lo .. hi (2 and 2.0 alike).
bool wholeNumber(const rapidjson::Value& value, double lo, double hi, double& out) {
    // Int64 is tried first so negative integers convert directly, and an integer above the int64
    // range reaches the Uint64 branch. A double such as 2.0 passes the floor test; 2.5, NaN or
    // infinity does not.
    if (value.IsInt64()) {
        out = static_cast<double>(value.GetInt64());
    } else if (value.IsUint64()) {
        out = static_cast<double>(value.GetUint64());
    } else if (value.IsNumber()) {
        out = value.GetDouble();
        if (!std::isfinite(out) || std::floor(out) != out)
            return false;
    } else {
        return false;
    }
    // The bounds are compared after conversion to double. A double holds every 32-bit integer
    // exactly, so 4294967295 as an upper bound still compares exactly.
    return out >= lo && out <= hi;
}

// Both limits are exact in double, so a value that passes wholeNumber with them casts to int32_t
// without overflow.
constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();

} // namespace

rapidjson::Document ToolOptions::parse(const std::string& text) {
    // Iterative parsing keeps its nesting on the heap: deeply nested arrays in
    // a script's argument cannot run the recursive parser out of stack.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    // The message carries rapidjson's English error text and the byte offset, so a script author
    // can find the bad character.
    if (document.HasParseError())
        throw StatusException(StatusCode::kInvalidParameter,
                              std::string("vln2Tools: the argument is not valid JSON (") +
                                  rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                                  std::to_string(document.GetErrorOffset()) + ")");
    // An array or scalar is valid JSON but has no members for the readers to look up, so only an
    // object root is accepted.
    if (!document.IsObject())
        throw StatusException(StatusCode::kInvalidParameter, "vln2Tools: the argument must be a JSON object");
    return document;
}

const rapidjson::Value* ToolOptions::find(const char* name) const {
    const auto it = root_.FindMember(name);
    // Null is folded into missing here, so every reader gives its default for {"layer": null}.
    if (it == root_.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

bool ToolOptions::has(const char* name) const { return find(name) != nullptr; }

std::string ToolOptions::text(const char* name) const {
    const rapidjson::Value* value = find(name);
    if (!value || !value->IsString())
        return std::string();
    return std::string(value->GetString(), value->GetStringLength());
}

const char* ToolOptions::nodeName(const char* name) const {
    const rapidjson::Value* value = find(name);
    return value && value->IsString() ? value->GetString() : nullptr;
}

int32_t ToolOptions::integer(const char* name) const {
    const rapidjson::Value* value = find(name);
    if (!value)
        return 0;
    double whole = 0.0;
    // For example, 2.0 reads 2, while 2.5, "2" or 3e10 are refused rather than truncated.
    if (!wholeNumber(*value, kInt32Min, kInt32Max, whole))
        refuse(name, "a whole number in the 32-bit range");
    return static_cast<int32_t>(whole);
}

float ToolOptions::number(const char* name) const {
    const rapidjson::Value* value = find(name);
    if (!value)
        return 0.0f;
    if (!value->IsNumber())
        refuse(name, "a number");
    // The value is narrowed first and then checked, which catches doubles such as 1e300 that
    // overflow float to infinity.
    const float narrowed = static_cast<float>(value->GetDouble());
    if (!std::isfinite(narrowed))
        refuse(name, "a finite number");
    return narrowed;
}

double ToolOptions::fraction(const char* name, double fallback) const {
    const rapidjson::Value* value = find(name);
    if (!value || !value->IsNumber())
        return fallback;
    // Unlike the other numeric readers, a wrong type is not refused here, and out-of-range numbers
    // are clamped: 1.5 reads 1.0 and -0.2 reads 0.0.
    return std::clamp(value->GetDouble(), 0.0, 1.0);
}

bool ToolOptions::flag(const char* name) const {
    const rapidjson::Value* value = find(name);
    // Only literal true counts; 1, "true" and false all read as false.
    return value && value->IsTrue();
}

std::vector<uint32_t> ToolOptions::indexList(const char* name) const {
    std::vector<uint32_t> out;
    const rapidjson::Value* value = find(name);
    if (!value)
        return out;
    if (!value->IsArray())
        refuse(name, "an array of indices");
    for (const rapidjson::Value& element : value->GetArray()) {
        double whole = 0.0;
        // Elements that fail are dropped silently, so [3, -1, 2.5, "x", 7] yields {3, 7}. Only a
        // member that is not an array at all is refused.
        if (wholeNumber(element, 0.0, 4294967295.0, whole))
            out.push_back(static_cast<uint32_t>(whole));
    }
    return out;
}

int32_t ToolOptions::influence(const char* name) const {
    const rapidjson::Value* value = find(name);
    if (!value)
        return kPaintTargetNone;
    // String spellings go to parsePaintTarget. Its exception is rethrown with the same code and a
    // message prefixed by the member name.
    if (value->IsString()) {
        try {
            return parsePaintTarget(std::string(value->GetString(), value->GetStringLength()));
        } catch (const StatusException& e) {
            throw StatusException(e.code(), std::string("vln2Tools: \"") + name + "\": " + e.what());
        }
    }
    double whole = 0.0;
    // A numeric value accepts any whole number in the 32-bit range, negatives included. A number
    // -2 therefore yields the same value as "mask".
    if (!wholeNumber(*value, kInt32Min, kInt32Max, whole))
        refuse(name, "\"mask\", \"dq\" or an influence index");
    return static_cast<int32_t>(whole);
}

} // namespace velane
