// The lines the program prints for tests: one list (port/core/test_lines.inc) gives each line its
// id, its stream and its exact text. Code prints one with TEST_LINE(Id, args...), never by its
// text, under the same condition as before; tests grep the text, so it never changes by accident.
#pragma once

enum class TestStream : unsigned char { Out, Err };

enum class TestLine : unsigned short {
#define ZARNOTH_TEST_LINE(id, stream, text) id,
#include "port/core/test_lines.inc"
#undef ZARNOTH_TEST_LINE
};

struct TestLineInfo {
    const char *text;  // printf format of one whole line
    TestStream stream;
};

// Arguments that a registered text does not use are errors, reported here at the text.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wformat-extra-args"
inline constexpr TestLineInfo kTestLines[] = {
#define ZARNOTH_TEST_LINE(id, stream, text) {text, TestStream::stream},
#include "port/core/test_lines.inc"
#undef ZARNOTH_TEST_LINE
};
#pragma GCC diagnostic pop
inline constexpr int kTestLineCount = static_cast<int>(sizeof kTestLines / sizeof kTestLines[0]);

constexpr const TestLineInfo &Port_TestLine(TestLine id) { return kTestLines[static_cast<int>(id)]; }

// Prints the line on its stream. fmt is the registered text: TEST_LINE passes it so that the
// compiler checks the arguments against it.
void Port_TestLinePrint(TestLine id, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// TEST_LINE(MainMenuChoseMode, mode): a wrong argument type or count does not compile.
#define TEST_LINE(id, ...)                                                                           \
    do {                                                                                             \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic error \"-Wformat\"")                  \
            Port_TestLinePrint(TestLine::id, kTestLines[static_cast<int>(TestLine::id)].text         \
                                                 __VA_OPT__(, ) __VA_ARGS__);                        \
        _Pragma("GCC diagnostic pop")                                                                \
    } while (0)
