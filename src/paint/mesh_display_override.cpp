/*
 * Draws the display shape in Viewport 2.0 as two render items: a wireframe of edges, and shaded
 * faces with per-vertex colours. updateDG reads the node's fakeOutput so the display mesh is
 * reloaded. updateRenderItems creates the items once and enables them only while itemsEnabled
 * holds. populateGeometry fills positions from the display mesh and colours from the bound
 * manager's display state after recolourMarked. It fills the index buffers from every triangle and
 * edge, or, with showSelectedVertsOnly, from a selection filter cached by selection version.
 * addUIDrawables writes the shortcut help into the viewport.
 */
#include "paint/mesh_display_override.h"

#include "commands/layers_cmd.h"
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "paint/core/display_mesh.h"
#include "paint/core/weights_colours.h"
#include "paint/mesh_display_node.h"
#include "paint/paint_context_access.h"

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFrameContext.h>
#include <maya/MHWGeometry.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MPlug.h>
#include <maya/MShaderManager.h>
#include <maya/MUIDrawManager.h>
#include <maya/MViewport2Renderer.h>

#include <cstring>

namespace velane {

using namespace MHWRender;

const char* const MeshDisplayDrawOverride::registrant = "Velane2";
const char* const MeshDisplayDrawOverride::wireframeItemName = "Velane2preview_wireframe";
const char* const MeshDisplayDrawOverride::facesItemName = "Velane2preview_faces";

namespace {

// The manager to draw for: a paint tool is current and bound, and the display mesh has points.
SkinLayerManager* drawnManager() {
    PaintContextControls* context = currentPaintContext();
    if (!context || displayMesh().empty())
        return nullptr;
    return context->boundManager();
}

// Items are shown only when there is something to fill them with: a tool that
// is current, bound and showing the shape, and a mesh with points.
bool itemsEnabled() {
    PaintContextControls* context = currentPaintContext();
    return context && context->displayNodeVisible() && context->boundManager() && !displayMesh().empty();
}

// A triangle stays when one of its vertices is selected; an edge when both are.
void filterBySelection(const DisplayMesh& mesh, const SelectionWeightsView& selection, std::vector<uint32_t>& triangles,
                       std::vector<uint32_t>& edges) {
    // A selection weight of at least 0.001 counts as selected, so soft-selection falloff below
    // that is left out.
    const float kSelected = 0.001f;
    triangles.clear();
    edges.clear();
    // The t+2 bound drops a trailing incomplete triangle, and the e+1 bound does the same for an
    // odd edge entry.
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const uint32_t* tri = &mesh.triangles[t];
        if (selection.at(tri[0]) >= kSelected || selection.at(tri[1]) >= kSelected || selection.at(tri[2]) >= kSelected)
            triangles.insert(triangles.end(), tri, tri + 3);
    }
    for (size_t e = 0; e + 1 < mesh.edges.size(); e += 2)
        if (selection.at(mesh.edges[e]) >= kSelected && selection.at(mesh.edges[e + 1]) >= kSelected)
            edges.insert(edges.end(), &mesh.edges[e], &mesh.edges[e] + 2);
}

void fillIndexBuffer(MGeometry& data, const MRenderItem* item, const std::vector<uint32_t>& indices) {
    MIndexBuffer* buffer = data.createIndexBuffer(MGeometry::kUnsignedInt32);
    if (!buffer)
        return;
    // An empty list still gets a buffer attached to the item, only with nothing written into it.
    if (!indices.empty()) {
        void* out = buffer->acquire(static_cast<unsigned int>(indices.size()), true);
        if (out) {
            std::memcpy(out, indices.data(), indices.size() * sizeof(uint32_t));
            buffer->commit(out);
        }
    }
    item->associateWithIndexBuffer(buffer);
}

} // namespace

MPxGeometryOverride* MeshDisplayDrawOverride::creator(const MObject& obj) { return new MeshDisplayDrawOverride(obj); }

MeshDisplayDrawOverride::MeshDisplayDrawOverride(const MObject& obj) : MPxGeometryOverride(obj), node_(obj) {}
MeshDisplayDrawOverride::~MeshDisplayDrawOverride() = default;

DrawAPI MeshDisplayDrawOverride::supportedDrawAPIs() const { return kAllDevices; }
bool MeshDisplayDrawOverride::hasUIDrawables() const { return true; }
// Every stream is reported dirty, so each update rebuilds all vertex buffers.
bool MeshDisplayDrawOverride::isStreamDirty(const MVertexBufferDescriptor&) { return true; }
void MeshDisplayDrawOverride::cleanUp() {}

void MeshDisplayDrawOverride::updateDG() {
    // Reading the output pulls the compute, which reloads the display mesh.
    MPlug(node_, MeshDisplayNode::fakeOutput).asInt();
}

void MeshDisplayDrawOverride::updateRenderItems(const MDagPath& path, MRenderItemList& list) {
    const bool enabled = itemsEnabled();
    const MShaderManager* shaders = MRenderer::theRenderer()->getShaderManager();

    // Items are found by name. Each is created on the first call, and after that only its enable
    // state and depth priority change.
    int index = list.indexOf(wireframeItemName);
    if (index < 0) {
        MRenderItem* item =
            MRenderItem::Create(wireframeItemName, MRenderItem::NonMaterialSceneItem, MGeometry::kLines);
        item->setDrawMode(MGeometry::kAll);
        if (shaders) {
            if (MShaderInstance* shader = shaders->getStockShader(MShaderManager::k3dThickLineShader)) {
                const float colour[4] = {179.0f / 255.0f, 169.0f / 255.0f, 133.0f / 255.0f, 1.0f};
                const float width[2] = {1.0f, 1.0f};
                shader->setParameter("solidColor", colour);
                shader->setParameter("lineWidth", width);
                item->setShader(shader);
                shaders->releaseShader(shader);
            }
        }
        list.append(item);
        // The index is looked up again after append to reach the new item.
        index = list.indexOf(wireframeItemName);
    }
    if (MRenderItem* item = list.itemAt(index)) {
        const bool dormant = MGeometryUtilities::displayStatus(path) == kDormant;
        // Dormant and active wireframes take the wire depth priorities, while the faces below use
        // the dormant filled priority.
        item->depthPriority(dormant ? MRenderItem::sDormantWireDepthPriority : MRenderItem::sActiveWireDepthPriority);
        item->enable(enabled);
    }

    index = list.indexOf(facesItemName);
    if (index < 0) {
        MRenderItem* item = MRenderItem::Create(facesItemName, MRenderItem::MaterialSceneItem, MGeometry::kTriangles);
        // Faces show only in shaded and textured modes, where the colour-per-vertex shader draws
        // the colour stream; the wireframe shows in every mode.
        item->setDrawMode(static_cast<MGeometry::DrawMode>(MGeometry::kShaded | MGeometry::kTextured));
        if (shaders) {
            if (MShaderInstance* shader = shaders->getStockShader(MShaderManager::k3dCPVSolidShader)) {
                shader->setIsTransparent(false);
                item->setShader(shader);
                shaders->releaseShader(shader);
            }
        }
        list.append(item);
        index = list.indexOf(facesItemName);
    }
    if (MRenderItem* item = list.itemAt(index)) {
        item->depthPriority(MRenderItem::sDormantFilledDepthPriority);
        item->enable(enabled);
    }
}

void MeshDisplayDrawOverride::populateGeometry(const MGeometryRequirements& requirements,
                                               const MRenderItemList& renderItems, MGeometry& data) {
    SkinLayerManager* manager = drawnManager();
    // Without a manager to draw for, no buffers are made.
    if (!manager)
        return;
    const DisplayMesh& mesh = displayMesh();
    const uint32_t pointCount = mesh.pointCount();
    WeightsDisplayState& state = manager->displayState;
    // A colour for every displayed vertex: a buffer of another size is made
    // anew and coloured whole.
    if (state.colours.size() != 4 * static_cast<size_t>(pointCount)) {
        // A buffer of a new size starts as zeros and is marked whole: a mesh growing from 100 to
        // 120 points recolours all 120.
        state.colours.assign(4 * static_cast<size_t>(pointCount), 0.0f);
        state.recolour.setRange(0, pointCount);
    }
    // Indexed colours set since the last colouring make every vertex's colour anew.
    const IndexedColours& indexed = indexedDisplayColours();
    // Keeping a copy of the map means a later call marks every vertex only when the indexed
    // colours change again.
    if (indexed != shownIndexedColours_) {
        state.recolour.setRange(0, pointCount);
        shownIndexedColours_ = indexed;
    }
    // The marked vertices are coloured for the manager's current layer, or black when it has none,
    // before the colour stream is copied below.
    recolourMarked(state, manager->currentLayer, &indexed, manager->runner());

    const std::vector<uint32_t>* triangles = &mesh.triangles;
    const std::vector<uint32_t>* edges = &mesh.edges;
    if (state.options.showSelectedVertsOnly) {
        // context is not null here, because drawnManager returns a manager only while a paint
        // context is current.
        PaintContextControls* context = currentPaintContext();
        const SelectionWeightsView selection = context->selectionWeights();
        // Without selection weights the full triangle and edge lists are drawn.
        if (selection.present()) {
            const uint64_t version = context->selectionVersion();
            // The filter is rebuilt only when the selection version changes, so an unchanged
            // selection is not filtered again on each draw.
            if (!filterValid_ || filterVersion_ != version) {
                filterBySelection(mesh, selection, filteredTriangles_, filteredEdges_);
                filterVersion_ = version;
                filterValid_ = true;
            }
            triangles = &filteredTriangles_;
            edges = &filteredEdges_;
        }
    }

    const MVertexBufferDescriptorList& streams = requirements.vertexRequirements();
    for (int i = 0; i < streams.length(); ++i) {
        MVertexBufferDescriptor desc;
        if (!streams.getDescriptor(i, desc))
            continue;
        MVertexBuffer* buffer = data.createVertexBuffer(desc);
        if (!buffer)
            continue;
        // Each stream gets pointCount entries. Only 3-float positions and 4-float colours are
        // written; any other stream is committed as acquired.
        void* out = buffer->acquire(pointCount, true);
        if (!out)
            continue;
        if (desc.semantic() == MGeometry::kPosition && desc.dimension() == 3)
            std::memcpy(out, mesh.points.data(), mesh.points.size() * sizeof(float));
        else if (desc.semantic() == MGeometry::kColor && desc.dimension() == 4)
            std::memcpy(out, state.colours.data(), state.colours.size() * sizeof(float));
        buffer->commit(out);
    }

    for (int i = 0; i < renderItems.length(); ++i) {
        const MRenderItem* item = renderItems.itemAt(i);
        if (!item)
            continue;
        // Triangle items draw the triangles and line items the edges, each filtered or whole as
        // chosen above.
        if (item->primitive() == MGeometry::kTriangles)
            fillIndexBuffer(data, item, *triangles);
        else if (item->primitive() == MGeometry::kLines)
            fillIndexBuffer(data, item, *edges);
    }
}

void MeshDisplayDrawOverride::addUIDrawables(const MDagPath&, MUIDrawManager& drawManager,
                                             const MFrameContext& frameContext) {
    PaintContextControls* context = currentPaintContext();
    if (!context)
        return;
    int x0 = 0, y0 = 0, width = 0, height = 0;
    frameContext.getViewportDimensions(x0, y0, width, height);
    // Rows stack upward from base+40 in 20-pixel steps: a viewport 800 high gives base 390, row 0
    // at y 430 and row 8 at y 270.
    const int base = height / 2 - 10;
    auto row = [&](int r, const char* shortcut, const char* description) {
        const double y = base + 40 - 20 * r;
        drawManager.beginDrawable(MUIDrawManager::kAutomatic);
        drawManager.text2d(MPoint(10, y), shortcut);
        drawManager.endDrawable();
        drawManager.beginDrawable(MUIDrawManager::kAutomatic);
        drawManager.text2d(MPoint(50, y), description);
        drawManager.endDrawable();
    };
    if (!context->helpVisible()) {
        // With help hidden only the toggle hint is drawn, at the height of row 3.
        row(3, "h", "toggle help");
        return;
    }
    static const char* const rows[][2] = {
        {"Shortcuts:", ""},       {"b", "brush size"}, {"i", "brush intensity"},  {"Shift", "smooth"},
        {"Ctrl", "invert brush"}, {"Ctrl+f", "flood"}, {"s", "select influence"}, {"f", "focus viewport to influence"},
        {"h", "toggle help"}};
    for (int r = 0; r < 9; ++r)
        row(r, rows[r][0], rows[r][1]);
}

} // namespace velane
