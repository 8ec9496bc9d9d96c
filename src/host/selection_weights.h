#pragma once

// Per-vertex weights of the current (soft, symmetric) component selection of one mesh.

#include <maya/MObject.h>

#include <vector>

namespace velane {

struct VertexSelectionWeights {
    // One entry per mesh vertex; empty when nothing of the mesh is selected.
    std::vector<float> weights;
    // A fresh rand() value at every recomputation.
    int stamp = 0;

    bool hasWeights() const { return !weights.empty(); }
};

// Recomputes `out` from the rich selection (soft selection and symmetry) for
// `mesh`: selected vertices, the corners of selected faces and the ends of
// selected edges take the component's weight (1 without soft selection); a
// vertex reached several times keeps the largest weight.
void computeSelectionWeights(VertexSelectionWeights& out, const MObject& mesh);

} // namespace velane
