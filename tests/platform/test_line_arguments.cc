// Compiled by ctest alone (test_line_arguments_*): TEST_LINE's arguments against a registered text
// ("krv: main menu chose mode %d\n"). Only CASE_right may compile.
#include "port/core/test_lines.h"

void Print(int mode) {
#if defined(CASE_right)
    TEST_LINE(MainMenuChoseMode, mode);
#elif defined(CASE_wrong_type)
    TEST_LINE(MainMenuChoseMode, "mode");
#elif defined(CASE_missing)
    TEST_LINE(MainMenuChoseMode);
#elif defined(CASE_extra)
    TEST_LINE(MainMenuChoseMode, mode, mode);
#endif
}
