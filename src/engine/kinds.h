#pragma once

// The named kinds the plug-in stores as numbers, with their text forms: mirror
// axis, vertex transfer mode and paint target. Saved data, query results and
// command arguments all spell them through these functions.
//
// The from-text functions give no value for a text they do not know; each
// caller picks what such a text means there.

#include <cstdint>
#include <optional>
#include <string>

namespace velane {

// Mirror axis (stored as its number).
enum class MirrorAxis : int32_t { X = 0, Y = 1, Z = 2, Undefined = 3 };
// "x", "y", "z"; any other number is "undefined".
const char* toText(MirrorAxis axis);
// Exactly "x", "y" or "z".
std::optional<MirrorAxis> mirrorAxisFromText(const std::string& text);

// How vertices of two meshes are matched (stored as its number).
enum class VertexTransferMode : int32_t { ClosestPoint = 0, UvSpace = 1, VertexId = 2 };
// "closestPoint", "uvSpace", "vertexId"; any other number is "".
const char* toText(VertexTransferMode mode);
// Exactly one of the texts above.
std::optional<VertexTransferMode> vertexTransferModeFromText(const std::string& text);

// Paint target codes besides influence logical indices (>= 0).
enum PaintTargetCode : int32_t {
    kPaintTargetNone = -1,
    kPaintTargetMask = -2,
    kPaintTargetDq = -3,
};
// "mask" and "dq" for those targets; null for influences and none.
const char* paintTargetName(int32_t target);
// kPaintTargetMask for "mask", kPaintTargetDq for "dq".
std::optional<int32_t> paintTargetFromName(const std::string& text);

} // namespace velane
