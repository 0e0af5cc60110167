/*
 * Runs the installed game once as a child process and turns the way it ended into a plain return
 * or a thrown Stop. SelfTest_Game drives it: RunGame starts the game with the environment
 * GameEnvironment builds and collects output and exit state in a Run, which the judging and log
 * functions then read. The log is written before the verdict, so a failed run leaves its output
 * behind too. No state is kept between calls; what must be compared across the run, the crash
 * report, is read before the game starts.
 */
#include "launcher/self_test.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "launcher/setup_failures.h"
#include "launcher/stop.h"
#include "port/core/switches.h"

extern char **environ;

namespace {
const char kFinished[] = "qor: battle finished";

// Leaves *out untouched when the file can't be opened. SelfTest_Game relies on this: with no
// earlier crash report its "before" text stays empty, so a report with text in it counts as new.
bool ReadText(const std::string &path, std::string *out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    fclose(f);
    return true;
}

// The monotonic clock keeps a change of the system time from moving the deadline. 2 s and
// 500000000 ns give 2500.
std::uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

// The setup program's own environment with the self-test's changes.
std::vector<std::string> GameEnvironment(const std::string &root, const std::string &dataRoot) {
    const std::pair<Sw, std::string> set[] = {
        {Sw::Demo, "1"},      {Sw::Settings, ""}, {Sw::Saves, root + "gamedata/.selftest"},
        {Sw::Gs, "none"},     {Sw::NoSound, "1"}, {Sw::MusicNoCache, "1"},
        {Sw::Data, dataRoot},
    };
    // These are only taken out, never set, so values from the user's shell can't reach the
    // self-test.
    const Sw removed[] = {Sw::Replay, Sw::PadPlay, Sw::PadRec, Sw::A11yLog};
    // The '=' must follow the name directly, or a switch would also match longer names that begin
    // with it: "QOR_DATA_X=1" is not an entry of QOR_DATA.
    auto named = [](const std::string &entry, Sw sw) {
        std::string name = Port_SwitchName(sw);
        return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    };
    std::vector<std::string> env;
    for (char **e = environ; e && *e; e++) {
        std::string entry = *e;
        bool drop = false;
        for (const auto &s : set) drop = drop || named(entry, s.first);
        for (Sw sw : removed) drop = drop || named(entry, sw);
        if (!drop) env.push_back(entry);
    }
    // Added after the inherited entries of the same names were dropped, so the game finds one
    // value per switch.
    for (const auto &s : set) env.push_back(std::string(Port_SwitchName(s.first)) + "=" + s.second);
    return env;
}

struct Run {
    std::string output;
    SelfTestEnd end;
    int signal = 0;
};

// Starts the game in its own process group (so a hung game is stopped with everything it
// started), reads its merged output until it ends or the limit passes.
Run RunGame(const std::string &root, const std::string &dataRoot, int limitSeconds,
            const std::function<bool()> &cancelled) {
    int pipeFds[2];
    // Both pipe ends close when the game starts; the copies adddup2 makes on 1 and 2 don't inherit
    // the flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw Stop(std::string("The game could not be started: ") + strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, pipeOnly;
    sigemptyset(&none);
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // Blocked and ignored signals would otherwise pass from the setup program to the game.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipeOnly);
    // Group 0 means a new group whose id is the game's pid, which is what kill(-pid) below relies
    // on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> env = GameEnvironment(root, dataRoot);
    std::vector<char *> envp;
    // The pointers lead into env's strings, so env must stay unchanged until posix_spawn returns.
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = root + "Zarnoth";
    char *argv[] = {program.data(), nullptr};
    pid_t pid;
    int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // While this process held the write end, read would never report the end of the output.
    close(pipeFds[1]);
    if (err != 0) {
        close(pipeFds[0]);
        throw Stop(std::string("The game could not be started: ") + strerror(err));
    }

    Run run;
    std::uint64_t deadline = NowMs() + static_cast<std::uint64_t>(limitSeconds) * 1000;
    char buf[65536];
    bool open = true, reaped = false;
    int status = 0;
    // Until the game has ended and its output is drained. A process it left behind that keeps
    // the output open does not hold the verdict: once the game is reaped, only what is already
    // written is read.
    while (!reaped || open) {
        std::uint64_t now = NowMs();
        const bool cancel = !reaped && cancelled && cancelled();
        // A cancel wins when the deadline has passed as well, so only one of the two flags is set.
        if (!reaped && (now >= deadline || cancel)) {
            // The self-test's game keeps no saves or settings: stopping it loses nothing.
            (cancel ? run.end.cancelled : run.end.timedOut) = true;
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            // From here the pid may belong to another process; the !reaped tests keep it from
            // being signalled or waited for again.
            reaped = true;
        }
        if (!reaped) {
            pid_t w = waitpid(pid, &status, WNOHANG);
            reaped = w == pid || (w < 0 && errno != EINTR);
        }
        // The game can close its output and run on; the short sleep keeps the deadline and cancel
        // checks going without a busy loop.
        if (!open) {
            if (!reaped) usleep(10000);
            continue;
        }
        pollfd fd = {pipeFds[0], POLLIN, 0};
        // Waiting at most 50 ms brings the loop back to those checks even when the game prints
        // nothing.
        int ready = poll(&fd, 1, reaped ? 0 : 50);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (reaped) open = false;
            continue;
        }
        ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n > 0) run.output.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) open = false;
    }
    close(pipeFds[0]);
    // A stopped run reports neither an exit nor a signal, so the SIGKILL sent above isn't taken
    // for a crash of the game.
    const bool stopped = run.end.timedOut || run.end.cancelled;
    if (WIFEXITED(status) && !stopped) {
        run.end.exited = true;
        run.end.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status) && !stopped) {
        run.signal = WTERMSIG(status);
    }
    return run;
}

// Without a normal exit the code is -1, printed as 0xFFFFFFFF, and the note tells why.
std::string ExitLine(const Run &run, int limitSeconds) {
    int code = run.end.exited ? run.end.status : -1;
    std::string note;
    if (run.end.timedOut) note = " (stopped: no end within " + std::to_string(limitSeconds) + " seconds)";
    else if (run.end.cancelled) note = " (stopped: the install was cancelled)";
    else if (run.signal) note = " (ended by signal " + std::to_string(run.signal) + ", " + strsignal(run.signal) + ")";
    char line[200];
    snprintf(line, sizeof line, "\n[setup] the game exited with code %d (0x%08X)%s\n", code,
             static_cast<unsigned>(code), note.c_str());
    return line;
}
}  // namespace

bool SelfTest_Finished(const std::string &output, const SelfTestEnd &end) {
    if (!end.exited || end.timedOut || end.status != 0) return false;
    size_t n = sizeof kFinished - 1;
    for (size_t at = output.find(kFinished); at != std::string::npos; at = output.find(kFinished, at + 1)) {
        // The text must start a line and, below, end it. In "x\nqor: battle finished\r\n" it is
        // found at 2, the 20 characters end before the '\r' at 22, and the '\n' at 23 accepts it;
        // "qor: battle finished early" is passed over.
        if (at > 0 && output[at - 1] != '\n') continue;
        size_t after = at + n;
        if (after < output.size() && output[after] == '\r') after++;
        if (after == output.size() || output[after] == '\n') return true;
    }
    return false;
}

std::string SelfTest_LastLine(const std::string &output) {
    size_t end = output.find_last_not_of("\r\n");
    if (end == std::string::npos) return "no output";
    // An indented line continues the message above it (the game's hint under its cause): the
    // message's first line is the one that says what went wrong.
    for (;;) {
        size_t start = output.rfind('\n', end);
        start = start == std::string::npos ? 0 : start + 1;
        const bool continued = output[start] == ' ' || output[start] == '\t';
        // Blank lines between are skipped. For "Error: no data\n  check the disc\n" the hint
        // starts at 15, above becomes 13, and the next round returns "Error: no data". An indented
        // line with nothing above it is returned as it is.
        size_t above = start >= 2 ? output.find_last_not_of("\r\n", start - 1) : std::string::npos;
        if (!continued || start == 0 || above == std::string::npos) return output.substr(start, end - start + 1);
        end = above;
    }
}

void SelfTest_Game(const std::string &root, const std::string &dataRoot, int limitSeconds,
                   const std::function<bool()> &cancelled) {
    std::string crashBefore, crashAfter;
    ReadText(root + "qor_crash.txt", &crashBefore);
    Run run = RunGame(root, dataRoot, limitSeconds, cancelled);
    // The last line is the game's, before the setup program's own notes are added.
    std::string last = SelfTest_LastLine(run.output);
    std::string log = run.output + ExitLine(run, limitSeconds);
    if (ReadText(root + "qor_crash.txt", &crashAfter) && crashAfter != crashBefore)
        log += "[setup] qor_crash.txt:\n" + crashAfter;
    // The log is help for support; the verdict does not depend on writing it.
    std::error_code ignored;
    std::filesystem::create_directories(root + "net_session/setup", ignored);
    if (FILE *f = fopen((root + "net_session/setup/install.log").c_str(), "wb")) {
        fwrite(log.data(), 1, log.size(), f);
        fclose(f);
    }
    // Must come before the verdict: a cancelled run never counts as finished and would be reported
    // as a failed fight.
    if (run.end.cancelled) throw Stop(SetupFailure_Code(SetupFailure::InstallCancelled));
    if (SelfTest_Finished(run.output, run.end)) return;
    if (run.end.timedOut)
        throw Stop("The game's demo fight did not end within " + std::to_string(limitSeconds) +
                   " seconds. Its last line was:\n" + last + "\nThe full output is in net_session/setup/install.log.");
    throw Stop("The game's demo fight did not finish. Its last line was:\n" + last +
               "\nThe full output is in net_session/setup/install.log.");
}
