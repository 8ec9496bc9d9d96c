/*
 * Base of plug-in dependency nodes. Host code joins each instance to its node through mhAttach and
 * holds that node weakly, so the instance never keeps it alive. The static addAttribute,
 * attributeAffects and inheritAttributesFrom are called from a type's initialize function.
 */
#ifndef MAYAHOST_MPXNODE_H
#define MAYAHOST_MPXNODE_H
#include <memory>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MPlug;
class MDataBlock;
class MDataHandle;

namespace mh {
class Node;
}

// Base of plug-in dependency nodes.
class MPxNode {
public:
    // kLast follows the real kinds, so it can bound loops or tables indexed by Type.
    enum Type {
        kDependNode,
        kLocatorNode,
        kDeformerNode,
        kManipContainer,
        kSurfaceShape,
        kFieldNode,
        kEmitterNode,
        kSpringNode,
        kIkSolverNode,
        kHardwareShader,
        kHwShaderNode,
        kTransformNode,
        kObjectSet,
        kFluidEmitterNode,
        kImagePlaneNode,
        kParticleAttributeMapperNode,
        kCameraSetNode,
        kConstraintNode,
        kManipulatorNode,
        kMotionPathNode,
        kClientDeviceNode,
        kThreadedDeviceNode,
        kAssembly,
        kSkinCluster,
        kGeometryFilter,
        kBlendShape,
        kLast
    };

    MPxNode();
    virtual ~MPxNode();

    virtual void postConstructor();
    virtual MStatus compute(const MPlug& plug, MDataBlock& dataBlock);
    virtual bool getInternalValue(const MPlug& plug, MDataHandle& handle);
    virtual bool setInternalValue(const MPlug& plug, const MDataHandle& handle);
    // Subclasses override this to report their kind; a plain plug-in node reports kDependNode.
    virtual Type type() const { return kDependNode; }

    MObject thisMObject() const;
    MTypeId typeId() const;
    MString typeName() const;
    MString name() const;
    MStatus setExistWithoutInConnections(bool flag);
    MStatus setExistWithoutOutConnections(bool flag);
    bool existWithoutInConnections(MStatus* ReturnStatus = nullptr) const;
    bool existWithoutOutConnections(MStatus* ReturnStatus = nullptr) const;

    // Used inside a type's initialize function.
    static MStatus addAttribute(const MObject& attr);
    // Declares that a change to whenChanges affects isAffected; both attributes are passed as
    // MObjects.
    static MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected);
    static MStatus inheritAttributesFrom(const MString& parentClassName);

#ifdef MAYAHOST_INTERNAL
    // Host side: the node this instance belongs to.
    void mhAttach(const std::shared_ptr<mh::Node>& node) { node_ = node; }
#endif

private:
    // Non-owning link that stays empty until mhAttach runs and expires once the node is destroyed.
    std::weak_ptr<mh::Node> node_;
};

#endif
