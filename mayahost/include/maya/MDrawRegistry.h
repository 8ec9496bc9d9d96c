/*
 * Declares static registration of Viewport 2.0 geometry override creators, keyed by draw
 * classification and registrant id; deregistration takes the same pair.
 */
#ifndef MAYAHOST_MDRAWREGISTRY_H
#define MAYAHOST_MDRAWREGISTRY_H
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace MHWRender {

class MPxGeometryOverride;

// Registry of Viewport 2.0 overrides by draw classification and registrant.
class MDrawRegistry {
public:
    // Called with a node's MObject; returns the geometry override to use for that node.
    typedef MPxGeometryOverride* (*GeometryOverrideCreator)(const MObject& obj);

    static MStatus registerGeometryOverrideCreator(const MString& drawClassification, const MString& registrantId,
                                                   GeometryOverrideCreator creator);
    static MStatus deregisterGeometryOverrideCreator(const MString& drawClassification, const MString& registrantId);
};

} // namespace MHWRender

#endif
