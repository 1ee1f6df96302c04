/*
 * Gives the program one shared SettingsEvents object, created on first use.
 */
#include "SettingsEvents.h"

namespace store {

SettingsEvents& SettingsEvents::instance() {
    static SettingsEvents events;
    return events;
}

} // namespace store
