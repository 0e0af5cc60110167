// Entry of the setup program Zarnoth-setup: its command line, the folder it works in, and the
// hand-over to the headless install or to the setup window.
//   Zarnoth-setup --install <disc image> [--language es|en|both]   install without a window
//   Zarnoth-setup [disc image]                                      the window (image filled in)
//   Zarnoth-setup --update-textures [--ui-language N]               texture maintenance (release only)
#pragma once
#include <string>

#include "common/exit_status.h"

// Usage: the command line was refused (unknown option, missing value, "--install" without an image).
enum class SetupMode { Headless, Window, TextureMaintenance, Usage };

struct SetupCommand {
    SetupMode mode = SetupMode::Window;
    std::string iso;           // headless: the disc image; window: the path to fill in (at most 1,023 bytes)
    int mask = 0;              // headless: 1 es, 2 en, 3 both, 0 the disc's own language
    bool badLanguage = false;  // headless: the last "--language" word was none of es, en, both
    int uiLanguage = 0;        // texture maintenance: window language 0..2
    std::string usage;         // usage: what was wrong, one line for standard error
};

// The usage lines printed after a refused command line.
extern const char kSetupUsage[];

// Reads the arguments (argv[0] is the program); `release`: the program runs in a release folder.
SetupCommand Setup_ParseArgs(int argc, const char *const *argv, bool release);

// The folder the program works in, found from its own folder `basePath` (ending with a
// separator): a release folder (the game "Zarnoth" or "Zarnoth.exe" and "Zarnoth.dat") or, up to
// three levels up, a source checkout ("install.py"). "" when neither; *release tells which.
std::string Setup_FindRoot(const std::string &basePath, bool *release);

// What "--install" outside a release folder says on standard error; `root` is what Setup_FindRoot
// found there (a source checkout holding the setup script, or "").
std::string Setup_NotReleaseText(const std::string &root);

// The game program to start for a run's "@done" line argument: only the installed game of this
// release folder, root + "Zarnoth", and only when it is a regular file; "" otherwise. A line from
// a setup script names what it likes, and nothing else is ever started.
std::string Setup_DoneProgram(const std::string &root, const std::string &donePath);

// The whole program: returns the exit status.
int Setup_Main(int argc, char **argv);
// The headless install in `root` (a release folder): prints every progress line on standard
// output; Ok when the run ended with "@done", Interrupted when SIGINT or SIGTERM cancelled it,
// else SetupFailed.
ExitStatus Setup_Headless(const std::string &root, const SetupCommand &command);
// The window modes (launcher/setup_window.cpp).
ExitStatus Setup_Window(const std::string &root, bool release, const SetupCommand &command);
