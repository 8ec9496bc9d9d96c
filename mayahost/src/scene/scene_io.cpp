/*
 * Saves the scene to files and loads it back, in a text form and a binary form. captureScene walks
 * the live scene into a SceneModel: node records holding their stored values, connections, and the
 * plug-ins the scene needs. writeAscii turns that model into setAttr-style statements, and
 * writeBinary turns it into tagged, length-prefixed chunks. readAscii and readBinary parse a file
 * back into a SceneModel, and applyScene checks its requirements, resets the scene, then rebuilds
 * nodes, values and connections in that order. Plugs are named relative to their node by
 * relativeName and found again by resolveRelativePlug, so the two must agree on the naming scheme.
 */
#include "scene/scene_io.h"

#include <maya/MArgList.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>
#include <maya/MSceneMessage.h>

#include "cmd/runtime.h"
#include "core/events.h"
#include "core/scene.h"
#include "geom/mesh_data.h"
#include "mel/mel_parser.h"
#include "plugin/plugins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>

namespace mh {

// Maya's plug naming: a compound level appears only where it carries an array index, so a
// child of a plain compound is named on its own ("tx", "wl[3].w[1]").
std::string relativeName(const PlugRef& ref, bool longNames) {
    // ref.indices lines up with the chain level by level, and a level with no index gets -1.
    // Example: for chain {wl, w}, both arrays, and indices {3, 1}, the result is "wl[3].w[1]"; for
    // chain {t, tx}, with t a plain compound, the result is just "tx".
    std::vector<const Attribute*> chain = ref.attr->chain();
    std::string out;
    for (size_t i = 0; i < chain.size(); ++i) {
        const int index = i < ref.indices.size() ? ref.indices[i] : -1;
        const bool last = i + 1 == chain.size();
        // An intermediate level is named only when it is an array; the last level is always named,
        // even when it is a plain compound.
        if (!last && !chain[i]->array)
            continue;
        if (!out.empty())
            out += '.';
        out += longNames ? chain[i]->name : chain[i]->shortName;
        if (chain[i]->array && index >= 0)
            out += "[" + std::to_string(index) + "]";
    }
    return out;
}

namespace {

// The version the plug-in manager reports for a loaded plug-in, recorded beside its name in the
// scene's requirements.
std::string pluginVersion(const std::string& name) { return PluginManager::get().versionOf(name); }

// ---------------------------------------------------------------- capture

class Capturer {
public:
    // Appends one NodeRecord per node to the caller's model and gathers the names of the plug-ins
    // whose node or data types it meets. finish must run after the last node so those names become
    // requirements.
    Capturer(DataForm form, SceneModel& model) : form_(form), model_(model) {}

    MStatus node(const NodePtr& n, std::string& error) {
        NodeRecord rec;
        rec.type = n->type()->name;
        rec.name = n->name();
        // The parent is stored by name, so applyScene can find it only if the parent's record
        // comes earlier in the model.
        if (n->parent())
            rec.parent = n->parent()->name();
        // plugins_ is a set, so each plug-in appears once however many of its nodes are captured.
        if (n->type()->isPlugin)
            plugins_.insert(n->type()->pluginName);
        MFnDependencyNode fn(toMObject(n));
        for (const AttributePtr& a : n->allAttributes()) {
            if (a->parent)
                continue; // compound children are reached from their parent
            // Only top-level attributes start a walk; an attribute without a plug on this node is
            // skipped.
            MPlug plug = fn.findPlug(toMObject(std::static_pointer_cast<Object>(a)), false);
            if (plug.isNull())
                continue;
            // The first failing value stops the node, and its record is not added to the model.
            MStatus st = walk(plug, false, rec, error);
            if (!st)
                return st;
        }
        model_.nodes.push_back(std::move(rec));
        return MStatus::kSuccess;
    }

    void finish() {
        // Owners found through ownerOf are empty for built-in or unknown data types; those are
        // skipped here. Because plugins_ is a std::set, requirements come out sorted by name.
        for (const std::string& p : plugins_)
            if (!p.empty())
        model_.requires.emplace_back(p, pluginVersion(p));
    }

private:
    // Records the leaf values under one plug. Non-storable and message attributes, and plugs fed
    // by a connection, are skipped. Arrays recurse into their existing elements and compounds into
    // their children. Numbers are kept unless they equal the default; string, matrix, mesh and
    // plug-in data are kept by kind. inArray marks values found below an array element.
    MStatus walk(const MPlug& plug, bool inArray, NodeRecord& rec, std::string& error) {
        const PlugRef& ref = plug.ref();
        const Attribute* a = ref.attr.get();
        if (!a->storable || a->kind == AttrKind::Message)
            return MStatus::kSuccess;
        // A connected plug's value is not written; its incoming connection is saved with the
        // scene's connections instead.
        if (!Scene::get().connectionsTo(ref).empty())
            return MStatus::kSuccess;
        // An array plug, as opposed to one of its elements: only logical indices that already
        // exist are visited, so a sparse array such as [0], [5] keeps its gaps.
        if (plug.isArray() && !ref.isElementPlug()) {
            MIntArray idx;
            MPlug(plug).getExistingArrayAttributeIndices(idx);
            for (unsigned i = 0; i < idx.length(); ++i) {
                MStatus st = walk(plug.elementByLogicalIndex(static_cast<unsigned>(idx[i])), true, rec, error);
                if (!st)
                    return st;
            }
            return MStatus::kSuccess;
        }
        // A compound is not stored itself; each child is walked with the same inArray flag, so
        // children of an array element are also kept at their defaults.
        if (plug.isCompound()) {
            for (unsigned i = 0; i < plug.numChildren(); ++i) {
                MStatus st = walk(plug.child(i), inArray, rec, error);
                if (!st)
                    return st;
            }
            return MStatus::kSuccess;
        }
        AttrRecord r;
        r.path = relativeName(ref);
        if (a->isNumericLike()) {
            r.kind = AttrRecord::Number;
            r.number = plug.asDouble();
            // Outside arrays, a value equal to the attribute's default is left out. Inside an
            // array every existing element is written, so its logical index exists again after
            // loading.
            if (!inArray && r.number == a->defaultNumber)
                return MStatus::kSuccess;
            rec.attrs.push_back(std::move(r));
            return MStatus::kSuccess;
        }
        if (a->kind != AttrKind::Typed && a->kind != AttrKind::Matrix)
            return MStatus::kSuccess;
        std::shared_ptr<DataValue> data;
        // Internal attributes give their value through asMObject; other attributes are read
        // through Scene::pull, and a plug with no value yet writes nothing.
        if (a->internal) {
            MObject o = plug.asMObject();
            data = std::dynamic_pointer_cast<DataValue>(o.mhObject());
        } else if (const Value* v = Scene::get().pull(ref)) {
            data = v->data;
        }
        if (!data)
            return MStatus::kSuccess;
        if (auto s = std::dynamic_pointer_cast<StringDataValue>(data)) {
            r.kind = AttrRecord::String;
            r.text = s->value.asChar();
            // An empty string outside an array counts as the default and is not written.
            if (!inArray && r.text.empty())
                return MStatus::kSuccess;
        } else if (auto m = std::dynamic_pointer_cast<MatrixDataValue>(data)) {
            r.kind = AttrRecord::Matrix;
            // Row by row: element (i, j) lands at i * 4 + j, the same order applyRecord reads
            // back.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    r.values.push_back(m->matrix(i, j));
        } else if (auto mesh = std::dynamic_pointer_cast<MeshDataValue>(data)) {
            r.kind = AttrRecord::Mesh;
            const MeshGeometry& g = mesh->geom;
            // Points go in flat as stored. Face counts and connects are copied only when the
            // geometry has topology; otherwise those lists stay empty.
            r.values.assign(g.points.begin(), g.points.end());
            if (g.topo) {
                r.counts = g.topo->counts;
                r.connects = g.topo->connects;
            }
            r.us.assign(g.us.begin(), g.us.end());
            r.vs.assign(g.vs.begin(), g.vs.end());
            r.uvIds = g.uvIds;
        } else if (auto pd = std::dynamic_pointer_cast<PluginDataValue>(data)) {
            r.kind = AttrRecord::PluginData;
            // The name comes from the registered type when the value has one, otherwise from the
            // data object's own name. Either way, ownerOf then finds the plug-in that registered
            // it.
            r.dataType = pd->type() ? pd->type()->name : std::string(pd->data()->name().asChar());
            const std::string owner = PluginManager::get().ownerOf(Registration::DataType, r.dataType);
            // An empty owner (built-in or unknown type) may be inserted here; finish filters it
            // out.
            plugins_.insert(owner);
            std::ostringstream os;
            // The file form decides which serializer the plug-in's data object runs.
            MStatus st = form_ == DataForm::Ascii ? pd->data()->writeASCII(os) : pd->data()->writeBinary(os);
            if (!st) {
                error = "Writing the " + r.dataType + " value of " + rec.name + "." + r.path + " failed";
                return st;
            }
            if (form_ == DataForm::Binary) {
                // The raw bytes are kept whole; writeBinary stores them as one length-prefixed
                // string.
                r.binary = os.str();
            } else {
                // The text is what follows `-type "name"` in a setAttr: read it back as arguments.
                try {
                    // The plug-in's text is wrapped as the arguments of a dummy command "x",
                    // closed with ';', and parsed as one statement. Its tokens then become Args
                    // exactly as readAscii builds setAttr values. at(0) throws std::out_of_range
                    // if no statement comes out, and the catch below reports that too.
                    auto st2 = mel::parse("x " + os.str() + ";");
                    for (const mel::Token& t : st2.at(0).args) {
                        Arg arg;
                        if (t.kind == mel::Token::Number) {
                            arg.kind = t.isInteger ? Arg::Int : Arg::Double;
                            arg.text = t.text;
                        } else if (t.kind == mel::Token::Array) {
                            arg.kind = Arg::StringArray;
                            arg.items = t.items;
                        } else {
                            // Words that were not quoted in the plug-in's text keep quoted false,
                            // so argText writes them back bare.
                            arg = Arg::ofString(t.text, t.kind == mel::Token::String);
                        }
                        r.asciiArgs.push_back(arg);
                    }
                } catch (const std::exception& e) {
                    error = "The " + r.dataType + " value of " + rec.name + "." + r.path +
                            " wrote text that cannot be read back: " + e.what();
                    return MStatus::kFailure;
                }
            }
        } else {
            return MStatus::kSuccess; // other data kinds are not saved
        }
        rec.attrs.push_back(std::move(r));
        return MStatus::kSuccess;
    }

    // Chooses writeASCII or writeBinary for plug-in data; it must match the file form the model is
    // written in.
    DataForm form_;
    // The caller's model; node records and requirements are appended to it directly.
    SceneModel& model_;
    // Names of plug-ins that own captured node or data types; may contain an empty name.
    std::set<std::string> plugins_;
};

} // namespace

MStatus captureScene(DataForm form, SceneModel& model, std::string& error) {
    // The model is cleared first; on failure it holds whatever was captured before the failing
    // node.
    model = SceneModel();
    Scene& scene = Scene::get();
    Capturer cap(form, model);
    // Parents before children: DAG nodes depth first from the roots, then the other nodes.
    std::set<uint64_t> done;
    std::vector<NodePtr> order;
    // Nodes marked not to be written are left out, a DAG node with its children.
    std::set<const Node*> skipped;
    std::function<void(Node*, bool)> visit = [&](Node* n, bool skip) {
        // Skipping passes down the hierarchy. Example: root A marked doNotWrite with child B
        // leaves out both, and any connection from B to a written node is dropped.
        skip = skip || n->doNotWrite;
        if (skip)
            skipped.insert(n);
        else
            order.push_back(scene.nodeById(n->id()));
        done.insert(n->id());
        for (Node* c : n->children())
            visit(c, skip);
    };
    for (Node* r : scene.roots())
        visit(r, false);
    // Nodes not reached from any root come after the hierarchy, in the scene's own order.
    for (const NodePtr& n : scene.nodes()) {
        if (done.count(n->id()))
            continue;
        if (n->doNotWrite)
            skipped.insert(n.get());
        else
            order.push_back(n);
    }
    for (const NodePtr& n : order) {
        MStatus st = cap.node(n, error);
        if (!st)
            return st;
    }
    // finish runs after every node so that plug-in data owners met in any node are included.
    cap.finish();
    for (const Connection& c : scene.connections())
        if (!skipped.count(c.src.node.get()) && !skipped.count(c.dst.node.get()))
            model.connections.emplace_back(c.src.node->name() + "." + relativeName(c.src),
                                           c.dst.node->name() + "." + relativeName(c.dst));
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- apply

bool resolveRelativePlug(const std::string& nodeName, const std::string& path, MPlug& plug) {
    // Resolves a path such as "wl[3].w[1]" or "tx" one dot-separated segment at a time. Levels
    // missing from the name (plain compounds) are filled in from the attribute's chain, and
    // bracketed indices are applied as logical indices. Example: "tx" whose chain is {t, tx} gives
    // findPlug(t) and then child tx. Returns false at any mismatch, leaving plug partly resolved;
    // true once at least one level was resolved.
    NodePtr n = Scene::get().findNode(nodeName);
    if (!n)
        return false;
    MFnDependencyNode fn(toMObject(n));
    size_t pos = 0;
    bool first = true;
    while (pos <= path.size()) {
        size_t dot = path.find('.', pos);
        if (dot == std::string::npos)
            dot = path.size();
        std::string seg = path.substr(pos, dot - pos);
        pos = dot + 1;
        long long index = -1;
        size_t br = seg.find('[');
        if (br != std::string::npos) {
            // A logical index: digits only, closed by the bracket, and within
            // an unsigned int (a larger one must not wrap round to another
            // element).
            const size_t close = seg.find(']', br);
            // Rejected: no closing bracket, empty brackets, more than ten digits, or text after
            // ']'. Ten digits is enough for 4294967295, and a larger ten-digit number such as
            // 9999999999 still fits in long long for the range check below.
            if (close == std::string::npos || close == br + 1 || close - br - 1 > 10 || close + 1 != seg.size())
                return false;
            index = 0;
            for (size_t k = br + 1; k < close; ++k) {
                if (seg[k] < '0' || seg[k] > '9')
                    return false;
                index = index * 10 + (seg[k] - '0');
            }
            if (index > 0xFFFFFFFFll)
                return false;
            // Drops the "[n]" so the segment names only the attribute.
            seg.resize(br);
        }
        AttributePtr a = n->findAttribute(seg);
        if (!a)
            return false;
        // Levels between the current plug and this attribute (plain compounds left out of the name).
        std::vector<const Attribute*> chain = a->chain();
        size_t from = 0;
        // After the first segment, the plug built so far must be an ancestor of this attribute;
        // resolving starts at the level just below it. Example: in "wl[3].w[1]", segment "w" has
        // chain {wl, w}, wl is found at 0, and only w is added as a child.
        if (!first) {
            const Attribute* cur = plug.ref().attr.get();
            while (from < chain.size() && chain[from] != cur)
                ++from;
            if (from == chain.size())
                return false;
            ++from;
        }
        MStatus st;
        for (size_t k = from; k < chain.size(); ++k) {
            // Intermediate levels are looked up by name on the node to get their shared pointer;
            // the last level is the attribute just found.
            AttributePtr level = k + 1 == chain.size() ? a : n->findAttribute(chain[k]->name);
            if (!level)
                return false;
            MObject ao = toMObject(std::static_pointer_cast<Object>(level));
            // The first level comes from the node, and every later one is a child of the plug so
            // far.
            plug = first ? fn.findPlug(ao, false, &st) : plug.child(ao, &st);
            if (!st || plug.isNull())
                return false;
            first = false;
            // relativeName always names array levels, so an array found in a skipped level means
            // the path did not come from it.
            if (k + 1 < chain.size() && level->array)
                return false; // an array level needs its index in the name
        }
        // The bracketed index belongs to the segment's own attribute, the deepest level just
        // resolved.
        if (index >= 0) {
            plug = plug.elementByLogicalIndex(static_cast<unsigned>(index), &st);
            if (!st)
                return false;
        }
        if (dot == path.size())
            break;
    }
    return !first;
}

// Builds a value for one record and sets it on the plug. Numbers go through setDouble. Strings,
// matrices and meshes become new data values. Plug-in data is created from the registered type id
// and filled by the type's own reader. error receives a reason on failure.
MStatus applyRecord(MPlug& plug, const AttrRecord& rec, std::string& error) {
    switch (rec.kind) {
    case AttrRecord::Number: return plug.setDouble(rec.number);
    case AttrRecord::String: {
        auto v = std::make_shared<StringDataValue>();
        v->value = MString(rec.text.c_str());
        return plug.setMObject(toMObject(std::static_pointer_cast<Object>(v)));
    }
    case AttrRecord::Matrix: {
        // readAscii and setPlugValue accept any number of matrix values, so the count of 16 is
        // checked here.
        if (rec.values.size() != 16) {
            error = "a matrix needs 16 values";
            return MStatus::kInvalidParameter;
        }
        auto v = std::make_shared<MatrixDataValue>();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                v->matrix(i, j) = rec.values[static_cast<size_t>(i * 4 + j)];
        return plug.setMObject(toMObject(std::static_pointer_cast<Object>(v)));
    }
    case AttrRecord::Mesh: {
        auto v = std::make_shared<MeshDataValue>();
        // Points are narrowed to float; geom.create checks them against the face counts and
        // connects and fills error when they disagree.
        std::vector<float> pts(rec.values.begin(), rec.values.end());
        if (!v->geom.create(std::move(pts), rec.counts, rec.connects, &error))
            return MStatus::kInvalidParameter;
        // UVs are assigned only when UV ids are present, using the same face counts as the
        // polygons.
        if (!rec.uvIds.empty()) {
            std::vector<float> u(rec.us.begin(), rec.us.end()), vv(rec.vs.begin(), rec.vs.end());
            if (!v->geom.assignUVs(std::move(u), std::move(vv), rec.counts, rec.uvIds, &error))
                return MStatus::kInvalidParameter;
        }
        return plug.setMObject(toMObject(std::static_pointer_cast<Object>(v)));
    }
    case AttrRecord::PluginData: {
        // The data type is found by the name saved in the file, so the plug-in that registers it
        // must already be loaded.
        const PluginDataType* t = Scene::get().findDataType(rec.dataType);
        if (!t) {
            error = "unknown data type \"" + rec.dataType + "\"";
            return MStatus::kInvalidParameter;
        }
        std::shared_ptr<PluginDataValue> v = createPluginData(t->id);
        if (!v) {
            error = "could not create a \"" + rec.dataType + "\" value";
            return MStatus::kFailure;
        }
        MStatus st;
        // Binary bytes take priority. A record with neither bytes nor ASCII arguments also goes to
        // readBinary, with a length of 0.
        if (!rec.binary.empty() || rec.asciiArgs.empty()) {
            std::istringstream in(rec.binary);
            st = v->data()->readBinary(in, static_cast<unsigned>(rec.binary.size()));
        } else {
            MArgList args;
            args.data().args = rec.asciiArgs;
            // readASCII starts from argument 0 of the saved arguments.
            unsigned last = 0;
            st = v->data()->readASCII(args, last);
        }
        if (!st) {
            error = "the \"" + rec.dataType + "\" value could not be read";
            return st;
        }
        return plug.setMObject(toMObject(std::static_pointer_cast<Object>(v)));
    }
    }
    // Reached only for a kind outside the enum, such as a cast from a damaged value.
    return MStatus::kFailure;
}

// Rebuilds the scene from a model. The checks before the reset (required plug-ins loaded, node
// types and plug-in data types known) change nothing when they fail, and *replaced stays false.
// After the reset, any failure leaves a partial scene with *replaced true, which openScene then
// clears.
MStatus applyScene(const SceneModel& model, std::string& error, bool* replaced) {
    Scene& scene = Scene::get();
    if (replaced)
        *replaced = false;
    for (const auto& req : model.requires) {
        // Only the plug-in's name is checked against the loaded list; the version recorded beside
        // it is not compared.
        if (!PluginManager::get().isLoaded(req.first)) {
            error = "The scene requires the plug-in \"" + req.first +
                    "\", which is not loaded; load it with loadPlugin first";
            return MStatus::kFailure;
        }
    }
    for (const NodeRecord& n : model.nodes) {
        if (!scene.findType(n.type)) {
            error = "Unknown node type \"" + n.type + "\" for node \"" + n.name + "\"";
            return MStatus::kFailure;
        }
        for (const AttrRecord& a : n.attrs) {
            // Plug-in data types are checked up front; attribute paths can only be checked once
            // the nodes exist.
            if (a.kind == AttrRecord::PluginData && !scene.findDataType(a.dataType)) {
                error = "Unknown data type \"" + a.dataType + "\" on \"" + n.name + "." + a.path + "\"";
                return MStatus::kFailure;
            }
        }
    }
    // From here the old scene is gone: undo history is flushed and the scene reset before anything
    // is created.
    UndoQueue::get().flush();
    scene.reset();
    if (replaced)
        *replaced = true;
    // Listeners hear that the selection changed, since the nodes it could refer to were just
    // removed.
    raiseEvent("SelectionChanged");
    // createNode may give a node a different name from the one requested. Parents, attribute
    // targets and connection ends are all looked up through this map.
    std::map<std::string, std::string> names; // name in file -> name in scene
    for (const NodeRecord& n : model.nodes) {
        Node* parent = nullptr;
        if (!n.parent.empty()) {
            auto it = names.find(n.parent);
            // Only nodes created earlier in the model are in the map; any other parent is looked
            // up under its own name in the scene.
            NodePtr p = scene.findNode(it == names.end() ? n.parent : it->second);
            if (!p) {
                error = "Parent \"" + n.parent + "\" of \"" + n.name + "\" does not exist";
                return MStatus::kFailure;
            }
            parent = p.get();
        }
        MStatus st;
        NodePtr created = scene.createNode(n.type, n.name, parent, &st);
        if (!created) {
            error = "Could not create \"" + n.name + "\" of type " + n.type;
            return MStatus::kFailure;
        }
        names[n.name] = created->name();
    }
    // Values are set only after every node exists. The names lookup always finds a node here
    // because every record was created above.
    for (const NodeRecord& n : model.nodes) {
        for (const AttrRecord& a : n.attrs) {
            MPlug plug;
            if (!resolveRelativePlug(names[n.name], a.path, plug)) {
                error = "No attribute \"" + a.path + "\" on \"" + n.name + "\"";
                return MStatus::kFailure;
            }
            std::string why;
            MStatus st = applyRecord(plug, a, why);
            if (!st) {
                error = "Setting \"" + n.name + "." + a.path + "\" failed" + (why.empty() ? "" : ": " + why);
                return st;
            }
        }
    }
    // Splits "node.path" at the first dot and maps the node name through names. Example: with
    // {pCube1 -> pCube2}, "pCube1.tx" gives ("pCube2", "tx"). A name not in the map is used as it
    // stands.
    auto rename = [&](const std::string& plugName) {
        size_t dot = plugName.find('.');
        auto it = names.find(plugName.substr(0, dot));
        return std::make_pair(it == names.end() ? plugName.substr(0, dot) : it->second, plugName.substr(dot + 1));
    };
    // Connections come last, after every stored value has been set.
    for (const auto& c : model.connections) {
        auto s = rename(c.first), d = rename(c.second);
        MPlug src, dst;
        if (!resolveRelativePlug(s.first, s.second, src) || !resolveRelativePlug(d.first, d.second, dst)) {
            error = "Cannot connect \"" + c.first + "\" to \"" + c.second + "\": no such attribute";
            return MStatus::kFailure;
        }
        MStatus st = scene.connect(src.ref(), dst.ref(), true);
        if (!st) {
            error = "Cannot connect \"" + c.first + "\" to \"" + c.second + "\"";
            return st;
        }
    }
    // Loading ends with nothing selected.
    MGlobal::clearSelectionList();
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- setAttr arguments

namespace {

// A plain number or the items of a string array; false at anything that is not a number.
bool argNumbers(const Arg& a, std::vector<double>& out) {
    if (a.kind != Arg::StringArray) {
        double d;
        if (!a.toDouble(d))
            return false;
        out.push_back(d);
        return true;
    }
    for (const std::string& s : a.items) {
        double d;
        if (!Arg::ofString(s).toDouble(d))
            return false;
        out.push_back(d);
    }
    return true;
}

// Flattens all arguments into one list. On failure, out keeps the numbers read before the bad
// argument.
bool argNumbers(const std::vector<Arg>& values, std::vector<double>& out) {
    for (const Arg& a : values)
        if (!argNumbers(a, out))
            return false;
    return true;
}

// A matrix ("matrix": numbers) or mesh ("mesh": {points} {counts} {connects} [{us} {vs} {uvIds}]) value,
// as the setAttr command and the mayaAscii reader receive it.
bool geometryValue(const std::string& type, const std::vector<Arg>& values, AttrRecord& rec, std::string& error) {
    // A matrix takes any count of numbers here; the count of 16 is enforced by applyRecord. A mesh
    // needs three or six string arrays: point coordinates, face counts and connects, optionally
    // followed by us, vs and uvIds.
    if (type == "matrix") {
        rec.kind = AttrRecord::Matrix;
        if (!argNumbers(values, rec.values)) {
            error = "expected numbers";
            return false;
        }
        return true;
    }
    rec.kind = AttrRecord::Mesh;
    if ((values.size() != 3 && values.size() != 6)) {
        error = "a mesh value is {points} {counts} {connects} [{us} {vs} {uvIds}]";
        return false;
    }
    auto doubles = [&](const Arg& a, std::vector<double>& out) {
        return a.kind == Arg::StringArray && argNumbers(a, out);
    };
    // Each item must parse as an integer within int range; "3000000000" is rejected.
    auto ints = [&](const Arg& a, std::vector<int>& out) {
        for (const std::string& s : a.items) {
            long long v;
            if (!Arg::ofString(s).toInt(v) || v < std::numeric_limits<int>::min() ||
                v > std::numeric_limits<int>::max())
                return false;
            out.push_back(static_cast<int>(v));
        }
        // The argument must be a string array, checked after its items.
        return a.kind == Arg::StringArray;
    };
    bool ok = doubles(values[0], rec.values) && ints(values[1], rec.counts) && ints(values[2], rec.connects);
    if (ok && values.size() == 6)
        ok = doubles(values[3], rec.us) && doubles(values[4], rec.vs) && ints(values[5], rec.uvIds);
    if (!ok)
        error = "malformed mesh value";
    return ok;
}

} // namespace

// Sets a plug from typed values. Numeric types, or no type at all, go through setDouble: a
// compound plug needs exactly one number per child (three for a double3 such as translate), and a
// string array counts as one number per item. "string", "matrix" and "mesh" build their records
// here; any other type name is treated as a plug-in data type whose arguments reach the type's
// readASCII through applyRecord.
MStatus setPlugValue(MPlug& plug, const std::string& type, const std::vector<Arg>& values, std::string& error) {
    AttrRecord rec;
    if (type.empty() || type == "double" || type == "double2" || type == "double3" || type == "float3" ||
        type == "long" || type == "bool") {
        std::vector<double> nums;
        if (!argNumbers(values, nums) || nums.empty()) {
            error = "expected numbers";
            return MStatus::kInvalidParameter;
        }
        if (plug.isCompound()) {
            if (nums.size() != plug.numChildren()) {
                error = "expected " + std::to_string(plug.numChildren()) + " values";
                return MStatus::kInvalidParameter;
            }
            for (unsigned i = 0; i < plug.numChildren(); ++i) {
                MStatus st = plug.child(i).setDouble(nums[i]);
                if (!st)
                    return st;
            }
            return MStatus::kSuccess;
        }
        if (nums.size() != 1) {
            error = "expected one value";
            return MStatus::kInvalidParameter;
        }
        return plug.setDouble(nums[0]);
    }
    if (type == "string") {
        // A string value must be one plain argument, not a string array.
        if (values.size() != 1 || values[0].kind == Arg::StringArray) {
            error = "expected one string";
            return MStatus::kInvalidParameter;
        }
        rec.kind = AttrRecord::String;
        rec.text = values[0].text;
    } else if (type == "matrix" || type == "mesh") {
        if (!geometryValue(type, values, rec, error))
            return MStatus::kInvalidParameter;
    } else {
        rec.kind = AttrRecord::PluginData;
        rec.dataType = type;
        rec.asciiArgs = values;
    }
    return applyRecord(plug, rec, error);
}

// ---------------------------------------------------------------- mayaAscii

namespace {

std::string fmt(double v) {
    std::ostringstream os;
    // 17 significant digits are enough for a double to read back as the same value.
    os.precision(17);
    os << v;
    return os.str();
}

template <class T>
std::string list(const std::vector<T>& v) {
    std::string out = "{";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i)
            out += (i % 12 == 0) ? ",\n\t\t" : ", ";
        out += "\"" + fmt(static_cast<double>(v[i])) + "\"";
    }
    return out + "}";
}

// Writes an argument back in the form the parser produced it: string-array items quoted one per
// line, strings quoted only when they were quoted originally, numbers as their text.
std::string argText(const Arg& a) {
    switch (a.kind) {
    case Arg::StringArray: {
        std::string out = "{";
        for (size_t i = 0; i < a.items.size(); ++i)
            out += std::string(i ? ",\n" : "\n") + mel::quote(a.items[i]);
        return out + "}";
    }
    case Arg::String: return a.quoted ? mel::quote(a.text) : a.text;
    default: return a.text;
    }
}

} // namespace

// Renders the model as a statement script: the header, requirements, a createNode for each node
// followed by its setAttr lines, then connectAttr lines. setAttr lines carry no node name, so
// readAscii applies each to the node created just before it.
std::string writeAscii(const SceneModel& model, const std::string& fileName) {
    std::ostringstream os;
    os << "//Maya ASCII 2018 scene\n//Name: " << fileName << "\n//Codeset: UTF-8\n";
    os << "requires maya \"2018\";\n";
    for (const auto& r : model.requires)
        os << "requires " << mel::quote(r.first) << " " << mel::quote(r.second) << ";\n";
    for (const NodeRecord& n : model.nodes) {
        // The node type is written unquoted, while names are quoted.
        os << "createNode " << n.type << " -n " << mel::quote(n.name);
        if (!n.parent.empty())
            os << " -p " << mel::quote(n.parent);
        os << ";\n";
        for (const AttrRecord& a : n.attrs) {
            // The leading '.' marks the path as relative to the node just created; readAscii
            // requires it and strips it.
            os << "\tsetAttr " << mel::quote("." + a.path);
            switch (a.kind) {
            case AttrRecord::Number: os << " " << fmt(a.number); break;
            case AttrRecord::String: os << " -type \"string\" " << mel::quote(a.text); break;
            case AttrRecord::Matrix:
                os << " -type \"matrix\"";
                for (double v : a.values)
                    os << " " << fmt(v);
                break;
            case AttrRecord::Mesh:
                // Three lists, or six when UV ids exist, the two shapes geometryValue accepts.
                os << " -type \"mesh\"\n\t\t" << list(a.values) << "\n\t\t" << list(a.counts) << "\n\t\t"
                   << list(a.connects);
                if (!a.uvIds.empty())
                    os << "\n\t\t" << list(a.us) << "\n\t\t" << list(a.vs) << "\n\t\t" << list(a.uvIds);
                break;
            case AttrRecord::PluginData:
                os << " -type " << mel::quote(a.dataType);
                for (const Arg& arg : a.asciiArgs)
                    os << " " << argText(arg);
                break;
            }
            os << ";\n";
        }
    }
    for (const auto& c : model.connections)
        os << "connectAttr " << mel::quote(c.first) << " " << mel::quote(c.second) << ";\n";
    // The closing line asciiComplete looks for.
    os << "// End of " << fileName << "\n";
    return os.str();
}

namespace {

// A file that starts with the "//Maya ASCII" header was written whole only when it ends with its "// End of" line.
bool asciiComplete(const std::string& text, size_t& lines) {
    // The line count is used only in the truncation message. Text without the ASCII header is
    // passed on, and the parser judges it.
    lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (text.compare(0, 12, "//Maya ASCII") != 0)
        return true;
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return false;
    // The last non-blank line must start with "// End of". Example: text ending "// End of
    // a.ma\n\n" finds the final 'a', then the newline before that line.
    size_t begin = text.rfind('\n', end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return text.compare(begin, 9, "// End of") == 0;
}

} // namespace

// Parses statements into a model. A requires line adds a plug-in requirement, skipping the one
// named maya. A createNode line starts a node record. A setAttr line adds a value to the most
// recent node. A connectAttr line adds a connection, and fileInfo, currentUnit and select lines
// are ignored. Any other command, or a malformed one, fails with its line number in error.
MStatus readAscii(const std::string& text, SceneModel& model, std::string& error) {
    model = SceneModel();
    size_t lines = 0;
    if (!asciiComplete(text, lines)) {
        error =
            "the file is truncated: it ends after line " + std::to_string(lines) + " without its \"// End of\" line";
        return MStatus::kFailure;
    }
    std::vector<mel::Statement> statements;
    try {
        statements = mel::parse(text);
    } catch (const mel::ParseError& e) {
        error = "line " + std::to_string(e.line) + ": " + e.what();
        return MStatus::kFailure;
    }
    auto bad = [&](const mel::Statement& s, const std::string& why) {
        error = "line " + std::to_string(s.line) + ": " + s.command + ": " + why;
        return MStatus::kFailure;
    };
    for (const mel::Statement& s : statements) {
        const auto& a = s.args;
        if (s.command == "requires") {
            if (a.size() < 2)
                return bad(s, "expected a name and a version");
            if (a[0].text != "maya")
            model.requires.emplace_back(a[0].text, a[1].text);
        } else if (s.command == "createNode") {
            if (a.empty())
                return bad(s, "expected a node type");
            NodeRecord n;
            n.type = a[0].text;
            // Flags are read in name/value pairs from the second argument on; a trailing flag with
            // no value is not examined.
            for (size_t i = 1; i + 1 < a.size(); i += 2) {
                if (a[i].text == "-n" || a[i].text == "-name") {
                    n.name = a[i + 1].text;
                } else if (a[i].text == "-p" || a[i].text == "-parent") {
                    n.parent = a[i + 1].text;
                } else {
                    return bad(s, "unexpected " + a[i].text);
                }
            }
            // Nodes are found by name when values, children and connections are applied, so an
            // unnamed node is refused.
            if (n.name.empty())
                return bad(s, "a node needs a name");
            model.nodes.push_back(std::move(n));
        } else if (s.command == "setAttr") {
            if (model.nodes.empty())
                return bad(s, "no node to set");
            AttrRecord rec;
            std::string type;
            std::vector<Arg> values;
            bool havePath = false;
            for (size_t i = 0; i < a.size(); ++i) {
                if (a[i].kind == mel::Token::Flag) {
                    // -type takes the next argument as the value's type. The size, keyable and
                    // lock flags also consume their argument, which is dropped.
                    if ((a[i].text == "-type" || a[i].text == "-typ") && i + 1 < a.size()) {
                        type = a[++i].text;
                    } else if (i + 1 < a.size() &&
                               (a[i].text == "-s" || a[i].text == "-size" || a[i].text == "-k" || a[i].text == "-l" ||
                                a[i].text == "-keyable" || a[i].text == "-lock")) {
                        ++i; // presentation hints, no effect on values
                    } else {
                        return bad(s, "unexpected flag " + a[i].text);
                    }
                    continue;
                }
                // The first argument that is not a flag is the plug path; every later one is a
                // value.
                if (!havePath) {
                    rec.path = a[i].text;
                    havePath = true;
                    continue;
                }
                Arg arg;
                if (a[i].kind == mel::Token::Number) {
                    arg.kind = a[i].isInteger ? Arg::Int : Arg::Double;
                    arg.text = a[i].text;
                } else if (a[i].kind == mel::Token::Array) {
                    arg.kind = Arg::StringArray;
                    arg.items = a[i].items;
                } else {
                    arg = Arg::ofString(a[i].text, a[i].kind == mel::Token::String);
                }
                values.push_back(arg);
            }
            if (!havePath || rec.path.empty() || rec.path[0] != '.')
                return bad(s, "expected a \".attribute\" path");
            rec.path.erase(0, 1);
            if (type.empty()) {
                // Without -type, a setAttr sets exactly one number, so a multi-value setAttr needs
                // a type.
                if (values.size() != 1 || !values[0].toDouble(rec.number))
                    return bad(s, "expected one number");
                rec.kind = AttrRecord::Number;
            } else if (type == "string") {
                if (values.size() != 1)
                    return bad(s, "expected one string");
                rec.kind = AttrRecord::String;
                rec.text = values[0].text;
            } else if (type == "matrix" || type == "mesh") {
                // Parsed through the same path as the setAttr command, on a scratch record.
                rec.kind = type == "matrix" ? AttrRecord::Matrix : AttrRecord::Mesh;
                rec.dataType = type;
                rec.asciiArgs = values;
            } else {
                rec.kind = AttrRecord::PluginData;
                rec.dataType = type;
                rec.asciiArgs = values;
            }
            model.nodes.back().attrs.push_back(std::move(rec));
        } else if (s.command == "connectAttr") {
            std::vector<std::string> plugs;
            for (const auto& t : a)
                if (t.kind != mel::Token::Flag)
                    plugs.push_back(t.text);
            if (plugs.size() != 2)
                return bad(s, "expected two plugs");
            model.connections.emplace_back(plugs[0], plugs[1]);
        } else if (s.command == "fileInfo" || s.command == "currentUnit" || s.command == "select") {
            // Informational statements.
        } else {
            return bad(s, "not a scene statement");
        }
    }
    // Matrix and mesh values were kept as arguments; turn them into values now.
    for (NodeRecord& n : model.nodes) {
        for (AttrRecord& r : n.attrs) {
            if (r.dataType != "matrix" && r.dataType != "mesh")
                continue;
            std::vector<Arg> args;
            args.swap(r.asciiArgs);
            const std::string type = std::move(r.dataType);
            r.dataType.clear();
            std::string why;
            if (!geometryValue(type, args, r, why)) {
                error = "malformed " + type + " value on " + n.name + "." + r.path + ": " + why;
                return MStatus::kFailure;
            }
        }
    }
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- binary

namespace {

// Eight bytes that start every binary scene; openScene checks for them to choose the reader.
const char kMagic[8] = {'M', 'H', 'B', 'S', 'C', 'N', '0', '1'};

// Builds a byte string in little-endian order, byte by byte, so the file does not depend on the
// host's byte order.
class Out {
public:
    // Low byte first: 0x01020304 is written as 04 03 02 01.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            buf.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    // The double's bit pattern, copied into an integer and written as eight little-endian bytes.
    void f64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            buf.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    // A 32-bit length followed by the raw bytes, so strings may contain any byte.
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        buf += s;
    }
    template <class T>
    void nums(const std::vector<T>& v) {
        u32(static_cast<uint32_t>(v.size()));
        for (T x : v)
            f64(static_cast<double>(x));
    }
    // A 4-byte tag, the body length, then the body. Readers skip unknown tags by that length.
    void chunk(const char tag[4], const Out& body) {
        buf.append(tag, 4);
        u32(static_cast<uint32_t>(body.buf.size()));
        buf += body.buf;
    }
    std::string buf;
};

// Reads little-endian values from the range [b, e) of a string it holds by reference, so the
// string must outlive it. Each read checks that enough bytes remain and returns false without
// moving when they do not.
class In {
public:
    In(const std::string& s, size_t b, size_t e) : s_(s), p_(b), e_(e) {}
    bool u32(uint32_t& v) {
        if (e_ - p_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(s_[p_ + i])) << (8 * i);
        p_ += 4;
        return true;
    }
    bool f64(double& d) {
        if (e_ - p_ < 8)
            return false;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(s_[p_ + i])) << (8 * i);
        std::memcpy(&d, &v, 8);
        p_ += 8;
        return true;
    }
    bool str(std::string& out) {
        uint32_t n;
        if (!u32(n) || e_ - p_ < n)
            return false;
        out = s_.substr(p_, n);
        p_ += n;
        return true;
    }
    template <class T>
    bool nums(std::vector<T>& v) {
        uint32_t n;
        // The count is checked against the bytes left before resizing, so a damaged count cannot
        // ask for more elements than the chunk could hold. Example: 20 bytes left allow at most 2
        // values.
        if (!u32(n) || (e_ - p_) / 8 < n)
            return false;
        v.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            double d = 0.0;
            // The length check above guarantees eight bytes for every element, so this read cannot
            // fail.
            f64(d);
            // Integers were written exactly; a fraction, NaN or a value out of range is damage.
            if (std::is_integral<T>::value &&
                !(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  d <= static_cast<double>(std::numeric_limits<T>::max()) && d == std::trunc(d)))
                return false;
            v[i] = static_cast<T>(d);
        }
        return true;
    }
    // True when the chunk's bytes were used up exactly.
    bool done() const { return p_ == e_; }

private:
    const std::string& s_;
    size_t p_, e_;
};

} // namespace

// Writes the tag, then REQU chunks, a NODE chunk followed by one ATTR chunk per value of that
// node, then CONN chunks. The file ends with an empty DONE chunk. ATTR chunks carry no node name;
// the reader attaches each to the NODE before it.
std::string writeBinary(const SceneModel& model) {
    Out file;
    file.buf.append(kMagic, 8);
    for (const auto& r : model.requires) {
        Out b;
        b.str(r.first);
        b.str(r.second);
        file.chunk("REQU", b);
    }
    for (const NodeRecord& n : model.nodes) {
        Out b;
        b.str(n.type);
        b.str(n.name);
        b.str(n.parent);
        file.chunk("NODE", b);
        for (const AttrRecord& a : n.attrs) {
            Out v;
            v.str(a.path);
            // The kind is stored as its enum number; readBinary accepts values up to PluginData.
            v.u32(static_cast<uint32_t>(a.kind));
            switch (a.kind) {
            case AttrRecord::Number: v.f64(a.number); break;
            case AttrRecord::String: v.str(a.text); break;
            case AttrRecord::Matrix: v.nums(a.values); break;
            case AttrRecord::Mesh:
                v.nums(a.values);
                v.nums(a.counts);
                v.nums(a.connects);
                v.nums(a.us);
                v.nums(a.vs);
                v.nums(a.uvIds);
                break;
            case AttrRecord::PluginData:
                v.str(a.dataType);
                v.str(a.binary); // the block writeBinary wrote, with its length
                break;
            }
            file.chunk("ATTR", v);
        }
    }
    for (const auto& c : model.connections) {
        Out b;
        b.str(c.first);
        b.str(c.second);
        file.chunk("CONN", b);
    }
    // The closing chunk: a file cut short at a chunk boundary lacks it.
    file.chunk("DONE", Out());
    return file.buf;
}

// Reads chunks in order, each an 8-byte header (tag and body length) followed by its body. REQU,
// NODE, ATTR and CONN bodies must parse and be consumed exactly; other tags are skipped by their
// length. DONE must be the last chunk, and a file without it is reported as truncated.
MStatus readBinary(const std::string& bytes, SceneModel& model, std::string& error) {
    model = SceneModel();
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
        error = "not a mayahost binary scene";
        return MStatus::kFailure;
    }
    size_t pos = 8;
    bool closed = false;
    while (pos < bytes.size()) {
        if (closed) {
            error = "data after the closing chunk at byte " + std::to_string(pos);
            return MStatus::kFailure;
        }
        // Example: 5 bytes left at a chunk boundary cannot hold the 4-byte tag and 4-byte length.
        if (bytes.size() - pos < 8) {
            error = "truncated chunk header at byte " + std::to_string(pos);
            return MStatus::kFailure;
        }
        std::string tag = bytes.substr(pos, 4);
        In h(bytes, pos + 4, pos + 8);
        uint32_t len = 0;
        h.u32(len);
        const size_t begin = pos + 8;
        // Compared as remaining bytes, so a length near 2^32 cannot overflow the end position.
        if (bytes.size() - begin < len) {
            error = "chunk " + tag + " runs past the end of the file";
            return MStatus::kFailure;
        }
        In in(bytes, begin, begin + len);
        bool ok = true;
        if (tag == "REQU") {
            std::pair<std::string, std::string> r;
            ok = in.str(r.first) && in.str(r.second);
            model.requires.push_back(r);
        } else if (tag == "NODE") {
            NodeRecord n;
            ok = in.str(n.type) && in.str(n.name) && in.str(n.parent);
            model.nodes.push_back(std::move(n));
        } else if (tag == "ATTR") {
            AttrRecord a;
            uint32_t kind = 0;
            // An ATTR needs a NODE before it and a kind within the enum.
            ok = !model.nodes.empty() && in.str(a.path) && in.u32(kind) && kind <= AttrRecord::PluginData;
            if (ok) {
                a.kind = static_cast<AttrRecord::Kind>(kind);
                switch (a.kind) {
                case AttrRecord::Number: ok = in.f64(a.number); break;
                case AttrRecord::String: ok = in.str(a.text); break;
                case AttrRecord::Matrix: ok = in.nums(a.values); break;
                case AttrRecord::Mesh:
                    ok = in.nums(a.values) && in.nums(a.counts) && in.nums(a.connects) && in.nums(a.us) &&
                         in.nums(a.vs) && in.nums(a.uvIds);
                    break;
                case AttrRecord::PluginData: ok = in.str(a.dataType) && in.str(a.binary); break;
                }
            }
            if (ok)
                model.nodes.back().attrs.push_back(std::move(a));
        } else if (tag == "CONN") {
            std::pair<std::string, std::string> c;
            ok = in.str(c.first) && in.str(c.second);
            model.connections.push_back(c);
        } else if (tag == "DONE") {
            closed = true;
        } // unknown chunks are skipped
        // Only the four record chunks are checked; a DONE or unknown chunk with leftover bytes is
        // accepted.
        if (!ok || !in.done()) {
            if (tag == "REQU" || tag == "NODE" || tag == "ATTR" || tag == "CONN") {
                error = "malformed " + tag + " chunk at byte " + std::to_string(pos);
                return MStatus::kFailure;
            }
        }
        pos = begin + len;
    }
    if (!closed) {
        error = "the file is truncated: it ends at byte " + std::to_string(bytes.size()) + " without its closing chunk";
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- files

namespace {
MStatus writeScene(const std::string& path, DataForm form, std::string& error);
} // namespace

// Callbacks hear the save before the scene is captured and after the file is written.
MStatus saveScene(const std::string& path, DataForm form, std::string& error) {
    // Listeners hear kAfterSave even when writing failed.
    raiseSceneMessage(MSceneMessage::kBeforeSave);
    MStatus st = writeScene(path, form, error);
    raiseSceneMessage(MSceneMessage::kAfterSave);
    return st;
}

namespace {
// Captures first, so nothing is opened or truncated when capture fails. A write cut short leaves a
// file without its closing line or chunk, which the readers report as truncated.
MStatus writeScene(const std::string& path, DataForm form, std::string& error) {
    SceneModel model;
    MStatus st = captureScene(form, model, error);
    if (!st)
        return st;
    // The part after the last '/', e.g. "a.ma" from "/tmp/a.ma"; with no slash, npos + 1 wraps to
    // 0 and the whole path is used.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string bytes = form == DataForm::Ascii ? writeAscii(model, name) : writeBinary(model);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "Cannot write \"" + path + "\"";
        return MStatus::kFailure;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        error = "Writing \"" + path + "\" failed";
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}
} // namespace

// Reads the whole file and chooses the reader by its first eight bytes: the binary tag, otherwise
// text. It then applies the model. Read errors leave the current scene untouched. An apply failure
// after the reset empties the scene and sets *sceneCleared. Every error is prefixed with the
// quoted path.
MStatus openScene(const std::string& path, std::string& error, bool* sceneCleared) {
    if (sceneCleared)
        *sceneCleared = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open \"" + path + "\"";
        return MStatus::kNotFound;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    SceneModel model;
    // For a file shorter than eight bytes, compare looks at fewer bytes and never matches, so the
    // text reader runs.
    MStatus st = bytes.compare(0, 8, std::string(kMagic, 8)) == 0 ? readBinary(bytes, model, error)
                                                                  : readAscii(bytes, model, error);
    if (!st) {
        error = "\"" + path + "\": " + error;
        return st;
    }
    bool replaced = false;
    st = applyScene(model, error, &replaced);
    if (!st) {
        error = "\"" + path + "\": " + error;
        // A failure after the old scene was replaced leaves a partial scene: clear it rather than keep half a file.
        if (replaced) {
            Scene::get().reset();
            raiseEvent("SelectionChanged");
            error += "; the scene was not loaded and is now empty";
            if (sceneCleared)
                *sceneCleared = true;
        }
    }
    return st;
}

} // namespace mh
