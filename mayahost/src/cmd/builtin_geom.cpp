// Built-in geometry commands: polygon primitives, skin binding, skin weights, soft selection.
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MGlobal.h>

#include "cmd/args.h"
#include "cmd/builtin.h"
#include "deform/bind.h"
#include "geom/mesh_node.h"
#include "geom/primitives.h"
#include "geom/soft_selection.h"

#include <cmath>
#include <functional>
#include <map>

namespace mh {
namespace {

// ---------------------------------------------------------------- primitives

class PolyCommand : public BuiltinCommand {
public:
    bool isUndoable() const override { return true; }
    // Undo keeps the new nodes aside; redo puts the same nodes back.
    MStatus undoIt() override {
        // Records the selection as it stands at undo time into after_ before putting back the
        // pre-create selection, so a later redo restores whatever was selected just before the
        // undo.
        MGlobal::getActiveSelectionList(after_);
        MGlobal::setActiveSelectionList(before_);
        // RemovedNodes only removes a live node and keeps the Scene::Removal, so the same
        // transform object can be put back by redo rather than a new one being created.
        removed_.remove(transform_);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        // restoreAll empties the stored removals, so the next undo removes the transform again and
        // records a fresh removal.
        removed_.restoreAll();
        MGlobal::setActiveSelectionList(after_);
        return MStatus::kSuccess;
    }

protected:
    // Maya's default names: base1, base2, ... with the shape baseShapeN.
    MStatus create(const std::string& base, MeshGeometry geom) {
        // Taken before any node is created, so undoIt can return to the selection that existed
        // before this command.
        MGlobal::getActiveSelectionList(before_);
        // An empty -n value is treated like no -n at all and falls back to the numbered default
        // name.
        std::string name = flag("-n") ? str("-n") : std::string();
        if (name.empty()) {
            // Tries base1, base2, ... and keeps the first name no node has yet; e.g. with pCube1
            // and pCube2 present, the cube is named pCube3.
            for (int i = 1;; ++i) {
                name = base + std::to_string(i);
                if (!Scene::get().findNode(name))
                    break;
            }
        }
        NodePtr xf;
        // createMeshObject returns the shape and hands back the transform through xf; the command
        // fails if either is missing.
        NodePtr shape = createMeshObject(name, std::move(geom), &xf);
        if (!shape || !xf)
            return fail("Could not create " + name);
        // Recorded only after a successful creation, so undoIt has a transform to remove.
        transform_ = xf;
        // The active selection is replaced by the new transform alone.
        MSelectionList sl;
        sl.add(toMObject(xf));
        MGlobal::setActiveSelectionList(sl);
        // The result is a two-element array: transform name first, then shape name, taken from the
        // nodes themselves.
        MStringArray out;
        out.append(MString(xf->name().c_str()));
        out.append(MString(shape->name().c_str()));
        setResult(out);
        return MStatus::kSuccess;
    }
    // Falls back to def when the flag was not given on the command line.
    double dblOr(const char* f, double def) const { return flag(f) ? dbl(f) : def; }
    int intOr(const char* f, int def) const { return flag(f) ? integer(f) : def; }
    // Fails with kInvalidParameter on the first value below 1; zero or negative divisions never
    // reach the mesh builders.
    MStatus checkDivisions(std::initializer_list<int> values) {
        for (int v : values)
            if (v < 1)
                return fail("Subdivisions must be at least 1", MStatus::kInvalidParameter);
        return MStatus::kSuccess;
    }

    // The created transform; undo removes it and redo restores it from removed_.
    NodePtr transform_;
    // before_ is the selection before creation, and after_ is the selection captured at undo time
    // for redo.
    MSelectionList before_, after_;
    RemovedNodes removed_;
};

class PolyPlaneCmd : public PolyCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-w", "-width", MSyntax::kDouble);
        s.addFlag("-h", "-height", MSyntax::kDouble);
        s.addFlag("-sx", "-subdivisionsX", MSyntax::kLong);
        s.addFlag("-sy", "-subdivisionsY", MSyntax::kLong);
        s.addFlag("-n", "-name", MSyntax::kString);
        return s;
    }
    MStatus run() override {
        // Defaults to a 10 by 10 grid when -sx or -sy is absent.
        const int sx = intOr("-sx", 10), sy = intOr("-sy", 10);
        MStatus st = checkDivisions({sx, sy});
        if (!st)
            return st;
        // Width and height default to 1.0 when not given.
        return create("pPlane", makePolyPlane(dblOr("-w", 1.0), dblOr("-h", 1.0), sx, sy));
    }
};

class PolyCubeCmd : public PolyCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-w", "-width", MSyntax::kDouble);
        s.addFlag("-h", "-height", MSyntax::kDouble);
        s.addFlag("-d", "-depth", MSyntax::kDouble);
        s.addFlag("-sx", "-subdivisionsX", MSyntax::kLong);
        s.addFlag("-sy", "-subdivisionsY", MSyntax::kLong);
        s.addFlag("-sz", "-subdivisionsZ", MSyntax::kLong);
        s.addFlag("-n", "-name", MSyntax::kString);
        return s;
    }
    MStatus run() override {
        // Defaults to one subdivision per side along each axis.
        const int sx = intOr("-sx", 1), sy = intOr("-sy", 1), sz = intOr("-sz", 1);
        MStatus st = checkDivisions({sx, sy, sz});
        if (!st)
            return st;
        // Each dimension defaults to 1.0 when its flag is absent.
        return create("pCube", makePolyCube(dblOr("-w", 1.0), dblOr("-h", 1.0), dblOr("-d", 1.0), sx, sy, sz));
    }
};

class PolyCylinderCmd : public PolyCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-r", "-radius", MSyntax::kDouble);
        s.addFlag("-h", "-height", MSyntax::kDouble);
        s.addFlag("-sx", "-subdivisionsX", MSyntax::kLong);
        s.addFlag("-sy", "-subdivisionsY", MSyntax::kLong);
        s.addFlag("-ax", "-axis", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.addFlag("-n", "-name", MSyntax::kString);
        return s;
    }
    MStatus run() override {
        // Defaults to 20 sides around the axis and 1 along it.
        const int sx = intOr("-sx", 20), sy = intOr("-sy", 1);
        MStatus st = checkDivisions({sx, sy});
        if (!st)
            return st;
        // Checked after checkDivisions, so sx values of 1 and 2 pass the general check and then
        // fail here.
        if (sx < 3)
            return fail("A cylinder needs at least 3 subdivisions around its axis", MStatus::kInvalidParameter);
        // The axis defaults to +Y; a given axis is only tested for zero length here, not rescaled.
        double axis[3] = {0.0, 1.0, 0.0};
        if (flag("-ax")) {
            for (unsigned i = 0; i < 3; ++i)
                axis[i] = dbl("-ax", i);
            // Rejects a vector such as (0, 0, 0), whose length is below 1e-12.
            if (std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]) < 1e-12)
                return fail("The cylinder axis must not be zero", MStatus::kInvalidParameter);
        }
        // Radius defaults to 1.0 and height to 2.0.
        return create("pCylinder", makePolyCylinder(dblOr("-r", 1.0), dblOr("-h", 2.0), sx, sy, axis));
    }
};

class PolySphereCmd : public PolyCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-r", "-radius", MSyntax::kDouble);
        s.addFlag("-sx", "-subdivisionsX", MSyntax::kLong);
        s.addFlag("-sy", "-subdivisionsY", MSyntax::kLong);
        s.addFlag("-n", "-name", MSyntax::kString);
        return s;
    }
    MStatus run() override {
        const int sx = intOr("-sx", 20), sy = intOr("-sy", 20);
        // The sphere skips checkDivisions and applies its own minimums; e.g. -sx 2 or -sy 1 fail
        // with kInvalidParameter.
        if (sx < 3 || sy < 2)
            return fail("A sphere needs at least 3 subdivisions around its axis and 2 along it",
                        MStatus::kInvalidParameter);
        return create("pSphere", makePolySphere(dblOr("-r", 1.0), sx, sy));
    }
};

// ---------------------------------------------------------------- skinCluster

class SkinClusterCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-tsb", "-toSelectedBones");
        s.addFlag("-mi", "-maximumInfluences", MSyntax::kLong);
        s.addFlag("-n", "-name", MSyntax::kString);
        // Objects are free strings, and the active selection is used when none are given.
        s.setObjectType(MSyntax::kStringObjects);
        s.useSelectionAsDefault(true);
        return s;
    }
    // Only a run that produced a skinCluster is undoable; a failed bind leaves nothing to undo.
    bool isUndoable() const override { return bound_.skinCluster != nullptr; }
    MStatus run() override {
        // Clears data kept from an earlier undo before a fresh bind.
        unbinding_ = Unbinding();
        std::vector<NodePtr> joints;
        NodePtr mesh;
        for (const std::string& name : objectNames()) {
            // Drops any component suffix, so "pSphere1.vtx[0:5]" is looked up as "pSphere1".
            NodePtr n = Scene::get().findNode(name.substr(0, name.find('.')));
            if (!n)
                return fail("No object matches name: " + name, MStatus::kInvalidParameter);
            // Joints are collected in the order given; the first non-joint becomes the mesh and a
            // second non-joint fails the command.
            if (toMObject(n).hasFn(MFn::kJoint)) {
                joints.push_back(n);
            } else if (!mesh) {
                mesh = n;
            } else {
                return fail("skinCluster binds one mesh; also given: " + name, MStatus::kInvalidParameter);
            }
        }
        if (!mesh)
            return fail("skinCluster needs a mesh to bind", MStatus::kInvalidParameter);
        joints_ = joints;
        mesh_ = mesh;
        options_.name = flag("-n") ? str("-n") : std::string();
        // At most 5 influences per vertex unless -mi says otherwise.
        options_.maxInfluences = flag("-mi") ? integer("-mi") : 5;
        std::string error;
        bound_ = bindSkin(joints_, mesh_, options_, &error);
        // bindSkin signals failure with a null skinCluster; an empty error string is replaced by a
        // generic message.
        if (!bound_.skinCluster)
            return fail(error.empty() ? std::string("binding failed") : error);
        MStringArray out;
        out.append(MString(bound_.skinCluster->name().c_str()));
        setResult(out);
        return MStatus::kSuccess;
    }
    // Undo keeps the skinCluster and Orig shape aside; redo puts the same nodes back with their data.
    MStatus redoIt() override {
        // Rebinds from the data kept by undoIt, then drops that data so it is not reused.
        rebindSkin(unbinding_);
        unbinding_ = Unbinding();
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        // Unbinds while keeping the skinCluster and its data in unbinding_ for redoIt.
        unbinding_ = unbindSkinKeeping(bound_);
        return MStatus::kSuccess;
    }

private:
    std::vector<NodePtr> joints_;
    NodePtr mesh_;
    BindOptions options_;
    BindResult bound_;
    Unbinding unbinding_;
};

// ---------------------------------------------------------------- skinPercent

class SkinPercentCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        // Query mode is enabled, so -q is accepted and db_.isQuery() reports it.
        s.enableQuery(true);
        // Each -tv use is an influence name and a weight; the flag may repeat to set several
        // influences at once.
        s.addFlag("-tv", "-transformValue", MSyntax::kString, MSyntax::kDouble);
        s.makeFlagMultiUse("-tv");
        s.addFlag("-t", "-transform", MSyntax::kString);
        s.addFlag("-v", "-value");
        s.addFlag("-nrm", "-normalize", MSyntax::kBoolean);
        s.addFlag("-ib", "-ignoreBelow", MSyntax::kDouble);
        s.makeFlagQueryWithFullArgs("-ib", false);
        // At least two objects: the skinCluster first, then the mesh or its vertices.
        s.setObjectType(MSyntax::kStringObjects, 2);
        return s;
    }
    // Queries never change weights, and an edit is undoable only once run has stored the old
    // weights.
    bool isUndoable() const override { return !db_.isQuery() && old_.length() > 0; }

    // As in Maya, -transform NAME before -query asks for that influence's weight, while -transform
    // after -query (without a name) lists the influences.
    MStatus doIt(const MArgList& args) override {
        // Scans the raw arguments: a -t/-transform seen before -q is removed together with the
        // next argument, which is stored in queryTransform_; after -q it is kept for the parser.
        // E.g. "-t joint1 -q skin1 pCube1.vtx[0]" leaves "-q skin1 pCube1.vtx[0]" with
        // queryTransform_ "joint1".
        const std::vector<Arg>& a = args.data().args;
        std::vector<Arg> kept;
        bool queried = false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].isFlag() && (a[i].text == "-q" || a[i].text == "-query"))
                queried = true;
            if (!queried && a[i].isFlag() && (a[i].text == "-t" || a[i].text == "-transform") && i + 1 < a.size()) {
                queryTransform_ = a[i + 1].text;
                ++i;
                continue;
            }
            kept.push_back(a[i]);
        }
        MArgList rest;
        rest.data().args = kept;
        return BuiltinCommand::doIt(rest);
    }

    MStatus run() override {
        auto names = objectNames();
        MSelectionList sl;
        MObject skinObj;
        // The first object must resolve to a skinCluster node, otherwise the command fails.
        if (!sl.add(MString(names[0].c_str())) || !sl.getDependNode(0, skinObj) ||
            !skinObj.hasFn(MFn::kSkinClusterFilter))
            return fail("\"" + names[0] + "\" is not a skinCluster", MStatus::kInvalidParameter);
        skinName_ = names[0];
        MFnSkinCluster fn(skinObj);
        MDagPathArray infs;
        // Influence names are stored in influence-index order, which is the order of each vertex's
        // weights from getWeights.
        fn.influenceObjects(infs);
        for (unsigned i = 0; i < infs.length(); ++i)
            influenceNames_.push_back(infs[i].partialPathName().asChar());

        // Vertices from the remaining objects.
        MSelectionList comps;
        for (size_t i = 1; i < names.size(); ++i)
            if (!comps.add(MString(names[i].c_str())))
                return fail("No object matches name: " + names[i], MStatus::kInvalidParameter);
        // The remaining names must add up to exactly one selection item, so they must all name the
        // same mesh.
        if (comps.length() != 1)
            return fail("skinPercent works on the vertices of one mesh", MStatus::kInvalidParameter);
        MObject comp;
        if (!comps.getDagPath(0, path_, comp))
            return fail("\"" + names[1] + "\" is not a mesh", MStatus::kInvalidParameter);
        // A transform name is moved down to its shape, whose name is stored for write.
        path_.extendToShape();
        shapeName_ = path_.partialPathName().asChar();
        // A mesh given without components stands for all of its vertices, from 0 to numVertices -
        // 1.
        if (comp.isNull()) {
            MFnMesh mesh(path_);
            MFnSingleIndexedComponent c;
            comp = c.create(MFn::kMeshVertComponent);
            for (int v = 0; v < mesh.numVertices(); ++v)
                c.addElement(v);
        }
        // Edge or face components are rejected; only vertices carry weights here.
        if (!comp.hasFn(MFn::kMeshVertComponent))
            return fail("skinPercent needs vertices", MStatus::kInvalidParameter);
        comp_ = comp;
        MDoubleArray w;
        unsigned count = 0;
        // w receives count weights per vertex, vertex after vertex; the call fails when this
        // skinCluster does not deform the mesh.
        MStatus st = fn.getWeights(path_, comp_, w, count);
        if (!st)
            return fail("\"" + names[1] + "\" is not deformed by " + names[0], MStatus::kInvalidParameter);

        // With no -ib the threshold is -1, so every weight, zeros included, passes the "> below"
        // tests.
        const double below = flag("-ib") ? dbl("-ib") : -1.0;
        // Vertex count is the flat length divided by the influences per vertex, e.g. 12 weights
        // over 4 influences gives 3 vertices; count 0 gives 0.
        const unsigned verts = count ? w.length() / count : 0;
        if (db_.isQuery()) {
            if (!queryTransform_.empty()) {
                int inf = influenceIndex(queryTransform_);
                if (inf < 0)
                    return fail("\"" + queryTransform_ + "\" is not an influence of " + names[0],
                                MStatus::kInvalidParameter);
                // One value: the weight of that influence (of the first vertex, as Maya does for one vertex).
                setResult(verts ? w[static_cast<unsigned>(inf)] : 0.0);
            } else if (flag("-v")) {
                MDoubleArray out;
                // Returns the first vertex's weights above the threshold, in influence order;
                // nothing when there are no vertices.
                for (unsigned i = 0; i < count && verts; ++i)
                    if (w[i] > below)
                        out.append(w[i]);
                setResult(out);
            } else if (flag("-t")) {
                // Influences (of the given vertices) with a weight above the threshold.
                MStringArray out;
                // An influence is listed when any vertex weights it above the threshold; with no
                // -ib every influence is listed.
                for (unsigned i = 0; i < count; ++i) {
                    bool used = false;
                    for (unsigned v = 0; v < verts; ++v)
                        used = used || w[v * count + i] > below;
                    if (used || below < 0)
                        out.append(MString(influenceNames_[i].c_str()));
                }
                setResult(out);
            } else {
                return fail("skinPercent -q needs -value or -transform", MStatus::kInvalidParameter);
            }
            return MStatus::kSuccess;
        }

        // Edit: -tv pairs, then normalisation (on unless -normalize false).
        std::map<int, double> set;
        // Later -tv uses for the same influence overwrite earlier ones in the map.
        for (unsigned k = 0; k < db_.numberOfFlagUses("-tv"); ++k) {
            MArgList use;
            db_.getFlagArgumentList("-tv", k, use);
            int inf = influenceIndex(use.asString(0).asChar());
            if (inf < 0)
                return fail("\"" + std::string(use.asString(0).asChar()) + "\" is not an influence of " + names[0],
                            MStatus::kInvalidParameter);
            // Any negative -tv weight fails the whole command before anything is written.
            set[inf] = use.asDouble(1);
            if (set[inf] < 0.0)
                return fail("Weights cannot be negative", MStatus::kInvalidParameter);
        }
        const bool normalize = flag("-nrm") ? boolean("-nrm") : true;
        if (set.empty() && !normalize && !flag("-nrm"))
            return MStatus::kSuccess;
        // Starts from the current weights; only named influences are overwritten here.
        MDoubleArray next(w);
        for (unsigned v = 0; v < verts; ++v) {
            // given sums the new values of named influences and others sums the old weights of the
            // unnamed ones, per vertex.
            double given = 0.0, others = 0.0;
            for (unsigned i = 0; i < count; ++i) {
                auto it = set.find(static_cast<int>(i));
                if (it != set.end()) {
                    next[v * count + i] = it->second;
                    given += it->second;
                } else {
                    others += next[v * count + i];
                }
            }
            if (!normalize)
                continue;
            // The named influences keep their values and the others share what is left in their old
            // proportions. When nothing is left to share (the named ones reach 1, or the others are all
            // zero) the others drop to 0 and the named ones are scaled to sum to 1.
            const bool share = given < 1.0 && others > 0.0;
            for (unsigned i = 0; i < count; ++i) {
                double& x = next[v * count + i];
                const bool named = set.count(static_cast<int>(i)) > 0;
                if (share) {
                    if (!named)
                        x = x * (1.0 - given) / others;
                } else if (!named) {
                    x = 0.0;
                } else if (given > 0.0) {
                    x /= given;
                }
            }
        }
        // The full before and after arrays are kept, so undo and redo are plain rewrites.
        old_ = w;
        new_ = next;
        count_ = count;
        return write(new_);
    }
    MStatus undoIt() override { return write(old_); }
    MStatus redoIt() override { return write(new_); }

private:
    // Matches the stored partial path or its last '|' segment; with no '|' the find returns npos,
    // npos + 1 is 0, and the whole name is compared. The first match wins.
    int influenceIndex(const std::string& name) const {
        for (size_t i = 0; i < influenceNames_.size(); ++i) {
            const std::string& full = influenceNames_[i];
            if (full == name || full.substr(full.find_last_of('|') + 1) == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    // By name: undo and redo of the commands before this one may have made the nodes anew.
    MStatus write(const MDoubleArray& values) {
        MSelectionList sl;
        MObject skin;
        if (!sl.add(MString(skinName_.c_str())) || !sl.getDependNode(0, skin) || !sl.add(MString(shapeName_.c_str())) ||
            !sl.getDagPath(1, path_))
            return fail("The skinCluster or mesh of this skinPercent is gone");
        MFnSkinCluster fn(skin);
        MIntArray infs;
        // Influence indices 0 to count_-1, matching the per-vertex layout of values.
        for (unsigned i = 0; i < count_; ++i)
            infs.append(static_cast<int>(i));
        // Normalisation is off here because run has already computed the final values; the
        // const_cast only fits setWeights' non-const parameter.
        MStatus st = fn.setWeights(path_, comp_, infs, const_cast<MDoubleArray&>(values), false, nullptr);
        if (!st)
            return fail("Setting the weights failed");
        return st;
    }

    std::string queryTransform_;
    std::string skinName_, shapeName_;
    MDagPath path_;
    MObject comp_;
    std::vector<std::string> influenceNames_;
    MDoubleArray old_, new_;
    unsigned count_ = 0;
};

// ---------------------------------------------------------------- soft selection settings

class SoftSelectCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.addFlag("-sse", "-softSelectEnabled", MSyntax::kBoolean);
        s.addFlag("-ssd", "-softSelectDistance", MSyntax::kDouble);
        return s;
    }
    MStatus run() override {
        // Writes go straight to the shared softSelectSettings() record, so other code reads the
        // new values at once.
        SoftSelectSettings& ss = softSelectSettings();
        if (db_.isQuery()) {
            // A query answers only the first flag present, -sse before -ssd.
            if (flag("-sse")) {
                setResult(ss.enabled);
            } else if (flag("-ssd")) {
                setResult(ss.distance);
            } else {
                return fail("softSelect -q needs -softSelectEnabled or -softSelectDistance",
                            MStatus::kInvalidParameter);
            }
            return MStatus::kSuccess;
        }
        // Validated before any assignment, so a negative distance also leaves -sse unapplied.
        if (flag("-ssd") && dbl("-ssd") < 0.0)
            return fail("The falloff distance cannot be negative", MStatus::kInvalidParameter);
        if (flag("-sse"))
            ss.enabled = boolean("-sse");
        if (flag("-ssd"))
            ss.distance = dbl("-ssd");
        return MStatus::kSuccess;
    }
};

class SymmetricModellingCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.addFlag("-s", "-symmetry", MSyntax::kBoolean);
        s.addFlag("-ax", "-axis", MSyntax::kString);
        s.addFlag("-t", "-tolerance", MSyntax::kDouble);
        return s;
    }
    MStatus run() override {
        SoftSelectSettings& ss = softSelectSettings();
        // symmetryAxis indexes this table: 0 for x, 1 for y, 2 for z; this command only ever
        // stores those three values.
        static const char* axes[3] = {"x", "y", "z"};
        if (db_.isQuery()) {
            if (flag("-s")) {
                setResult(ss.symmetry);
            } else if (flag("-ax")) {
                setResult(MString(axes[ss.symmetryAxis]));
            } else if (flag("-t")) {
                setResult(ss.symmetryTolerance);
            } else {
                return fail("symmetricModelling -q needs -symmetry, -axis or -tolerance", MStatus::kInvalidParameter);
            }
            return MStatus::kSuccess;
        }
        if (flag("-ax")) {
            const std::string a = str("-ax");
            int found = -1;
            // The match is exact and case-sensitive, so "X" is rejected.
            for (int i = 0; i < 3; ++i)
                if (a == axes[i])
                    found = i;
            // An unknown axis fails before -s and -t are applied, leaving the settings unchanged.
            if (found < 0)
                return fail("The symmetry axis is x, y or z", MStatus::kInvalidParameter);
            ss.symmetryAxis = found;
        }
        if (flag("-s"))
            ss.symmetry = boolean("-s");
        if (flag("-t"))
            ss.symmetryTolerance = dbl("-t");
        return MStatus::kSuccess;
    }
};

// Each CommandRegistrar ties a command name to its factory and syntax function; the r names sit in
// the anonymous namespace, so each file can reuse them.
CommandRegistrar r6("softSelect", makeCommand<SoftSelectCmd>, SoftSelectCmd::syntax);
CommandRegistrar r7("symmetricModelling", makeCommand<SymmetricModellingCmd>, SymmetricModellingCmd::syntax);
CommandRegistrar r1("polyPlane", makeCommand<PolyPlaneCmd>, PolyPlaneCmd::syntax);
CommandRegistrar r2("polyCube", makeCommand<PolyCubeCmd>, PolyCubeCmd::syntax);
CommandRegistrar r3("polyCylinder", makeCommand<PolyCylinderCmd>, PolyCylinderCmd::syntax);
CommandRegistrar r4("skinCluster", makeCommand<SkinClusterCmd>, SkinClusterCmd::syntax);
CommandRegistrar r5("skinPercent", makeCommand<SkinPercentCmd>, SkinPercentCmd::syntax);
CommandRegistrar r8("polySphere", makeCommand<PolySphereCmd>, PolySphereCmd::syntax);

} // namespace
} // namespace mh
