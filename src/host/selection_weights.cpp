/*
 * Turns Maya's rich (soft) selection into per-vertex weights for one mesh. Selected vertices,
 * faces and edges of that mesh, in both the selection and its symmetry, pass their weight to their
 * vertices. Each vertex keeps the largest weight it receives. The weight array stays empty when
 * nothing on the mesh is selected, and is sized to the mesh's vertex count as soon as the first
 * weight lands.
 */
#include "host/selection_weights.h"

#include "host/skin_cluster_access.h"

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshEdge.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItSelectionList.h>
#include <maya/MRichSelection.h>
#include <maya/MSelectionList.h>
#include <maya/MWeight.h>

#include <algorithm>
#include <cstdlib>

namespace velane {

namespace {

void addSelectionWeight(VertexSelectionWeights& out, const MObject& mesh, int vertex, float weight) {
    if (out.weights.empty()) {
        const int count = MFnMesh(mesh).numVertices();
        if (count <= 0)
            return;
        out.weights.assign(static_cast<size_t>(count), 0.0f);
    }
    if (vertex < 0 || static_cast<size_t>(vertex) >= out.weights.size())
        return;
    float& slot = out.weights[static_cast<size_t>(vertex)];
    // Overlaps keep the maximum: a vertex reached by a 0.3 face and a 0.8 edge ends at 0.8.
    slot = std::max(slot, weight);
}

void processSelection(VertexSelectionWeights& out, const MObject& mesh, const MSelectionList& list) {
    for (MItSelectionList it(list); !it.isDone(); it.next()) {
        MDagPath path;
        MObject component;
        if (!it.getDagPath(path, component))
            continue;
        // Only components whose path, after findNonIntermediateShape succeeds, ends at `mesh` are
        // used; selections without a component are skipped.
        if (!findNonIntermediateShape(path) || !(path.node() == mesh) || component.isNull())
            continue;
        MFnSingleIndexedComponent fn(component);
        const bool weighted = fn.hasWeights();
        const int count = fn.elementCount();
        // Components without soft weights count as fully selected.
        auto weightAt = [&](int i) { return weighted ? fn.weight(i).influence() : 1.0f; };

        if (component.hasFn(MFn::kMeshVertComponent)) {
            for (int i = 0; i < count; ++i)
                addSelectionWeight(out, mesh, fn.element(i), weightAt(i));
        } else if (component.hasFn(MFn::kMeshPolygonComponent)) {
            MItMeshPolygon faces(path);
            for (int i = 0; i < count; ++i) {
                int previous = 0;
                // Indices the iterator cannot reach are skipped.
                if (!faces.setIndex(fn.element(i), previous))
                    continue;
                // The face's own corners (the polygon iterator's "connected"
                // vertices are the ring around the face, not on it).
                MIntArray vertices;
                faces.getVertices(vertices);
                const float w = weightAt(i);
                for (unsigned int k = 0; k < vertices.length(); ++k)
                    addSelectionWeight(out, mesh, vertices[k], w);
            }
        } else if (component.hasFn(MFn::kMeshEdgeComponent)) {
            MItMeshEdge edges(path);
            for (int i = 0; i < count; ++i) {
                int previous = 0;
                if (!edges.setIndex(fn.element(i), previous))
                    continue;
                const float w = weightAt(i);
                addSelectionWeight(out, mesh, edges.index(0), w);
                addSelectionWeight(out, mesh, edges.index(1), w);
            }
        }
    }
}

} // namespace

void computeSelectionWeights(VertexSelectionWeights& out, const MObject& mesh) {
    // A new random stamp is set on every call, even when no selection is read.
    out.stamp = std::rand();
    out.weights.clear();
    MRichSelection rich;
    // With the second argument set, the active selection is used when there is no rich selection.
    if (!MGlobal::getRichSelection(rich, true))
        return;
    MSelectionList list;
    rich.getSelection(list);
    processSelection(out, mesh, list);
    // The list is emptied so the symmetry pass reads only the symmetric components.
    list.clear();
    rich.getSymmetry(list);
    processSelection(out, mesh, list);
}

} // namespace velane
