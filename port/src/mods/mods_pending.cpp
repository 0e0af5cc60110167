// Placeholder of the script mods' settings page until it is built.
#include "port/core/pending.h"
#include "port/mods/mods_ui.h"

// No mods: the settings window's Mods tab stays empty.
PENDING void ModsUi_Tab() {}
