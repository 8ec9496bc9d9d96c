/*
 * Converts the stored numbers of mirror axis and vertex transfer mode to and from text through
 * name tables indexed by enum value. The paint target uses its two fixed codes instead. Unknown
 * numbers map to a fallback text and unknown texts to no value.
 */
#include "engine/kinds.h"

#include <cstddef>

namespace velane {

namespace {

// Looks a text up in a list of names indexed by value.
template <class Kind, std::size_t N>
std::optional<Kind> fromName(const char* const (&names)[N], const std::string& text) {
    // The position of the match is cast straight to the enum, so each table's order must follow
    // its enum's numbering (X = 0 is "x", ClosestPoint = 0 is "closestPoint").
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return static_cast<Kind>(i);
    return std::nullopt;
}

const char* const kAxisNames[] = {"x", "y", "z"};
const char* const kTransferModeNames[] = {"closestPoint", "uvSpace", "vertexId"};

} // namespace

const char* toText(MirrorAxis axis) {
    const auto i = static_cast<uint32_t>(axis);
    // Undefined (3), any larger number and any negative number, which wraps to a large unsigned
    // value, all give "undefined".
    return i < 3 ? kAxisNames[i] : "undefined";
}

std::optional<MirrorAxis> mirrorAxisFromText(const std::string& text) { return fromName<MirrorAxis>(kAxisNames, text); }

const char* toText(VertexTransferMode mode) {
    const auto i = static_cast<uint32_t>(mode);
    // Numbers outside 0..2, negatives included after the unsigned cast, give the empty text.
    return i < 3 ? kTransferModeNames[i] : "";
}

std::optional<VertexTransferMode> vertexTransferModeFromText(const std::string& text) {
    return fromName<VertexTransferMode>(kTransferModeNames, text);
}

const char* paintTargetName(int32_t target) {
    // Influence logical indices (>= 0) and kPaintTargetNone fall to the default and give null.
    switch (target) {
    case kPaintTargetMask: return "mask";
    case kPaintTargetDq: return "dq";
    default: return nullptr;
    }
}

std::optional<int32_t> paintTargetFromName(const std::string& text) {
    if (text == "mask")
        return kPaintTargetMask;
    if (text == "dq")
        return kPaintTargetDq;
    return std::nullopt;
}

} // namespace velane
