// The online services of the hub's front pages as quiet fakes: a search that goes on, compatible
// original data, no update, no queue counts, no rival yet, nothing typed. Tests of the page loop
// that do not watch these services install it so that no real service is asked.
#pragma once
#include "menu/hub/mko_front.h"
#include "port/netplay/net_lobby.h"

inline MkFrontNeighbours Test_QuietFront() {
    return {
        [](int *needed, int *latest) {
            *needed = *latest = 1;
            return 1;
        },
        []() -> const char * { return nullptr; },
        [] { return 1; },
        [] { return 1; },
        [] { return 0; },
        [] {},
        [](int, f32, f32, f32, f32) {},
        [] { return 0; },
        [](const char *, int) {},
        [] {},
        [] {},
        [](int) { return -1; },
        [](int) { return -1; },
        [](int) {},
        [](int, int, int) {},
        [] {},
        [](const char *) {},
        [](const char *) {},
        [](const char *) {},
        [](int) { return 0; },
        [] { return static_cast<int>(kLobbySearching); },
        [] {},
        [] { return ""; },
        [] { return 0; },
        [] { return 0; },
        [] { return 0; },
        []() -> const char * { return ""; },
        [] { return ""; },
        [] { return 0; },
        [](int) {},
        [](int) {},
        [](KrvRankedEntry *) { return -2; },
        [](char *name) {
            if (name) name[0] = 0;
            return 1;  // ready
        },
        [](const char *) { return 0; },
        [] {},
        [](u64 *content) {
            *content = 0;
            return 0;
        },
        [](int, int) {},
        [](const char *) { return 0; },
        [] { return ""; },
        [] { return ""; },
        [](int, int) {},
        [](int, int, int, const char *, u64) {},
        [](int, char *out, int cap) {
            if (cap > 0) out[0] = 0;
            return 0;
        },
        [] { return 0; },
    };
}
