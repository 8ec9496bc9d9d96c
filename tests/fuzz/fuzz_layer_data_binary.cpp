// The binary container of a saved layer value (its version, then the payload), read
// as a mayaBinary scene hands it over and decoded once a manager is attached.
#include "engine/skin_layer_manager.h"
#include "host/skin_layer_data.h"

#include "core/scene.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    SkinLayerData value;
    if (value.readBinary(in, static_cast<unsigned int>(size))) {
        velane::SkinLayerManager manager;
        value.attach(&manager);
    }
    // The host keeps every message shown; none may pile up from run to run.
    mh::Scene::get().clearMessages();
    return 0;
}
