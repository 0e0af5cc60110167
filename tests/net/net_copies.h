// What the network tests' game copies share: a release folder whose base programs the test table
// accepts, the environment every copy starts from, a copy started in its own folder with its
// output in files, and the first card save a copy needs before it reaches the menus.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/core/data_check.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"

namespace netcopies {

// A UDP port on 127.0.0.1 that was free a moment ago (closed again for a copy to take).
inline int FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The release folder `dir` gets the title, main-menu and versus data, then what `more` writes into
// its data folder, the table that accepts its base programs (as they are after `more`), no card
// folder and `settings` as its settings file.
inline void PrepareRelease(const std::string &dir, const std::string &settings,
                           const std::function<void(const std::string &data)> &more = {}) {
    const std::string data = dir + "/gamedata";
    const auto write = [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); };
    menufile::WriteTitleMenuFiles(data, write);
    versusfile::WriteVersusFiles(data, write);
    if (more) more(data);
    Test_WriteFile(data + "/disc/BIN/KLX4.BIN", std::string(4096, '\x5A'));
    std::string table = "# the synthetic data's base programs\n";
    for (const char *rel : {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"}) {
        const std::string b = Test_ReadFile(data + "/" + rel);
        char line[160];
        const u32 crc = Port_Crc32(0, b.data(), b.size());
        snprintf(line, sizeof line, "%s %zu %08x %zu %08x\n", rel, b.size(), crc, b.size(), crc);
        table += line;
    }
    Test_WriteFile(dir + "/base-files.txt", table);
    std::filesystem::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", settings);
}

// The environment every copy starts from: its own folder's data, settings and card, the synthetic
// base programs accepted, loopback only, and none of the switches that would start a session,
// a lobby or another mode by themselves (a test adds the ones it wants after these).
inline std::vector<std::string> BaseEnv(const std::string &dir) {
    return {"QOR_DATA",
            "QOR_SETTINGS=" + dir + "/settings.txt",
            "QOR_SAVES=" + dir + "/saves",
            "KRV_RENDER_TEST=1",
            "KRV_NET_TEST_LOOPBACK=1",
            "KRV_TEST_BASE_FILES=" + dir + "/base-files.txt",
            "QOR_PAD",
            "QOR_MENU_MODE",
            "QOR_MKO",
            "QOR_DEMO",
            "QOR_REPLAY",
            "QOR_NET_HOST",
            "QOR_NET_JOIN",
            "QOR_NET_SPECTATE",
            "QOR_NET_SESSION",
            "QOR_NET_SAVES",
            "QOR_SESSION_TEST",
            "QOR_SESSION_LEAVE",
            "QOR_SESSION_AGAIN",
            "QOR_MATCH_URL",
            "QOR_LOBBY",
            "QOR_LOBBY_DO",
            "KRV_LOBBY_TEST_NO_DIRECT",
            "KRV_MAINMENU_REVIEW"};
}

// Starts the game in `dir` with `env` on top of the test's own environment ("NAME" unsets NAME);
// its output goes to `dir`/run.out and run.err.
inline pid_t Launch(const std::string &dir, const std::vector<std::string> &env) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open((dir + "/run.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((dir + "/run.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string &e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (chdir(dir.c_str()) != 0) _exit(127);
        const std::string exe = dir + "/Zarnoth";
        execl(exe.c_str(), exe.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// A new game on the card of the release in `dir`: a fresh card would stop the start at the card's
// questions (the run ends 30 frames after its presses).
inline bool MakeSave(const std::string &dir) {
    Test_WriteFile(dir + "/new.bin", Test_PadScript({"start", "cross", "cross", "wait", "wait", "wait", "wait", "wait",
                                                     "wait", "wait", "wait"},
                                                    140));
    std::vector<std::string> env = BaseEnv(dir);
    for (const std::string &s :
         std::vector<std::string>{"QOR_GS=soft", "QOR_PAD_PLAY=" + dir + "/new.bin", "KRV_PAD_END_QUIT=30"})
        env.push_back(s);
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 && std::filesystem::is_directory(dir + "/saves/card1");
}

}  // namespace netcopies
