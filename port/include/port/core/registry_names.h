// Compile-time checks of the registries' names (switches, test lines).
#pragma once

// A plain character walk: clang counts every step of a constant evaluation, and a string_view
// comparison of every pair of a few hundred names outgrows its default budget.
constexpr bool Registry_SameName(const char *a, const char *b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
