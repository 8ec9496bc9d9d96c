// Named application events for MEventMessage callbacks.
#pragma once
#include <string>

namespace mh {

// Runs every callback registered for the event, in registration order.
void raiseEvent(const std::string& name);

} // namespace mh
