/*
 * Defines the mesh node type and the helpers the rest of the host uses to reach mesh geometry.
 * Registration adds inMesh as the stored input, outMesh as a copy of it, and worldMesh as outMesh
 * moved by the node's inclusive matrix, and computeMesh fills the two outputs on demand through
 * the scene's pull and slot calls. meshDataOf evaluates outMesh under a lock for readers, while
 * mutableMeshGeometryOf hands out editable geometry, copying a shared value first and reporting
 * the change. The attribute pointers in g_attrs are filled during registration and are what
 * computeMesh compares plugs against.
 */
#include "geom/mesh_node.h"

#include "core/scene.h"
#include "geom/mesh_data.h"

#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MTypeId.h>

#include <mutex>

namespace mh {

namespace {

// Pointers to the registered attributes, valid only after registerMeshType has run; meshAttrs()
// makes sure it has before handing them out.
MeshAttrs g_attrs;

// Matches attr against the shared attribute pointers of the node's type; if the type lacks the
// attribute, r.attr stays empty.
PlugRef plugOf(const NodePtr& node, const Attribute* attr, std::vector<int> indices) {
    PlugRef r;
    r.node = node;
    for (const AttributePtr& a : node->type()->attributes)
        if (a.get() == attr) {
            r.attr = a;
            break;
        }
    r.indices = std::move(indices);
    return r;
}

// Null when there is no value, no data, or the data is not mesh data.
std::shared_ptr<MeshDataValue> meshValue(const Value* v) {
    if (!v || !v->data)
        return nullptr;
    return std::dynamic_pointer_cast<MeshDataValue>(v->data);
}

MStatus computeMesh(const MPlug& plug, MDataBlock& block) {
    const PlugRef& ref = plug.ref();
    const NodePtr& node = block.node();
    Scene& scene = Scene::get();
    if (ref.attr.get() == g_attrs.outMesh) {
        auto out = std::make_shared<MeshDataValue>();
        // Copies the stored input into a new value; with no input the output is empty geometry
        // rather than an error. Because a new object is stored each time, holders of the previous
        // output keep their own value.
        if (auto in = meshValue(scene.pull(plugOf(node, g_attrs.inMesh, {-1}))))
            out->geom = in->geom;
        Value* slot = scene.slotFor(ref, true);
        slot->data = out;
        slot->assigned = true;
        scene.markClean(ref);
        return MStatus::kSuccess;
    }
    if (ref.attr.get() == g_attrs.worldMesh) {
        auto out = std::make_shared<MeshDataValue>();
        if (auto src = meshValue(scene.pull(plugOf(node, g_attrs.outMesh, {-1})))) {
            out->geom = src->geom;
            MDagPath path;
            // The DAG path found for the node supplies its parents' transforms; only the one path
            // that getAPathTo returns is used.
            MDagPath::getAPathTo(toMObject(node), path);
            const MMatrix m = path.inclusiveMatrix();
            float* p = out->geom.points.data();
            const size_t n = out->geom.points.size() / 3;
            // Each point is multiplied as a row vector, with row 3 of the matrix as the
            // translation; the arithmetic is done in double and the result narrowed to float.
            // Example: an identity matrix whose row 3 is (5,0,0) moves (1,2,3) to (6,2,3).
            for (size_t i = 0; i < n; ++i) {
                const double x = p[3 * i], y = p[3 * i + 1], z = p[3 * i + 2];
                for (int a = 0; a < 3; ++a)
                    p[3 * i + a] = static_cast<float>(x * m.matrix[0][a] + y * m.matrix[1][a] + z * m.matrix[2][a] +
                                                      m.matrix[3][a]);
            }
        }
        Value* slot = scene.slotFor(ref, true);
        slot->data = out;
        slot->assigned = true;
        scene.markClean(ref);
        return MStatus::kSuccess;
    }
    // Any other plug of the mesh is not computed here.
    return MStatus::kUnknownParameter;
}

void registerMeshType() {
    Scene& scene = Scene::get();
    auto type = std::make_shared<NodeType>();
    type->name = "mesh";
    type->id = MTypeId(0x444d5348); // "DMSH"
    type->apiType = MFn::kMesh;
    type->isDag = true;
    type->isShape = true;
    type->defaultName = "polySurfaceShape";
    // The base attributes come from shape, or from dagNode when no shape type is registered,
    // before the mesh's own attributes are added.
    if (NodeTypePtr base = scene.findType("shape"))
        type->inherit(*base);
    else if (NodeTypePtr dag = scene.findType("dagNode"))
        type->inherit(*dag);

    MFnTypedAttribute tAttr;
    MObject inMesh = tAttr.create("inMesh", "i", MFnData::kMesh);
    tAttr.setStorable(true);
    tAttr.setHidden(true);
    MObject outMesh = tAttr.create("outMesh", "o", MFnData::kMesh);
    tAttr.setWritable(false);
    tAttr.setStorable(false);
    MObject worldMesh = tAttr.create("worldMesh", "w", MFnData::kMesh);
    tAttr.setArray(true);
    tAttr.setWritable(false);
    tAttr.setStorable(false);
    tAttr.setUsesArrayDataBuilder(true);
    if (AttributePtr w = attributePtrOf(worldMesh))
        w->worldSpace = true; // follows the parents' transforms
    type->addAttribute(inMesh);
    type->addAttribute(outMesh);
    type->addAttribute(worldMesh);
    // Added only when the inherited attributes lack them, so neither name is declared twice.
    if (!type->findAttribute("intermediateObject")) {
        MFnNumericAttribute nAttr;
        type->addAttribute(nAttr.create("intermediateObject", "io", MFnNumericData::kBoolean, 0.0));
    }
    if (!type->findAttribute("visibility")) {
        MFnNumericAttribute nAttr;
        type->addAttribute(nAttr.create("visibility", "v", MFnNumericData::kBoolean, 1.0));
    }
    // Editing inMesh invalidates both outputs, and a new outMesh invalidates worldMesh.
    type->attributeAffects(inMesh, outMesh);
    type->attributeAffects(inMesh, worldMesh);
    type->attributeAffects(outMesh, worldMesh);
    type->compute = computeMesh;
    type->onCreate = [](Node& node) {
        // A new mesh holds empty geometry until something is assigned.
        Value* v = node.slot(*g_attrs.inMesh, {-1}, true);
        if (!v->data) {
            v->data = std::make_shared<MeshDataValue>();
            v->assigned = true;
        }
    };
    // Read back from the type after addAttribute, so these are the pointers that plugs carry and
    // that computeMesh compares against; onCreate reads inMesh only when a node is created, after
    // this assignment.
    g_attrs.inMesh = type->findAttribute("inMesh").get();
    g_attrs.outMesh = type->findAttribute("outMesh").get();
    g_attrs.worldMesh = type->findAttribute("worldMesh").get();
    scene.registerType(type);
}

BuiltinRegistrar g_meshRegistrar(registerMeshType, 10);

} // namespace

const MeshAttrs& meshAttrs() {
    Scene::get(); // makes sure the built-in types exist
    return g_attrs;
}

bool isMeshNode(const Node& node) { return node.type() && node.type()->name == "mesh"; }

// True when anything is connected into inMesh, which decides whether edits go to the stored input
// or to the evaluated output.
bool meshInputConnected(const NodePtr& mesh) {
    return !Scene::get().connectionsTo(plugOf(mesh, meshAttrs().inMesh, {-1})).empty();
}

// Replaces the stored input with a new value holding the geometry, then reports the change so both
// outputs are recomputed on their next pull.
void setMeshStoredGeometry(const NodePtr& mesh, MeshGeometry geom) {
    Scene& scene = Scene::get();
    PlugRef in = plugOf(mesh, meshAttrs().inMesh, {-1});
    Value* slot = scene.slotFor(in, true);
    auto v = std::make_shared<MeshDataValue>();
    v->geom = std::move(geom);
    slot->data = v;
    slot->assigned = true;
    scene.valueChanged(in);
}

NodePtr createMeshObject(const std::string& name, MeshGeometry geom, NodePtr* transform) {
    Scene& scene = Scene::get();
    NodePtr xf = scene.createNode("transform", name);
    if (!xf)
        return nullptr;
    // The shape is named after the transform's actual name plus "Shape" and is placed under it;
    // transform is filled only when both nodes were created.
    NodePtr shape = scene.createNode("mesh", xf->name() + "Shape", xf.get());
    if (!shape)
        return nullptr;
    setMeshStoredGeometry(shape, std::move(geom));
    if (transform)
        *transform = xf;
    return shape;
}

std::shared_ptr<MeshDataValue> meshDataOf(const MObject& object) {
    const auto& obj = object.mhObject();
    if (!obj)
        return nullptr;
    // A mesh data object is returned as it is, while a mesh node returns its evaluated outMesh, so
    // readers see the result of any upstream connection.
    if (auto data = std::dynamic_pointer_cast<MeshDataValue>(obj))
        return data;
    NodePtr node = nodeOf(object);
    if (!node || !isMeshNode(*node))
        return nullptr;
    // Thread-pool tasks open iterators and function sets on meshes while the main thread waits for them; the
    // scene's evaluation is not reentrant, so those reads take turns.
    static std::mutex evaluation;
    std::lock_guard<std::mutex> lock(evaluation);
    return meshValue(Scene::get().pull(plugOf(node, meshAttrs().outMesh, {-1})));
}

const MeshGeometry* meshGeometryOf(const MObject& object) {
    auto v = meshDataOf(object);
    return v ? &v->geom : nullptr;
}

MeshGeometry* mutableMeshGeometryOf(const MObject& object) {
    const auto& obj = object.mhObject();
    if (!obj)
        return nullptr;
    if (auto data = std::dynamic_pointer_cast<MeshDataValue>(obj))
        return &data->geom;
    NodePtr node = nodeOf(object);
    if (!node || !isMeshNode(*node))
        return nullptr;
    Scene& scene = Scene::get();
    if (!meshInputConnected(node)) {
        PlugRef in = plugOf(node, meshAttrs().inMesh, {-1});
        Value* slot = scene.slotFor(in, true);
        auto v = meshValue(slot);
        // Slot values may be shared with other plugs (connections share them): edit a private copy.
        if (!v || v.use_count() > 2) {
            v = v ? std::make_shared<MeshDataValue>(*v) : std::make_shared<MeshDataValue>();
            slot->data = v;
            slot->assigned = true;
        }
        // The caller edits the geometry now; dependants must re-evaluate.
        scene.valueChanged(in);
        return &v->geom;
    }
    // Fed by a connection: edit the evaluated output (replaced at the next evaluation of the input).
    meshGeometryOf(object);
    Value* outSlot = scene.slotFor(plugOf(node, meshAttrs().outMesh, {-1}), false);
    auto v = meshValue(outSlot);
    if (!v)
        return nullptr;
    // The same count rule applies: more than the slot and v means the value is shared, so it is
    // copied before being edited.
    if (v.use_count() > 2) {
        v = std::make_shared<MeshDataValue>(*v);
        outSlot->data = v;
    }
    // Reporting the change on outMesh lets worldMesh follow the edit.
    scene.valueChanged(plugOf(node, meshAttrs().outMesh, {-1}));
    return &v->geom;
}

} // namespace mh
