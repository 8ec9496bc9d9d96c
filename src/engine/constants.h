#pragma once

// Fixed values the plug-in shares across its layers: the ids and names Maya
// registers (saved scenes refer to them, so they never change) and the weight
// epsilon.

#include <cstdint>

namespace velane {

// Maya type ids of the layer data node and of its data value.
constexpr std::uint32_t kLayerDataNodeTypeId = 1137284;
constexpr std::uint32_t kLayerDataTypeId = 1137285;

// Registered names of the layer data node and of its data value.
constexpr const char* kLayerDataNodeTypeName = "vln2SkinLayerData";
constexpr const char* kLayerDataTypeName = "vln2SkinLayerDataStorage";
// A created layer data node is named this prefix followed by its skinCluster's name.
constexpr const char* kLayerDataNodeNamePrefix = "VelaneData_";

// Weights closer to zero than this count as zero: a weight below it carries no
// influence, a total below it cannot be normalised, and the skinCluster is not
// given a weight below it.
constexpr float kWeightEpsilon = 1e-6f;

} // namespace velane
