// Core node types and DAG matrix evaluation.
#include "core/builtin.h"
#include "core/scene.h"

#include <maya/MEulerRotation.h>

#include <cmath>

namespace mh {

namespace {

// Builds a bare attribute with the default flags. Unlike makeAttr, it does no empty-name check.
AttributePtr make(const char* name, const char* shortName, AttrKind kind) {
    auto a = std::make_shared<Attribute>();
    a->name = name;
    a->shortName = shortName;
    a->kind = kind;
    return a;
}

// One -1 per level of the attribute's chain selects no array element at any level. For example,
// translateX has depth 2 and gives {-1, -1}.
std::vector<int> noIndices(const Attribute& a) { return std::vector<int>(a.depth(), -1); }

} // namespace

AttributePtr addNumeric(NodeType& t, const char* name, const char* shortName, MFnNumericData::Type type, double def) {
    auto a = make(name, shortName, AttrKind::Numeric);
    a->numericType = type;
    a->defaultNumber = def;
    t.addAttribute(a);
    return a;
}

// Long child names take upper-case suffixes and short names lower-case ones. For example,
// translate/t gives translateX/tx, translateY/ty and translateZ/tz. Only the children receive def;
// the parent's defaultNumber stays 0.
AttributePtr addDouble3(NodeType& t, const char* name, const char* shortName, double def) {
    auto a = make(name, shortName, AttrKind::Compound);
    a->numericType = MFnNumericData::k3Double;
    a->keyable = true;
    static const char* sfx[3] = {"X", "Y", "Z"};
    static const char* shortSfx[3] = {"x", "y", "z"};
    for (unsigned i = 0; i < 3; ++i) {
        auto c = make((std::string(name) + sfx[i]).c_str(), (std::string(shortName) + shortSfx[i]).c_str(),
                      AttrKind::Numeric);
        c->numericType = MFnNumericData::kDouble;
        c->defaultNumber = def;
        c->keyable = true;
        c->parent = a.get();
        c->childIndex = i;
        a->children.push_back(c);
    }
    t.addAttribute(a);
    return a;
}

AttributePtr addMatrix(NodeType& t, const char* name, const char* shortName, bool array) {
    auto a = make(name, shortName, AttrKind::Matrix);
    a->dataType = MFnData::kMatrix;
    a->array = array;
    t.addAttribute(a);
    return a;
}

AttributePtr addTyped(NodeType& t, const char* name, const char* shortName, MFnData::Type type, bool array) {
    auto a = make(name, shortName, AttrKind::Typed);
    a->dataType = type;
    a->array = array;
    t.addAttribute(a);
    return a;
}

AttributePtr addMessage(NodeType& t, const char* name, const char* shortName) {
    auto a = make(name, shortName, AttrKind::Message);
    a->storable = false;
    t.addAttribute(a);
    return a;
}

AttributePtr addEnum(NodeType& t, const char* name, const char* shortName,
                     const std::vector<std::pair<std::string, int>>& fields, int def) {
    // Fields are copied as given, without the duplicate checks that MFnEnumAttribute::addField
    // applies.
    auto a = make(name, shortName, AttrKind::Enum);
    a->numericType = MFnNumericData::kShort;
    a->enumFields = fields;
    a->defaultNumber = def;
    t.addAttribute(a);
    return a;
}

// A missing attribute reads as 0.0. When the pull yields no value, the attribute's declared
// default is used instead.
double readNumber(Node& node, const char* attrName) {
    AttributePtr a = node.findAttribute(attrName);
    if (!a)
        return 0.0;
    const Value* v = Scene::get().pull(PlugRef{node.self(), a, noIndices(*a)});
    return v ? v->number : a->defaultNumber;
}

// A non-negative element replaces the last index, selecting an entry of an array attribute. A
// missing attribute, a missing value or non-matrix data gives the default MMatrix, which is the
// identity.
MMatrix readMatrix(Node& node, const char* attrName, int element) {
    AttributePtr a = node.findAttribute(attrName);
    if (!a)
        return MMatrix();
    std::vector<int> idx = noIndices(*a);
    if (element >= 0 && !idx.empty())
        idx.back() = element;
    const Value* v = Scene::get().pull(PlugRef{node.self(), a, idx});
    if (v && v->data) {
        if (auto m = std::dynamic_pointer_cast<MatrixDataValue>(v->data))
            return m->matrix;
    }
    return MMatrix();
}

// Non-transforms contribute the identity. Under the row-vector convention of MMatrix, a point is
// scaled, then rotated, then joint-oriented. Translation is written straight into row 3, which
// works because the product above leaves that row as 0,0,0,1.
MMatrix localMatrix(Node& node) {
    if (!node.type()->isTransform)
        return MMatrix();
    MMatrix S;
    S[0][0] = readNumber(node, "scaleX");
    S[1][1] = readNumber(node, "scaleY");
    S[2][2] = readNumber(node, "scaleZ");
    int ro = static_cast<int>(readNumber(node, "rotateOrder"));
    MEulerRotation r(readNumber(node, "rotateX"), readNumber(node, "rotateY"), readNumber(node, "rotateZ"),
                     static_cast<MEulerRotation::RotationOrder>(ro >= 0 && ro <= 5 ? ro : 0));
    MMatrix m = S * r.asMatrix();
    // The joint orient is applied only where the node has that attribute, which in this file is
    // the joint type.
    if (node.findAttribute("jointOrientX")) {
        MEulerRotation jo(readNumber(node, "jointOrientX"), readNumber(node, "jointOrientY"),
                          readNumber(node, "jointOrientZ"));
        m = m * jo.asMatrix();
    }
    m[3][0] = readNumber(node, "translateX");
    m[3][1] = readNumber(node, "translateY");
    m[3][2] = readNumber(node, "translateZ");
    return m;
}

// Multiplies the local matrix by each ancestor's local matrix, going upward: child * parent *
// grandparent. A non-transform ancestor contributes the identity.
MMatrix worldMatrix(Node& node) {
    MMatrix m = localMatrix(node);
    for (Node* p = node.parent(); p; p = p->parent())
        m = m * localMatrix(*p);
    return m;
}

namespace {

// Writes the computed matrix straight into the node's value slot. It marks the value as assigned
// and stamps it with the scene's current clean mark. For an array attribute, a negative element is
// stored at index 0.
void setMatrixValue(Node& node, const Attribute* attr, int element, const MMatrix& m) {
    auto d = std::make_shared<MatrixDataValue>();
    d->matrix = m;
    std::vector<int> idx(attr->depth(), -1);
    if (attr->array)
        idx.back() = element < 0 ? 0 : element;
    Value* v = node.slot(*attr, idx, true);
    v->data = d;
    v->assigned = true;
    v->cleanStamp = Scene::get().cleanMark();
}

// Only matrix and inverseMatrix are produced here; any other plug returns kUnknownParameter.
MStatus transformCompute(const MPlug& plug, MDataBlock& block) {
    NodePtr node = block.node();
    const PlugRef& ref = plug.ref();
    const std::string& n = ref.attr->name;
    if (n == "matrix" || n == "inverseMatrix") {
        MMatrix m = localMatrix(*node);
        setMatrixValue(*node, ref.attr.get(), -1, n == "matrix" ? m : m.inverse());
        return MStatus::kSuccess;
    }
    return MStatus::kUnknownParameter;
}

} // namespace

// A plug on a nested attribute is climbed to its top-level attribute, and the first index selects
// the array element. A node without a parent uses the identity as its parent world matrix, so
// worldMatrix then equals localMatrix.
MStatus dagCompute(const MPlug& plug, MDataBlock& block) {
    NodePtr node = block.node();
    const PlugRef& ref = plug.ref();
    const Attribute* a = ref.attr.get();
    while (a->parent)
        a = a->parent;
    const std::string& n = a->name;
    int element = ref.indices.empty() ? -1 : ref.indices.front();
    MMatrix parentWorld;
    if (node->parent())
        parentWorld = worldMatrix(*node->parent());
    if (n == "worldMatrix") {
        setMatrixValue(*node, a, element, localMatrix(*node) * parentWorld);
    } else if (n == "worldInverseMatrix") {
        setMatrixValue(*node, a, element, (localMatrix(*node) * parentWorld).inverse());
    } else if (n == "parentMatrix") {
        setMatrixValue(*node, a, element, parentWorld);
    } else if (n == "parentInverseMatrix") {
        setMatrixValue(*node, a, element, parentWorld.inverse());
    } else {
        return MStatus::kUnknownParameter;
    }
    return MStatus::kSuccess;
}

// Each type inherits from an already built type before adding its own attributes, and is
// registered last. The order base, dag, transform, joint lets each level build on the previous
// one.
void registerCoreTypes(Scene& scene) {
    // Every dependency node.
    auto base = std::make_shared<NodeType>();
    base->name = "node";
    base->apiType = MFn::kDependencyNode;
    addMessage(*base, "message", "msg");
    addNumeric(*base, "caching", "cch", MFnNumericData::kBoolean);
    addEnum(*base, "nodeState", "nds",
            {{"Normal", 0},
             {"HasNoEffect", 1},
             {"Blocking", 2},
             {"Waiting-Normal", 8},
             {"Waiting-HasNoEffect", 9},
             {"Waiting-Blocking", 10}});
    // isHistoricallyInteresting is a byte whose default is 2; the other base flags here keep the
    // addNumeric default.
    addNumeric(*base, "isHistoricallyInteresting", "ihi", MFnNumericData::kByte, 2);
    addNumeric(*base, "frozen", "fzn", MFnNumericData::kBoolean);
    scene.registerType(base);

    // A plain node for networks of user data.
    auto network = std::make_shared<NodeType>();
    network->name = "network";
    network->inherit(*base);
    scene.registerType(network);

    auto dag = std::make_shared<NodeType>();
    dag->name = "dagNode";
    dag->apiType = MFn::kDagNode;
    dag->isDag = true;
    dag->inherit(*base);
    // Visibility defaults to on and is the only keyable attribute among these dag flags.
    addNumeric(*dag, "visibility", "v", MFnNumericData::kBoolean, 1.0)->keyable = true;
    addNumeric(*dag, "template", "tmp", MFnNumericData::kBoolean);
    addNumeric(*dag, "lodVisibility", "lodv", MFnNumericData::kBoolean, 1.0);
    addNumeric(*dag, "intermediateObject", "io", MFnNumericData::kBoolean);
    // The four world-space outputs are array matrix attributes. They are computed, so they are
    // neither writable nor storable, and indexMatters is off.
    for (auto name : {std::make_pair("worldMatrix", "wm"), std::make_pair("worldInverseMatrix", "wim"),
                      std::make_pair("parentMatrix", "pm"), std::make_pair("parentInverseMatrix", "pim")}) {
        auto a = addMatrix(*dag, name.first, name.second, true);
        a->worldSpace = true;
        a->writable = false;
        a->storable = false;
        a->indexMatters = false;
    }
    scene.registerType(dag);

    auto shape = std::make_shared<NodeType>();
    shape->name = "shape";
    shape->apiType = MFn::kShape;
    shape->isDag = true;
    shape->isShape = true;
    shape->inherit(*dag);
    scene.registerType(shape);

    auto xform = std::make_shared<NodeType>();
    xform->name = "transform";
    xform->apiType = MFn::kTransform;
    xform->isDag = true;
    xform->isTransform = true;
    xform->inherit(*dag);
    auto t = addDouble3(*xform, "translate", "t");
    auto r = addDouble3(*xform, "rotate", "r");
    // Scale defaults to 1.0, so an untouched transform has a unit scale in localMatrix.
    auto s = addDouble3(*xform, "scale", "s", 1.0);
    auto ro =
        addEnum(*xform, "rotateOrder", "ro", {{"xyz", 0}, {"yzx", 1}, {"zxy", 2}, {"xzy", 3}, {"yxz", 4}, {"zyx", 5}});
    addNumeric(*xform, "inheritsTransform", "it", MFnNumericData::kBoolean, 1.0);
    auto m = addMatrix(*xform, "matrix", "m");
    auto im = addMatrix(*xform, "inverseMatrix", "im");
    m->writable = im->writable = false;
    m->storable = im->storable = false;
    // Declares that one input affects the local matrices and the world matrices inherited from
    // dagNode, looking each output up on the given type.
    auto affectAll = [&](NodeType& type, const AttributePtr& in) {
        for (const char* out : {"matrix", "inverseMatrix", "worldMatrix", "worldInverseMatrix"})
            type.attributeAffects(MObject(std::static_pointer_cast<Object>(in)),
                                  MObject(std::static_pointer_cast<Object>(type.findAttribute(out))));
    };
    for (auto& in : {t, r, s, ro})
        affectAll(*xform, in);
    xform->compute = transformCompute;
    scene.registerType(xform);

    auto joint = std::make_shared<NodeType>();
    joint->name = "joint";
    joint->apiType = MFn::kJoint;
    joint->isDag = true;
    joint->isTransform = true;
    joint->inherit(*xform);
    // jointOrient feeds the same four outputs, since localMatrix multiplies it into the rotation
    // for joints.
    auto jo = addDouble3(*joint, "jointOrient", "jo");
    affectAll(*joint, jo);
    addNumeric(*joint, "segmentScaleCompensate", "ssc", MFnNumericData::kBoolean, 1.0);
    addNumeric(*joint, "radius", "radi", MFnNumericData::kDouble, 1.0);
    addNumeric(*joint, "drawLabel", "dl", MFnNumericData::kBoolean);
    addEnum(*joint, "side", "sd", {{"Center", 0}, {"Left", 1}, {"Right", 2}, {"None", 3}});
    addEnum(*joint, "type", "typ",
            {{"None", 0},           {"Root", 1},         {"Hip", 2},           {"Knee", 3},
             {"Foot", 4},           {"Toe", 5},          {"Spine", 6},         {"Neck", 7},
             {"Head", 8},           {"Collar", 9},       {"Shoulder", 10},     {"Elbow", 11},
             {"Hand", 12},          {"Finger", 13},      {"Thumb", 14},        {"PropA", 15},
             {"PropB", 16},         {"PropC", 17},       {"Other", 18},        {"Index Finger", 19},
             {"Middle Finger", 20}, {"Ring Finger", 21}, {"Pinky Finger", 22}, {"Extra Finger", 23},
             {"Big Toe", 24},       {"Index Toe", 25},   {"Middle Toe", 26},   {"Ring Toe", 27},
             {"Pinky Toe", 28},     {"Foot Thumb", 29}});
    auto otherType = addTyped(*joint, "otherType", "otp", MFnData::kString);
    {
        // The string attribute gets its own default data object, so reading it yields a string
        // value rather than no data.
        auto d = std::make_shared<StringDataValue>();
        d->value = "";
        otherType->defaultData = d;
    }
    // Joints reuse the transform compute; localMatrix picks up jointOrient because the joint type
    // has jointOrientX.
    joint->compute = transformCompute;
    scene.registerType(joint);
}

} // namespace mh
