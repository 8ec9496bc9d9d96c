#pragma once

// The JSON weights file: one mesh's input geometry, its skinCluster's
// influences and its whole layer tree as an indented JSON text, written from a
// manager and read back as the reference mesh (host/reference_mesh.h).
//
// File layout: one object with "mesh" ({"triangles", "vertPositions"}),
// "influences" (as the layers command lists them) and "layers" (depth first,
// each layer's attributes followed by "influences": one array of per-vertex
// weights per influence column, keyed by the influence's logical index).

#include <cstddef>
#include <string>

namespace velane {

class SkinLayerManager;

// Writes the manager's mesh, influences and layers to `path`, exactly that
// path (an existing file there is replaced). The text goes to a temporary file
// in the same folder first and is renamed onto `path` only when complete, so a
// failure leaves no partial file and the previous file intact. Throws
// StatusException (kFailure) naming the path and the reason.
void exportJsonWeightsFile(const SkinLayerManager& manager, const std::string& path);

// Reads the file at `path` into the reference mesh: builds its mesh and its
// layers into a fresh manager and puts both in the slot. Returns a compact JSON
// object {"influences": <the file's "influences" value or null>}. A file that
// cannot be read, is not valid JSON or breaks the layout throws StatusException
// naming the file and what is wrong, and leaves the reference mesh as it was.
// Weights outside 0..1 are clamped into it, with a warning that counts them.
std::string importJsonWeightsFile(const std::string& path);

// The same for the `size` bytes of a file's text already in memory; `path`
// only names the file in the messages.
std::string importJsonWeightsText(const char* text, std::size_t size, const std::string& path);

} // namespace velane
