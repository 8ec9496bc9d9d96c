#pragma once

// The options of one vln2Tools call: members of its JSON object argument,
// looked up by exact name and read by kind. A member of the wrong JSON type
// is refused (StatusException, invalid parameter, with a message naming the
// member) wherever a quiet fallback could change weights the caller did not
// mean to change; null counts as missing.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velane {

class ToolOptions {
public:
    explicit ToolOptions(const rapidjson::Value& root) : root_(root) {}

    // Parses the command's argument. Throws (invalid parameter) when it is not
    // JSON or its root is not an object.
    static rapidjson::Document parse(const std::string& text);

    // "tool", "file": the text of a JSON string, else "".
    std::string text(const char* name) const;
    // A JSON string member, or null when missing or not a string ("target", "source").
    const char* nodeName(const char* name) const;
    // "layer", "mode", "iterations", "influencesLimit": a whole number in the
    // 32-bit signed range (2 and 2.0 alike); missing reads 0.
    int32_t integer(const char* name) const;
    bool has(const char* name) const;
    // The member's value, or null when it is missing or JSON null.
    const rapidjson::Value* member(const char* name) const { return find(name); }
    // "intensity": any JSON number that fits a finite 32-bit float; missing reads 0.
    float number(const char* name) const;
    // "overallEffect": any JSON number, clamped to 0..1; missing or not a
    // number keeps `fallback`.
    double fraction(const char* name, double fallback) const;
    // "mirror" and the other switches: true only for JSON true.
    bool flag(const char* name) const;
    // "influences", "influencesMapping": the array's elements that are whole
    // numbers in 0 .. 4294967295, in order; others are skipped. Missing gives
    // an empty list; a member that is not an array is refused.
    std::vector<uint32_t> indexList(const char* name) const;
    // "influence": "mask" -2, "dq" -3, another string as a decimal integer, a
    // whole number as itself; missing or null -1.
    int32_t influence(const char* name) const;

private:
    // The member's value, or null when it is missing or JSON null.
    const rapidjson::Value* find(const char* name) const;

    const rapidjson::Value& root_;
};

} // namespace velane
