/*
 * Wires a mesh into a new skinCluster and takes it back out. bindSkin checks its inputs before
 * creating anything, copies the shape's current geometry into an intermediate Orig shape, moves
 * the shape's upstream inMesh feeds onto that Orig shape, and chains Orig.outMesh through the
 * skinCluster back into the visible shape's inMesh. It then seeds one full weight per vertex.
 * unbindSkinKeeping undoes the graph through Scene removals that keep the removed nodes, and
 * rebindSkin restores exactly those nodes, so it needs the Unbinding returned by an earlier
 * unbindSkinKeeping.
 */
#include "deform/bind.h"

#include "core/builtin.h"
#include "core/scene.h"
#include "deform/skin_cluster.h"
#include "geom/mesh_data.h"
#include "geom/mesh_node.h"

#include <limits>

namespace mh {

namespace {

// Indices are passed through unchanged; this file uses {-1} for a plug addressed without an
// element, and attr is whatever findAttribute returns for the name.
PlugRef plugNamed(const NodePtr& node, const char* name, std::vector<int> indices) {
    PlugRef r;
    r.node = node;
    r.attr = node->findAttribute(name);
    r.indices = std::move(indices);
    return r;
}

bool isIntermediate(Node& n) { return readNumber(n, "intermediateObject") != 0.0; }

// A mesh node is returned as is, even an intermediate one. For a transform, the first mesh child
// whose intermediateObject is zero wins, so an existing Orig shape beside it is skipped. Any other
// node type gives null.
NodePtr visibleMeshShape(const NodePtr& node) {
    if (!node)
        return nullptr;
    if (isMeshNode(*node))
        return node;
    if (!node->type()->isTransform)
        return nullptr;
    for (Node* c : node->children())
        if (isMeshNode(*c) && !isIntermediate(*c))
            return c->self();
    return nullptr;
}

// The message is written only when a destination was given, and the result is always false.
bool fail(std::string* error, const std::string& msg) {
    if (error)
        *error = msg;
    return false;
}

} // namespace

BindResult bindSkin(const std::vector<NodePtr>& joints, const NodePtr& mesh, const BindOptions& options,
                    std::string* error) {
    Scene& scene = Scene::get();
    BindResult r;
    NodePtr shape = visibleMeshShape(mesh);
    if (!shape) {
        // For a transform named 'body' this reads "no mesh to bind under 'body'"; a null mesh
        // gives only the first part.
        fail(error, "no mesh to bind" + (mesh ? std::string(" under '") + mesh->name() + "'" : std::string()));
        return r;
    }
    if (joints.empty()) {
        fail(error, "no influence given");
        return r;
    }
    // Every check runs before any node is created, so each of these failures leaves the scene
    // unchanged.
    for (const NodePtr& j : joints)
        if (!j || !j->type()->isTransform) {
            fail(error, "influence '" + (j ? j->name() : std::string("?")) + "' is not a transform");
            return r;
        }
    // Only a skinCluster among the inMesh sources blocks the bind; any other feed is moved onto
    // the Orig shape below.
    const PlugRef inMesh = plugNamed(shape, "inMesh", {-1});
    auto feeds = scene.connectionsTo(inMesh);
    for (const Connection& c : feeds)
        if (isSkinClusterNode(*c.src.node)) {
            fail(error, "'" + shape->name() + "' is already bound to '" + c.src.node->name() + "'");
            return r;
        }

    // The bind geometry: the shape's current output.
    auto current = meshDataOf(toMObject(shape));
    // With no mesh data the bind geometry is empty, so the cluster gets zero weight rows.
    MeshGeometry bindGeom = current ? current->geom : MeshGeometry();

    Node* parent = shape->parent();
    NodePtr orig = scene.createNode("mesh", shape->name() + "Orig", parent);
    if (!orig) {
        fail(error, "could not create the original shape");
        return r;
    }
    {
        Value io;
        io.number = 1.0;
        // Marking Orig as intermediate keeps visibleMeshShape from choosing it when the same
        // transform is bound later.
        scene.store(plugNamed(orig, "intermediateObject", {-1}), io);
    }
    setMeshStoredGeometry(orig, bindGeom);
    // Upstream history moves to the original shape.
    for (const Connection& c : feeds) {
        scene.disconnect(c.src, c.dst);
        scene.connect(c.src, plugNamed(orig, "inMesh", {-1}));
    }

    NodePtr sc = scene.createNode("skinCluster", options.name.empty() ? std::string() : options.name);
    if (!sc) {
        scene.deleteNode(orig);
        fail(error, "could not create the skinCluster");
        return r;
    }
    {
        Value mi;
        mi.number = options.maxInfluences;
        scene.store(plugNamed(sc, "maxInfluences", {-1}), mi);
    }
    // {0, -1} addresses the inputGeometry child of input[0], which matches outputGeometry[0]
    // connected at the end.
    scene.connect(plugNamed(orig, "outMesh", {-1}), plugNamed(sc, "inputGeometry", {0, -1}));

    // Influences.
    std::vector<MPoint> jointPos;
    // Joint i drives matrix[i], and bindPreMatrix[i] stores the inverse of its bind-time world
    // matrix. Compute multiplies them, so at bind pose the product is identity and the mesh stays
    // put until a joint moves.
    for (size_t i = 0; i < joints.size(); ++i) {
        const MMatrix world = worldMatrix(*joints[i]);
        scene.connect(plugNamed(joints[i], "worldMatrix", {0}), plugNamed(sc, "matrix", {int(i)}));
        Value pre;
        auto md = std::make_shared<MatrixDataValue>();
        md->matrix = world.inverse();
        pre.data = md;
        scene.store(plugNamed(sc, "bindPreMatrix", {int(i)}), pre);
        // Translation is taken from row 3 because points are row vectors multiplied on the left,
        // as with shapeWorld below.
        jointPos.emplace_back(world.matrix[3][0], world.matrix[3][1], world.matrix[3][2]);
    }

    // Each vertex fully to its closest joint (world space).
    SkinClusterState& st = *skinClusterState(*sc);
    const MMatrix shapeWorld = worldMatrix(*shape);
    const int nv = bindGeom.numVertices();
    // Every vertex gets a present row, so weightList becomes dense with nv elements.
    st.rows.assign(nv, {});
    st.rowPresent.assignDense(static_cast<size_t>(nv));
    for (int v = 0; v < nv; ++v) {
        const MPoint p =
            MPoint(bindGeom.points[3 * v], bindGeom.points[3 * v + 1], bindGeom.points[3 * v + 2]) * shapeWorld;
        double best = std::numeric_limits<double>::infinity();
        unsigned bestJoint = 0;
        for (size_t i = 0; i < jointPos.size(); ++i) {
            const double d = (p - jointPos[i]).length();
            // The strict comparison keeps the earlier joint on ties: a vertex at distance 2 from
            // both joint 0 and joint 1 goes to joint 0.
            if (d < best) {
                best = d;
                bestJoint = static_cast<unsigned>(i);
            }
        }
        st.rows[v].emplace_back(bestJoint, 1.0);
    }
    // Dirties weightList so that outputGeometry is recomputed from the new rows.
    skinWeightsChanged(*sc);

    // The visible shape now shows the deformed mesh.
    scene.connect(plugNamed(sc, "outputGeometry", {0}), inMesh, true);
    r.skinCluster = sc;
    r.shape = shape;
    r.origShape = orig;
    return r;
}

// Returns an empty Unbinding when the skinCluster or the shape is null.
Unbinding unbindSkinKeeping(const BindResult& bind) {
    Unbinding u;
    if (!bind.skinCluster || !bind.shape)
        return u;
    Scene& scene = Scene::get();
    u.shape = bind.shape;
    MeshGeometry geom;
    // Orig's geometry and its inMesh sources are read now, because the node is removed further
    // down.
    if (bind.origShape)
        if (auto d = meshDataOf(toMObject(bind.origShape)))
            geom = d->geom;
    if (bind.origShape)
        for (const Connection& c : scene.connectionsTo(plugNamed(bind.origShape, "inMesh", {-1})))
            u.movedFeeds.push_back(c.src);
    // The removals keep every connection of the two nodes (joints, Orig shape, output to the shape).
    u.skinCluster = scene.removeNode(bind.skinCluster);
    if (bind.origShape)
        u.origShape = scene.removeNode(bind.origShape);
    const PlugRef shapeIn = plugNamed(bind.shape, "inMesh", {-1});
    // Feeds that had been moved onto Orig go back to the visible shape's inMesh.
    for (const PlugRef& src : u.movedFeeds)
        scene.connect(src, shapeIn, true);
    // The stored bind geometry is used only when nothing feeds the shape; otherwise the restored
    // upstream supplies it.
    if (scene.connectionsTo(shapeIn).empty())
        setMeshStoredGeometry(bind.shape, std::move(geom));
    return u;
}

// Removes the reconnected feeds first, then restores Orig before the skinCluster, the reverse of
// the order used for removal.
void rebindSkin(const Unbinding& u) {
    if (!u.shape)
        return;
    Scene& scene = Scene::get();
    const PlugRef shapeIn = plugNamed(u.shape, "inMesh", {-1});
    for (const PlugRef& src : u.movedFeeds)
        scene.disconnect(src, shapeIn);
    scene.restore(u.origShape);
    scene.restore(u.skinCluster);
}

// The Unbinding is discarded, so the removed nodes can no longer be restored.
void unbindSkin(const BindResult& bind) { unbindSkinKeeping(bind); }

} // namespace mh
