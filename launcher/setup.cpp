#include "launcher/setup.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_init.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "launcher/install_worker.h"
#include "launcher/setup_ui.h"

namespace {
bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int LanguageMask(const std::string &word) {
    if (word == "es") return 1;
    if (word == "en") return 2;
    if (word == "both") return 3;
    return -1;
}
}  // namespace

const char kSetupUsage[] =
    "Usage: Zarnoth-setup [disc image]\n"
    "       Zarnoth-setup --install <disc image> [--language es|en|both]\n"
    "       Zarnoth-setup --update-textures [--ui-language 0|1|2]\n";

namespace {
// A refused command line: the mode says so and `why` is the line shown above the usage.
SetupCommand Refuse(const std::string &why) {
    SetupCommand c;
    c.mode = SetupMode::Usage;
    c.usage = why;
    return c;
}

bool IsOption(const std::string &word) { return word.size() > 1 && word[0] == '-'; }

// A whole decimal number, sign allowed; anything else is not a window language.
bool WholeNumber(const char *text, long *n) {
    char *end = nullptr;
    errno = 0;
    *n = strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0;
}
}  // namespace

SetupCommand Setup_ParseArgs(int argc, const char *const *argv, bool release) {
    SetupCommand c;
    std::string first = argc > 1 ? argv[1] : "";
    if (first == "--install") {
        // An option or nothing in the image's place would be installed from a file named "--x".
        if (argc < 3 || IsOption(argv[2])) return Refuse("--install needs a disc image.");
        c.mode = SetupMode::Headless;
        c.iso = argv[2];
        for (int i = 3; i < argc; i++) {
            std::string word = argv[i];
            if (word != "--language") return Refuse("unknown argument \"" + word + "\" after the disc image.");
            if (i + 1 >= argc) return Refuse("--language needs a word: es, en or both.");
            // Every pair is read; the last one decides.
            int mask = LanguageMask(argv[++i]);
            c.badLanguage = mask < 0;
            c.mask = mask < 0 ? 0 : mask;
        }
        return c;
    }
    if (release && first == "--update-textures") {
        c.mode = SetupMode::TextureMaintenance;
        for (int i = 2; i < argc; i++) {
            std::string word = argv[i];
            if (word != "--ui-language") return Refuse("unknown argument \"" + word + "\" after --update-textures.");
            long n = 0;
            if (i + 1 >= argc || !WholeNumber(argv[++i], &n)) return Refuse("--ui-language needs a number: 0, 1 or 2.");
            c.uiLanguage = n < 0 ? 0 : n > 2 ? 2 : static_cast<int>(n);
        }
        return c;
    }
    // Outside a release folder the game never asks for texture maintenance: the word is a path.
    if (IsOption(first) && first != "--update-textures") return Refuse("unknown option \"" + first + "\".");
    if (argc > 1) c.iso = first.substr(0, 1023);
    return c;
}

std::string Setup_FindRoot(const std::string &basePath, bool *release) {
    std::string base = basePath.empty() ? "./" : basePath;
    if ((file_exists(base + "Zarnoth") || file_exists(base + "Zarnoth.exe")) && file_exists(base + "Zarnoth.dat")) {
        *release = true;
        return base;
    }
    std::string candidate = base;
    for (int up = 0; up < 4; up++, candidate += "../") {
        if (file_exists(candidate + "Zarnoth.exe") && file_exists(candidate + "Zarnoth.dat")) {
            *release = true;
            return candidate;
        }
        if (file_exists(candidate + "install.py")) return candidate;
    }
    return "";
}

std::string Setup_DoneProgram(const std::string &root, const std::string &donePath) {
    if (root.empty()) return "";
    std::string game = root + "Zarnoth";
    std::error_code ec;
    if (!file_exists(game) || !file_exists(donePath) || !std::filesystem::equivalent(game, donePath, ec) || ec)
        return "";
    return game;
}

std::string Setup_NotReleaseText(const std::string &root) {
    std::string text = "Zarnoth-setup --install works in a release folder (Zarnoth and Zarnoth.dat next to it).\n";
    // Only a checkout that holds the setup script is pointed at it; anywhere else the script is
    // not there, and the programs a build makes are.
    if (!root.empty())
        text += "In a source checkout: python3 install.py --iso <file>\n";
    else
        text += "Run the Zarnoth-setup beside the game: build/Zarnoth-setup in a source build.\n";
    return text;
}

namespace {
// The command line speaks English: a stop's reason in words on standard error, beside the
// protocol line on standard output (a code word there is for programs reading it).
void StopLine(const std::string &escaped) {
    std::string message;
    for (size_t i = 0; i < escaped.size(); i++) {
        if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == 'n') {
            message += '\n';
            i++;
        } else {
            message += escaped[i];
        }
    }
    fprintf(stderr, "Zarnoth-setup: %s\n", setup::stop_text(message, 1).c_str());
}
}  // namespace

namespace {
std::atomic<int> sSignals;  // SIGINT/SIGTERM received during a headless install

// The first signal cancels the install: the worker stops at its next check (the self-test's game
// at once) and its failure lines still go out. A second one ends the program at once, by the
// signal's own default.
void on_stop_signal(int sig) {
    if (sSignals.fetch_add(1) > 0) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    Native_Cancel();
}

// The stop signals' handlers for the length of one headless install; the old ones come back.
struct StopSignals {
    struct sigaction old[2] = {};
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};
    StopSignals() {
        static_assert(std::atomic<int>::is_always_lock_free, "the handler counts without a lock");
        sSignals.store(0);
        struct sigaction action = {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; i++) sigaction(kSignals[i], &action, &old[i]);
    }
    ~StopSignals() {
        for (int i = 0; i < 2; i++) sigaction(kSignals[i], &old[i], nullptr);
    }
};
}  // namespace

ExitStatus Setup_Headless(const std::string &root, const SetupCommand &command) {
    StopSignals signals;
    Native_Start(root, command.iso, "", command.mask, "", "");
    bool done = false;
    bool running;
    do {
        running = Native_Running();
        std::string line;
        while (Native_Poll(&line)) {
            printf("%s\n", line.c_str());
            fflush(stdout);
            if (line.compare(0, 5, "@done") == 0) done = true;
            if (line.compare(0, 9, "@stopped ") == 0) StopLine(line.substr(9));
        }
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (running);
    Native_Join();
    if (!done && sSignals.load() > 0) return ExitStatus::Interrupted;
    return ExitIf(!done, ExitStatus::SetupFailed);
}

int Setup_Main(int argc, char **argv) {
    // The folder and the command line come first: a refused command line needs no display.
    SDL_Init(0);
    const char *base = SDL_GetBasePath();
    bool release = false;
    const std::string root = Setup_FindRoot(base ? base : "", &release);
    const SetupCommand command = Setup_ParseArgs(argc, argv, release);
    if (command.mode == SetupMode::Usage) {
        fprintf(stderr, "Zarnoth-setup: %s\n%s", command.usage.c_str(), kSetupUsage);
        SDL_Quit();
        return ExitCode(ExitStatus::SetupUsage);
    }
    if (command.mode == SetupMode::Headless) {
        ExitStatus status;
        if (!release) {
            fputs(Setup_NotReleaseText(root).c_str(), stderr);
            status = ExitStatus::SetupUsage;
        } else if (command.badLanguage) {
            fputs("--language must be es, en or both.\n", stderr);
            status = ExitStatus::SetupUsage;
        } else {
            status = Setup_Headless(root, command);
        }
        SDL_Quit();
        return ExitCode(status);
    }
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        fprintf(stderr, "Zarnoth-setup: %s\n", SDL_GetError());
        // Without a display the window cannot help; say how to install without one.
        fputs(
            "Without a display, install from the command line: "
            "Zarnoth-setup --install <disc image> [--language es|en|both]\n",
            stderr);
        SDL_Quit();
        return ExitCode(ExitStatus::SetupFailed);
    }
    const ExitStatus status = Setup_Window(root, release, command);
    SDL_Quit();
    return ExitCode(status);
}
