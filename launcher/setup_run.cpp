// Install runs in the setup window: the step rows, the reaction to each progress line, the end of
// a run and the start of the installed game.
#include "launcher/setup_ui.h"

#include <SDL3/SDL_filesystem.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "launcher/install_worker.h"
#include "launcher/setup_steps.h"
#include "port/core/env.h"

extern char **environ;

namespace setup {

// The single state behind the pages and the runs; event() changes it as poll_run hands over the
// run's lines.
SetupState ui;

namespace {
// Rows appear in this order, and the last entry of either list must stay the self-test, because
// reset_rows inserts the European step just before the end.
constexpr SetupStep kReleaseSteps[] = {SetupStep::DiscImage, SetupStep::GameData, SetupStep::NativeDataTables,
                                       SetupStep::SelfTest};
constexpr SetupStep kSourceSteps[] = {SetupStep::Requirements,   SetupStep::ScriptDiscImage, SetupStep::ScriptGameData,
                                      SetupStep::ExecutableData, SetupStep::Build,           SetupStep::ScriptSelfTest};
constexpr size_t kMaxRows = 32;
// A script line longer than this is dropped whole: its output cannot grow the window's memory.
constexpr size_t kMaxLine = 64 * 1024;

int sProcOut = -1;  // read end of the script's output pipe
bool sLineTooLong;  // the unfinished line passed kMaxLine: dropped up to its end

// A whole unsigned decimal number (no sign, no other character) that fits 64 bits.
bool ParseU64(const std::string &word, std::uint64_t *out) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer words are refused
    // without reading them.
    if (word.empty() || word.size() > 20) return false;
    std::uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned arithmetic would wrap silently: after
        // 1844674407370955161 a 5 still fits and a 6 is refused.
        if (v > (UINT64_MAX - d) / 10) return false;
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

std::vector<std::string> Words(const std::string &text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') i++;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') i++;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Reads a leading signed decimal number (after spaces) as sscanf's %d would; *end: where it
// stopped. False when there is none.
bool LeadingInt(const std::string &text, size_t pos, long long *value, size_t *end) {
    size_t i = pos;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    size_t digits = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Once the value reaches LLONG_MAX / 10 further digits are skipped rather than added,
        // which avoids signed overflow; `i` still moves past them, so *end is right.
        if (v < LLONG_MAX / 10) v = v * 10 + (text[i] - '0');
        i++;
    }
    if (i == digits) return false;
    *value = negative ? -v : v;
    *end = i;
    return true;
}

int ClampInt(long long v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : static_cast<int>(v); }

// Notes without a '%' are announced as they come. A percentage is announced only when it reaches a
// new ten: after 30, "37%" stays silent and "40%" is announced. A note with '%' but no leading
// number counts as 0 and stays silent.
void SpeakNote(const std::string &text) {
    long long p = 0;
    size_t end;
    bool number = LeadingInt(text, 0, &p, &end);
    if (text.find('%') == std::string::npos || (number && p < 0)) {
        news(text);
        return;
    }
    if (p / 10 > ui.notePercent / 10) {
        news(text);
        ui.notePercent = ClampInt(p, 0, INT_MAX);
    }
}

// Takes "INDEX TOTAL NAME" or just "INDEX", counting from 1. A usable total resizes the rows and
// names this one: "1 4 Disc image" gives four rows and calls the first "Disc image". Without a
// total the planned row keeps its name.
void StepLine(const std::string &arg) {
    long long index = 0, total = 0;
    size_t end1, end2;
    bool first = LeadingInt(arg, 0, &index, &end1);
    bool both = first && LeadingInt(arg, end1, &total, &end2);
    if (both) {
        if (index < 1) return;
        size_t rest = end2;
        while (rest < arg.size() && arg[rest] == ' ') rest++;
        if (total <= static_cast<long long>(kMaxRows) && total >= index) {
            ui.rows.resize(static_cast<size_t>(total));
            ui.rows[static_cast<size_t>(index - 1)].name = arg.substr(rest);
        }
    } else if (!first || index < 1) {
        return;
    }
    // After an unusable total the index may lie past the rows; the step is dropped instead of
    // indexing outside the vector.
    if (static_cast<long long>(ui.rows.size()) < index) return;
    ui.activity.clear();
    ui.package = false;
    StepRow &row = ui.rows[static_cast<size_t>(index - 1)];
    row.bytesDone = row.bytesTotal = 0;
    row.filesDone = row.filesTotal = 0;
    row.fraction = 0;
    row.state = 1;
    row.startedAt = now_ms();
    row.note.clear();
    news(row.name + ", step " + std::to_string(index) + " of " + std::to_string(ui.rows.size()));
    ui.notePercent = 0;
}

// Ends a run of either kind. A row still running counts as failed (state 4). Success needs both
// `scriptOk` and a "@done" line with an argument, which is what fills ui.launcher.
void EndRun(bool scriptOk) {
    std::uint64_t now = now_ms();
    for (StepRow &row : ui.rows)
        if (row.state == 1) {
            row.state = 4;
            row.endedAt = now;
        }
    if (!ui.launcher.empty() && scriptOk) {
        ui.page = kPageDone;
        // The page is set first because play_game may replace it with the error page.
        if (ui.textureMaintenance) play_game();
    } else {
        ui.page = kPageError;
    }
}

#ifdef ZARNOTH_SETUP_SCRIPTS
// A setup script runs only in a developer build, when asked for, and only from the program's own
// folder: a release never runs a Python file that it happened to find in a parent folder.
bool ScriptAllowed() {
    if (!Port_EnvOn(Sw::SetupScript) || ui.root.empty()) return false;
    const char *base = SDL_GetBasePath();
    if (!base) return false;
    // realpath resolves links and "..", so two spellings of one folder compare equal. It gives
    // null for a path it cannot resolve, which refuses the script; free accepts that null.
    char *a = realpath(base, nullptr), *b = realpath(ui.root.c_str(), nullptr);
    bool same = a && b && strcmp(a, b) == 0;
    free(a);
    free(b);
    return same;
}

bool StartScript() {
    std::vector<std::string> args = {"python3", ui.root + "install.py", "--machine", "--iso", ui.iso};
    if (ui.isoEu[0]) {
        args.push_back("--eu-iso");
        args.push_back(ui.isoEu);
    }
    if (const char *extra = Port_GetEnv(Sw::SetupArgs)) args.push_back(extra);
    // The pointers lead into the strings of `args`, so nothing may be added to it from here until
    // the spawn is done.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the script; the dup2 actions below give it
    // the write end as descriptors 1 and 2.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ui.error = std::string("Could not start python3: ") + strerror(errno) +
                   "\nPython 3 has to be installed to set the game up.";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, ui.root.c_str());
    pid_t pid;
    int err = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go, or read would never report the end of the output once the
    // script has exited.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        ui.error = std::string("Could not start python3: ") + strerror(err) +
                   "\nPython 3 has to be installed to set the game up.";
        return false;
    }
    // Only the read end becomes non-blocking: PollScript must return when the pipe is empty
    // instead of holding up the window.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ui.proc = pid;
    sProcOut = fds[0];
    return true;
}
#endif

// Also clears the half-read line, so the next run does not start with the end of this one.
void ReleaseScript() {
    if (sProcOut >= 0) close(sProcOut);
    sProcOut = -1;
    ui.proc = 0;
    ui.line.clear();
    sLineTooLong = false;
}

// Reads what the pipe holds, hands each finished line to event(), then checks for the script's
// exit without blocking. Lines go first so that a "@done" among them is known when EndRun picks
// the page.
void PollScript() {
    char buf[4096];
    for (;;) {
        ssize_t n = read(sProcOut, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
            char c = buf[i];
            if (c == '\r') continue;
            if (c == '\n') {
                if (!sLineTooLong) event(ui.line);
                ui.line.clear();
                sLineTooLong = false;
            } else if (!sLineTooLong) {
                ui.line += c;
                if (ui.line.size() > kMaxLine) {
                    ui.line.clear();
                    sLineTooLong = true;
                }
            }
        }
    }
    int status = 0;
    pid_t w = waitpid(ui.proc, &status, WNOHANG);
    if (w == 0 || (w < 0 && errno == EINTR)) return;
    // The last line may have come without a newline. An empty one is ignored by event().
    if (!sLineTooLong) event(ui.line);
    bool ok = w == ui.proc && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ReleaseScript();
    EndRun(ok);
}

// The '=' test keeps a switch from matching a longer name that starts with it.
bool Named(const char *entry, Sw sw) {
    const char *name = Port_SwitchName(sw);
    size_t n = strlen(name);
    return strncmp(entry, name, n) == 0 && entry[n] == '=';
}
}  // namespace

void reset_state() {
    // Must come first: the assignment below wipes ui.proc, which is needed to stop a running
    // script.
    shut_down_run();
    ui = SetupState{};
}

// Monotonic, so setting the system clock does not disturb elapsed times; the values are good for
// differences only.
std::uint64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

bool file_exists(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void news(const std::string &text) {
    if (text.empty()) return;
    if (!ui.news.empty()) ui.news += ". ";
    ui.news += text;
}

void page_words(const std::string &text) {
    if (text.empty()) return;
    if (!ui.pageWords.empty()) ui.pageWords += " ";
    ui.pageWords += text;
}

// Plans the rows before the run reports anything. A release install of both languages gets the
// four release steps, then the language package and a second self-test.
void reset_rows() {
    std::vector<SetupStep> names;
    if (ui.release) names.assign(std::begin(kReleaseSteps), std::end(kReleaseSteps));
    else names.assign(std::begin(kSourceSteps), std::end(kSourceSteps));
    // Has to run before the steps below are appended, while end() - 1 is still the first
    // self-test.
    if (ui.isoEu[0]) names.insert(names.end() - 1, SetupStep::EuropeanLanguages);
    if (ui.release) {
        if (ui.installMask == 3 || ui.installRodaPack) {
            names.push_back(SetupStep::LanguagePackage);
            names.push_back(SetupStep::SelfTest);
        }
        if (ui.installTexturePack) names.push_back(SetupStep::TexturePack);
        if (ui.installRodaPack) names.push_back(SetupStep::PortuguesePack);
    }
    ui.githubCode.clear();
    ui.package = false;
    ui.activity.clear();
    ui.rows.assign(names.size(), StepRow());
    for (size_t i = 0; i < names.size(); i++) ui.rows[i].name = SetupStep_Name(names[i]);
}

void start_install() {
    if (ui.release) {
        reset_rows();
        ui.error.clear();
        ui.launcher.clear();
        ui.runStart = now_ms();
        ui.native = true;
        Native_Start(ui.root, ui.iso, "", ui.installMask, ui.installTexturePack ? "@download" : "",
                     ui.installRodaPack ? "@download" : "");
        ui.page = kPageProgress;
        return;
    }
    if (ui.proc) return;  // one run at a time
    reset_rows();
    ui.error.clear();
    ui.line.clear();
    ui.launcher.clear();
#ifdef ZARNOTH_SETUP_SCRIPTS
    bool started = ScriptAllowed() && StartScript();
#else
    bool started = false;
#endif
    ui.runStart = now_ms();
    ui.page = started ? kPageProgress : kPageError;
}

void start_texture_update() {
    ui.rows.assign(1, StepRow());
    ui.rows[0].name = SetupStep_Name(SetupStep::TexturePack);
    ui.error.clear();
    ui.package = false;
    ui.launcher.clear();
    ui.activity.clear();
    ui.runStart = now_ms();
    ui.native = true;
    ui.installTexturePack = true;
    Native_StartTextures(ui.root);
    ui.page = kPageProgress;
}

StepRow *running_row() {
    for (StepRow &row : ui.rows)
        if (row.state == 1) return &row;
    return nullptr;
}

// Handles one line "@WORD ARGUMENT"; anything without the '@' is ignored. Words that report on a
// row use the running one, so counts and notes that come before a "@step" or after an "@ok" are
// dropped.
void event(const std::string &line) {
    if (line.empty() || line[0] != '@') return;
    size_t space = line.find(' ');
    std::string word = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    std::string arg;
    if (space != std::string::npos) {
        const std::string raw = line.substr(space + 1);
        for (size_t i = 0; i < raw.size(); i++) {
            // A backslash followed by n stands for a line break, and the spaces after the pair are
            // dropped, so an indented continuation starts at its first word.
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
                arg += '\n';
                i++;
                while (i + 1 < raw.size() && raw[i + 1] == ' ') i++;
            } else {
                arg += raw[i];
            }
        }
    }
    StepRow *row = running_row();

    if (word == "activity") {
        ui.activity = arg;
    } else if (word == "progress") {
        std::vector<std::string> w = Words(arg);
        std::uint64_t n[4];
        if (!row || w.size() != 4) return;
        for (int i = 0; i < 4; i++)
            if (!ParseU64(w[static_cast<size_t>(i)], &n[i])) return;
        // Everything is checked before anything is stored, so a bad line changes nothing. A zero
        // byte total would divide by zero below, and the UINT32_MAX limit makes the casts exact.
        if (n[1] == 0 || n[1] < n[0] || n[3] == 0 || n[3] < n[2] || n[3] > UINT32_MAX) return;
        row->bytesDone = n[0];
        row->bytesTotal = n[1];
        row->filesDone = static_cast<std::uint32_t>(n[2]);
        row->filesTotal = static_cast<std::uint32_t>(n[3]);
        double f = static_cast<double>(n[0]) / static_cast<double>(n[1]);
        // The fraction only grows within a step; StepLine sets it back to 0.
        if (f > row->fraction) row->fraction = f;
    } else if (word == "files") {
        std::vector<std::string> w = Words(arg);
        std::uint64_t done, total;
        if (!row || w.size() < 2 || !ParseU64(w[0], &done) || !ParseU64(w[1], &total)) return;
        if (total == 0 || total < done || total > UINT32_MAX) return;
        row->filesDone = static_cast<std::uint32_t>(done);
        row->filesTotal = static_cast<std::uint32_t>(total);
    } else if (word == "package") {
        long long n;
        size_t end;
        if (!LeadingInt(arg, 0, &n, &end)) return;
        ui.package = true;
        ui.githubCode.clear();
        if (row) {
            double f = ClampInt(n, 0, 100) / 100.0;
            if (f > row->fraction) row->fraction = f;
        }
    } else if (word == "github") {
        ui.githubCode = arg;
    } else if (word == "step") {
        StepLine(arg);
    } else if (word == "note") {
        if (!row) return;
        row->note = arg;
        SpeakNote(arg);
    } else if (word == "ok" || word == "skip") {
        if (!row) return;
        bool ok = word == "ok";
        // Leaving state 1 takes the row out of running_row's reach, so later counts go nowhere
        // until the next "@step".
        row->state = ok ? 2 : 3;
        row->endedAt = now_ms();
        row->note = arg;
        news(row->name + (ok ? " done" : " skipped") + (arg.empty() ? "" : ": " + arg));
    } else if (word == "fail") {
        if (!row) return;
        row->state = 4;
        row->endedAt = now_ms();
        row->note.clear();
    } else if (word == "stopped") {
        ui.error = arg;
    } else if (word == "done") {
        // EndRun takes a non-empty value as the sign of success; play_game does not use the path.
        ui.launcher = arg;
    }
}

void poll_run() {
    if (ui.native) {
        // Asked before the lines are drained, so lines queued up to the moment the worker stopped
        // are still handled below. The other way round, a "@done" queued between the two calls
        // would be lost and the run would end on the error page.
        bool running = Native_Running();
        std::string line;
        while (Native_Poll(&line)) event(line);
        if (!running) {
            ui.native = false;
            // The native run has no exit status here, so "@done" alone decides.
            EndRun(true);
        }
    } else if (ui.proc) {
        PollScript();
    }
}

void play_game() {
    // Only the release's own game is started, whatever path a run reported: a "@done" line is the
    // sign of success, not a program to trust.
    std::string program;
    if (char *real = ui.root.empty() ? nullptr : realpath((ui.root + "Zarnoth").c_str(), nullptr)) {
        program = real;
        free(real);
    }
    int err = ENOENT;
    if (file_exists(program)) {
        std::vector<std::string> env;
        const Sw removed[] = {Sw::Demo,    Sw::Replay,    Sw::Data,       Sw::Settings, Sw::Saves,
                              Sw::PadPlay, Sw::PadRec,    Sw::NetSession, Sw::NetHost,  Sw::NetJoin,
                              Sw::Lobby,   Sw::NetScript, Sw::TestMode,   Sw::TestTech, Sw::RenderTest};
        // The switches are dropped from a copy; the setup program's own environment stays as it
        // is. Gs is removed before it is set to "gpu" below, so that it appears once.
        for (char **e = environ; e && *e; e++) {
            bool drop = Named(*e, Sw::Gs) || (ui.textureMaintenance && Named(*e, Sw::TextureUpdateSkip));
            for (Sw sw : removed) drop = drop || Named(*e, sw);
            if (!drop) env.push_back(*e);
        }
        env.push_back(std::string(Port_SwitchName(Sw::Gs)) + "=gpu");
        if (ui.textureMaintenance) env.push_back(std::string(Port_SwitchName(Sw::TextureUpdateSkip)) + "=1");
        // Built after the last push_back, since growing `env` could move the strings.
        std::vector<char *> envp;
        for (std::string &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char *argv[] = {program.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Nothing of the setup program's beyond its standard output and error reaches the game.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawn_file_actions_addchdir_np(&actions, ui.root.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, pipeOnly;
        sigemptyset(&none);
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        posix_spawnattr_setsigmask(&attr, &none);
        // An ignored SIGPIPE and the signal mask both survive exec, so both are reset for the
        // game.
        posix_spawnattr_setsigdefault(&attr, &pipeOnly);
        // Without these flags the two signal settings are not applied. SETSID gives the game its
        // own session, apart from the setup program's terminal.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid;
        err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (err == 0) {
            ui.quit = true;
            return;
        }
    }
    ui.error = std::string(tr("No se pudo abrir KRV: ", "Could not start KRV: ", "Não foi possível iniciar KRV: ")) +
               strerror(err);
    ui.page = kPageError;
}

// Stops a script with SIGTERM and joins the native worker. Clearing ui.native keeps poll_run from
// treating the stopped run as one that ended by itself.
void shut_down_run() {
    if (ui.proc) {
        kill(ui.proc, SIGTERM);
        ReleaseScript();
    }
    Native_Join();
    ui.native = false;
}

void apply_test_choices() {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    // "pt" and "pt-BR" give 2, "en" gives 1 and any other value 0, Spanish.
    if (const char *lang = Port_GetEnv(Sw::SetupUiLanguage))
        ui.uiLanguage = strcmp(lang, "pt") == 0 || strcmp(lang, "pt-BR") == 0 ? 2 : strcmp(lang, "en") == 0 ? 1 : 0;
    if (const char *roda = Port_GetEnv(Sw::SetupUiRoda)) {
        ui.installRodaPack = strtol(roda, nullptr, 10) != 0;
        // The same pair the Portuguese card sets; a SetupUiMask read afterwards overrides the
        // mask.
        if (ui.installRodaPack) ui.installMask = 2;
    }
    if (const char *mask = Port_GetEnv(Sw::SetupUiMask))
        ui.installMask = ClampInt(strtoll(mask, nullptr, 10), INT_MIN, INT_MAX);
}

// Fills the progress page by feeding made-up lines to event(), so no install runs. The 4 in the
// step lines sets the row count.
void apply_progress_preview() {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    const char *preview = Port_GetEnv(Sw::SetupProgressPreview);
    if (!preview) return;
    long long p = ClampInt(strtoll(preview, nullptr, 10), 0, 100);
    ui.release = true;
    reset_rows();
    ui.page = kPageProgress;
    ui.runStart = now_ms();
    event("@step 1 4 Disc image");
    event("@ok verified");
    event("@step 2 4 Game data");
    event("@activity extract");
    // With p = 50 this is 2,000,000,000 of 4,000,000,000 bytes and 12,500 of 25,000 files, a
    // fraction of 0.5. p is a long long because p = 100 gives 4,000,000,000, more than a 32-bit
    // int holds.
    event("@progress " + std::to_string(p * 40000000) + " 4000000000 " + std::to_string(p * 250) + " 25000");
}

void apply_start_iso() {
    // Copied first because start_install below plans its rows from ui.isoEu.
    if (const char *eu = Port_GetEnv(Sw::SetupEuIso)) snprintf(ui.isoEu, sizeof ui.isoEu, "%s", eu);
    if (const char *iso = Port_GetEnv(Sw::SetupIso)) {
        snprintf(ui.iso, sizeof ui.iso, "%s", iso);
        if (!ui.root.empty() && file_exists(ui.iso)) start_install();
    }
}

}  // namespace setup
