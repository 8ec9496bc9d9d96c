// Driving the geometry overrides of plug-in shapes frame by frame, and the Viewport 2.0 entry points that
// belong to it (geometry dirtiness, display status, view refresh, shape base classes).
#include "ui/viewport.h"

#include "core/builtin.h"
#include "core/scene.h"

#include <maya/M3dView.h>
#include <maya/MDGContext.h>
#include <maya/MEvaluationNode.h>
#include <maya/MFrameContext.h>
#include <maya/MGlobal.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>
#include <maya/MSelectionList.h>
#include <maya/MShaderManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MViewport2Renderer.h>

#include <map>
#include <set>

namespace mh {
namespace ui {

namespace {

// Drawn-shape entries keyed by node address, built on first use as a function-local static. Each
// entry owns its geometry override, so erasing an entry deletes that override.
std::map<const Node*, std::unique_ptr<DrawnShape>>& shapes() {
    static std::map<const Node*, std::unique_ptr<DrawnShape>> m;
    return m;
}

// Addresses of nodes marked through MRenderer::setGeometryDrawDirty; an address leaves the set
// when its shape is populated again or its entry is dropped as dead.
std::set<const Node*>& dirtyGeometry() {
    static std::set<const Node*> s;
    return s;
}

// Forgets the entries of nodes that were deleted (their overrides go with them).
void dropDeadShapes() {
    // map::erase returns the following iterator, so the loop only advances by hand when nothing
    // was erased. A dead node's dirty mark is removed together with its entry.
    auto& m = shapes();
    for (auto it = m.begin(); it != m.end();) {
        NodePtr node = it->second->node.lock();
        if (!node || !node->alive()) {
            dirtyGeometry().erase(it->first);
            it = m.erase(it);
        } else {
            ++it;
        }
    }
}

// The streams the shaders of the enabled items need: positions always, colours for per-vertex colour
// shaders.
void requirementsOf(const MHWRender::MRenderItemList& items, MHWRender::MVertexBufferDescriptorList& out) {
    using namespace MHWRender;
    // Only enabled items count, and one enabled item using the stock per-vertex-colour solid
    // shader is enough to request a 4-float colour stream next to the 3-float position stream.
    bool colours = false;
    for (int i = 0; i < items.length(); ++i) {
        MRenderItem* item = const_cast<MRenderItemList&>(items).itemAt(i);
        MShaderInstance* shader = item->getShader();
        if (item->isEnabled() && shader && shader->stockId() == MShaderManager::k3dCPVSolidShader)
            colours = true;
    }
    // Cleared first so the list holds only this call's descriptors, however often it is filled.
    out.clear();
    out.append(MVertexBufferDescriptor("", MGeometry::kPosition, MGeometry::kFloat, 3));
    if (colours)
        out.append(MVertexBufferDescriptor("", MGeometry::kColor, MGeometry::kFloat, 4));
}

void updateShape(DrawnShape& shape) {
    using namespace MHWRender;
    // The node is live here: updateFrame only calls this for a node it has just checked with
    // alive(). The calls follow the override's frame order: preEvaluation, updateDG,
    // updateRenderItems, populateGeometry when dirty, cleanUp, then the UI drawables.
    NodePtr node = shape.node.lock();
    MPxGeometryOverride& ov = *shape.geometryOverride;
    if (auto* px = dynamic_cast<MPxSurfaceShape*>(node->userNode())) {
        // No evaluation manager here: the shape is evaluated for drawing right now.
        px->preEvaluation(MDGContext::fsNormal, MEvaluationNode(toMObject(node)));
    }
    ov.updateDG();
    ov.updateRenderItems(shape.path, shape.items);

    MGeometryRequirements requirements;
    requirementsOf(shape.items, requirements.vertexRequirements());
    // The first frame always populates because populated is false. After that, populate happens
    // when the node was marked dirty, or when any required stream or any item's indexing reports
    // dirty; the call is placed before `|| dirty` so every isStreamDirty and isIndexingDirty is
    // still asked once dirty is already true.
    bool dirty = !shape.populated || geometryDrawDirty(*node);
    for (int i = 0; i < requirements.vertexRequirements().length(); ++i) {
        MVertexBufferDescriptor d;
        requirements.vertexRequirements().getDescriptor(i, d);
        dirty = ov.isStreamDirty(d) || dirty;
    }
    for (int i = 0; i < shape.items.length(); ++i)
        dirty = ov.isIndexingDirty(*shape.items.itemAt(i)) || dirty;
    if (dirty) {
        // The old buffers are cleared and every item's index-buffer association reset before
        // repopulating, so no item keeps referring to geometry that was just cleared.
        shape.geometry.clear();
        for (int i = 0; i < shape.items.length(); ++i)
            shape.items.itemAt(i)->associateWithIndexBuffer(nullptr);
        ov.populateGeometry(requirements, shape.items, shape.geometry);
        shape.populated = true;
        ++shape.populateCount;
        dirtyGeometry().erase(node.get());
    }
    ov.cleanUp();

    // Cleared every frame so the record holds only this frame's drawables; it stays empty when the
    // override has none.
    shape.ui.clear();
    if (ov.hasUIDrawables()) {
        MUIDrawManager drawManager(shape.ui);
        MFrameContext frame;
        ov.addUIDrawables(shape.path, drawManager, frame);
    }
}

} // namespace

bool isShownInView(Node& node) {
    // Walks from the node up through parent(): any node on the way with a visibility attribute
    // reading 0 hides it, and nodes without that attribute are passed over. Only the node itself
    // is tested for intermediateObject.
    for (Node* n = &node; n; n = n->parent()) {
        if (n->type()->findAttribute("visibility") && readNumber(*n, "visibility") == 0.0)
            return false;
    }
    return !(node.type()->findAttribute("intermediateObject") && readNumber(node, "intermediateObject") != 0.0);
}

std::vector<DrawnShape*> updateFrame() {
    // Dead entries go first, so no entry refers to a deleted node. A shape hidden this frame keeps
    // its entry but is neither updated nor returned.
    dropDeadShapes();
    std::vector<DrawnShape*> drawn;
    // Copy: an override's updateDG may evaluate nodes, which must not disturb this walk.
    const std::vector<NodePtr> nodes = Scene::get().nodes();
    for (const NodePtr& node : nodes) {
        if (!node->alive() || !node->type()->isShape || !node->type()->isPlugin ||
            node->type()->classification.empty() || !isShownInView(*node))
            continue;
        // operator[] inserts an empty pointer for a new node. When no override can be created that
        // empty entry is erased, because dropDeadShapes and dropDrawnShapes dereference every
        // entry; the node is tried again on the next frame.
        auto& entry = shapes()[node.get()];
        if (!entry) {
            std::unique_ptr<DrawnShape> shape(new DrawnShape);
            shape->node = node;
            shape->classification = node->type()->classification;
            shape->geometryOverride.reset(createGeometryOverride(shape->classification, toMObject(node)));
            if (!shape->geometryOverride) {
                shapes().erase(node.get());
                continue;
            }
            entry = std::move(shape);
        }
        // The DAG path is looked up again every frame, so a reparented shape is drawn under its
        // current path.
        MDagPath::getAPathTo(toMObject(node), entry->path);
        updateShape(*entry);
        drawn.push_back(entry.get());
    }
    return drawn;
}

DrawnShape* drawnShape(const Node& node) {
    auto it = shapes().find(&node);
    return it == shapes().end() ? nullptr : it->second.get();
}

void dropDrawnShapes(const std::string& classification) {
    auto& m = shapes();
    for (auto it = m.begin(); it != m.end();) {
        // An empty classification drops every entry. Dirty marks are left as they are.
        if (classification.empty() || it->second->classification == classification)
            it = m.erase(it);
        else
            ++it;
    }
}

bool geometryDrawDirty(const Node& node) { return dirtyGeometry().count(&node) != 0; }

} // namespace ui
} // namespace mh

namespace MHWRender {

// The bool argument is ignored, so any call marks the node; an object with no node behind it
// changes nothing.
void MRenderer::setGeometryDrawDirty(MObject obj, bool) {
    mh::NodePtr node = mh::nodeOf(obj);
    if (node)
        mh::ui::dirtyGeometry().insert(node.get());
}

DisplayStatus MGeometryUtilities::displayStatus(const MDagPath& path, MStatus* returnStatus) {
    if (!path.isValid()) {
        if (returnStatus)
            *returnStatus = MStatus::kInvalidParameter;
        return kNoStatus;
    }
    if (returnStatus)
        *returnStatus = MStatus::kSuccess;
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    MDagPath p(path);
    // A shape shows active when it or one of its transforms is selected.
    while (p.length() > 0) {
        if (active.hasItem(p))
            return kActive;
        p.pop();
    }
    return kDormant;
}

MPxGeometryOverride::MPxGeometryOverride(const MObject&) {}
MPxGeometryOverride::~MPxGeometryOverride() = default;
// The defaults claim no UI drawables and never report a dirty stream or index list, so an override
// that keeps them is repopulated only on its first frame and after setGeometryDrawDirty.
DrawAPI MPxGeometryOverride::supportedDrawAPIs() const { return kOpenGL; }
bool MPxGeometryOverride::hasUIDrawables() const { return false; }
bool MPxGeometryOverride::isIndexingDirty(const MRenderItem&) { return false; }
bool MPxGeometryOverride::isStreamDirty(const MVertexBufferDescriptor&) { return false; }
void MPxGeometryOverride::addUIDrawables(const MDagPath&, MUIDrawManager&, const MFrameContext&) {}

} // namespace MHWRender

MDGContext MDGContext::fsNormal;
MDGContext::MDGContext() = default;
MDGContext::~MDGContext() = default;
bool MDGContext::isNormal() const { return normal_; }
bool MDGContext::isCurrent() const { return normal_; }
// A timed context reports false from both isNormal and isCurrent, since both return normal_.
MDGContext MDGContext::timed(double time) {
    MDGContext c;
    c.normal_ = false;
    c.time_ = time;
    return c;
}

MObject MEvaluationNode::dependencyNode(MStatus* ReturnStatus) const {
    if (ReturnStatus)
        *ReturnStatus = node_.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return node_;
}

MPxSurfaceShape::MPxSurfaceShape() = default;
MPxSurfaceShape::~MPxSurfaceShape() = default;
// Shapes are unbounded unless a subclass says otherwise, and preEvaluation does nothing and
// succeeds.
bool MPxSurfaceShape::isBounded() const { return false; }
MStatus MPxSurfaceShape::preEvaluation(const MDGContext&, const MEvaluationNode&) { return MStatus::kSuccess; }
MPxSurfaceShapeUI::MPxSurfaceShapeUI() = default;
MPxSurfaceShapeUI::~MPxSurfaceShapeUI() = default;
void MPxSurfaceShapeUI::draw(const MDrawRequest&, M3dView&) const {}
bool MPxSurfaceShapeUI::select(MSelectInfo&, MSelectionList&, MPointArray&) const { return false; }

MStatus M3dView::refresh(bool, bool) {
    // A negative view id fails; any other id runs a full updateFrame whose shape list is
    // discarded. Both flags are ignored.
    if (fViewId < 0)
        return MStatus::kFailure;
    mh::ui::updateFrame();
    return MStatus::kSuccess;
}
