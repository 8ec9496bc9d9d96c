// The plug-in's registration list: everything it adds to the host, in the order it adds them.
#pragma once

#include <maya/MStatus.h>

#include <deque>
#include <functional>

class MFnPlugin;

namespace velane {

// One registered item and how to take it down again.
struct DeregistrationEntry {
    const char* label;
    std::function<MStatus(MFnPlugin&)> deregister;
};

// Items registered so far, oldest first.
std::deque<DeregistrationEntry>& deregistrationList();

// Registers every item; on a failure returns its status and keeps what did register in the list.
MStatus registerAll(MFnPlugin& plugin);

// Takes down the registered items newest first, then releases the thread pool and the host binding.
MStatus deregisterAll(MFnPlugin& plugin);

} // namespace velane
