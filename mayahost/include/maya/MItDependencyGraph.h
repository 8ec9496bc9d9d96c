/*
 * Declares an iterator that walks the dependency graph from a root node or a root plug. A
 * function-type filter narrows the walk, and options choose the direction, depth-first or
 * breadth-first order, and node or plug level. The constructors and the resetTo overloads take the
 * same options in the same order. Their defaults are no filter, downstream, depth-first and node
 * level. Callers loop while isDone() is false, read the current node or plugs, then call next().
 * The iterator's state is a vector of Entry records plus a cursor that starts at zero.
 */
#ifndef MAYAHOST_MITDEPENDENCYGRAPH_H
#define MAYAHOST_MITDEPENDENCYGRAPH_H
#include <vector>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

// Walks the dependency graph along connections from a root node or plug.
class MItDependencyGraph {
public:
    enum Direction { kDownstream, kUpstream };
    enum Traversal { kDepthFirst, kBreadthFirst };
    enum Level { kNodeLevel, kPlugLevel };

    // Roots are taken by non-const reference, so a temporary MObject or MPlug cannot be passed.
    MItDependencyGraph(MObject& rootNode, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                       Traversal traversal = kDepthFirst, Level level = kNodeLevel, MStatus* ReturnStatus = nullptr);
    MItDependencyGraph(MPlug& rootPlug, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                       Traversal traversal = kDepthFirst, Level level = kNodeLevel, MStatus* ReturnStatus = nullptr);

    MStatus resetTo(MObject& rootNode, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                    Traversal traversal = kDepthFirst, Level level = kNodeLevel);
    MStatus resetTo(MPlug& rootPlug, MFn::Type filter = MFn::kInvalid, Direction direction = kDownstream,
                    Traversal traversal = kDepthFirst, Level level = kNodeLevel);
    MStatus reset();
    void disablePruningOnFilter();
    void enablePruningOnFilter();
    bool isDone(MStatus* ReturnStatus = nullptr) const;
    MStatus next();
    MObject currentItem(MStatus* ReturnStatus = nullptr) const;
    // Forwards to currentItem, so both return the same node and status.
    MObject thisNode(MStatus* ReturnStatus = nullptr) const { return currentItem(ReturnStatus); }
    MPlug thisPlug(MStatus* ReturnStatus = nullptr) const;
    MPlug previousPlug(MStatus* ReturnStatus = nullptr) const;
    MObject rootNode(MStatus* ReturnStatus = nullptr) const;
    MPlug rootPlug(MStatus* ReturnStatus = nullptr) const;
    Direction currentDirection(MStatus* ReturnStatus = nullptr) const {
        // Always reports success, because the stored direction is returned without consulting the
        // traversal.
        if (ReturnStatus)
            *ReturnStatus = MStatus::kSuccess;
        return direction_;
    }

private:
    struct Entry {
        MObject node;
        MPlug plug;     // plug on `node` through which it was reached (the root plug for the root)
        MPlug previous; // plug on the previous node
    };
    void build();
    MObject rootNode_;
    MPlug rootPlug_;
    bool fromPlug_ = false;
    MFn::Type filter_ = MFn::kInvalid;
    Direction direction_ = kDownstream;
    Traversal traversal_ = kDepthFirst;
    Level level_ = kNodeLevel;
    bool prune_ = true;
    std::vector<Entry> items_;
    size_t pos_ = 0;
};

#endif
