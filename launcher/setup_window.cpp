// The setup window's place. The window (choice, progress, done and error pages) is not part of
// this version: it says so and points to the headless install.
#include <cstdio>

#include "launcher/setup.h"

int Setup_Window(const std::string &, bool, const SetupCommand &) {
    fputs(
        "Zarnoth-setup: the setup window is not available in this version.\n"
        "Install from the command line: Zarnoth-setup --install <disc image> [--language es|en|both]\n",
        stderr);
    return 1;
}
