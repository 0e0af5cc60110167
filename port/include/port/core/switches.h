// The program's environment switches: one list (port/core/switches.inc) gives each QOR_ or KRV_
// switch its name, owning module, kind and meaning. Code names a switch by its id (Sw::Gs),
// never by its text, and reads it through Port_GetEnv (port/core/env.h).
#pragma once

enum class SwKind : unsigned char { Flag, Number, Text, Path };

enum class Sw : unsigned short {
#define ZARNOTH_SWITCH(id, name, owner, kind, meaning) id,
#include "port/core/switches.inc"
#undef ZARNOTH_SWITCH
};

struct SwitchInfo {
    const char *name;     // the environment variable
    const char *owner;    // the module that decides what it does
    SwKind kind;
    const char *meaning;  // one line, as in README.md
};

inline constexpr SwitchInfo kSwitches[] = {
#define ZARNOTH_SWITCH(id, name, owner, kind, meaning) {name, owner, SwKind::kind, meaning},
#include "port/core/switches.inc"
#undef ZARNOTH_SWITCH
};
inline constexpr int kSwitchCount = static_cast<int>(sizeof kSwitches / sizeof kSwitches[0]);

constexpr int Port_SwitchIndex(Sw sw) { return static_cast<int>(sw); }
constexpr const SwitchInfo &Port_Switch(Sw sw) { return kSwitches[Port_SwitchIndex(sw)]; }
constexpr const char *Port_SwitchName(Sw sw) { return Port_Switch(sw).name; }
