// Crash report: signal, data summary and backtrace on standard error and in "qor_crash.txt";
// a fatal stop's summary in the file only. The handler formats into fixed buffers and writes
// with write(2) only.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "port/core/data_check.h"

namespace {
constexpr int kCrashFrames = 48;
// The data summary is prepared outside the handler (see Port_CrashInit), since the identity
// check reads files and allocates.
char sCrashHead[512];
size_t sCrashHeadLen;
volatile bool sCrashHeadReady;

void WriteAll(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}
void WriteText(int fd, const char *s) { WriteAll(fd, s, strlen(s)); }

void WriteReport(int fd, int sig, void **frames, int count) {
    WriteText(fd, "qor: crashed: ");
    WriteText(fd, Port_CrashSignalName(sig));
    WriteAll(fd, sCrashHead, sCrashHeadLen);
    WriteText(fd, "\nbacktrace (innermost first):\n");
    backtrace_symbols_fd(frames, count, fd);
}

char sReportPath[256] = "qor_crash.txt";

int OpenReportFile() { return open(sReportPath, O_WRONLY | O_CREAT | O_TRUNC, 0644); }

void on_crash(int sig) {
    // Only a crash before the first data check has to run the check here.
    if (!sCrashHeadReady) Port_CrashSetSummary(Port_DataSummary());
    void *frames[kCrashFrames];
    int count = backtrace(frames, kCrashFrames);
    int fd = OpenReportFile();
    WriteReport(2, sig, frames, count);
    if (fd >= 0) {
        WriteReport(fd, sig, frames, count);
        close(fd);
        WriteText(2, "qor: the same report is in qor_crash.txt\n");
    }
    signal(sig, SIG_DFL);
    raise(sig);
}
}  // namespace

const char *Port_CrashSignalName(int sig) {
    switch (sig) {
    case SIGILL: return "SIGILL (bad instruction)";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE (arithmetic)";
    case SIGSEGV: return "SIGSEGV (bad memory access)";
    default: return "SIGABRT";
    }
}

// The summary line is taken at each data check, so the handler reads no files (the identity
// check does) unless the crash comes before the first check.
void Port_CrashSetSummary(const char *summary) {
    sCrashHeadLen = 0;
    if (summary && *summary) {
        size_t n = strnlen(summary, sizeof sCrashHead - 2);
        sCrashHead[0] = '\n';
        memcpy(sCrashHead + 1, summary, n);
        sCrashHeadLen = n + 1;
    }
    sCrashHeadReady = true;
}

void Port_CrashInit() {
    void *warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside the handler
    static const int kSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT};
    for (int sig : kSignals) signal(sig, on_crash);
}

// Outside a signal handler, but after a stop: no data check is run here (it reads files and may
// print), only the summary of the last one.
void Port_CrashWriteFatal(const char *line, int status) {
    int fd = OpenReportFile();
    if (fd < 0) return;
    size_t n = strlen(line);
    while (n > 0 && line[n - 1] == '\n') n--;
    WriteAll(fd, line, n);
    if (sCrashHeadReady) WriteAll(fd, sCrashHead, sCrashHeadLen);
    char tail[40];
    snprintf(tail, sizeof tail, "\nexit status %d", status);
    WriteText(fd, tail);
    void *frames[kCrashFrames];
    const int count = backtrace(frames, kCrashFrames);
    WriteText(fd, "\nbacktrace (innermost first):\n");
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void Port_CrashSetReportPathForTest(const char *path) {
    snprintf(sReportPath, sizeof sReportPath, "%s", path && path[0] ? path : "qor_crash.txt");
}
