// The host's own node types: node, dagNode, shape, transform, joint.
#pragma once
#include "core/node.h"
#include <maya/MDataBlock.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>

namespace mh {

class Scene;

// Registers the core types; runs before the BuiltinRegistrar list.
void registerCoreTypes(Scene& scene);

// World/parent matrix outputs shared by every DAG node; kUnknownParameter for other plugs.
MStatus dagCompute(const MPlug& plug, MDataBlock& block);

// Local transformation of a DAG node (identity for shapes), from its current attribute values.
MMatrix localMatrix(Node& node);
// Product of local matrices from the node up to the world.
MMatrix worldMatrix(Node& node);

// Helpers for built-in types: create attributes in a type.
AttributePtr addNumeric(NodeType& t, const char* name, const char* shortName, MFnNumericData::Type type,
                        double def = 0.0);
AttributePtr addDouble3(NodeType& t, const char* name, const char* shortName, double def = 0.0);
AttributePtr addMatrix(NodeType& t, const char* name, const char* shortName, bool array = false);
AttributePtr addTyped(NodeType& t, const char* name, const char* shortName, MFnData::Type type, bool array = false);
AttributePtr addMessage(NodeType& t, const char* name, const char* shortName);
AttributePtr addEnum(NodeType& t, const char* name, const char* shortName,
                     const std::vector<std::pair<std::string, int>>& fields, int def = 0);

// Numeric value of a plug (evaluated), or the attribute default.
double readNumber(Node& node, const char* attrName);
// Matrix of a matrix plug (evaluated), identity when unset.
MMatrix readMatrix(Node& node, const char* attrName, int element = -1);

} // namespace mh
