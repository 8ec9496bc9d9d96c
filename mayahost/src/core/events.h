// Named application events for MEventMessage callbacks.
#pragma once
#include <string>

namespace mh {

// Runs every callback registered for the event, in registration order.
void raiseEvent(const std::string& name);
// Runs every MSceneMessage callback registered for the message (an MSceneMessage::Message value).
void raiseSceneMessage(int message);
// Runs every MCommandMessage command callback with the text of the command about to run.
void raiseCommandMessage(const std::string& commandText);

} // namespace mh
