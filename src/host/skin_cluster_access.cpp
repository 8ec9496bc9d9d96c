/*
 * Connects the engine's layers to Maya skinCluster nodes. Handles wrap nodes and paths for the
 * engine. The lookups walk from a selection item, transform or mesh upstream to its skinCluster.
 * readInfluences and readSkinWeights copy the deformer's matrix connections, weights and blend
 * weights into a Layer. The write functions send the root weights and dq values of dirty vertices
 * back, either through MFnSkinCluster in chunks or plug by plug. The weightList, weights and
 * blendWeights attribute objects are cached process-wide from the first skinCluster on which they
 * are found. Function-set writes are retried without vertices past the mesh's end, and the result
 * is reported in a SkinWriteOutcome.
 */
#include "host/skin_cluster_access.h"

#include "host/status.h"
#include "engine/float_array.h"
#include "engine/layer.h"
#include "engine/layer_weights.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_set.h"

#include <maya/MFn.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MString.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

namespace velane {

// ---------------------------------------------------------------- handles

HostHandle mayaHandle(const MObject& object) {
    // A null object gives an empty handle, so handleObject later returns kNullObj for it.
    if (object.isNull())
        return HostHandle();
    // A handle made from an object carries no path, so handlePath returns an invalid MDagPath for
    // it.
    auto h = std::make_shared<MayaHandle>();
    h->object = object;
    return h;
}

HostHandle mayaHandle(const MDagPath& path) {
    if (!path.isValid())
        return HostHandle();
    auto h = std::make_shared<MayaHandle>();
    h->object = path.node();
    h->path = path;
    return h;
}

MObject handleObject(const HostHandle& handle) {
    if (!handle)
        return MObject::kNullObj;
    // The static cast relies on every non-empty handle reaching here having been made by
    // mayaHandle; the type is not checked.
    return std::static_pointer_cast<MayaHandle>(handle)->object;
}

MDagPath handlePath(const HostHandle& handle) {
    if (!handle)
        return MDagPath();
    return std::static_pointer_cast<MayaHandle>(handle)->path;
}

// ---------------------------------------------------------------- lookups

bool findNonIntermediateShape(MDagPath& path) {
    // A path that does not offer the shape function set fails at once, and the path is left
    // unchanged.
    if (!path.hasFn(MFn::kShape))
        return false;
    // The path already ends on a shape node, so it stays as it is.
    if (path.node().hasFn(MFn::kShape))
        return true;
    unsigned int shapes = 0;
    path.numberOfShapesDirectlyBelow(shapes);
    for (unsigned int i = 0; i < shapes; ++i) {
        MDagPath shape(path);
        if (!shape.extendToShapeDirectlyBelow(i))
            continue;
        MFnDagNode fn(shape);
        // Shapes flagged as intermediate objects are passed over. The first shape, in child order,
        // with the flag false replaces the path.
        if (!fn.findPlug("intermediateObject", true).asBool()) {
            path = shape;
            return true;
        }
    }
    return false;
}

MObject findSkinCluster(const MObject& object) {
    if (object.isNull())
        return MObject::kNullObj;
    // A skinCluster passed in is its own answer.
    if (object.hasFn(MFn::kSkinClusterFilter))
        return object;

    MObject node = object;
    if (object.hasFn(MFn::kTransform)) {
        MDagPath path;
        MFnDagNode(object).getPath(path);
        // If no usable shape is found, the path stays on the transform, and the mesh check below
        // then returns the null object.
        findNonIntermediateShape(path); // a transform stands for its first non-intermediate shape
        if (!path.node().hasFn(MFn::kMesh))
            return MObject::kNullObj;
        node = path.node();
    }

    MStatus status;
    // The iterator is built on the node first. It is re-rooted at the inMesh plug when that plug
    // exists, so the walk starts from the mesh's geometry input.
    MItDependencyGraph it(node, MFn::kInvalid, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                          MItDependencyGraph::kPlugLevel, &status);
    MFnDependencyNode fn(node, &status);
    throwIfFailed(status, "dag node not found from dag path in findSkinCluster");
    MStatus plugStatus;
    MPlug inMesh = fn.findPlug("inMesh", true, &plugStatus);
    if (plugStatus && !inMesh.isNull())
        it.resetTo(inMesh, MFn::kInvalid, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                   MItDependencyGraph::kPlugLevel);
    // With pruning off, the walk continues through nodes of any type instead of stopping at ones
    // that do not match the filter.
    it.disablePruningOnFilter();
    // The first skinCluster met in depth-first upstream order is returned.
    for (; !it.isDone(); it.next()) {
        MObject item = it.currentItem();
        if (item.hasFn(MFn::kSkinClusterFilter))
            return item;
    }
    return MObject::kNullObj;
}

// Items without a dependency node are skipped. For example, with maxItems 1 only the first item is
// examined, whatever the list holds.
MObject firstSkinClusterInSelection(const MSelectionList& list, unsigned int maxItems) {
    const unsigned int n = std::min(list.length(), maxItems);
    for (unsigned int i = 0; i < n; ++i) {
        MObject node;
        if (!list.getDependNode(i, node))
            continue;
        MObject cluster = findSkinCluster(node);
        if (!cluster.isNull())
            return cluster;
    }
    return MObject::kNullObj;
}

// Only the first incoming connection is used. `source` is left untouched when the query fails or
// nothing is connected.
MStatus connectedSource(const MObject& node, const MObject& attribute, MObject& source) {
    MPlug plug(node, attribute);
    MPlugArray sources;
    MStatus status;
    plug.connectedTo(sources, true, false, &status);
    if (!status)
        return status;
    if (sources.length() == 0)
        return MStatus::kNotFound;
    source = sources[0].node();
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- attribute cache

namespace {

// These three attribute objects are shared by all skinClusters the process handles. They stay null
// until a successful lookup.
MObject g_weightListAttr;
MObject g_weightsAttr;
MObject g_blendWeightsAttr;

// The function returns early only when both objects are already known. blendWeights is cached
// separately.
void cacheWeightAttributes(const MObject& skinCluster) {
    if (!g_weightListAttr.isNull() && !g_weightsAttr.isNull())
        return;
    MFnDependencyNode fn(skinCluster);
    // weights is found by name among weightList's children, not by child position.
    MObject list = fn.findPlug("weightList", true).attribute();
    MFnCompoundAttribute compound(list);
    MObject weights;
    for (unsigned int i = 0; i < compound.numChildren(); ++i) {
        MObject child = compound.child(i);
        if (MFnAttribute(child).name() == "weights") {
            weights = child;
            break;
        }
    }
    // On failure nothing is stored, so the next call with another node looks the attributes up
    // again.
    if (list.isNull() || weights.isNull())
        return; // not a skinCluster; try again with the next one
    g_weightListAttr = list;
    g_weightsAttr = weights;
}

} // namespace

const MObject& weightListAttribute(const MObject& skinCluster) {
    cacheWeightAttributes(skinCluster);
    return g_weightListAttr;
}

const MObject& weightsAttribute(const MObject& skinCluster) {
    cacheWeightAttributes(skinCluster);
    return g_weightsAttr;
}

const MObject& blendWeightsAttribute(const MObject& skinCluster) {
    // A null result is not remembered as found, so a later call tries again.
    if (g_blendWeightsAttr.isNull())
        g_blendWeightsAttr = MFnDependencyNode(skinCluster).findPlug("blendWeights", true).attribute();
    return g_blendWeightsAttr;
}

// weightList and weights are built from the cached attribute objects. The weights plug has no
// element selected; it serves as the child attribute under a weightList element.
SkinClusterPlugs::SkinClusterPlugs(const MObject& skinCluster)
    : node(skinCluster), depNode(skinCluster), skinFn(skinCluster) {
    bindPreMatrix = depNode.findPlug("bindPreMatrix", true);
    matrix = depNode.findPlug("matrix", true);
    weightList = MPlug(node, weightListAttribute(node));
    weights = MPlug(node, weightsAttribute(node));
}

// ---------------------------------------------------------------- influences

namespace {

// The result is the origin carried through the element's matrix, using Maya's row-vector
// convention. For example, a pure translation of (1, 2, 3) gives (1, 2, 3). Inverting a
// bindPreMatrix element gives the influence's position at bind time. An element without matrix
// data gives the origin.
std::array<double, 3> originThrough(const MPlug& matrixElement, bool inverted) {
    MStatus status;
    MObject data = matrixElement.asMObject(&status);
    if (!status || data.isNull())
        return {{0.0, 0.0, 0.0}};
    MFnMatrixData fn(data, &status);
    if (!status)
        return {{0.0, 0.0, 0.0}};
    MMatrix m = fn.matrix();
    if (inverted)
        m = m.inverse();
    MPoint p = MPoint(0.0, 0.0, 0.0, 1.0) * m;
    return {{p.x, p.y, p.z}};
}

} // namespace

void readInfluenceLabels(const MObject& influenceNode, InfluenceInfo& info) {
    MStatus status;
    MFnDependencyNode fn(influenceNode, &status);
    if (!status)
        return;
    MPlug side = fn.findPlug("side", true, &status);
    if (status && !side.isNull()) {
        int s = side.asInt();
        // Only the values 1 and 2 are kept; for example, a side of 3 becomes 0.
        info.labelSide = (s == 1 || s == 2) ? s : 0;
    }
    MPlug typePlug = fn.findPlug("type", true, &status);
    if (!status || typePlug.isNull())
        return;
    const int type = typePlug.asInt();
    std::string text;
    // Type 18 takes its text from otherType. Other types, or an empty otherType, fall back to
    // "type" plus the number (type 5 gives "type5"). A type of 0 or less yields empty text. Once
    // the type plug exists, labelText is always overwritten, even with empty text.
    if (type == 18) {
        MPlug other = fn.findPlug("otherType", true, &status);
        if (status && !other.isNull())
            text = other.asString().asChar();
    }
    if (text.empty() && type > 0)
        text = "type" + std::to_string(type);
    info.labelText = text;
}

std::vector<InfluenceInfo> readInfluences(const SkinClusterPlugs& plugs) {
    std::vector<InfluenceInfo> result;
    const unsigned int n = plugs.matrix.numElements();
    result.reserve(n);
    for (unsigned int p = 0; p < n; ++p) {
        MPlug element = plugs.matrix.elementByPhysicalIndex(p);
        InfluenceInfo info;
        // The logical index is the influence index used by the weights' elements and by the
        // layer's columns.
        info.logicalIndex = element.logicalIndex();

        MPlugArray sources;
        element.connectedTo(sources, true, false);
        MObject source;
        // An unconnected element keeps a null source. Its label is therefore not read, but its
        // pivot and position are still computed.
        if (sources.length() == 0) {
            info.name = "disconnected";
        } else {
            source = sources[0].node();
            if (source.hasFn(MFn::kDagNode)) {
                MDagPath path;
                MFnDagNode(source).getPath(path);
                info.path = mayaHandle(path);
                info.pathName = path.fullPathName().asChar();
            } else {
                info.name = MFnDependencyNode(source).name().asChar();
            }
        }

        // The pivot comes from the bindPreMatrix element at the same logical index. The position
        // comes from the current matrix element.
        info.pivot = originThrough(plugs.bindPreMatrix.elementByLogicalIndex(info.logicalIndex), true);
        info.position = originThrough(element, false);
        if (!source.isNull())
            readInfluenceLabels(source, info);
        result.push_back(std::move(info));
    }
    return result;
}

// Returns true at the first influence without a DAG path; an empty list gives false.
bool writeModeForInfluences(const std::vector<InfluenceInfo>& influences) {
    for (const InfluenceInfo& info : influences)
        if (!info.hasPath())
            return true;
    return false;
}

std::vector<uint32_t> matrixLogicalIndices(const SkinClusterPlugs& plugs) {
    MIntArray indices;
    MPlug matrix = plugs.matrix; // the query is a non-const member of MPlug
    matrix.getExistingArrayAttributeIndices(indices);
    std::vector<uint32_t> out;
    out.reserve(indices.length());
    for (unsigned int i = 0; i < indices.length(); ++i)
        out.push_back(static_cast<uint32_t>(indices[i]));
    return out;
}

// ---------------------------------------------------------------- reading weights

void readSkinWeights(const MObject& skinCluster, Layer& layer) {
    SkinClusterPlugs plugs(skinCluster);
    SkinLayerManager* manager = layer.manager;
    // Without a manager, the layer's current row count is used as the vertex count.
    const uint32_t vertexCount = manager ? manager->vertexCount : layer.weights.rows;

    const unsigned int n = plugs.matrix.numElements();
    LayerWeights& w = layer.weights;
    w.resize(vertexCount, std::max(w.columns, static_cast<uint32_t>(n)), false);
    // Each matrix logical index gets a column, so columnOf can map weight entries to columns. An
    // influence without a matrix element gets none.
    for (unsigned int p = 0; p < n; ++p)
        w.ensureColumn(static_cast<int32_t>(plugs.matrix.elementByPhysicalIndex(p).logicalIndex()));

    std::set<uint32_t> invalidInfluences;
    MObject weightsAttr = weightsAttribute(skinCluster); // MPlug::child takes a non-const MObject&
    const unsigned int vertices = plugs.weightList.numElements();
    for (unsigned int p = 0; p < vertices; ++p) {
        MPlug vertexPlug = plugs.weightList.elementByPhysicalIndex(p);
        const unsigned int v = vertexPlug.logicalIndex();
        // Each vertex past the count is warned about separately, and its weights are skipped.
        if (v >= vertexCount) {
            MString text;
            MString a, b;
            a += v;
            b += vertexCount;
            text.format("Velane: weight values were found for vertex ^1s but mesh only has ^2s vertices", a, b);
            MGlobal::displayWarning(text);
            continue;
        }
        MPlug values = vertexPlug.child(weightsAttr);
        const unsigned int count = values.numElements();
        for (unsigned int k = 0; k < count; ++k) {
            MPlug valuePlug = values.elementByPhysicalIndex(k);
            const uint32_t influence = valuePlug.logicalIndex();
            const int32_t column = w.columnOf(static_cast<int32_t>(influence));
            // Influences without a column are collected in a set, so each is warned about once, in
            // ascending order, after the loop.
            if (column < 0)
                invalidInfluences.insert(influence);
            else
                w.row(v)[column] = valuePlug.asFloat();
        }
    }
    for (uint32_t influence : invalidInfluences) {
        MString text;
        MString a;
        a += static_cast<unsigned int>(influence);
        text.format("Velane: weight values were found for invalid influence index ^1s", a);
        MGlobal::displayWarning(text);
    }

    MPlug blend = plugs.depNode.findPlug("blendWeights", true);
    const unsigned int blendCount = blend.numElements();
    // layer.dq is resized and filled only when blendWeights has elements; otherwise it is left as
    // it was. Vertices past the count are dropped without a warning.
    if (blendCount > 0) {
        layer.dq.resize(vertexCount);
        for (unsigned int p = 0; p < blendCount; ++p) {
            MPlug element = blend.elementByPhysicalIndex(p);
            const unsigned int v = element.logicalIndex();
            if (v < vertexCount)
                layer.dq[v] = element.asFloat();
        }
    }

    // Marking dirty happens only when the layer belongs to a manager.
    if (manager)
        manager->markDirty(&layer, kChangeAll);
}

// ---------------------------------------------------------------- writing

MDagPath writePathFor(const MObject& skinCluster, const MObject& mesh) {
    MDagPath path;
    // The mesh's own DAG path is preferred. Otherwise the skinCluster's output geometry at index 0
    // is used. When both fail, the path stays invalid.
    if (!mesh.isNull() && mesh.hasFn(MFn::kDagNode) && MFnDagNode(mesh).getPath(path))
        return path;
    MStatus status;
    MFnGeometryFilter fn(skinCluster, &status);
    if (status)
        fn.getPathAtIndex(0, path);
    return path;
}

namespace {

// The vertex count of the mesh at a path or of a mesh node or data, or -1
// when it cannot be read.
template <class Mesh>
int meshVertexCount(const Mesh& mesh) {
    MStatus status;
    MFnMesh fn(mesh, &status);
    // The same status is carried from attaching the function set to reading the count, so a
    // failure at either step gives -1.
    const int count = status ? fn.numVertices(&status) : -1;
    return status ? count : -1;
}

// After a refused write of `vertices` (ascending): how many of them lie on the
// mesh, when vertices past its end explain the refusal; -1 when they do not.
int verticesOnMesh(const MDagPath& meshPath, const MIntArray& vertices, int& meshVertices) {
    const unsigned int n = vertices.length();
    meshVertices = meshVertexCount(meshPath);
    // The refusal is explained only when the count is known, the list is not empty and the highest
    // (last) vertex is past the end. Otherwise -1 is returned.
    if (meshVertices < 0 || n == 0 || vertices[n - 1] < meshVertices)
        return -1;
    unsigned int kept = 0;
    // For example, vertices {2, 5, 9, 12} on a 10-vertex mesh keep 3. If every vertex is past the
    // end, the result is 0.
    while (kept < n && vertices[kept] < meshVertices)
        ++kept;
    return static_cast<int>(kept);
}

MObject vertexComponent(MIntArray& vertices) {
    MFnSingleIndexedComponent componentFn;
    MObject component = componentFn.create(MFn::kMeshVertComponent);
    componentFn.addElements(vertices);
    return component;
}

// Runs `write(vertices, values)` (vertex-ordered values, `valuesPerVertex`
// each) and, when it is refused because vertices past the mesh's end were
// named, again with only the vertices on the mesh, recording what happened in
// `outcome`. True when vertices past the mesh were found: any later (higher)
// vertices are past it too.
template <class Write>
bool writeOnMesh(const MDagPath& meshPath, MIntArray& vertices, MDoubleArray& values, unsigned int valuesPerVertex,
                 SkinWriteOutcome& outcome, Write write) {
    // The first attempt writes everything. Success returns false, which lets the caller go on to
    // its next chunk.
    MStatus status = write(vertices, values);
    if (status)
        return false;
    int meshVertices = -1;
    const int kept = verticesOnMesh(meshPath, vertices, meshVertices);
    // The refusal is not caused by out-of-range vertices, so its status is recorded and the caller
    // continues.
    if (kept < 0) {
        outcome.refusal = status;
        return false;
    }
    outcome.meshVertices = meshVertices;
    // When no vertex lies on the mesh, nothing is retried, but true is still returned.
    if (kept > 0) {
        vertices.setLength(static_cast<unsigned int>(kept));
        // Truncating the values works because they are vertex-ordered. For example, 3 kept
        // vertices with 4 values each keep the first 12 values.
        values.setLength(static_cast<unsigned int>(kept) * valuesPerVertex);
        status = write(vertices, values);
        if (!status)
            outcome.refusal = status;
    }
    return true;
}

} // namespace

SkinWriteOutcome writeWeightsWithSkinClusterFn(const MObject& skinCluster, const MDagPath& meshPath,
                                               const VertexSet& dirty, const std::vector<uint32_t>& influences,
                                               const LayerWeights& root, MDoubleArray& buffer) {
    SkinWriteOutcome outcome;
    MFnDependencyNode depNode(skinCluster);
    MIntArray existing;
    // setWeights is given each influence's position in the list of existing matrix indices. This
    // map turns a logical index into that position.
    depNode.findPlug("matrix", true).getExistingArrayAttributeIndices(existing);
    std::unordered_map<uint32_t, int> physicalOf;
    physicalOf.reserve(existing.length());
    for (unsigned int p = 0; p < existing.length(); ++p)
        physicalOf.emplace(static_cast<uint32_t>(existing[p]), static_cast<int>(p));

    MIntArray physical;
    std::vector<int32_t> columns;
    for (uint32_t influence : influences) {
        auto it = physicalOf.find(influence);
        // Influences without a matrix element are dropped, which keeps `physical` and `columns`
        // aligned.
        if (it == physicalOf.end())
            continue;
        physical.append(it->second);
        // The column can be -1 when the root layer has no column for this influence; those values
        // are written as 0.
        columns.push_back(root.columnOf(static_cast<int32_t>(influence)));
    }
    const uint32_t e = static_cast<uint32_t>(columns.size());
    const uint32_t n = dirty.count();
    // With no influences to write or no dirty vertices, the default outcome (nothing left out, no
    // refusal) is returned.
    if (e == 0 || n == 0)
        return outcome;
    // When every influence has a column, the faster loop without a per-value check can be used.
    const bool allColumns = std::all_of(columns.begin(), columns.end(), [](int32_t c) { return c >= 0; });

    // For example, 1,200,000 dirty vertices are written in chunks of 524288, 524288 and 151424.
    const uint32_t chunk = std::min(n, kSkinClusterWriteChunk);
    const unsigned int wanted = chunk * e;
    // The caller's buffer is kept when its length is between the wanted size and twice it.
    // Otherwise it is resized to the first chunk's size.
    if (buffer.length() < wanted || buffer.length() > 2 * wanted)
        buffer.setLength(wanted);

    MFnSkinCluster skinFn(skinCluster);
    MIntArray elements;
    for (uint32_t first = 0; first < n; first += chunk) {
        const uint32_t m = std::min(chunk, n - first);
        // setWeights takes exactly vertices x influences values.
        if (buffer.length() != m * e)
            buffer.setLength(m * e);
        if (elements.length() != m)
            elements.setLength(m);
        for (uint32_t k = 0; k < m; ++k)
            elements[k] = static_cast<int>(dirty.at(first + k));
        // Vertex after vertex, so that each root row is read once and the
        // buffer is filled in order. The rows were just composed (partly on
        // other threads): each is requested a few vertices early.
        // (Element by element through operator[]: the array's storage is not
        // assumed to be one block.)
        if (!root.hasData()) {
            // A root without data writes zeros for every value.
            for (unsigned int i = 0; i < m * e; ++i)
                buffer[i] = 0.0;
        } else if (allColumns) {
            constexpr uint32_t kAhead = 8;
            for (uint32_t k = 0; k < m; ++k) {
                // Rows are prefetched eight vertices ahead of the row being copied.
                if (k + kAhead < m)
                    prefetchRow(root.row(dirty.at(first + k + kAhead)), root.columns);
                const float* row = root.row(dirty.at(first + k));
                for (uint32_t c = 0; c < e; ++c)
                    buffer[k * e + c] = row[columns[c]];
            }
        } else {
            for (uint32_t k = 0; k < m; ++k) {
                const float* row = root.row(dirty.at(first + k));
                for (uint32_t c = 0; c < e; ++c)
                    buffer[k * e + c] = columns[c] >= 0 ? row[columns[c]] : 0.0;
            }
        }
        const bool pastMesh =
            writeOnMesh(meshPath, elements, buffer, e, outcome, [&](MIntArray& vertices, MDoubleArray& values) {
                // Weights are written without normalizing, and old values are not returned.
                return skinFn.setWeights(meshPath, vertexComponent(vertices), physical, values, false, nullptr);
            });
        // Dirty vertices ascend, so once some are past the mesh, every later chunk is past it as
        // well.
        if (pastMesh)
            break; // the later chunks hold higher vertices only
    }
    return outcome;
}

void writeWeightsWithPlugs(const MObject& skinCluster, const VertexSet& dirty, const std::vector<uint32_t>& influences,
                           const LayerWeights& root) {
    const MObject& weightListAttr = weightListAttribute(skinCluster);
    const MObject& weightsAttr = weightsAttribute(skinCluster);
    std::vector<int32_t> columns;
    columns.reserve(influences.size());
    for (uint32_t influence : influences)
        columns.push_back(root.hasData() ? root.columnOf(static_cast<int32_t>(influence)) : -1);

    const uint32_t n = dirty.count();
    for (uint32_t p = 0; p < n; ++p) {
        const uint32_t v = dirty.at(p);
        // A fresh plug on the weights attribute is built for each vertex, with its weightList
        // ancestor set to the vertex. Failing to set that ancestor skips the vertex.
        MPlug vertexWeights(skinCluster, weightsAttr);
        if (!vertexWeights.selectAncestorLogicalIndex(v, weightListAttr))
            continue;
        MPlug element;
        for (size_t k = 0; k < influences.size(); ++k) {
            // The first influence makes the element plug. Later influences reuse the same plug and
            // only move its own logical index, instead of building a new plug.
            if (k == 0)
                element = vertexWeights.elementByLogicalIndex(influences[k]);
            else
                element.selectAncestorLogicalIndex(influences[k], MObject::kNullObj);
            const float value = columns[k] < 0 ? 0.0f : root.row(v)[columns[k]];
            // A refused setFloat abandons the rest of this vertex's influences and moves on to the
            // next vertex.
            if (!element.setFloat(value))
                break;
        }
    }
}

SkinWriteOutcome plugWriteOutcome(const MObject& mesh, const VertexSet& dirty) {
    SkinWriteOutcome outcome;
    const uint32_t n = dirty.count();
    if (n == 0)
        return outcome;
    const int meshVertices = meshVertexCount(mesh);
    // Because the dirty set ascends, only its last vertex needs checking. For example, a last
    // dirty vertex of 120 on a 100-vertex input gives meshVertices 100. An unreadable count leaves
    // -1.
    if (meshVertices >= 0 && dirty.at(n - 1) >= static_cast<uint32_t>(meshVertices))
        outcome.meshVertices = meshVertices;
    return outcome;
}

SkinWriteOutcome writeBlendWeights(const MObject& skinCluster, const MDagPath& meshPath, const VertexSet& dirty,
                                   const FloatArray& dq) {
    SkinWriteOutcome outcome;
    // Without dq data there is nothing to write.
    if (!dq.exists())
        return outcome;
    const uint32_t n = dirty.count();
    // Zero or one dirty vertex goes through a plug write, with the value unclamped.
    if (n < 2) {
        const MObject& attr = blendWeightsAttribute(skinCluster);
        for (uint32_t p = 0; p < n; ++p) {
            const uint32_t v = dirty.at(p);
            // Vertices past the end of dq are skipped, both here and in the batched path below.
            if (v >= dq.count)
                continue;
            MPlug(skinCluster, attr).elementByLogicalIndex(v).setDouble(dq[v]);
        }
        return outcome;
    }
    MIntArray vertices;
    MDoubleArray values;
    for (uint32_t p = 0; p < n; ++p) {
        const uint32_t v = dirty.at(p);
        if (v >= dq.count)
            continue;
        vertices.append(static_cast<int>(v));
        const double x = dq[v];
        // For example, 1.3 is written as 1 and -0.2 as 0.
        values.append(x >= 0.0 ? std::min(x, 1.0) : 0.0); // NaN fails the test and becomes 0
    }
    MFnSkinCluster skinFn(skinCluster);
    // The pastMesh result is not needed here, because this is the only call.
    writeOnMesh(meshPath, vertices, values, 1, outcome, [&](MIntArray& kept, MDoubleArray& keptValues) {
        return skinFn.setBlendWeights(meshPath, vertexComponent(kept), keptValues);
    });
    return outcome;
}

} // namespace velane
