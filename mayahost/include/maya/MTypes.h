/*
 * Collects the API version constant, integer typedefs, mesh tolerances and the export attribute
 * for plug-in entry points.
 */
#ifndef MAYAHOST_MTYPES_H
#define MAYAHOST_MTYPES_H

// Common constants of the API.
#define MAYA_API_VERSION 20180000

#ifndef NULL
#define NULL 0
#endif

#ifndef PLUGIN_EXPORT
// Applies the GCC/Clang default-visibility attribute so that symbols marked with it stay exported
// from the shared library.
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

typedef unsigned int MUint;
typedef long long MInt64;
typedef unsigned long long MUint64;

#define kMFnMeshTolerance 1.0e-3
#define kMFnMeshPointTolerance 1.0e-10

#endif
