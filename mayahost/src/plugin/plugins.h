// Plug-in loading: finding a library by name, checking its API version, running its entry
// points, and taking down whatever it registered when it goes away.
#pragma once

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include "core/object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mh {

// The object handed to initializePlugin/uninitializePlugin.
class PluginObject : public Object {
public:
    MFn::Type apiType() const override { return MFn::kBase; }
    std::string name;
    std::string path;
    std::string vendor = "Unknown";
    std::string version = "Unknown";
    std::string apiVersion = "Any";
};

using PluginEntryFn = std::function<MStatus(MObject)>;

struct Registration {
    enum Kind { Command, ContextCommand, NodeType, DataType, DrawOverride };
    Kind kind;
    std::string name;  // command/context/type name, or the draw classification
    std::string extra; // tool command name, or the draw registrant
};

class PluginManager {
public:
    static PluginManager& get();

    // Finds NAME (or NAME.so) on MAYA_PLUG_IN_PATH, then in the plug-ins folder of each module
    // on MAYA_MODULE_PATH and of the build's own module; a name with a '/' is a path. Empty when
    // not found.
    std::string locate(const std::string& nameOrPath) const;

    // Loads a shared library plug-in. `loadedName` receives the plug-in name (file name without
    // ".so"). Loading a plug-in that is already loaded succeeds and does nothing.
    MStatus load(const std::string& nameOrPath, std::string& loadedName, std::string& error);
    // A plug-in whose entry points are linked into the program (tests); no library is opened.
    MStatus loadLinked(const std::string& name, PluginEntryFn initialize, PluginEntryFn uninitialize,
                       std::string& error);
    // Unloads: refuses while nodes of its types exist, flushes the undo queue, calls
    // uninitializePlugin (a failure keeps the plug-in loaded), removes what it left registered,
    // closes the library.
    MStatus unload(const std::string& name, std::string& error);

    bool isLoaded(const std::string& name) const;
    std::string versionOf(const std::string& name) const;
    std::vector<std::string> loaded() const;

    // The plug-in whose entry point is running (registrations made meanwhile belong to it).
    std::string activePlugin() const { return active_; }
    // Registration bookkeeping, called by MFnPlugin and MDrawRegistry.
    void noteRegistered(const std::string& owner, Registration r);
    void noteDeregistered(const std::string& owner, Registration::Kind kind, const std::string& name);
    // Owner of a registered data type or node type name (empty when built in or unknown).
    std::string ownerOf(Registration::Kind kind, const std::string& name) const;

private:
    struct Loaded {
        std::shared_ptr<PluginObject> object;
        void* handle = nullptr;
        PluginEntryFn initialize, uninitialize;
        std::vector<Registration> registrations;
    };
    MStatus start(Loaded loaded, std::string& error);
    void removeLeftovers(Loaded& p);
    Loaded* find(const std::string& name);
    const Loaded* find(const std::string& name) const;

    std::vector<Loaded> plugins_;
    std::string active_;
};

// Draw overrides registered through MDrawRegistry (kept for queries; nothing draws).
bool hasGeometryOverride(const std::string& classification);
void dropGeometryOverride(const std::string& classification, const std::string& registrant);

} // namespace mh
