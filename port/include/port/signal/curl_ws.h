// The TLS websocket client on libcurl: a plain connection record (KrvCurlWs_*) opened in
// connect-only mode inside its own multi handle, and VoiceWs, a worker thread ("KRV voice TLS")
// with outgoing and incoming message queues. Callers never block on the network.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <atomic>
#include <string>
#include <vector>

#include <curl/curl.h>

enum {
    kWsUrlSize = 2048,
    kWsErrorSize = 256,
    kWsMessageMax = 16384,
    kWsOrderedQueueMax = 2048,
    kWsUnorderedQueueMax = 64,
    kWsUnorderedBinaryMax = 8,
    kWsStaleBinaryMs = 160,
    kWsConnectMs = 5000,
    kWsOpenMs = 10000,
    kWsHandshakeWaitMs = 50,
    kWsIdleWaitMs = 20,
    kWsReadsPerRound = 32,
    kWsReadChunk = 4096,
};

struct KrvCurlWs {
    CURL *easy;
    CURLM *multi;
    curl_socket_t socket;
    int connected;
    char url[kWsUrlSize];
    char ca[kWsUrlSize];
    char error[kWsErrorSize];
};

// libcurl for the whole process, once; non-zero when ready.
int KrvCurlWs_Global();
// Starts the opening handshake without blocking; `headers` stays the caller's until Close.
// 0 (record closed) on failure, also for a URL that does not fit or is not allowed.
int KrvCurlWs_Open(KrvCurlWs *w, const char *url, curl_slist *headers);
// 1 connected, 0 still in progress, -1 failed.
int KrvCurlWs_Connect(KrvCurlWs *w);
// Waits at most `timeout` ms for the socket (or a wake-up); negative when the poll fails.
int KrvCurlWs_Wait(KrvCurlWs *w, int write, int timeout);
void KrvCurlWs_Wake(KrvCurlWs *w);
// Frees whatever is open; safe on a closed or partly opened record.
void KrvCurlWs_Close(KrvCurlWs *w);

struct VoiceWsMessage {
    std::vector<uint8_t> bytes;
    bool binary = false;
    uint64_t at = 0;
};

// Builds received messages from websocket frames: a message keeps its first frame's kind and
// may not grow past kWsMessageMax.
class WsAssembly {
public:
    enum class Step { More, Complete, Failed };
    // One piece of a frame: `bytesLeft` of this frame still to come, `continued` when the frame
    // is not the message's last.
    Step Add(const uint8_t *data, size_t size, bool binary, size_t bytesLeft, bool continued);
    // The complete message (after Complete); assembly starts afresh.
    VoiceWsMessage Take();
    void Reset();

private:
    VoiceWsMessage current_;
    bool started_ = false;
};

using VoiceWsNotify = void (*)(void *);

class VoiceWs {
public:
    VoiceWs(const std::string &url, const std::string &cap, int seat, const std::string &name, bool game,
            VoiceWsNotify wake, void *context);
    ~VoiceWs();
    VoiceWs(const VoiceWs &) = delete;
    VoiceWs &operator=(const VoiceWs &) = delete;

    void send(const void *data, size_t size, bool binary);
    void text(const std::string &value);
    bool read(VoiceWsMessage &message);

    // 0 connecting, 1 open, -1 failed or closed (final).
    std::atomic<int> status{0};

    // The "X-KRV-Name" value: every byte but ASCII letters and digits as %XX.
    static std::string EncodeName(const std::string &name);

private:
    static int entry(void *p);
    void run();
    void fail();
    bool sendStep(VoiceWsMessage &partial, size_t &offset, bool &partlySent);
    void receiveStep(WsAssembly &assembly);

    std::mutex lock;
    std::deque<VoiceWsMessage> in;
    std::deque<VoiceWsMessage> out;
    struct SDL_Thread *worker = nullptr;
    std::atomic<bool> stop{false};
    KrvCurlWs wire{};
    std::string url;
    std::string cap;
    std::string name;
    int seat;
    bool orderedFrames;
    VoiceWsNotify notify;
    void *notifyContext;
};
