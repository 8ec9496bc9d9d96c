/*
 * Defines the display shape node. Its referenceMesh input drives fakeOutput, and computing
 * fakeOutput runs loadDisplayMesh, which copies the input mesh's points, and its triangles and
 * edges when needed, into the shared display mesh. The draw override reads fakeOutput to trigger
 * that compute, and preEvaluation marks the geometry for redraw under the evaluation manager. The
 * legacy UI class draws and selects nothing.
 */
#include "paint/mesh_display_node.h"

#include "paint/core/display_mesh.h"

#include <maya/MDGContext.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEvaluationNode.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MViewport2Renderer.h>

namespace velane {

const char* const MeshDisplayNode::typeName = "vln2MeshDisplay";
const MTypeId MeshDisplayNode::id(0x115A83);
const MString MeshDisplayNode::drawClassification("drawdb/geometry/vln2MeshDisplay");
MObject MeshDisplayNode::referenceMesh;
MObject MeshDisplayNode::fakeOutput;

namespace {

// Reads the mesh into the display mesh: points every time; triangles and
// edges when not loaded yet or when the vertex count changed (the lists would
// otherwise index past the points).
MStatus loadDisplayMesh(DisplayMesh& out, const MObject& meshData) {
    MStatus status;
    MFnMesh fn(meshData, &status);
    if (!status) {
        // An input that is not a mesh empties the display mesh and still succeeds, so the draw
        // side finds no points.
        out.clear();
        return MStatus::kSuccess; // nothing connected: nothing to show
    }
    MFloatPointArray points;
    status = fn.getPoints(points, MSpace::kObject);
    if (!status)
        return status;
    // The old count is taken before the resize, because the test below compares it with the new
    // one.
    const uint32_t previousCount = out.pointCount();
    out.points.resize(3 * static_cast<size_t>(points.length()));
    for (unsigned int i = 0; i < points.length(); ++i) {
        out.points[3 * i] = points[i].x;
        out.points[3 * i + 1] = points[i].y;
        out.points[3 * i + 2] = points[i].z;
    }
    out.changed();
    if (out.topologyLoaded && previousCount == points.length())
        return MStatus::kSuccess;

    MIntArray counts, corners;
    // corners lists three vertex ids per triangle; the per-polygon counts are not used.
    status = fn.getTriangles(counts, corners);
    if (!status)
        return status;
    out.triangles.resize(corners.length());
    for (unsigned int i = 0; i < corners.length(); ++i)
        out.triangles[i] = static_cast<uint32_t>(corners[i]);
    const int edgeCount = fn.numEdges();
    out.edges.resize(2 * static_cast<size_t>(edgeCount));
    for (int e = 0; e < edgeCount; ++e) {
        int2 ends;
        fn.getEdgeVertices(e, ends);
        out.edges[2 * e] = static_cast<uint32_t>(ends[0]);
        out.edges[2 * e + 1] = static_cast<uint32_t>(ends[1]);
    }
    out.topologyLoaded = true;
    return MStatus::kSuccess;
}

} // namespace

void* MeshDisplayNode::creator() {
    MeshDisplayNode* node = new MeshDisplayNode();
    // The node is deleted once all of its incoming connections are broken.
    node->setExistWithoutInConnections(false);
    return node;
}

MStatus MeshDisplayNode::initialize() {
    MFnTypedAttribute typed;
    referenceMesh = typed.create("referenceMesh", "rm", MFnData::kMesh, MObject::kNullObj);
    // The input is not saved with the scene and cannot serve as a connection source.
    typed.setStorable(false);
    typed.setReadable(false);
    MStatus status = addAttribute(referenceMesh);
    if (!status)
        return status;

    MFnNumericAttribute numeric;
    fakeOutput = numeric.create("fakeOutput", "fo", MFnNumericData::kInt, 0);
    numeric.setWritable(false);
    numeric.setStorable(false);
    status = addAttribute(fakeOutput);
    if (!status)
        return status;
    // A new input mesh dirties fakeOutput, so the next read recomputes it.
    return attributeAffects(referenceMesh, fakeOutput);
}

MStatus MeshDisplayNode::compute(const MPlug& plug, MDataBlock& data) {
    // Only fakeOutput is computed; other plugs are left as they are.
    if (plug != fakeOutput)
        return MStatus::kSuccess;
    MStatus status;
    MDataHandle input = data.inputValue(referenceMesh, &status);
    if (!status)
        return status;
    status = loadDisplayMesh(displayMesh(), input.asMeshTransformed());
    if (!status)
        return status;
    data.setClean(plug);
    return MStatus::kSuccess;
}

MStatus MeshDisplayNode::preEvaluation(const MDGContext& context, const MEvaluationNode&) {
    // Only the normal context marks the geometry for redraw, so Viewport 2.0 refreshes the shape
    // after each such evaluation.
    if (context.isNormal())
        MHWRender::MRenderer::setGeometryDrawDirty(thisMObject(), true);
    return MStatus::kSuccess;
}

// The shape reports no bounds, so it is not culled by a bounding box.
bool MeshDisplayNode::isBounded() const { return false; }

void* MeshDisplayNodeUI::creator() { return new MeshDisplayNodeUI(); }

void MeshDisplayNodeUI::draw(const MDrawRequest&, M3dView&) const {}

bool MeshDisplayNodeUI::select(MSelectInfo&, MSelectionList&, MPointArray&) const { return false; }

} // namespace velane
