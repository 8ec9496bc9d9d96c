// Built-in commands: undo/redo, plug-ins, scene files, setAttr, hotkey sets, messages and the
// script-callback record.
#include <maya/MGlobal.h>

#include "cmd/builtin.h"
#include "core/events.h"
#include "plugin/plugins.h"
#include "scene/scene_io.h"

#include <map>
#include <set>

namespace mh {
namespace {

class UndoCmd : public BuiltinCommand {
public:
    static MSyntax syntax() { return MSyntax(); }
    MStatus run() override {
        std::string label;
        bool any = false;
        // The queue reports through any whether there was an entry to undo, and gives its label
        // for the messages.
        MStatus st = UndoQueue::get().undo(label, any);
        // An empty queue is not an error: a warning and a success status.
        if (!any) {
            displayWarning("There are no more commands to undo.");
            return MStatus::kSuccess;
        }
        if (!st)
            return fail("Undo of \"" + label + "\" failed");
        displayInfo(MString(("// Undo: " + label + " //").c_str()));
        return MStatus::kSuccess;
    }
};

class RedoCmd : public BuiltinCommand {
public:
    static MSyntax syntax() { return MSyntax(); }
    MStatus run() override {
        std::string label;
        bool any = false;
        // Mirrors undo: any is false when nothing is left to redo.
        MStatus st = UndoQueue::get().redo(label, any);
        if (!any) {
            displayWarning("There are no more commands to redo.");
            return MStatus::kSuccess;
        }
        if (!st)
            return fail("Redo of \"" + label + "\" failed");
        displayInfo(MString(("// Redo: " + label + " //").c_str()));
        return MStatus::kSuccess;
    }
};

class LoadPluginCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-q", "-quiet");
        // At least one plug-in name is required.
        s.setObjectType(MSyntax::kStringObjects, 1);
        return s;
    }
    MStatus run() override {
        MStringArray loaded;
        // Loads in the order given and stops at the first failure; plug-ins loaded before it stay
        // loaded and no result is set.
        for (const std::string& name : objectNames()) {
            std::string got, error;
            MStatus st = PluginManager::get().load(name, got, error);
            if (!st)
                return fail(error, st.statusCode());
            // The result holds the name the manager reports for each loaded plug-in.
            loaded.append(MString(got.c_str()));
        }
        setResult(loaded);
        return MStatus::kSuccess;
    }
};

class UnloadPluginCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-f", "-force");
        s.setObjectType(MSyntax::kStringObjects, 1);
        return s;
    }
    MStatus run() override {
        for (const std::string& name : objectNames()) {
            std::string error;
            // Unloads in order and stops at the first failure, leaving the earlier ones unloaded.
            MStatus st = PluginManager::get().unload(name, error);
            if (!st)
                return fail(error, st.statusCode());
        }
        return MStatus::kSuccess;
    }
};

class PluginInfoCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.addFlag("-l", "-loaded");
        s.addFlag("-v", "-version");
        s.addFlag("-ls", "-listPlugins");
        s.setObjectType(MSyntax::kStringObjects, 0, 1);
        return s;
    }
    MStatus run() override {
        PluginManager& pm = PluginManager::get();
        // -listPlugins wins over every other flag and ignores any object given.
        if (flag("-ls")) {
            MStringArray out;
            for (const std::string& n : pm.loaded())
                out.append(MString(n.c_str()));
            setResult(out);
            return MStatus::kSuccess;
        }
        auto names = objectNames();
        if (names.empty())
            return fail("pluginInfo needs a plug-in name", MStatus::kInvalidParameter);
        // -v needs the plug-in loaded; every other form, including a bare query, answers whether
        // the plug-in is loaded.
        if (flag("-v")) {
            if (!pm.isLoaded(names[0]))
                return fail("Plug-in \"" + names[0] + "\" is not loaded");
            setResult(MString(pm.versionOf(names[0]).c_str()));
        } else {
            setResult(pm.isLoaded(names[0]));
        }
        return MStatus::kSuccess;
    }
};

// Name of the current scene, shared by every FileCmd call; empty means the scene has no name yet.
std::string& sceneName() {
    static std::string name;
    return name;
}

class FileCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.addFlag("-new", "-newFile");
        s.addFlag("-f", "-force");
        s.addFlag("-rn", "-rename", MSyntax::kString);
        s.addFlag("-s", "-save");
        s.addFlag("-typ", "-type", MSyntax::kString);
        s.addFlag("-o", "-open");
        s.addFlag("-sn", "-sceneName");
        s.setObjectType(MSyntax::kStringObjects, 0, 1);
        return s;
    }
    MStatus run() override {
        // Only -sceneName can be queried.
        if (db_.isQuery()) {
            if (!flag("-sn"))
                return fail("file -q supports -sceneName", MStatus::kInvalidParameter);
            setResult(MString(sceneName().c_str()));
            return MStatus::kSuccess;
        }
        std::string error;
        // Only the first of -new, -rename, -save and -open present is carried out. The undo queue
        // is flushed before the reset, so no queued undo refers to the cleared scene.
        if (flag("-new")) {
            UndoQueue::get().flush();
            Scene::get().reset();
            raiseEvent("SelectionChanged");
            sceneName().clear();
            return MStatus::kSuccess;
        }
        if (flag("-rn")) {
            // Renaming only stores the name; nothing is written until -save.
            sceneName() = str("-rn");
            setResult(MString(sceneName().c_str()));
            return MStatus::kSuccess;
        }
        if (flag("-s")) {
            if (sceneName().empty())
                return fail("The scene has no name: use file -rename first");
            std::string type = flag("-typ") ? str("-typ") : std::string();
            if (type.empty()) {
                const std::string& n = sceneName();
                // Without -type the extension decides: "a.mb" saves as mayaBinary and anything
                // else as mayaAscii; a name of just ".mb" is too short and saves as mayaAscii.
                type = n.size() > 3 && n.compare(n.size() - 3, 3, ".mb") == 0 ? "mayaBinary" : "mayaAscii";
            }
            if (type != "mayaAscii" && type != "mayaBinary")
                return fail("Unknown file type \"" + type + "\": use mayaAscii or mayaBinary",
                            MStatus::kInvalidParameter);
            MStatus st = saveScene(sceneName(), type == "mayaAscii" ? DataForm::Ascii : DataForm::Binary, error);
            if (!st)
                return fail(error, st.statusCode());
            setResult(MString(sceneName().c_str()));
            return MStatus::kSuccess;
        }
        if (flag("-o")) {
            auto names = objectNames();
            if (names.empty())
                return fail("file -open needs a file name", MStatus::kInvalidParameter);
            bool cleared = false;
            MStatus st = openScene(names[0], error, &cleared);
            // When openScene cleared the scene before failing, the old name is dropped as well so
            // it does not name an empty scene.
            if (!st) {
                if (cleared)
                    sceneName().clear();
                return fail(error, st.statusCode());
            }
            // The scene takes the file's name only after a successful open.
            sceneName() = names[0];
            setResult(MString(names[0].c_str()));
            return MStatus::kSuccess;
        }
        return fail("file needs -new, -rename, -save or -open", MStatus::kInvalidParameter);
    }
};

class SetAttrCmd : public BuiltinCommand {
public:
    // Values are command-line objects (numbers or strings) after the plug name.
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-typ", "-type", MSyntax::kString);
        s.addFlag("-k", "-keyable", MSyntax::kBoolean);
        s.addFlag("-l", "-lock", MSyntax::kBoolean);
        s.addFlag("-s", "-size", MSyntax::kLong);
        s.setObjectType(MSyntax::kStringObjects, 1);
        return s;
    }
    // Undoable only when the old value was captured, i.e. an untyped set that succeeded.
    bool isUndoable() const override { return !before_.empty(); }
    MStatus run() override {
        const mh::ParsedArgs* p = db_.parsed();
        // The first positional object is the plug name; the syntax requires at least one.
        const std::string name = p->objectNames.front();
        if (!findPlug(name, plug_))
            return fail("No object matches name: " + name, MStatus::kInvalidParameter);
        plugName_ = name;
        // The values keep their argument kinds: collect them from the positional arguments.
        std::vector<Arg> values;
        bool first = true;
        for (size_t i = 0; i < args_.size(); ++i) {
            const Arg& a = args_[i];
            if (a.isFlag()) {
                const mh::FlagSpec* f = p->syntax.find(a.text);
                i += f ? f->types.size() : 0;
                continue;
            }
            if (first) {
                first = false;
                continue;
            }
            values.push_back(a);
        }
        const std::string type = flag("-typ") ? str("-typ") : std::string();
        // Only untyped sets capture old values, so a set with -type stays non-undoable.
        if (type.empty())
            capture(before_);
        std::string error;
        MStatus st = setPlugValue(plug_, type, values, error);
        if (!st) {
            // A failed set clears before_ and so is not undoable.
            before_.clear();
            // A status that tests false while carrying kSuccess as its code is reported as
            // kFailure.
            return fail("setAttr " + name + ": " + error,
                        st.statusCode() == MStatus::kSuccess ? MStatus::kFailure : st.statusCode());
        }
        if (type.empty())
            capture(after_);
        return MStatus::kSuccess;
    }
    MStatus doIt(const MArgList& args) override {
        // The raw arguments are kept because the parsed database does not give positional values
        // with their kinds.
        args_ = args.data().args;
        return BuiltinCommand::doIt(args);
    }
    MStatus undoIt() override { return restore(before_); }
    MStatus redoIt() override { return restore(after_); }

private:
    // A compound plug records each child as a double, a numeric-like plug one double, and any
    // other plug nothing.
    void capture(std::vector<double>& into) {
        into.clear();
        if (plug_.isCompound()) {
            for (unsigned i = 0; i < plug_.numChildren(); ++i)
                into.push_back(plug_.child(i).asDouble());
        } else if (plug_.ref().attr->isNumericLike()) {
            into.push_back(plug_.asDouble());
        }
    }
    // By name: undo and redo of earlier commands may have made the node anew.
    MStatus restore(const std::vector<double>& v) {
        // Resolves the plug again by name; only as many children as were captured are written
        // back.
        if (!findPlug(plugName_, plug_))
            return MStatus::kFailure;
        if (plug_.isCompound()) {
            for (unsigned i = 0; i < plug_.numChildren() && i < v.size(); ++i)
                plug_.child(i).setDouble(v[i]);
        } else if (!v.empty()) {
            plug_.setDouble(v[0]);
        }
        return MStatus::kSuccess;
    }
    std::vector<Arg> args_;
    std::string plugName_;
    MPlug plug_;
    std::vector<double> before_, after_;
};

// Hotkey sets: a registry of names with "Maya_Default" current at start.
struct HotkeySets {
    // Starts with "Maya_Default" both registered and current.
    std::set<std::string> names{"Maya_Default"};
    std::string current = "Maya_Default";
};
HotkeySets& hotkeys() {
    static HotkeySets h;
    return h;
}

class HotkeySetCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.enableEdit(true);
        // `hotkeySet -e -current NAME` makes NAME current (the flag takes no value of its own).
        s.addFlag("-cu", "-current");
        s.addFlag("-ex", "-exists");
        s.setObjectType(MSyntax::kStringObjects, 0, 1);
        return s;
    }
    MStatus run() override {
        HotkeySets& h = hotkeys();
        auto names = objectNames();
        if (db_.isQuery()) {
            if (flag("-cu")) {
                setResult(MString(h.current.c_str()));
            } else if (flag("-ex")) {
                // -exists is false when no name was given.
                setResult(!names.empty() && h.names.count(names[0]) > 0);
            } else {
                return fail("hotkeySet -q needs -current or -exists", MStatus::kInvalidParameter);
            }
            return MStatus::kSuccess;
        }
        if (names.empty())
            return fail("hotkeySet needs a set name", MStatus::kInvalidParameter);
        if (db_.isEdit()) {
            // Edit only works on an existing set; creation inserts the name, and a duplicate
            // insert changes nothing.
            if (!h.names.count(names[0]))
                return fail("Hotkey set \"" + names[0] + "\" does not exist");
            if (flag("-cu"))
                h.current = names[0];
        } else {
            h.names.insert(names[0]);
            if (flag("-cu"))
                h.current = names[0];
        }
        setResult(MString(names[0].c_str()));
        return MStatus::kSuccess;
    }
};

// In-view messages collected for the session; only -list reads them back.
std::vector<std::string>& viewMessages() {
    static std::vector<std::string> v;
    return v;
}

class InViewMessageCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-msg", "-message", MSyntax::kString);
        s.addFlag("-amg", "-assistMessage", MSyntax::kString);
        s.addFlag("-pos", "-position", MSyntax::kString);
        s.addFlag("-dk", "-dragKill");
        s.addFlag("-fade", "-fade");
        s.addFlag("-cl", "-clear", MSyntax::kString);
        s.addFlag("-lst", "-list");
        return s;
    }
    MStatus run() override {
        if (flag("-lst")) {
            MStringArray out;
            for (const std::string& m : viewMessages())
                out.append(MString(m.c_str()));
            setResult(out);
            return MStatus::kSuccess;
        }
        // -message and -assistMessage are each appended, in that order, when both are present.
        if (flag("-msg"))
            viewMessages().push_back(str("-msg"));
        if (flag("-amg"))
            viewMessages().push_back(str("-amg"));
        return MStatus::kSuccess;
    }
};

class PythonCallLogCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-c", "-clear");
        return s;
    }
    MStatus run() override {
        PythonLog& log = PythonLog::get();
        MStringArray out;
        for (const std::string& l : log.lines)
            out.append(MString(l.c_str()));
        // The result is the log as it was before -clear empties it.
        setResult(out);
        if (flag("-c"))
            log.lines.clear();
        return MStatus::kSuccess;
    }
};

class StylusIntensityCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.addFlag("-v", "-value", MSyntax::kDouble);
        return s;
    }
    MStatus run() override {
        if (db_.isQuery()) {
            // The intensity is stored on the PythonLog record, and a query returns it without
            // reading -v.
            setResult(PythonLog::get().stylusIntensity);
        } else if (flag("-v")) {
            PythonLog::get().stylusIntensity = dbl("-v");
        } else {
            return fail("stylusIntensity needs -value or -query", MStatus::kInvalidParameter);
        }
        return MStatus::kSuccess;
    }
};

class UndoInfoCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.addFlag("-fsh", "-flush");
        s.addFlag("-pq", "-printQueue");
        return s;
    }
    MStatus run() override {
        UndoQueue& q = UndoQueue::get();
        // -flush empties the queue and sets no result; any other call returns the queue's labels.
        if (flag("-fsh")) {
            q.flush();
            return MStatus::kSuccess;
        }
        MStringArray out;
        for (const std::string& l : q.labels())
            out.append(MString(l.c_str()));
        setResult(out);
        return MStatus::kSuccess;
    }
};

// Registers the commands of this file under their names, each with its factory and syntax.
CommandRegistrar r1("undo", makeCommand<UndoCmd>, UndoCmd::syntax);
CommandRegistrar r2("redo", makeCommand<RedoCmd>, RedoCmd::syntax);
CommandRegistrar r3("loadPlugin", makeCommand<LoadPluginCmd>, LoadPluginCmd::syntax);
CommandRegistrar r4("unloadPlugin", makeCommand<UnloadPluginCmd>, UnloadPluginCmd::syntax);
CommandRegistrar r5("pluginInfo", makeCommand<PluginInfoCmd>, PluginInfoCmd::syntax);
CommandRegistrar r6("file", makeCommand<FileCmd>, FileCmd::syntax);
CommandRegistrar r7("setAttr", makeCommand<SetAttrCmd>, SetAttrCmd::syntax);
CommandRegistrar r8("hotkeySet", makeCommand<HotkeySetCmd>, HotkeySetCmd::syntax);
CommandRegistrar r9("inViewMessage", makeCommand<InViewMessageCmd>, InViewMessageCmd::syntax);
CommandRegistrar r10("pythonCallLog", makeCommand<PythonCallLogCmd>, PythonCallLogCmd::syntax);
CommandRegistrar r11("stylusIntensity", makeCommand<StylusIntensityCmd>, StylusIntensityCmd::syntax);
CommandRegistrar r12("undoInfo", makeCommand<UndoInfoCmd>, UndoInfoCmd::syntax);

} // namespace
} // namespace mh
