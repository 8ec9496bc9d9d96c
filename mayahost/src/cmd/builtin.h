// Shared helpers of the built-in commands.
#pragma once

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MSyntax.h>

#include "cmd/runtime.h"
#include "core/scene.h"

#include <string>
#include <vector>

namespace mh {

// Nodes a command took out of the scene, kept alive with their connections and data so that undo or redo can put
// the very same node objects back, as Maya does.
class RemovedNodes {
public:
    void remove(const NodePtr& node) {
        if (node && node->alive())
            removals_.push_back(Scene::get().removeNode(node));
    }
    // Puts everything back, last removed first.
    void restoreAll() {
        for (auto it = removals_.rbegin(); it != removals_.rend(); ++it)
            Scene::get().restore(*it);
        removals_.clear();
    }

private:
    std::vector<Scene::Removal> removals_;
};

// Base of the built-in commands: parses with the registered syntax and reports failures as
// displayed errors with a failing status.
class BuiltinCommand : public MPxCommand {
public:
    MStatus doIt(const MArgList& args) override {
        MStatus st;
        db_ = MArgDatabase(syntax(), args, &st);
        if (!st)
            return st;
        return run();
    }

protected:
    virtual MStatus run() = 0;
    MStatus fail(const std::string& message, MStatus::MStatusCode code = MStatus::kFailure) {
        displayError(MString(message.c_str()));
        MStatus st(code);
        st.setErrorString(MString(message.c_str()));
        return st;
    }
    std::vector<std::string> objectNames() const {
        MStringArray a;
        db_.getObjects(a);
        std::vector<std::string> out;
        for (unsigned i = 0; i < a.length(); ++i)
            out.push_back(a[i].asChar());
        return out;
    }
    bool flag(const char* f) const { return db_.isFlagSet(f); }
    double dbl(const char* f, unsigned i = 0) const { return db_.flagArgumentDouble(f, i); }
    int integer(const char* f, unsigned i = 0) const { return db_.flagArgumentInt(f, i); }
    std::string str(const char* f, unsigned i = 0) const { return db_.flagArgumentString(f, i).asChar(); }
    bool boolean(const char* f, unsigned i = 0) const { return db_.flagArgumentBool(f, i); }

    MArgDatabase db_;
};

// "node.attr[2].child" to a plug; false when the node or attribute does not exist.
bool findPlug(const std::string& name, MPlug& plug);
NodePtr findNodeOrFail(const std::string& name);

template <class T>
MPxCommand* makeCommand() {
    return new T;
}

} // namespace mh
