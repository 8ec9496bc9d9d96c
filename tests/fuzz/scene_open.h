// Shared by the scene file targets: the path `file -open` takes. The bytes are read into a model
// and, when that succeeds, the model replaces a fresh scene with the layer plug-in loaded, so its
// nodes and data types are known. The scene is emptied after every input.
#pragma once

#include "cmd/runtime.h"
#include "core/events.h"
#include "core/scene.h"
#include "plugin/plugins.h"
#include "scene/scene_io.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline void loadLayerPlugin() {
    std::string name, error;
    if (!mh::PluginManager::get().load("Velane2", name, error)) {
        std::fprintf(stderr, "cannot load the Velane2 plug-in: %s\n", error.c_str());
        std::exit(1);
    }
}

inline void clearScene() {
    mh::UndoQueue::get().flush();
    mh::Scene::get().reset();
    mh::raiseEvent("SelectionChanged");
    mh::Scene::get().clearMessages(); // errors the plug-in displayed while reading values
}

template <class Read>
void openScene(const std::string& bytes, Read read) {
    mh::SceneModel model;
    std::string error;
    if (read(bytes, model, error))
        mh::applyScene(model, error);
    clearScene();
}

} // namespace fuzz
