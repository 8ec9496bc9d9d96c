// Entry points that the host calls when it loads and unloads the plug-in.
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MThreadPool.h>
#include <maya/MTypes.h>

#ifndef PLUGIN_EXPORT
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {
const char* const kVendor = "Velane";
const char* const kVersion = "2.0.20";
const char* const kRequiredApi = "Any";
}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj)
{
    MFnPlugin plugin(obj, kVendor, kVersion, kRequiredApi);
    MStatus status = MThreadPool::init();
    if (!status) {
        status.perror("failed to init thread pool");
        return status;
    }
    return MStatus::kSuccess;
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj)
{
    MFnPlugin plugin(obj, "Unknown", "Unknown", kRequiredApi);
    MThreadPool::release();
    return MStatus::kSuccess;
}
