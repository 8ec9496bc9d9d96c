// Entry points that the host calls when it loads and unloads the plug-in.
#include "plugin/registration.h"

#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#ifndef PLUGIN_EXPORT
// Exports the entry points from the shared library when the headers have not already defined
// PLUGIN_EXPORT.
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifndef VELANE_VERSION
#error "VELANE_VERSION is set by the build from the project's version"
#endif

namespace {
const char* const kVendor = "Velane";
const char* const kRequiredApi = "Any";
} // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
    // The version comes from the build-defined VELANE_VERSION; the required API "Any" asks for no
    // particular API version.
    MFnPlugin plugin(obj, kVendor, VELANE_VERSION, kRequiredApi);
    return velane::registerAll(plugin);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", kRequiredApi);
    // A failure status here reports that some item could not be taken down.
    return velane::deregisterAll(plugin);
}
