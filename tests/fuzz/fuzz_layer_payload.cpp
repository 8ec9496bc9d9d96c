// The layer data payload of every readable version, decoded into a fresh manager.
// The first input byte picks the form of the rest:
//   0..3  a raw stream of version 10..13, as saved;
//   4     a version 14 payload, as saved (snappy);
//   5     a version 14 raw stream, compressed here before decoding, so that the
//         mutations reach the stream's fields rather than snappy's framing.
#include "engine/skin_layer_manager.h"
#include "host/layer_data_format.h"

#include <snappy.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace velane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int form = data[0] % 6;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t length = size - 1;
    std::string compressed;
    if (form == 5) {
        snappy::Compress(bytes, length, &compressed);
        bytes = compressed.data();
        length = compressed.size();
    }
    const int32_t version = form < 4 ? layerdata::kOldestReadableVersion + form : 14;
    SkinLayerManager manager;
    std::string warning;
    layerdata::decodePayload(version, bytes, length, manager, warning);
    return 0;
}
