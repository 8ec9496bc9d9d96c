// The mayaBinary scene reader, and the scene it reads applied as `file -open` does.
#include "scene_open.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::loadLayerPlugin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::openScene(std::string(reinterpret_cast<const char*>(data), size), mh::readBinary);
    return 0;
}
