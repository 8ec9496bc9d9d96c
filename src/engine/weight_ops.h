#pragma once

#include "engine/layer.h"
#include "engine/layer_backup.h"
#include "engine/layer_weights.h"

#include <cstdint>
#include <vector>

namespace velane {

struct VertexNeighbours;

// Sets one used column of the matrix to the given per-vertex values and makes
// room for it in every row: the other columns are scaled down so the row sums
// to 1 where they hold more than the room left, zeroed when the column takes
// everything, and left alone when they fit. Throws SkinLayerException
// "invalid influence specified" for a column that is not in use and
// "invalid source vertex count" when there is not one value per row.
void setInfluenceWeights(LayerWeights& weights, int32_t column, const std::vector<double>& values);

// Replaces one paint target of the layer (an influence, kPaintTargetMask or
// kPaintTargetDq) with the values, marks the layer dirty and flushes at once.
// An empty list removes the mask or dq array.
void setTargetValues(Layer& layer, int32_t target, const std::vector<double>& values);

// Prunes every row of the layer's weights (pruneRow, keeping row totals)
// and/or zeroes mask values up to the threshold. Saves the weights and the
// mask whole into the backups first.
void pruneLayer(Layer& layer, float threshold, bool pruneWeights, bool pruneMask, LayerBackup& weightsBackup,
                LayerBackup& maskBackup);

// Moves the layer's transparency into its mask: the mask takes each row's sum
// and the rows become opaque (normalised, empty rows filled from their
// neighbours through the manager's mesh adjacency).
void transparencyToMask(Layer& layer, LayerBackup& weightsBackup, LayerBackup& maskBackup);

// Bakes the mask into the weights (each row scaled by its mask value) and
// removes the mask. Nothing changes without a mask.
void maskToTransparency(Layer& layer, LayerBackup& weightsBackup, LayerBackup& maskBackup);

// Normalises every weighted row to 1 and fills unweighted rows, round by
// round outwards from the weighted ones, with the row of a weighted
// neighbour. Rows no weighted vertex reaches stay empty. `adjacency` is
// indexed by vertex; vertices beyond it have no neighbours.
void fillEmptyRows(LayerWeights& weights, const std::vector<VertexNeighbours>& adjacency);

// Merges the layer's own weights, with its opacity and mask, into the sibling
// directly below it, the way composition would blend them. The lower layer's
// weights are saved whole into the backup first. The upper layer stays in
// the tree; nothing is marked dirty.
void mergeDown(Layer& layer, LayerBackup& backup);

} // namespace velane
