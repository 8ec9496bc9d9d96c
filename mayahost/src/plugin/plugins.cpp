/*
 * Finds plug-in libraries on the plug-in path and in module folders, opens them with dlopen,
 * checks their API version and entry points, and runs initializePlugin or uninitializePlugin with
 * the plug-in marked active. While it is active, the registrations made through MFnPlugin are
 * credited to it and recorded in its Loaded entry. These records drive cleanup when initialization
 * fails or the plug-in is unloaded: nodes, node types, data types and draw overrides are removed
 * in reverse order of registration. Unloading is refused while scene nodes or attribute values
 * still depend on the library's code, and the undo queue is flushed first.
 */
#include "plugin/plugins.h"

#include <maya/MGlobal.h>

#include "cmd/runtime.h"
#include "core/scene.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef MAYAHOST_MODULE_DIR
// An empty default adds no built-in module folder in locate.
#define MAYAHOST_MODULE_DIR ""
#endif

namespace mh {

namespace {

bool isFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/a/foo.so" gives "foo" and "foo" stays "foo"; without a slash, npos + 1 wraps to 0 and the
// whole string is kept. A bare ".so" is kept because the name must be longer than the suffix.
std::string baseName(const std::string& path) {
    std::string n = path.substr(path.find_last_of('/') + 1);
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0)
        n.resize(n.size() - 3);
    return n;
}

// Empty segments are skipped: "a::b:" gives {"a","b"} and null gives nothing. The <= condition
// lets the last segment be read; after it, start becomes size + 1 and the loop ends.
std::vector<std::string> splitPathList(const char* list) {
    std::vector<std::string> out;
    if (!list)
        return out;
    std::string s(list);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(':', start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The plug-ins folders of the modules described by the .mod files in `dir`. A module line reads
// "+ [KEY:VALUE...] name version path"; a relative path is taken from the .mod file's folder.
void addModulePluginDirs(const std::string& dir, std::vector<std::string>& out) {
    // A folder that cannot be opened adds nothing and raises no error.
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> modFiles;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".mod") == 0)
            modFiles.push_back(dir + "/" + n);
    }
    ::closedir(d);
    // Sorting makes the search order of module folders independent of readdir order.
    std::sort(modFiles.begin(), modFiles.end());
    for (const std::string& f : modFiles) {
        std::ifstream in(f);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word;
            std::vector<std::string> fields;
            if (!(words >> word) || word != "+")
                continue;
            // Words holding a colon are skipped until two fields exist, so KEY:VALUE tokens are
            // dropped but the path may contain one: "+ PLATFORM:linux mymod 1.0 ../mymod" gives
            // {mymod, 1.0, ../mymod}.
            while (words >> word)
                if (word.find(':') == std::string::npos || fields.size() == 2)
                    fields.push_back(word);
            if (fields.size() < 3)
                continue;
            std::string path = fields[2];
            // "./x" becomes dir/x, "." or "./" becomes dir itself, a relative path is joined to
            // dir, and an absolute path is kept.
            while (path.compare(0, 2, "./") == 0)
                path.erase(0, 2);
            if (path.empty() || path == ".")
                path = dir;
            else if (path[0] != '/')
                path = dir + "/" + path;
            out.push_back(path + "/plug-ins");
        }
    }
}

// Only the part above the last four digits is compared: 20180000 / 10000 = 2018, so a plug-in
// reporting 20180200 is accepted and 20190000 is rejected.
const long kHostApiVersion = 20180000;

// Entry points are looked up as C symbols first, then as the C++ functions
// `MStatus initializePlugin(MObject)` / `MStatus uninitializePlugin(MObject)`.
void* entry(void* handle, const char* cName, const char* mangled) {
    void* p = ::dlsym(handle, cName);
    return p ? p : ::dlsym(handle, mangled);
}

} // namespace

// A single manager for the process, built on first use.
PluginManager& PluginManager::get() {
    static PluginManager m;
    return m;
}

// A name with a slash is taken as a path and must be a regular file. Otherwise the plug-in path
// folders are searched first, then module folders from the environment, then the built-in one; the
// first hit wins. ".so" is appended unless present, so "foo" is tried as d/foo.so.
std::string PluginManager::locate(const std::string& nameOrPath) const {
    if (nameOrPath.find('/') != std::string::npos)
        return isFile(nameOrPath) ? nameOrPath : std::string();
    std::vector<std::string> dirs = splitPathList(std::getenv("MAYA_PLUG_IN_PATH"));
    std::vector<std::string> moduleDirs = splitPathList(std::getenv("MAYA_MODULE_PATH"));
    if (std::strlen(MAYAHOST_MODULE_DIR) > 0)
        moduleDirs.push_back(MAYAHOST_MODULE_DIR);
    for (const std::string& m : moduleDirs)
        addModulePluginDirs(m, dirs);
    const bool hasSuffix = nameOrPath.size() > 3 && nameOrPath.compare(nameOrPath.size() - 3, 3, ".so") == 0;
    for (const std::string& d : dirs) {
        const std::string p = d + "/" + nameOrPath + (hasSuffix ? "" : ".so");
        if (isFile(p))
            return p;
    }
    return std::string();
}

// Matches the exact name. The pointer goes into plugins_ and is invalidated by any push_back or
// erase, which is why callers look it up again after running plug-in code.
PluginManager::Loaded* PluginManager::find(const std::string& name) {
    for (Loaded& p : plugins_)
        if (p.object->name == name)
            return &p;
    return nullptr;
}

const PluginManager::Loaded* PluginManager::find(const std::string& name) const {
    return const_cast<PluginManager*>(this)->find(name);
}

// Accepts a path or a name with .so, unlike find and versionOf, which need the bare name.
bool PluginManager::isLoaded(const std::string& name) const { return find(baseName(name)) != nullptr; }

std::string PluginManager::versionOf(const std::string& name) const {
    const Loaded* p = find(name);
    return p ? p->object->version : std::string();
}

std::vector<std::string> PluginManager::loaded() const {
    std::vector<std::string> out;
    for (const Loaded& p : plugins_)
        out.push_back(p.object->name);
    return out;
}

// A plug-in already loaded under the same base name returns success without reopening. Every
// failure after dlopen closes the handle again. RTLD_NOW makes unresolved symbols fail here
// instead of at first call, and RTLD_LOCAL keeps the library's symbols out of later lookups.
MStatus PluginManager::load(const std::string& nameOrPath, std::string& loadedName, std::string& error) {
    loadedName = baseName(nameOrPath);
    if (find(loadedName))
        return MStatus::kSuccess;
    const std::string path = locate(nameOrPath);
    if (path.empty()) {
        error = "Plug-in \"" + nameOrPath + "\" was not found on MAYA_PLUG_IN_PATH or in a module on MAYA_MODULE_PATH";
        return MStatus::kNotFound;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = "Unable to open plug-in \"" + path + "\": " + (why ? why : "unknown error");
        return MStatus::kFailure;
    }
    const char* api = static_cast<const char*>(::dlsym(handle, "MApiVersion"));
    if (!api) {
        ::dlclose(handle);
        error = "Plug-in \"" + path + "\" does not export MApiVersion";
        return MStatus::kFailure;
    }
    char* end = nullptr;
    const long version = std::strtol(api, &end, 10);
    // end == api means no digits were read; a mismatch in the major part is rejected.
    if (end == api || version / 10000 != kHostApiVersion / 10000) {
        ::dlclose(handle);
        error = "Plug-in \"" + path + "\" was built for API version " + api + "; this host runs " +
                std::to_string(kHostApiVersion);
        return MStatus::kFailure;
    }
    using Fn = MStatus (*)(MObject);
    // These are the mangled C++ names of initializePlugin(MObject) and
    // uninitializePlugin(MObject), tried when no C symbol exists.
    auto init = reinterpret_cast<Fn>(entry(handle, "initializePlugin", "_Z16initializePlugin7MObject"));
    auto uninit = reinterpret_cast<Fn>(entry(handle, "uninitializePlugin", "_Z18uninitializePlugin7MObject"));
    if (!init || !uninit) {
        ::dlclose(handle);
        error = "Plug-in \"" + path + "\" lacks initializePlugin or uninitializePlugin";
        return MStatus::kFailure;
    }
    Loaded p;
    p.object = std::make_shared<PluginObject>();
    p.object->name = loadedName;
    p.object->path = path;
    p.handle = handle;
    p.initialize = init;
    p.uninitialize = uninit;
    return start(std::move(p), error);
}

// For entry points linked into the program: there is no handle or path, so cleanup never calls
// dlclose.
MStatus PluginManager::loadLinked(const std::string& name, PluginEntryFn initialize, PluginEntryFn uninitialize,
                                  std::string& error) {
    if (find(name))
        return MStatus::kSuccess;
    Loaded p;
    p.object = std::make_shared<PluginObject>();
    p.object->name = name;
    p.initialize = std::move(initialize);
    p.uninitialize = std::move(uninitialize);
    return start(std::move(p), error);
}

// The entry is pushed before initialize runs so noteRegistered can find it. active_ is set so
// registrations without a plug-in object are credited to it, and it is cleared afterwards.
MStatus PluginManager::start(Loaded p, std::string& error) {
    plugins_.push_back(std::move(p));
    const std::string name = plugins_.back().object->name;
    active_ = name;
    MStatus st = plugins_.back().initialize(MObject(plugins_.back().object));
    active_.clear();
    if (!st) {
        // What it registered before failing cannot outlive its library.
        Loaded* loaded = find(name);
        removeLeftovers(*loaded);
        if (loaded->handle)
            ::dlclose(loaded->handle);
        plugins_.erase(plugins_.begin() + (loaded - plugins_.data()));
        error = "initializePlugin function failed for plug-in \"" + name + "\" (" + st.errorString().asChar() + ")";
        return st;
    }
    return st;
}

// Refusals come before any plug-in code runs. After uninitialize succeeds, leftover registrations
// are removed and the library is closed.
MStatus PluginManager::unload(const std::string& nameIn, std::string& error) {
    const std::string name = baseName(nameIn);
    Loaded* p = find(name);
    if (!p) {
        error = "Plug-in \"" + name + "\" is not loaded";
        return MStatus::kFailure;
    }
    // A tool of the plug-in in use is left first: what it keeps in the scene while current goes with it.
    leaveToolContextsOf(name);
    for (const NodePtr& node : Scene::get().nodes()) {
        if (node->type()->isPlugin && node->type()->pluginName == name) {
            error = "Plug-in \"" + name + "\" cannot be unloaded because it is still in use (node \"" + node->name() +
                    "\" of type " + node->type()->name + ")";
            return MStatus::kFailure;
        }
    }
    // Values of its data types held by other nodes would outlive the library too.
    std::function<bool(const Value&)> holdsData = [&](const Value& v) {
        if (auto pd = std::dynamic_pointer_cast<PluginDataValue>(v.data))
            if (pd->type() && ownerOf(Registration::DataType, pd->type()->name) == name)
                return true;
        for (const auto& e : v.elements)
            if (holdsData(e.second))
                return true;
        for (const Value& c : v.children)
            if (holdsData(c))
                return true;
        return false;
    };
    for (const NodePtr& node : Scene::get().nodes()) {
        for (const auto& kv : node->values()) {
            if (holdsData(kv.second)) {
                error = "Plug-in \"" + name + "\" cannot be unloaded because node \"" + node->name() +
                        "\" holds a value of one of its data types";
                return MStatus::kFailure;
            }
        }
    }
    // Commands in the undo queue may be the plug-in's code.
    UndoQueue::get().flush();
    destroyToolContexts(name);
    active_ = name;
    MStatus st = p->uninitialize(MObject(p->object));
    active_.clear();
    // uninitialize may have changed plugins_, so the earlier pointer cannot be trusted.
    p = find(name);
    // Whatever uninitialize already deregistered stays gone; the plug-in keeps its entry and
    // handle.
    if (!st) {
        error = "uninitializePlugin function failed for plug-in \"" + name + "\" (" + st.errorString().asChar() +
                "); it stays loaded";
        return st;
    }
    removeLeftovers(*p);
    if (p->handle)
        ::dlclose(p->handle);
    plugins_.erase(plugins_.begin() + (p - plugins_.data()));
    return MStatus::kSuccess;
}

// Commands and tool contexts are removed by owner. The rest goes in reverse registration order, so
// items registered later, which may depend on earlier ones, go first. Command and context command
// records fall to the default case.
void PluginManager::removeLeftovers(Loaded& p) {
    CommandRegistry::get().removeOwner(p.object->name);
    destroyToolContexts(p.object->name);
    Scene& scene = Scene::get();
    for (auto it = p.registrations.rbegin(); it != p.registrations.rend(); ++it) {
        switch (it->kind) {
        case Registration::NodeType: {
            // Nodes of the type go first: their MPxNode code lives in the library.
            std::vector<NodePtr> doomed;
            // Matches are gathered first so deleting them does not disturb the walk over the
            // scene's nodes.
            for (const NodePtr& n : scene.nodes())
                if (n->type()->name == it->name)
                    doomed.push_back(n);
            for (const NodePtr& n : doomed)
                scene.deleteNode(n);
            scene.deregisterType(it->name);
            break;
        }
        case Registration::DataType: scene.deregisterDataType(it->name); break;
        case Registration::DrawOverride: dropGeometryOverride(it->name, it->extra); break;
        default: break;
        }
    }
    p.registrations.clear();
}

// Dropped when the owner is not loaded, for example an empty active name outside initialize or
// uninitialize.
void PluginManager::noteRegistered(const std::string& owner, Registration r) {
    if (Loaded* p = find(owner))
        p->registrations.push_back(std::move(r));
}

// Removes every record of this kind and name, not just the first one.
void PluginManager::noteDeregistered(const std::string& owner, Registration::Kind kind, const std::string& name) {
    Loaded* p = find(owner);
    if (!p)
        return;
    auto& v = p->registrations;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Registration& r) { return r.kind == kind && r.name == name; }),
            v.end());
}

// Returns the first loaded plug-in, in load order, that holds a matching record, or an empty name.
std::string PluginManager::ownerOf(Registration::Kind kind, const std::string& name) const {
    for (const Loaded& p : plugins_)
        for (const Registration& r : p.registrations)
            if (r.kind == kind && r.name == name)
                return p.object->name;
    return std::string();
}

} // namespace mh
