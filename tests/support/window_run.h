// For whole-program runs under a window: the program started with its output in files and stopped
// once what the test waits for is there, and the share of drawn pixels in the pictures it leaves
// ("QOR_UI_SHOT" PNGs, "QOR_SHOT" PPMs).
#pragma once
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <stb/stb_image.h>

#include "support/test_support.h"

// Runs `exe` in `cwd` with extra environment entries ("NAME=value"; "NAME" alone unsets NAME),
// standard output to `outPath` and standard error to `errPath`, until `done` holds (then it is
// stopped) or it ends by itself. True when `done` held by then, false when neither happened before
// the guard against a hung program (kTestRunGuardFactor x `idleSeconds`; a run it stops says so on
// standard error).
inline bool Test_RunUntil(const std::string &exe, const std::vector<std::string> &env, const std::string &cwd,
                          const std::string &outPath, const std::string &errPath, int idleSeconds,
                          const std::function<bool()> &done) {
    // The child's environment is made before the fork (see Test_ChildEnvironment).
    std::vector<std::string> environment = Test_ChildEnvironment(env);
    std::vector<char *> envp;
    for (std::string &e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char *const argv[] = {const_cast<char *>(exe.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    const int seconds = kTestRunGuardFactor * idleSeconds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ok = false;
    for (;;) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return done();
        if (done()) {
            ok = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            fprintf(stderr, "test run: %s was stopped by the time guard after %d s\n", exe.c_str(), seconds);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ok;
}

// The share of pixels that are not black in a picture file (PNG, or the binary PPM the chip's
// shots are), -1 when it is missing or does not decode; `width`/`height` get its size.
inline double Test_DrawnShare(const std::string &path, int *width = nullptr, int *height = nullptr) {
    const std::string picture = Test_FileExists(path) ? Test_ReadFile(path) : "";
    int w = 0, h = 0, comp = 0;
    stbi_uc *rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(picture.data()),
                                         static_cast<int>(picture.size()), &w, &h, &comp, 3);
    if (!rgb || w <= 0 || h <= 0) {
        if (rgb) stbi_image_free(rgb);
        return -1;
    }
    if (width) *width = w;
    if (height) *height = h;
    const size_t bytes = static_cast<size_t>(w) * h * 3;
    size_t lit = 0;
    for (size_t i = 0; i < bytes; i += 3) lit += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
    stbi_image_free(rgb);
    return static_cast<double>(lit) / (static_cast<double>(w) * h);
}

// A picture as RGBA8 rows, top first.
struct Test_RgbaPicture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

// The PNG at `path` ("QOR_UI_SHOT" pictures); empty (w = h = 0) when it is missing or unreadable.
inline Test_RgbaPicture Test_LoadPng(const std::string &path) {
    Test_RgbaPicture p;
    int n = 0;
    if (unsigned char *px = stbi_load(path.c_str(), &p.w, &p.h, &n, 4)) {
        p.rgba.assign(px, px + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4);
        stbi_image_free(px);
    } else {
        p.w = p.h = 0;
    }
    return p;
}

// Window pictures every `every` frames from `first` on: how long a battle and its loads take
// depends on the machine, so a screen after it is pictured by the shots written once it is up.
struct Test_ShotSeries {
    std::string dir, name;
    int first, every, count;
    std::string Path(int k) const { return dir + "/" + name + "_" + std::to_string(k) + ".png"; }
    // The newest shot written so far, -1 none.
    int Newest() const {
        for (int k = count - 1; k >= 0; k--)
            if (Test_FileExists(Path(k))) return k;
        return -1;
    }
    // The series as "QOR_UI_SHOT" entries ("frame:path", comma separated).
    std::string List() const {
        std::string list;
        for (int k = 0; k < count; k++)
            list += (k ? "," : "") + std::to_string(first + every * k) + ":" + Path(k);
        return list;
    }
};
