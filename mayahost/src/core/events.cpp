// MMessage / MEventMessage callback registry.
#include "core/events.h"

#include <maya/MCommandMessage.h>
#include <maya/MEventMessage.h>
#include <maya/MMessage.h>
#include <maya/MSceneMessage.h>

#include <vector>

namespace {

// One registration: the id handed to the caller, the key it listens on (an event name or a scene
// message key), the function, and the client pointer passed back on each call.
struct Callback {
    MCallbackId id;
    std::string event;
    MMessage::MBasicFunction func;
    void* clientData;
};

// A function-local static, so the list exists as soon as anything first registers.
std::vector<Callback>& callbacks() {
    static std::vector<Callback> list;
    return list;
}

// Command callbacks take the command's text, so they have a list of their own.
struct CommandCallback {
    MCallbackId id;
    MMessage::MStringFunction func;
    void* clientData;
};

std::vector<CommandCallback>& commandCallbacks() {
    static std::vector<CommandCallback> list;
    return list;
}

// Ids start at 1 and only grow, so 0 can mean failure in the add functions and "no callback
// running" in g_current.
MCallbackId g_nextId = 1;
MCallbackId g_current = 0;

// These are the only names addEventCallback accepts, and exactly the list getEventNames reports.
const char* const kEventNames[] = {
    "SelectionChanged", "SceneOpened", "NewSceneOpened",  "SceneSaved", "Undo", "Redo", "idle",
    "timeChanged",      "ToolChanged", "PostToolChanged", "SceneUpdate"};

} // namespace

namespace mh {

void raiseEvent(const std::string& name) {
    // Copy first: a callback may add or remove callbacks.
    std::vector<Callback> now;
    for (auto& c : callbacks())
        if (c.event == name)
            now.push_back(c);
    // A callback removed by an earlier one in the same round is skipped. One added during the
    // round is not called until the next raise.
    for (auto& c : now) {
        bool stillThere = false;
        for (auto& e : callbacks())
            stillThere = stillThere || e.id == c.id;
        if (!stillThere)
            continue;
        // g_current is saved and restored, so a raise nested inside a callback leaves
        // currentCallbackId correct for the outer callback.
        MCallbackId saved = g_current;
        g_current = c.id;
        c.func(c.clientData);
        g_current = saved;
    }
}

// Scene messages share the registry under a name no event can have.
std::string sceneMessageName(int message) { return "scene message " + std::to_string(message); }

// For example, message 3 is raised under the key "scene message 3".
void raiseSceneMessage(int message) { raiseEvent(sceneMessageName(message)); }

void raiseCommandMessage(const std::string& commandText) {
    // Copy first: a callback may add or remove callbacks.
    const std::vector<CommandCallback> now = commandCallbacks();
    const MString text(commandText.c_str());
    for (const CommandCallback& c : now) {
        bool stillThere = false;
        for (const CommandCallback& e : commandCallbacks())
            stillThere = stillThere || e.id == c.id;
        if (!stillThere)
            continue;
        MCallbackId saved = g_current;
        g_current = c.id;
        c.func(text, c.clientData);
        g_current = saved;
    }
}

} // namespace mh

// Searches the event and scene list first, then the command list, and removes the first match. An
// unknown id gives kInvalidParameter.
MStatus MMessage::removeCallback(MCallbackId id) {
    auto& list = callbacks();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == id) {
            list.erase(it);
            return MStatus::kSuccess;
        }
    auto& commands = commandCallbacks();
    for (auto it = commands.begin(); it != commands.end(); ++it)
        if (it->id == id) {
            commands.erase(it);
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

// Outside any callback g_current is 0, so the status is kFailure.
MCallbackId MMessage::currentCallbackId(MStatus* rs) {
    if (rs)
        *rs = g_current ? MStatus::kSuccess : MStatus::kFailure;
    return g_current;
}

// A null function or an unknown name gives id 0 and kInvalidParameter. Matching is exact, so
// "idle" is accepted but "Idle" is not.
MCallbackId MEventMessage::addEventCallback(const MString& event, MMessage::MBasicFunction func, void* clientData,
                                            MStatus* rs) {
    bool known = false;
    for (const char* n : kEventNames)
        known = known || event == n;
    if (!func || !known) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return 0;
    }
    MCallbackId id = g_nextId++;
    callbacks().push_back(Callback{id, event.asChar(), func, clientData});
    if (rs)
        *rs = MStatus::kSuccess;
    return id;
}

MStatus MEventMessage::getEventNames(MStringArray& names) {
    names.clear();
    for (const char* n : kEventNames)
        names.append(n);
    return MStatus::kSuccess;
}

MCallbackId MSceneMessage::addCallback(Message message, MMessage::MBasicFunction func, void* clientData, MStatus* rs) {
    // Accepts messages from kSceneUpdate up to, but not including, kLast.
    if (!func || message < kSceneUpdate || message >= kLast) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return 0;
    }
    MCallbackId id = g_nextId++;
    callbacks().push_back(Callback{id, mh::sceneMessageName(message), func, clientData});
    if (rs)
        *rs = MStatus::kSuccess;
    return id;
}

MCallbackId MCommandMessage::addCommandCallback(MMessage::MStringFunction func, void* clientData, MStatus* rs) {
    if (!func) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return 0;
    }
    // Command callbacks share the id counter with the other lists, so ids never collide and
    // removeCallback can search both lists.
    MCallbackId id = g_nextId++;
    commandCallbacks().push_back(CommandCallback{id, func, clientData});
    if (rs)
        *rs = MStatus::kSuccess;
    return id;
}
