// The JSON weights file importer: the text of a file read into the reference mesh,
// which is emptied again after every input.
#include "engine/exceptions.h"
#include "host/json_weights_file.h"
#include "host/maya_host_binding.h"
#include "host/reference_mesh.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The importer reads the vertex count of the mesh it builds through the host binding.
    velane::installMayaHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    try {
        velane::importJsonWeightsText(reinterpret_cast<const char*>(data), size, "fuzz.json");
    } catch (const velane::StatusException&) {
        // A refused file: the reference mesh is left as it was.
    }
    velane::clearReferenceMesh();
    return 0;
}
