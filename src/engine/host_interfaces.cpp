/*
 * Keeps the three process-wide hooks through which the engine reaches the host: the default skin
 * host binding, the script event sink and the paint tool hooks. Each is a plain pointer that is
 * set and read without locking and stays null until installed. Event arguments are quoted here as
 * script string literals.
 */
#include "engine/host_interfaces.h"

namespace velane {

namespace {
SkinHostBinding* g_hostBinding = nullptr;
ScriptEventSink* g_eventSink = nullptr;
PaintToolHooks* g_paintToolHooks = nullptr;
} // namespace

SkinHostBinding* defaultHostBinding() { return g_hostBinding; }
void setDefaultHostBinding(SkinHostBinding* binding) { g_hostBinding = binding; }

ScriptEventSink* scriptEventSink() { return g_eventSink; }
void setScriptEventSink(ScriptEventSink* sink) { g_eventSink = sink; }

void fireScriptEvent(const std::string& event, const std::string& argument) {
    if (g_eventSink)
        g_eventSink->fireEvent(event, argument);
}

// Only the quote and the backslash get a backslash before them, so a"b becomes "a\"b"; every other
// character, newlines included, is copied unchanged.
std::string scriptStringLiteral(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

PaintToolHooks* paintToolHooks() { return g_paintToolHooks; }
void setPaintToolHooks(PaintToolHooks* hooks) { g_paintToolHooks = hooks; }

} // namespace velane
