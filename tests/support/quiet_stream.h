// A stream library that plays nothing: every call is silent except the start by file id, which the
// caller records in its own way.
#pragma once
#include "sys/stream.h"

constexpr StreamNeighbours QuietStream(void (*startById)(ADXT, int id)) {
    return {
        [](ADXT, int, int) {},
        [](ADXT, int) {},
        [](ADXT) { return 0; },
        [](ADXT, int) {},
        [](ADXT) {},
        [](ADXT) { return 0; },
        [](int) {},
        [](ADXT, const char *) {},
        startById,
        [] {},
        [](int) {},
        [](int, int) { return 0; },
        [] { return 0; },
    };
}
