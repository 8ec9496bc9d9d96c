#pragma once

#include <memory>

namespace velane {

// An opaque reference to a host object (a mesh, a skinCluster, a DAG path).
// The engine only stores and compares these; the host side puts its own
// object behind the pointer and casts it back (std::static_pointer_cast).
using HostHandle = std::shared_ptr<void>;

} // namespace velane
