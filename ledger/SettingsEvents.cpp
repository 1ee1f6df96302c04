/*
 * Creates the one SettingsEvents object on first use and returns it on each call.
 */
#include "SettingsEvents.h"

namespace engine {

SettingsEvents& SettingsEvents::instance() {
    static SettingsEvents events;
    return events;
}

} // namespace engine
