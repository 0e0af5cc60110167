/*
 * Runs an install or a texture update on one background thread and hands its progress to the
 * polling thread as text lines in a queue under a mutex. A full run goes from the disc through the
 * other language and the packs to the small state files written near its end. A failure or a
 * cancellation travels as an exception to the thread's entry function, which turns it into the
 * closing failure lines. The running flag is cleared after those, so a caller that sees it false
 * must still drain the queue.
 */
#include "launcher/install_worker.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "launcher/extract.h"
#include "launcher/install_sink.h"
#include "launcher/installed.h"
#include "launcher/iso.h"
#include "launcher/language_pack.h"
#include "launcher/paths.h"
#include "launcher/profile.h"
#include "launcher/roda_pack.h"
#include "launcher/self_test.h"
#include "launcher/setup_failures.h"
#include "launcher/setup_steps.h"
#include "launcher/startup_stamp.h"
#include "launcher/stop.h"
#include "launcher/texture_pack.h"

namespace {
const char kVersion[] = "KRV-v0.1.39.6-R3.7|KRV-B14-Rev2|54540009";

// Process lifetime: one worker at a time; the queue is shared with the polling thread.
std::thread sThread;
std::atomic<bool> sRunning{false};
// Stays set after a cancelled run, so both start functions clear it before they create the next
// thread.
std::atomic<bool> sCancel{false};
std::mutex sLock;
std::deque<std::string> sLines;  // guarded by sLock

// Written by the worker while it runs (and sInstallMask by Native_Start before it exists).
int sStep;
// The total shown in each step line; it has to equal the number of step() calls of the run, or the
// display ends short or overshoots.
int sSteps;
// Bits: 1 Spanish, 2 English. 0 lasts only until InstallDisc has read the disc's language.
int sInstallMask = 1;

void say(const std::string &line) {
    std::lock_guard<std::mutex> hold(sLock);
    sLines.push_back(line);
}

void step(const std::string &name) {
    // A longer line is cut to 95 characters by snprintf. The counter rises before it is printed,
    // so a run's first step is number 1.
    char line[96];
    snprintf(line, sizeof line, "@step %d %d %s", ++sStep, sSteps, name.c_str());
    say(line);
}
void step(SetupStep id) { step(std::string(SetupStep_Name(id))); }

void check_cancel() {
    if (sCancel.load()) throw Stop(SetupFailure_Code(SetupFailure::InstallCancelled));
}

// now_ms stays empty, which selects the steady clock. step needs the lambda because its name is
// overloaded and cannot convert to a std::function by itself.
InstallSink Sink() {
    InstallSink sink;
    sink.say = say;
    sink.step = [](const std::string &name) { step(name); };
    sink.check_cancel = check_cancel;
    return sink;
}

bool WriteText(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first so the file is closed even after a short write; it also flushes the
    // buffer, so its result counts towards success.
    return fclose(f) == 0 && ok;
}

bool Exists(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// "Native data tables": the release's start-up list stamped for the programs just verified.
void step_tables(const std::string &root) {
    step(SetupStep::NativeDataTables);
    Stamp_StartupList(root + "Zarnoth.dat", Profile_Program(0), Profile_Program(1));
    say("@ok Native table matches the selected disc profile");
}

void step_test(const std::string &root) {
    step(SetupStep::SelfTest);
    say("@note the game's demo fight, no window");
    // The conditional yields a temporary string here, which the reference keeps alive to the end
    // of the function.
    const std::string &data = Extract_DataRoot().empty() ? root + "gamedata/" : Extract_DataRoot();
    // The cancel flag is handed over as a yes/no question, not as the throwing check the sink
    // carries.
    SelfTest_Game(root, data, kSelfTestSeconds, [] { return sCancel.load(); });
    say("@ok the demo fight ran to its end");
}

void InstallDisc(const std::string &root, const std::string &disc, bool portuguese) {
    InstallSink sink = Sink();
    step(SetupStep::DiscImage);
    Iso iso = Iso_Open(disc);
    Profile_VerifyPrograms(iso, sink);
    check_cancel();
    // Same values as the mask, so the two can be compared and assigned directly.
    int discLanguage = Profile_English() ? 2 : 1;
    // Mask 3 takes either disc, and mask 2 together with Portuguese also takes a Spanish one,
    // since work() adds English afterwards. Otherwise they must agree: mask 1 with an English disc
    // gives 1 != 2 and stops.
    if (sInstallMask == 0) sInstallMask = discLanguage;
    else if (sInstallMask != 3 && !(sInstallMask == 2 && portuguese) && sInstallMask != discLanguage)
        throw Stop(SetupFailure_Code(SetupFailure::LanguageIsoMismatch));
    // Both languages: the other one must be installed already or come from a language pack this
    // build knows; known now, before anything is extracted.
    if (sInstallMask == 3 && !installed_language(root, !Profile_English()) &&
        !LanguagePack_Available(!Profile_English()))
        throw Stop(SetupFailure_Code(SetupFailure::LanguagePackUnavailable));
    // Has to precede the extraction, the self-test and the marker, which all use the data root
    // chosen here.
    select_data_root(root);
    step_data(iso, root, sink);
    check_cancel();
    step_tables(root);
    check_cancel();
    step_test(root);
    const DiscProfile *profile = Profile_Current();
    std::string marker = "KRV B14 Rev2 " +
                         (profile ? profile->marker : std::string(Profile_English() ? "ENG" : "LATINO")) +
                         "; MDRV_512.40; native profile 7\n";
    // Written only after the self-test returns, so a run that stops earlier does not mark its data
    // as installed. base_english() falls back on finding "ENG" in this text.
    if (!WriteText(Extract_DataRoot() + ".installed-krv-b14rev2", marker))
        throw Stop(SetupFailure_Code(SetupFailure::InstallStateFailed));
}

void work(const std::string &root, const std::string &disc, const std::string &textures,
          const std::string &portuguese) {
    sStep = 0;
    // The disc has four steps, the language phase two, each pack one: a disc with both languages
    // and textures gives 4 + 2 + 1 = 7.
    sSteps = (disc.empty() ? 0 : 4) + (!portuguese.empty() || sInstallMask == 3 ? 2 : 0) + (textures.empty() ? 0 : 1) +
             (portuguese.empty() ? 0 : 1);
    // A pack this build cannot install is refused before the disc is read, so a run never
    // extracts a disc only to stop at its pack.
    if (!textures.empty() && !Native_PackInstallable(SetupPack::Textures))
        throw Stop(SetupFailure_Code(SetupFailure::TexturePackUnavailable));
    if (!portuguese.empty() && !Native_PackInstallable(SetupPack::Portuguese))
        throw Stop(SetupFailure_Code(SetupFailure::RodaPackUnavailable));
    if (!disc.empty()) InstallDisc(root, disc, !portuguese.empty());
    else if (!Native_Installed(root)) throw Stop(SetupFailure_Code(SetupFailure::IsoRequired));

    if (sInstallMask == 3 || !portuguese.empty()) {
        // Mask 3 needs the language the base lacks, so this runs after the disc has settled the
        // base. Portuguese alone needs English, which may be the base itself.
        bool english = sInstallMask == 3 ? !base_english(root) : true;
        if (installed_language(root, english)) {
            // Both steps are still announced when skipped, so the step numbers keep up with the
            // total.
            step(SetupStep::LanguagePackage);
            say("@package 100");
            say("@skip verified language is installed");
            step(SetupStep::SelfTest);
            say("@skip verified language needs no additional self-test");
        } else {
            LanguagePack_Install(root, english, Sink(), [&root] { step_test(root); });
        }
    } else if (!installed_language(root, sInstallMask == 2)) {
        throw Stop(SetupFailure_Code(SetupFailure::IsoRequired));
    }
    if (!textures.empty()) install_texture_pack(root, textures, Sink());
    if (!portuguese.empty()) install_roda_pack(root, portuguese, Sink());
    // Downloaded packs are not kept once they are installed.
    const std::string cache = root + "mko/setup/cache/";
    // Only an archive fetched by the run is deleted; one the caller named by path is left alone.
    if (textures == "@download") unlink((cache + kTextureArchive).c_str());
    if (portuguese == "@download") unlink((cache + kRodaPackFile).c_str());
    say("@activity finalize");
    ensure_directories(root + "mko");
    // Portuguese adds 4 to the mask: English plus Portuguese is 6, all three are 7. The marker
    // check keeps the 4 when an earlier run installed that pack.
    int languages = sInstallMask + (!portuguese.empty() || Exists(root + kRodaMarker) ? 4 : 0);
    if (!portuguese.empty()) {
        ensure_directories(root + "mko/setup");
        if (!WriteText(root + "mko/setup/selected-game-language", "pt-BR"))
            throw Stop(SetupFailure_Code(SetupFailure::InstallStateFailed));
    }
    if (!WriteText(root + "mko/languages.ini", std::to_string(languages) + "\n"))
        throw Stop(SetupFailure_Code(SetupFailure::InstallStateFailed));
    WriteText(root + "KRV_VERSION.txt", kVersion);
    say("@done " + root + "Zarnoth");
}

void Fail(const std::string &root, const std::string &message) {
    try {
        ensure_directories(root + "mko/setup");
        WriteText(root + "mko/setup/install.log", message);
    } catch (const Stop &) {
        // The log is help for support; the failure lines still go out.
    }
    // Each queue entry must stay one line, so a line break in the message becomes a backslash and
    // an n; the log keeps the real breaks.
    std::string escaped;
    for (char c : message) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    say("@fail");
    say("@stopped " + escaped);
}

// Takes the strings by value because the thread outlives the call that started it.
void Run(std::string root, std::string disc, std::string textures, std::string portuguese) {
    try {
        work(root, disc, textures, portuguese);
    } catch (const Stop &e) {
        Fail(root, e.what());
    } catch (...) {
        // An exception leaving a thread's function would end the whole program through
        // std::terminate.
        say("@fail");
        say(std::string("@stopped ") + SetupFailure_Code(SetupFailure::InstallFailed));
    }
    sRunning.store(false);
}

// Texture maintenance: the one step "Texture pack", from the archive already in textures when it
// checks out, else from the release. Without the pack's table the run ends with its failure lines
// and the window offers to play without updating.
void texture_work(std::string root) {
    try {
        sStep = 0;
        sSteps = 1;
        if (!Native_PackInstallable(SetupPack::Textures)) {
            // Announced before the throw so that the failure lines follow a step line.
            step(SetupStep::TexturePack);
            throw Stop(SetupFailure_Code(SetupFailure::TexturePackUnavailable));
        }
        InstallSink sink = Sink();
        const std::string installed = root + "textures/" + kTextureArchive;
        std::string source = "@download";
        try {
            validate_texture_archive(installed, sink);
            source = installed;
        } catch (const Stop &e) {
            // Only an invalid archive leads to the download. Any other Stop, a cancellation among
            // them, goes on to the outer handler.
            if (SetupFailure_Of(e.what()) != SetupFailure::TexturePackInvalid) throw;
        }
        install_texture_pack(root, source, sink);
        say("@done " + root + "Zarnoth");
    } catch (const Stop &e) {
        Fail(root, e.what());
    } catch (...) {
        say("@fail");
        say(std::string("@stopped ") + SetupFailure_Code(SetupFailure::InstallFailed));
    }
    sRunning.store(false);
}
}  // namespace

bool Native_PackInstallable(SetupPack pack) {
    // A pack is installable once its table is known (none is built in yet, README).
    switch (pack) {
    case SetupPack::Portuguese: return RodaPack_Table() != nullptr;
    case SetupPack::Textures: return TexturePack_Table() != nullptr;
    }
    return false;
}

void Native_StartTextures(const std::string &root) {
    // A finished thread stays joinable until it is joined, and assigning over a joinable
    // std::thread calls std::terminate.
    if (sThread.joinable()) sThread.join();
    {
        std::lock_guard<std::mutex> hold(sLock);
        sLines.clear();
    }
    sCancel.store(false);
    sRunning.store(true);
    sThread = std::thread(texture_work, root);
}

void Native_Start(const std::string &root, const std::string &discImage, const std::string &, int mask,
                  const std::string &textures, const std::string &portuguese) {
    if (sThread.joinable()) sThread.join();
    // Set after the join, when no worker can still be reading it, and before the new thread
    // starts.
    sInstallMask = mask >= 0 && mask <= 3 ? mask : 1;
    sCancel.store(false);
    // Raised before the thread exists, so a caller polling right after the start does not take the
    // run for finished.
    sRunning.store(true);
    sThread = std::thread(Run, root, discImage, textures, portuguese);
}

bool Native_Poll(std::string *line) {
    std::lock_guard<std::mutex> hold(sLock);
    if (sLines.empty()) return false;
    *line = std::move(sLines.front());
    sLines.pop_front();
    return true;
}

bool Native_Running() { return sRunning.load(); }
void Native_Cancel() { sCancel.store(true); }

void Native_Join() {
    // The flag goes up before the join; otherwise the wait would last for the rest of the install.
    sCancel.store(true);
    if (sThread.joinable()) sThread.join();
}
