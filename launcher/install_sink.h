// How the installer's steps talk to the worker that runs them: progress lines, step lines,
// cancellation and the clock that paces progress lines. The worker owns the line queue and the
// cancel flag; the steps only call these. Empty members do nothing (now_ms: the steady clock).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct InstallSink {
    std::function<void(const std::string &line)> say;   // one progress line, e.g. "@ok ..."
    std::function<void(const std::string &name)> step;  // a step begins ("Game data"): the worker writes "@step"
    std::function<void()> check_cancel;                 // throws Stop("INSTALL_CANCELLED") when cancelled
    std::function<std::uint64_t()> now_ms;              // monotonic milliseconds
};

void Sink_Say(const InstallSink &sink, const std::string &line);
void Sink_Step(const InstallSink &sink, const std::string &name);
void Sink_CheckCancel(const InstallSink &sink);
std::uint64_t Sink_NowMs(const InstallSink &sink);
