// The setup window's state and its install runs: the step rows behind the progress page, the
// reaction to every progress line, the end of a run, the game start, and the page texts in the
// three window languages (0 Spanish, also for any other value; 1 English; 2 Brazilian Portuguese).
// Everything here runs on the main thread; the window (launcher/setup_window.cpp) draws from it.
#pragma once
#include "launcher/setup_failures.h"
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace setup {

struct StepRow {
    std::string name;  // chooses the weight and caption; spoken
    std::string note;  // last note or result text
    int state = 0;     // 0 waiting, 1 running, 2 done, 3 skipped, 4 failed
    std::uint64_t startedAt = 0, endedAt = 0;
    std::uint64_t bytesDone = 0, bytesTotal = 0;
    std::uint32_t filesDone = 0, filesTotal = 0;
    double fraction = 0;  // 0..1; progress lines only raise it
};

enum Page { kPagePick = 0, kPageProgress = 1, kPageDone = 2, kPageError = 3 };

// The window's state, one record for the process: the choices and the last run survive page
// changes until the next run starts; reset_state() puts every field back.
struct SetupState {
    std::string root;  // ends with "/"; "" when no root was found
    bool release = false;
    char iso[1024] = {};
    char isoEu[1024] = {};
    int uiLanguage = 0;
    int installMask = 1;
    bool installRodaPack = false;
    bool installTexturePack = false;
    bool textureMaintenance = false;
    int page = kPagePick;
    bool quit = false;
    bool native = false;  // the install worker runs this run
    pid_t proc = 0;       // running setup script, 0 when none
    std::string line;     // the script's unfinished output line
    std::vector<StepRow> rows;
    std::string activity;
    bool package = false;
    std::string githubCode;
    std::string launcher;  // the program the done page starts
    std::string error;     // the run's failure: a FailureCode word or a sentence
    std::uint64_t runStart = 0;
    int notePercent = 0;
    std::string news;       // speech queued for the end of the frame
    std::string pageWords;  // the spoken summary of the page drawn in this frame
    int saidPage = -1;
};
extern SetupState ui;

// Forgets every choice and run (tests; a new window).
void reset_state();
// Monotonic milliseconds.
std::uint64_t now_ms();
bool file_exists(const std::string &path);
// Queues speech said without interrupting at the end of the frame (". " between texts).
void news(const std::string &text);
// Adds to the spoken summary of the page drawn in this frame (" " between texts).
void page_words(const std::string &text);

// The predicted rows for the current choices; clears the package, device code and activity.
void reset_rows();
// Starts a run for the current choices and shows the progress page (or the error page when a
// setup script cannot start).
void start_install();
// Texture maintenance: installs the HD texture pack through the worker.
void start_texture_update();
// Applies one progress line.
void event(const std::string &line);
// Once per frame: reads the running worker or script and ends the run when it stopped.
void poll_run();
// Starts the game in ui.launcher (ends the program at the end of the frame) or opens the error page.
void play_game();
// Stops a running setup script (not forced) and waits for the worker (the window's end).
void shut_down_run();
// The running row (first with state 1) or null.
StepRow *running_row();

// The overall percentage of the progress page: 100 only once "@done" arrived.
double overall_percent();
// The progress page's caption for the activity word and the running row.
const char *caption();
// The words of a failure code in window language 0 Spanish, 1 English, 2 Portuguese; null for
// SetupFailure::Other.
const char *failure_text(SetupFailure failure, int language);
// What a run's stop message tells the user: a code's words; a sentence under a one-line lead in the
// language; the general text for an empty message or a code word this build has no words for.
std::string stop_text(const std::string &message, int language);
// The error page's message: stop_text of ui.error in the window's language.
const char *error_message();

// Whether the account authorisation view may show this code: only a short user code (letters,
// digits, hyphens); a device code or a token is never put on screen.
bool shown_user_code(const std::string &code);

// A text in the three window languages, picked by ui.uiLanguage.
const char *tr(const char *es, const char *en, const char *pt);

// Why Install is greyed when no other message of the choice page says it.
enum class Blocked {
    None,
    NoFolder,         // the program's folder is neither a release folder nor a source checkout
    NoImage,          // nothing installed and no disc image chosen
    LanguageMissing,  // no disc image, and the chosen single language is not installed
};

// The choice page's readiness and its messages.
struct Readiness {
    bool ready = false;          // Install is enabled (this includes a known root folder)
    bool missingSource = false;  // red, above the disc image row
    bool missingFile = false;    // red, below the row
    bool existingNote = false;   // dim, below the row
    Blocked blocked = Blocked::None;
};
// installed: a verified installation; chosenInstalled: the chosen single language is installed.
Readiness readiness(bool installed, bool chosenInstalled);
// The line below the disc image row saying why Install is greyed; null for Blocked::None.
const char *blocked_text(Blocked blocked);

// Applies the test run's variables of the window's start-up (KRV_RENDER_TEST).
void apply_test_choices();
// With KRV_RENDER_TEST and KRV_SETUP_PROGRESS_PREVIEW: the progress page with a made-up run.
void apply_progress_preview();
// Applies QOR_SETUP_EU_ISO and QOR_SETUP_ISO (the latter starts an install when its file exists).
void apply_start_iso();

}  // namespace setup
