// The weights display shape drawn through its Viewport 2.0 override in the stand-in: the colour and
// position streams populateGeometry fills, the index lists with showSelectedVertsOnly, the help overlay,
// and the items switched off when there is nothing to draw.
#include "commands/layers_cmd.h"
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "host/layer_data_node.h"
#include "paint/core/display_mesh.h"
#include "paint/core/weights_colours.h"
#include "paint/paint_context_access.h"

#include "linked_plugin_test.h"

#include "ui/picture.h"
#include "ui/ui_draw.h"
#include "ui/view.h"
#include "ui/viewport.h"

#include <maya/MDGContext.h>
#include <maya/MEvaluationNode.h>
#include <maya/MFrameContext.h>
#include <maya/MGlobal.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MSelectionList.h>
#include <maya/MShaderManager.h>
#include <maya/MUIDrawManager.h>

#include <cstring>

using namespace MHWRender;

namespace {

// Draws the weights display node through its Viewport 2.0 override, with a TestContext set as the
// current paint context. The context gives the node its visibility, bound layer manager, help flag
// and vertex selection. SetUp builds a plane with 3 x 3 = 9 vertices, skinned to two joints, with
// one layer current. It clears the shared display mesh, marks every vertex for recolouring, sets
// the context and creates the display node fed by the skin's output. frame() updates once and
// returns the node's drawn entry; the helpers then read its colour and position buffers, its index
// lists and its render items by name.
constexpr int kVerts = 9; // a 2 x 2 plane

// Each field is returned as-is by the matching override, so each test changes the display's inputs
// by assigning a field.
struct TestContext : velane::PaintContextControls {
    bool visible = true;
    bool help = false;
    velane::SkinLayerManager* manager = nullptr;
    std::vector<float> selection;
    // The display remakes its filtered index lists only when this value changes, not when the
    // selection's contents change.
    uint64_t version = 0;
    bool displayNodeVisible() const override { return visible; }
    void setDisplayNodeVisible(bool v) override { visible = v; }
    velane::SkinLayerManager* boundManager() const override { return manager; }
    bool helpVisible() const override { return help; }
    velane::SelectionWeightsView selectionWeights() const override { return velane::SelectionWeightsView(selection); }
    uint64_t selectionVersion() const override { return version; }
};

// Copies raw buffer bytes into Ts. Bytes left over that do not fill a whole T are dropped, and the
// copy is skipped when there is nothing to copy.
template <class T>
std::vector<T> contents(const std::vector<unsigned char>& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

class PaintDisplay : public LinkedPluginTest {
public:
    TestContext context;

    void SetUp() override {
        script::okShowingErrors("file -new -f");
        script::okShowingErrors("polyPlane -w 2 -h 2 -sx 2 -sy 2 -n pl");
        script::okShowingErrors("select -cl; joint -p -1 0 0 -n j0; joint -p 1 0 0 -n j1");
        script::okShowingErrors("skinCluster -tsb -mi 2 -n sk j0 j1 pl");
        script::okShowingErrors("vln2Layers -lda pl");
        script::okShowingErrors("vln2Layers -add -n base pl");
        script::okShowingErrors("vln2Layers -cl 1 pl");
        MSelectionList list;
        list.add("pl");
        MObject mesh;
        list.getDependNode(0, mesh);
        // The layer manager bound to pl. The rest of the fixture reads through it, so a null stops
        // the test here.
        context.manager = velane::managerFor(mesh);
        ASSERT_NE(context.manager, nullptr);
        // The paint tool's set-up: a new binding loads the topology again and colours every vertex.
        velane::displayMesh().clear();
        // Four floats (RGBA) per vertex, 36 in all.
        context.manager->displayState.colours.assign(4 * kVerts, 0.0f);
        // Marks vertices 0 to 8 so the first frame colours all of them.
        context.manager->displayState.recolour.setRange(0, kVerts);
        // Set before the display node exists, so the node's first draw already finds the context.
        velane::setCurrentPaintContext(&context);
        // The display shape takes the skinCluster's output mesh. The final select -cl leaves it
        // unselected, which the dormant depth priorities below rely on.
        script::okShowingErrors("createNode transform -n Velane2_temp_display; "
                                "createNode vln2MeshDisplay -n disp -p Velane2_temp_display; "
                                "connectAttr sk.outputGeometry[0] disp.referenceMesh; select -cl");
    }
    // Clears the current context, so no later test finds one that points at this fixture's member.
    void TearDown() override { velane::setCurrentPaintContext(nullptr); }

    void setOptions(int mode, bool selectedOnly = false) {
        velane::WeightsDisplayState& state = context.manager->displayState;
        state.options.weightsDisplayMode = mode;
        state.options.showSelectedVertsOnly = selectedOnly;
        // A frame recolours only marked vertices, so without marking all 9, a changed mode would
        // not show in the colours.
        state.recolour.setRange(0, kVerts);
    }

    // Draws a frame and returns the display shape's entry.
    mh::ui::DrawnShape& frame() {
        // One frame update; the display shape fills its buffers and items during it.
        mh::ui::updateFrame();
        mh::NodePtr node = mh::Scene::get().findNode("disp");
        EXPECT_TRUE(node);
        mh::ui::DrawnShape* shape = node ? mh::ui::drawnShape(*node) : nullptr;
        EXPECT_NE(shape, nullptr);
        return *shape;
    }
    // The first vertex buffer with the given semantic, or null when the geometry has none.
    static const MVertexBuffer* stream(const mh::ui::DrawnShape& shape, MGeometry::Semantic semantic) {
        for (int i = 0; i < shape.geometry.vertexBufferCount(); ++i)
            if (shape.geometry.vertexBuffer(i)->descriptor().semantic() == semantic)
                return shape.geometry.vertexBuffer(i);
        return nullptr;
    }
    static std::vector<float> colours(const mh::ui::DrawnShape& shape) {
        const MVertexBuffer* b = stream(shape, MGeometry::kColor);
        return b ? contents<float>(b->bytes()) : std::vector<float>();
    }
    // Returns an empty list when the item is missing or has no index buffer, so a disabled or
    // unfilled item reads as no indices.
    static std::vector<uint32_t> indices(mh::ui::DrawnShape& shape, const char* item) {
        const MRenderItem* it = shape.items.itemAt(shape.items.indexOf(item));
        if (!it || !it->indexBuffer())
            return {};
        return contents<uint32_t>(it->indexBuffer()->bytes());
    }
    static const MRenderItem* item(mh::ui::DrawnShape& shape, const char* name) {
        return shape.items.itemAt(shape.items.indexOf(name));
    }
};

// The render item names the display shape gives its faces and its wireframe.
const char* kFaces = "Velane2preview_faces";
const char* kWire = "Velane2preview_wireframe";

} // namespace

TEST_F(PaintDisplay, StreamsCarryThePointsAndTheColoursOfTheCurrentTarget) {
    const std::string values = "0,0.25,0.5,0.75,1,0.375,0.125,0.625,0.875";
    // Writes the weights of influence 0. The weights of influence 1 are then read back rather than
    // assumed.
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 -w \"" + values + "\" pl");
    std::vector<float> w, w1; // the layer's weights of influences 0 and 1 as the command left them
    for (int v = 0; v < kVerts; ++v) {
        w.push_back(context.manager->currentLayer->weights.value(v, 0));
        w1.push_back(context.manager->currentLayer->weights.value(v, 1));
    }
    EXPECT_EQ(w[2], 0.5f);
    EXPECT_EQ(w[5], 0.375f);

    struct Case {
        int mode;
        const char* target;
        std::function<velane::Rgba(int v)> expected;
    };
    // Mode 1 shows the target weight as grey, and mode 2 through heatColour. Mode 0 adds influence
    // 1 in green where its weight is above 0.001. With the mask as target, and this layer having
    // none, every vertex gets the colour for an absent channel.
    const Case cases[] = {
        {1, "0",
         [&](int v) {
             return velane::Rgba{w[v], w[v], w[v], 1};
         }},
        {2, "0", [&](int v) { return velane::heatColour(w[v]); }},
        // White for the target plus green for column 1 (influence 1).
        {0, "0",
         [&](int v) {
             return velane::Rgba{w[v], w[v] + (w1[v] > 0.001f ? w1[v] : 0.0f), w[v], 1};
         }},
        {1, "mask", [](int) { return velane::kAbsentChannelColour; }},
    };
    for (const Case& c : cases) {
        // Switching the target comes before setOptions, which marks all vertices so the new target
        // shows.
        script::okShowingErrors(std::string("vln2Layers -e -id 1 -pt ") + c.target + " pl");
        setOptions(c.mode);
        mh::ui::DrawnShape& shape = frame();
        const std::vector<float> got = colours(shape);
        // 4 floats for each of 9 vertices is 36.
        ASSERT_EQ(got.size(), 4u * kVerts) << c.mode;

        for (int v = 0; v < kVerts; ++v) {
            const velane::Rgba want = c.expected(v);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[4 * v + i], want[i], 1e-5) << "mode " << c.mode << " target " << c.target << " v" << v;
        }
    }
    // The heat map's worked examples sit at vertices 2 (0.5, yellow) and 5 (0.375).
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 pl");
    setOptions(2);
    const std::vector<float> heat = colours(frame());
    // Vertex 2's RGBA sits at floats 8 to 11, and vertex 5's at floats 20 to 23.
    EXPECT_EQ(std::vector<float>(heat.begin() + 8, heat.begin() + 12), std::vector<float>({1, 1, 0, 1}));
    EXPECT_EQ(std::vector<float>(heat.begin() + 20, heat.begin() + 24), std::vector<float>({0.5f, 1, 0, 1}));

    // Positions are the skinned mesh's points; the items draw every triangle and edge.
    mh::ui::DrawnShape& shape = frame();
    // Positions are the display mesh's points, 3 floats for each of 9 vertices is 27.
    const std::vector<float> points = contents<float>(stream(shape, MGeometry::kPosition)->bytes());
    EXPECT_EQ(points, velane::displayMesh().points);
    ASSERT_EQ(points.size(), 3u * kVerts);
    EXPECT_EQ(indices(shape, kFaces), velane::displayMesh().triangles);
    // The 2 x 2 grid has 4 quads, giving 8 triangles and 24 indices. It has 3 rows of 2 edges plus
    // 3 columns of 2 edges, 12 edges in all, giving 24 indices.
    EXPECT_EQ(indices(shape, kFaces).size(), 8u * 3u);
    EXPECT_EQ(indices(shape, kWire).size(), 12u * 2u);

    // The items as set up: line shader colour and width, surface shader opaque, depth priorities.
    const MRenderItem* wire = item(shape, kWire);
    const MRenderItem* faces = item(shape, kFaces);
    ASSERT_TRUE(wire && faces);
    EXPECT_TRUE(wire->isEnabled() && faces->isEnabled());
    EXPECT_EQ(wire->primitive(), MGeometry::kLines);
    EXPECT_EQ(wire->type(), MRenderItem::NonMaterialSceneItem);
    EXPECT_EQ(wire->drawMode(), MGeometry::kAll);
    EXPECT_EQ(faces->drawMode(), MGeometry::kShaded | MGeometry::kTextured);
    // getShader is not const, hence the cast.
    MShaderInstance* line = const_cast<MRenderItem*>(wire)->getShader();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->stockId(), MShaderManager::k3dThickLineShader);
    // The wire colour is given in 0-255 units divided by 255; the playblast test below reads the
    // same bytes back.
    EXPECT_EQ(line->parameterValue("solidColor"),
              std::vector<float>({179.0f / 255.0f, 169.0f / 255.0f, 133.0f / 255.0f, 1.0f}));
    EXPECT_EQ(line->parameterValue("lineWidth"), std::vector<float>({1.0f, 1.0f}));
    EXPECT_FALSE(const_cast<MRenderItem*>(faces)->getShader()->isTransparent());
    // With nothing selected, both items use the dormant priorities.
    EXPECT_EQ(wire->depthPriority(), MRenderItem::sDormantWireDepthPriority);
    EXPECT_EQ(faces->depthPriority(), MRenderItem::sDormantFilledDepthPriority);
    // Selecting the display's transform switches the wire item to the active priority.
    MGlobal::selectByName("Velane2_temp_display");
    EXPECT_EQ(item(frame(), kWire)->depthPriority(), MRenderItem::sActiveWireDepthPriority);
    // The shaders handed out were released after assignment.
    EXPECT_EQ(MRenderer::theRenderer()->getShaderManager()->liveShaders(), 0);
}

TEST_F(PaintDisplay, IndexedColourSetWhileShownRecoloursEveryVertex) {
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 -w \"0,0.25,0.5,0.75,1,0.375,0.125,0.625,0.875\" pl");
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 pl");
    setOptions(0);
    frame();
    // Sets indexed colour 1 to blue, while the display is shown.
    script::okShowingErrors("vln2Layers -indexedColorIndex 1 -indexedColorValue \"0,0,1\" pl");
    const std::vector<float> got = colours(frame());
    // The indexed colours are cleared straight after the frame and before the ASSERT, so a failing
    // size check cannot leave blue in place for later tests.
    velane::indexedDisplayColours().clear();
    ASSERT_EQ(got.size(), 4u * kVerts);
    // White for the target, blue now for influence 1.
    const velane::LayerWeights& w = context.manager->currentLayer->weights;
    for (int v = 0; v < kVerts; ++v) {
        // Influence 1 counts only above 0.001. The expected colour is then (w0, w0, w0 + w1, 1).
        const float w0 = w.value(v, 0), w1 = w.value(v, 1) > 0.001f ? w.value(v, 1) : 0.0f;
        const velane::Rgba want{w0, w0, w0 + w1, 1};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[4 * v + i], want[i], 1e-5) << "v" << v << " channel " << i;
    }
}

TEST_F(PaintDisplay, OnlyMarkedVerticesAreRecolouredBetweenFrames) {
    setOptions(1);
    // This frame clears the marks SetUp made.
    frame();
    // Colours written behind the display's back stay until their vertex is marked.
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 -w \"0,0,0,0,1,0,0,0,0\" pl");
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 pl");
    velane::WeightsDisplayState& state = context.manager->displayState;
    // Fills all stored colours with 0.5 and marks only vertex 4, so one frame shows which vertices
    // it recomputed.
    state.recolour.clear();
    for (float& c : state.colours)
        c = 0.5f;
    state.recolour.insert(4);
    // Vertex 4 was given weight 1, so its recomputed grey cannot be mistaken for 0.5.
    const float w4 = context.manager->currentLayer->weights.value(4, 0);
    ASSERT_NE(w4, 0.5f);
    const std::vector<float> got = colours(frame());
    for (int v = 0; v < kVerts; ++v)
        EXPECT_EQ(got[4 * v], v == 4 ? w4 : 0.5f) << v;
}

TEST_F(PaintDisplay, SelectedVerticesOnlyFilterTheIndexListsByVersion) {
    setOptions(1);
    const std::vector<uint32_t> allTriangles = indices(frame(), kFaces);
    const std::vector<float> before = colours(frame());

    // Only vertex 0 (a corner) selected: its two triangles, and no edge has both ends selected.
    context.selection.assign(kVerts, 0.0f);
    context.selection[0] = 1.0f;
    context.version = 1;
    setOptions(1, true);
    mh::ui::DrawnShape& shape = frame();
    const std::vector<uint32_t> tris = indices(shape, kFaces);
    ASSERT_EQ(tris.size(), 6u);
    for (size_t t = 0; t < tris.size(); t += 3)
        EXPECT_TRUE(tris[t] == 0 || tris[t + 1] == 0 || tris[t + 2] == 0);
    EXPECT_TRUE(indices(shape, kWire).empty());
    // Turning selected-only on recolours every vertex, but gives the same colours as before.
    EXPECT_EQ(colours(shape), before); // recoloured whole, to the same colours

    // The lists are kept for the same selection version and made again for a new one.
    context.selection.assign(kVerts, 1.0f);
    EXPECT_EQ(indices(frame(), kFaces).size(), 6u);
    // A new version rebuilds the lists from the full selection: all triangles and all 24 wire
    // indices.
    context.version = 2;
    EXPECT_EQ(indices(frame(), kFaces), allTriangles);
    EXPECT_EQ(indices(frame(), kWire).size(), 24u);

    // No component selection: the whole mesh stays visible.
    context.selection.clear();
    context.version = 3;
    EXPECT_EQ(indices(frame(), kFaces), allTriangles);
}

TEST_F(PaintDisplay, NothingToDrawDisablesTheItemsAndMakesNoGeometry) {
    struct Case {
        const char* what;
        std::function<void(PaintDisplay&)> breakIt;
        bool geometry; // populated all the same (only the items are off)
    };
    const Case cases[] = {
        {"no paint context", [](PaintDisplay&) { velane::setCurrentPaintContext(nullptr); }, false},
        {"no bound manager", [](PaintDisplay& t) { t.context.manager = nullptr; }, false},
        {"display node hidden by the tool", [](PaintDisplay& t) { t.context.visible = false; }, true},
        {"no mesh points",
         [](PaintDisplay&) {
             velane::displayMesh().clear();
             // A new display node with no input mesh, after the shared point list was emptied.
             script::okShowingErrors("delete disp; createNode vln2MeshDisplay -n disp -p Velane2_temp_display");
         },
         false},
    };
    for (const Case& c : cases) {
        // Calls SetUp again for each case, so each case starts from a new scene and a newly set
        // context.
        SetUp();
        c.breakIt(*this);
        mh::ui::DrawnShape& shape = frame();
        // The two render items still exist but are switched off.
        ASSERT_EQ(shape.items.length(), 2) << c.what;
        EXPECT_FALSE(item(shape, kWire)->isEnabled()) << c.what;
        EXPECT_FALSE(item(shape, kFaces)->isEnabled()) << c.what;
        // Only the hidden-by-tool case still fills its buffers; the other three make none.
        if (!c.geometry) {
            EXPECT_EQ(shape.geometry.vertexBufferCount(), 0) << c.what;
            EXPECT_EQ(shape.geometry.indexBufferCount(), 0) << c.what;
        }
    }
}

TEST_F(PaintDisplay, HelpOverlayRowsFromTheMiddleOfTheView) {
    // 481 / 2 = 240 in integer division, and 240 - 10 = 230.
    mh::ui::setActiveViewSize(640, 481); // H / 2 - 10 = 230
    // Each text primitive becomes "text@x,y", so rows and columns can be compared directly.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const mh::ui::UIDrawPrimitive* p : frame().ui.primitives()) {
            EXPECT_EQ(p->kind, mh::ui::UIDrawPrimitive::Text);
            EXPECT_TRUE(p->twoD);
            out.push_back(p->text + "@" + std::to_string(int(p->a.x)) + "," + std::to_string(int(p->a.y)));
        }
        return out;
    };
    // With help off, a single row: the key at x 10, its description at x 50.
    EXPECT_EQ(texts(), (std::vector<std::string>{"h@10,210", "toggle help@50,210"}));
    context.help = true;
    const std::vector<std::string> full = texts();
    // Nine rows of key and description, 20 pixels apart, from y 270 down to y 110. So pair 7
    // (entries 14 and 15) sits at 270 - 7 × 20 = 130.
    ASSERT_EQ(full.size(), 18u);
    EXPECT_EQ(full[0], "Shortcuts:@10,270");
    EXPECT_EQ(full[1], "@50,270");
    EXPECT_EQ(full[14], "f@10,130");
    EXPECT_EQ(full[15], "focus viewport to influence@50,130");
    EXPECT_EQ(full[17], "toggle help@50,110");
    EXPECT_EQ(frame().ui.drawables.size(), 18u);
    EXPECT_EQ(frame().ui.drawables[0].selectability, MUIDrawManager::kAutomatic);
    // Puts back the 640 x 480 view size the other tests draw with.
    mh::ui::setActiveViewSize(640, 480);
}

TEST_F(PaintDisplay, PreEvaluationMarksTheGeometryDirtyInTheNormalContextOnly) {
    mh::NodePtr node = mh::Scene::get().findNode("disp");
    ASSERT_TRUE(node);
    // Filling the geometry leaves it clean, so any dirty flag after this comes from preEvaluation.
    frame(); // populated: clean
    ASSERT_FALSE(mh::ui::geometryDrawDirty(*node));
    auto* shape = dynamic_cast<MPxSurfaceShape*>(node->userNode());
    ASSERT_NE(shape, nullptr);
    // A timed context leaves the geometry clean, and only the normal context marks it dirty. Both
    // calls return true.
    EXPECT_TRUE(shape->preEvaluation(MDGContext::timed(5.0), MEvaluationNode(mh::toMObject(node))));
    EXPECT_FALSE(mh::ui::geometryDrawDirty(*node));
    EXPECT_TRUE(shape->preEvaluation(MDGContext::fsNormal, MEvaluationNode(mh::toMObject(node))));
    EXPECT_TRUE(mh::ui::geometryDrawDirty(*node));
}

TEST_F(PaintDisplay, PlayblastPictureShowsTheGrayscaleWeightsInterpolatedWithTheWireframeOnTop) {
    // Weights that sum to 1, so that the skinned mesh keeps its shape.
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 -w \"0,0.25,0.5,0.75,1,0.375,0.125,0.625,0.875\" pl");
    // The two columns add up to 1 at every vertex, as the comment above requires.
    script::okShowingErrors("vln2Layers -e -id 1 -pt 1 -w \"1,0.75,0.5,0.25,0,0.625,0.875,0.375,0.125\" pl");
    script::okShowingErrors("vln2Layers -e -id 1 -pt 0 pl");
    setOptions(1);
    const std::vector<float> w = {0, 0.25f, 0.5f, 0.75f, 1, 0.375f, 0.125f, 0.625f, 0.875f};
    for (int v = 0; v < kVerts; ++v)
        ASSERT_EQ(context.manager->currentLayer->weights.value(v, 0), w[v]) << v;
    // Camera above the origin looking down, with -z as up. The original plane is hidden, so only
    // the display shape is drawn.
    script::okShowingErrors("viewPlace -eye 0 3 0 -la 0 0 0 -up 0 0 -1 persp; setAttr pl.visibility 0");

    const std::string path = std::string(VELANE_BINARY_DIR) + "/test_paint_display_grayscale.png";
    // Removes a file left by an earlier run, so a playblast that writes nothing cannot pass.
    std::remove(path.c_str());
    script::Run r = script::melShowingErrors("playblast -frame 1 -format image -completeFilename \"" + path +
                                             "\" -widthHeight 200 160 -percent 100 -viewer 0 -offScreen");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.result.strings, std::vector<std::string>{path});
    mh::ui::Picture picture;
    std::string error;
    ASSERT_TRUE(mh::ui::readPng(path, picture, error)) << error;
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 160);

    // The view size matches the picture, so worldToViewport gives pixel coordinates in it.
    mh::ui::setActiveViewSize(200, 160);
    MFrameContext frame;
    const velane::DisplayMesh& mesh = velane::displayMesh();
    auto point = [&](uint32_t v) { return MPoint(mesh.points[3 * v], mesh.points[3 * v + 1], mesh.points[3 * v + 2]); };
    auto pixel = [&](const MPoint& p, int channel) {
        double x = 0, y = 0;
        EXPECT_TRUE(frame.worldToViewport(p, x, y));
        return static_cast<int>(picture.at(static_cast<int>(x), static_cast<int>(y))[channel]);
    };
    // Near each vertex, a little inside one of its triangles: the weights interpolated there.
    for (uint32_t v : {0u, 2u, 4u, 7u, 8u}) {
        size_t t = 0;
        // Scans triangles three indices at a time until one contains v; every listed vertex lies
        // on some triangle of the grid.
        while (mesh.triangles[t] != v && mesh.triangles[t + 1] != v && mesh.triangles[t + 2] != v)
            t += 3;
        const uint32_t* tri = &mesh.triangles[t];
        const MPoint centroid = (point(tri[0]) + MVector(point(tri[1])) + MVector(point(tri[2]))) / 3.0;
        const MPoint at = point(v) + (centroid - point(v)) * 0.2;
        double expected = 0.8 * w[v];
        for (int k = 0; k < 3; ++k)
            expected += 0.2 / 3.0 * w[tri[k]];
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel(at, channel), expected * 255.0, 6.0) << "vertex " << v << " channel " << channel;
    }
    // The wireframe colour along an edge, the background beside the plane.
    const MPoint edgeMiddle = (point(mesh.edges[0]) + MVector(point(mesh.edges[1]))) / 2.0;
    // The wire is drawn over the faces, so the middle of an edge shows the wire colour bytes
    // exactly.
    EXPECT_EQ(pixel(edgeMiddle, 0), 179);
    EXPECT_EQ(pixel(edgeMiddle, 1), 169);
    EXPECT_EQ(pixel(edgeMiddle, 2), 133);
    // x = 1.3 lies beyond the plane's half-width of 1, so red equals blue there, and red is not
    // the wire's 179.
    EXPECT_EQ(pixel(MPoint(1.3, 0, 0), 0), pixel(MPoint(1.3, 0, 0), 2)); // grey background, not a weight colour
    EXPECT_NE(pixel(MPoint(1.3, 0, 0), 0), 179);

    // All influences, with what a tool drew on its last event: a red circle in pixels and a green 3D line.
    setOptions(0);
    mh::ui::UIDrawRecord& tool = mh::ui::toolDrawRecord();
    tool.clear();
    MUIDrawManager drawManager(tool);
    drawManager.beginDrawable();
    drawManager.setColor(MColor(1, 0, 0));
    // A circle of radius 30 pixels around (100, 80), so pixel (130, 80) lies on it and reads pure
    // red.
    drawManager.circle2d(MPoint(100, 80), 30.0);
    drawManager.setColor(MColor(0, 1, 0));
    drawManager.setLineWidth(3.0f);
    drawManager.line(MPoint(-1.2, 0, 0.5), MPoint(1.2, 0, 0.5));
    drawManager.endDrawable();
    const std::string path2 = std::string(VELANE_BINARY_DIR) + "/test_paint_display_influences.png";
    // The same playblast as above, with the short flag names.
    ASSERT_TRUE(script::melShowingErrors("playblast -fr 1 -fmt image -cf \"" + path2 + "\" -wh 200 160 -p 100").ok);
    // The record is cleared before the next ASSERT, so a failing read cannot leave the circle and
    // line for later tests.
    tool.clear();
    ASSERT_TRUE(mh::ui::readPng(path2, picture, error)) << error;
    EXPECT_EQ(std::vector<int>(picture.at(130, 80), picture.at(130, 80) + 3), std::vector<int>({255, 0, 0}));
    EXPECT_EQ(pixel(MPoint(0.3, 0, 0.5), 1), 255);
    EXPECT_EQ(pixel(MPoint(0.3, 0, 0.5), 0), 0);
    // Near vertex 4 (all on the target influence) the surface is nearly white; green elsewhere has no blue.
    EXPECT_GT(pixel(point(4) + MVector(0.05, 0, 0.12), 2), 200);
    EXPECT_LT(pixel(point(0) + (point(4) - point(0)) * 0.1, 2), 40);
    // Puts back the 640 x 480 view size for the following tests.
    mh::ui::setActiveViewSize(640, 480);
}
