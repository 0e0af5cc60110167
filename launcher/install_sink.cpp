/*
 * Guards each callback of the sink, because calling an empty std::function throws
 * std::bad_function_call; a caller can thus fill in only some of them, as the worker does.
 */
#include "launcher/install_sink.h"

#include <chrono>

void Sink_Say(const InstallSink &sink, const std::string &line) {
    if (sink.say) sink.say(line);
}

void Sink_Step(const InstallSink &sink, const std::string &name) {
    if (sink.step) sink.step(name);
}

void Sink_CheckCancel(const InstallSink &sink) {
    if (sink.check_cancel) sink.check_cancel();
}

std::uint64_t Sink_NowMs(const InstallSink &sink) {
    if (sink.now_ms) return sink.now_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
