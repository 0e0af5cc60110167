#include "launcher/setup.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "launcher/install_worker.h"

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

SetupCommand Setup_ParseArgs(int argc, const char *const *argv, bool release) {
    SetupCommand c;
    std::string first = argc > 1 ? argv[1] : "";
    if (argc > 2 && first == "--install") {
        c.mode = SetupMode::Headless;
        c.iso = argv[2];
        for (int i = 3; i + 1 < argc; i++) {
            if (std::string(argv[i]) != "--language") continue;
            int mask = LanguageMask(argv[++i]);
            c.badLanguage = mask < 0;
            c.mask = mask < 0 ? 0 : mask;
        }
        return c;
    }
    if (release && first == "--update-textures") {
        c.mode = SetupMode::TextureMaintenance;
        for (int i = 2; i + 1 < argc; i++) {
            if (std::string(argv[i]) != "--ui-language") continue;
            long n = strtol(argv[++i], nullptr, 10);
            c.uiLanguage = n < 0 ? 0 : n > 2 ? 2 : static_cast<int>(n);
        }
        return c;
    }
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

ExitStatus Setup_Headless(const std::string &root, const SetupCommand &command) {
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
        }
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (running);
    Native_Join();
    return ExitIf(!done, ExitStatus::SetupFailed);
}

int Setup_Main(int argc, char **argv) {
    const char *base = nullptr;
    bool release = false;
    std::string root;
    if (argc > 2 && std::string(argv[1]) == "--install") {
        SDL_Init(0);
        base = SDL_GetBasePath();
        root = Setup_FindRoot(base ? base : "", &release);
        SetupCommand command = Setup_ParseArgs(argc, argv, release);
        ExitStatus status;
        if (!release) {
            fputs(
                "Zarnoth-setup --install works in a release folder (Zarnoth and Zarnoth.dat next to it).\n"
                "In a source checkout: python3 install.py --iso <file>\n",
                stderr);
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
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        fprintf(stderr, "Zarnoth-setup: %s\n", SDL_GetError());
        // Without a display the window cannot help; say how to install without one.
        fputs(
            "Without a display, install from the command line: "
            "Zarnoth-setup --install <disc image> [--language es|en|both]\n",
            stderr);
        return ExitCode(ExitStatus::SetupFailed);
    }
    base = SDL_GetBasePath();
    root = Setup_FindRoot(base ? base : "", &release);
    const ExitStatus status = Setup_Window(root, release, Setup_ParseArgs(argc, argv, release));
    SDL_Quit();
    return ExitCode(status);
}
