// The scene file readers on the path `file -open` takes: the bytes are read into a model and,
// when that succeeds, the model replaces a fresh scene with the layer plug-in loaded, so its nodes
// and data types are known. The scene is emptied after every input. Built once per reader:
// FUZZ_SCENE_READER is readAscii (mayaAscii) or readBinary (mayaBinary).
#include "cmd/runtime.h"
#include "core/events.h"
#include "core/scene.h"
#include "plugin/plugins.h"
#include "scene/scene_io.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string name, error;
    if (!mh::PluginManager::get().load("Velane2", name, error)) {
        std::fprintf(stderr, "cannot load the Velane2 plug-in: %s\n", error.c_str());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    mh::SceneModel model;
    std::string error;
    if (mh::FUZZ_SCENE_READER(bytes, model, error))
        mh::applyScene(model, error);
    mh::UndoQueue::get().flush();
    mh::Scene::get().reset();
    mh::raiseEvent("SelectionChanged");
    mh::Scene::get().clearMessages(); // errors the plug-in displayed while reading values
    return 0;
}
