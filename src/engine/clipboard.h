#pragma once

#include "engine/clipboard_entry.h"
#include "engine/layer.h"
#include "engine/layer_backup.h"

#include <cstdint>
#include <vector>

namespace velane {

enum class PasteMode : int32_t {
    Replace = 0,  // "pasteReplace"
    Add = 1,      // "pasteAdd"
    Subtract = 2, // "pasteSubtract"
};

// Replaces the manager's clipboard with the given targets of the layer, in
// the given order (influence logical indices, kPaintTargetMask,
// kPaintTargetDq). An influence the layer has no column for gives an empty
// entry. Cutting also zeroes the copied values, captures what it overwrites
// into the snapshot (when one is given) and marks the layer dirty.
void copyToClipboard(Layer& layer, const std::vector<int32_t>& targets, bool cut, LayerDataSnapshot* snapshot);

// Writes the manager's clipboard into the layer. Pasted influences are
// scaled down together when they sum over 1 and the other influences make
// room for them; mask and dq values are clamped to 0..1 when added or
// subtracted. Captures the overwritten data into the snapshot and marks the
// layer dirty.
void pasteFromClipboard(Layer& layer, PasteMode mode, LayerDataSnapshot& snapshot);

} // namespace velane
