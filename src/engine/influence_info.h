#pragma once

#include "engine/host_handle.h"

#include <array>
#include <cstdint>
#include <string>

namespace velane {

// One skinCluster influence, as read from its `matrix` element.
struct InfluenceInfo {
    // Position at bind time (origin through the inverse bindPreMatrix).
    std::array<double, 3> pivot{{0.0, 0.0, 0.0}};
    // Current position (origin through the matrix element).
    std::array<double, 3> position{{0.0, 0.0, 0.0}};
    uint32_t logicalIndex = 0;
    // The driving DAG node; valid only when `path` is set.
    HostHandle path;
    // Full DAG path name of `path` (used when `path` is valid).
    std::string pathName;
    // Empty with a valid path; the node name for a non-DAG source;
    // "disconnected" without a connection.
    std::string name;
    int32_t labelSide = 0;
    std::string labelText;

    bool hasPath() const { return static_cast<bool>(path); }
};

} // namespace velane
