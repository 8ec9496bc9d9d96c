/*
 * Checks the JSON text writers against exact strings: writeLayerJson for single layers,
 * writeLayerListJson for tree order, writeInfluenceInfoJson for influence entries, and
 * formatJsonDouble for number text. Because the strings are compared whole, field order, escaping
 * and number form are all fixed by these tests.
 */
#include "engine/layer_json.h"
#include "engine/skin_layer_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace velane;

namespace {

// The effects object with all three mirror flags false, as written for every layer here except the
// group.
std::string effectsOff() { return R"("effects":{"mirrorMask":false,"mirrorWeights":false,"mirrorDq":false})"; }

} // namespace

TEST(LayerJson, AttributeObjectTexts) {
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    Layer* a = m.createLayer();
    a->setParent(m.root, -1);
    Layer* group = m.createLayer();
    group->setParent(m.root, -1);
    Layer* child = m.createLayer();
    child->setParent(group, -1);
    // Never given a parent, so its index is written as null.
    Layer* detached = m.createLayer();

    // The embedded quotes must come out escaped.
    a->name = "Base \"one\"";
    // 0.3f widened to double prints as 0.30000001192092896.
    a->opacity = 0.3f;
    // Known paint targets are written as the strings "mask" and "dq"; the value 4 is written as a
    // number, and -7 on the detached layer comes out null.
    a->paintTarget = kPaintTargetMask;
    group->paintTarget = 4;
    group->enabled = false;
    group->effects.config.mirrorWeights = true;
    group->effects.config.mirrorDq = true;
    child->paintTarget = kPaintTargetDq;
    detached->paintTarget = -7;

    EXPECT_EQ(writeLayerJson(*a),
              R"({"id":1,"name":"Base \"one\"","enabled":true,"opacity":0.30000001192092896,"index":0,)"
              R"("paintTarget":"mask","parentId":null,"children":[],)" +
                  effectsOff() + "}");
    // A layer with no name set is written as "<untitled>", and its children are listed by id.
    EXPECT_EQ(writeLayerJson(*group),
              R"({"id":2,"name":"<untitled>","enabled":false,"opacity":1.0,"index":1,"paintTarget":4,)"
              R"("parentId":null,"children":[3],"effects":{"mirrorMask":false,"mirrorWeights":true,"mirrorDq":true}})");
    EXPECT_EQ(writeLayerJson(*child),
              R"({"id":3,"name":"<untitled>","enabled":true,"opacity":1.0,"index":0,"paintTarget":"dq",)"
              R"("parentId":2,"children":[],)" +
                  effectsOff() + "}");
    EXPECT_EQ(writeLayerJson(*detached),
              R"({"id":4,"name":"<untitled>","enabled":true,"opacity":1.0,"index":null,"paintTarget":null,)"
              R"("parentId":null,"children":[],)" +
                  effectsOff() + "}");
}

// Root children end as 4, 1, 2, and layer 1 holds 3, so a depth-first pre-order walk that leaves
// out the root gives "4132".
TEST(LayerJson, ListIsDepthFirstPreOrderWithoutRoot) {
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    EXPECT_EQ(m.writeLayerListJson(), "[]");
    Layer* g = m.createLayer();
    g->setParent(m.root, -1);
    Layer* top = m.createLayer();
    top->setParent(m.root, -1);
    Layer* inner = m.createLayer();
    inner->setParent(g, -1);
    Layer* bottom = m.createLayer();
    bottom->setParent(m.root, 0); // root children: 4, 1, 2
    (void)top;
    (void)inner;

    std::string json = m.writeLayerListJson();
    std::string order;
    // Takes the character after each {"id": prefix; this works because every id here is a single
    // digit.
    for (size_t pos = json.find("{\"id\":"); pos != std::string::npos; pos = json.find("{\"id\":", pos + 1))
        order += json.substr(pos + 6, 1);
    EXPECT_EQ(order, "4132");
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.back(), ']');
    // Each list entry is the same text that writeLayerJson produces for that layer.
    EXPECT_NE(json.find(writeLayerJson(*inner)), std::string::npos);
}

// With path set, the entry writes pathName under "path"; otherwise it writes name under "name".
// Unset pivots print as 0.0, and unset labels as "" and 0.
TEST(InfluenceJson, PathOrNameAndLabels) {
    InfluenceInfo joint;
    joint.pivot = {{1.0, 2.5, -3.0}};
    joint.logicalIndex = 0;
    joint.path = std::make_shared<int>(1);
    joint.pathName = "|root|joint1";
    joint.labelSide = 1;
    joint.labelText = "type5";
    InfluenceInfo unconnected;
    unconnected.logicalIndex = 3;
    unconnected.name = "disconnected";
    InfluenceInfo nonDag;
    nonDag.logicalIndex = 4;
    // 1e-7 is written in exponent form.
    nonDag.pivot = {{0.1, 0.0, 1e-7}};
    nonDag.name = "someNode";
    nonDag.labelSide = 2;

    EXPECT_EQ(writeInfluenceInfoJson({joint, unconnected, nonDag}),
              R"([{"pivot":[1.0,2.5,-3.0],"path":"|root|joint1","index":0,"labelText":"type5","labelSide":1},)"
              R"({"pivot":[0.0,0.0,0.0],"name":"disconnected","index":3,"labelText":"","labelSide":0},)"
              R"({"pivot":[0.1,0.0,1e-7],"name":"someNode","index":4,"labelText":"","labelSide":2}])");
    EXPECT_EQ(writeInfluenceInfoJson({}), "[]");
}

// Numbers use the shortest text that round-trips, and integral values keep ".0". Plain decimals
// run up to 1e20 and down to 0.000001, while 1e21 and 1e-7 switch to exponent form. NaN is written
// as null.
TEST(JsonNumbers, ShortestRoundTripInRapidJsonLayout) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {static_cast<double>(0.3f), "0.30000001192092896"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456.0, "123456.0"},
        {1e21, "1e21"},
        {1e20, "100000000000000000000.0"},
        {1.5e30, "1.5e30"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.25e-7, "1.25e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatJsonDouble(c.value), c.text) << c.text;
        // Parsing the output back must give the exact same double.
        EXPECT_EQ(std::strtod(formatJsonDouble(c.value).c_str(), nullptr), c.value) << c.text;
    }
    EXPECT_EQ(formatJsonDouble(std::nan("")), "null");
}
