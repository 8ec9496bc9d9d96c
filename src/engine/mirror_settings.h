#pragma once

#include "engine/vertex_mapping.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velane {

class SkinLayerManager;

// Mirror configuration of one manager, saved with its layers.
struct MirrorSettings {
    double mirrorWidth = 0.1;
    int32_t axis = 0;               // 0 x, 1 y, 2 z
    int32_t vertexTransferMode = 0; // 0 "closestPoint", 1 "uvSpace", 2 "vertexId"
    std::vector<InfluencePair> influencesMapping;
    Transfer::VertexMapping mirrorMapping; // cached; empty until built
    SkinLayerManager* manager = nullptr;
    std::map<int32_t, int32_t> mirrorInfluenceMap;
};

} // namespace velane
