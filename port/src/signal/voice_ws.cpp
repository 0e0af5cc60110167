// VoiceWs: one worker thread per websocket. Callers only queue and pop messages; the worker
// sends, receives and waits. Ordered mode fails the link rather than lose a message; unordered
// mode drops old traffic to keep latency low.
#include <SDL3/SDL.h>

#include <cstdio>

#include "port/signal/curl_ws.h"

namespace {
// Compares ASCII ranges directly, so the result does not depend on the locale, and bytes from 0x80
// up, such as the parts of a UTF-8 character, do not count as letters.
bool Alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

// Percent-encodes each byte that is not an ASCII letter or digit, so the name fits in one header
// line whatever it holds: "a b" becomes "a%20b", and a line break cannot start a new header.
std::string VoiceWs::EncodeName(const std::string &name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (Alnum(c)) {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

VoiceWs::VoiceWs(const std::string &url, const std::string &cap, int seat, const std::string &name, bool game,
                 VoiceWsNotify wake, void *context)
    : url(url), cap(cap), name(name), seat(seat), orderedFrames(game), notify(wake), notifyContext(context) {
    // Set before the thread starts, because from then on the worker and the callers share wire.
    wire.socket = CURL_SOCKET_BAD;
    worker = SDL_CreateThread(entry, "KRV voice TLS", this);
    // With no worker running, nobody else could report the failure.
    if (!worker) status = -1;
}

VoiceWs::~VoiceWs() {
    // The flag must be set before the wake, so that a worker roused from its wait finds it.
    stop = true;
    {
        // This lock has to be released before the join below: run() takes it to close the wire,
        // and holding it here would deadlock.
        std::lock_guard<std::mutex> guard(lock);
        KrvCurlWs_Wake(&wire);
    }
    if (worker) SDL_WaitThread(worker, nullptr);
}

void VoiceWs::send(const void *data, size_t size, bool binary) {
    // Empty or oversized messages and those for a failed link are ignored without notice. Messages
    // queued during the handshake stay in the queue until the link is up.
    if (status.load() < 0 || size == 0 || size > kWsMessageMax) return;
    std::lock_guard<std::mutex> guard(lock);
    // At the binary limit the oldest binary message makes room for the new one; queued text is not
    // touched.
    if (!orderedFrames && binary) {
        size_t binaries = 0;
        for (const VoiceWsMessage &m : out) binaries += m.binary;
        if (binaries >= kWsUnorderedBinaryMax) {
            for (auto it = out.begin(); it != out.end(); ++it)
                if (it->binary) {
                    out.erase(it);
                    break;
                }
        }
    }
    // Setting the status is enough to end the link: the worker's message loop runs only while it
    // is 1.
    if (orderedFrames && out.size() >= kWsOrderedQueueMax) {
        status = -1;
        return;
    }
    if (!orderedFrames && out.size() >= kWsUnorderedQueueMax) return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    out.push_back({std::vector<uint8_t>(bytes, bytes + size), binary, SDL_GetTicks()});
    KrvCurlWs_Wake(&wire);
}

void VoiceWs::text(const std::string &value) { send(value.data(), value.size(), false); }

// Does not block; false means the queue is empty and message was left as it was.
bool VoiceWs::read(VoiceWsMessage &message) {
    std::lock_guard<std::mutex> guard(lock);
    if (in.empty()) return false;
    message = std::move(in.front());
    in.pop_front();
    return true;
}

int VoiceWs::entry(void *p) {
    static_cast<VoiceWs *>(p)->run();
    return 0;
}

void VoiceWs::fail() { status.exchange(-1); }

// One frame call from the current offset; false when the link failed.
bool VoiceWs::sendStep(VoiceWsMessage &partial, size_t &offset, bool &partlySent) {
    // A message that has begun must be finished before another is taken. It lives in partial,
    // outside the queue, so the pruning in send() cannot remove it halfway.
    if (!partlySent) {
        std::lock_guard<std::mutex> guard(lock);
        uint64_t now = SDL_GetTicks();
        while (!out.empty()) {
            VoiceWsMessage m = std::move(out.front());
            out.pop_front();
            // A voice frame this old would only add delay.
            if (!orderedFrames && m.binary && now - m.at > kWsStaleBinaryMs) continue;
            partial = std::move(m);
            offset = 0;
            partlySent = true;
            break;
        }
        if (!partlySent) return true;
    }
    size_t sent = 0;
    unsigned flags = partial.binary ? CURLWS_BINARY : CURLWS_TEXT;
    // Runs without the lock, so callers can queue while the network call is under way. If 400 of
    // 1000 bytes go out, offset becomes 400 and the next call offers the remaining 600.
    CURLcode rc = curl_ws_send(wire.easy, partial.bytes.data() + offset, partial.bytes.size() - offset, &sent, 0, flags);
    if (rc != CURLE_OK && rc != CURLE_AGAIN) return false;
    offset += sent;
    if (offset >= partial.bytes.size()) {
        partlySent = false;
        partial = VoiceWsMessage{};
    }
    return true;
}

void VoiceWs::receiveStep(WsAssembly &assembly) {
    uint8_t chunk[kWsReadChunk];
    // The number of reads is bounded so that a busy incoming stream cannot keep the worker from
    // sending.
    for (int i = 0; i < kWsReadsPerRound; i++) {
        size_t got = 0;
        const curl_ws_frame *meta = nullptr;
        CURLcode rc = curl_ws_recv(wire.easy, chunk, sizeof chunk, &got, &meta);
        if (rc == CURLE_AGAIN) return;
        if (rc != CURLE_OK || !meta || (meta->flags & CURLWS_CLOSE)) {
            fail();
            return;
        }
        // Control frames may arrive between the fragments of a message, so they must not reach the
        // assembly.
        if (meta->flags & (CURLWS_PING | CURLWS_PONG)) continue;
        auto step = assembly.Add(chunk, got, (meta->flags & CURLWS_BINARY) != 0, static_cast<size_t>(meta->bytesleft),
                                 (meta->flags & CURLWS_CONT) != 0);
        if (step == WsAssembly::Step::Failed) {
            fail();
            return;
        }
        if (step != WsAssembly::Step::Complete) continue;
        VoiceWsMessage m = assembly.Take();
        m.at = SDL_GetTicks();
        std::lock_guard<std::mutex> guard(lock);
        if (orderedFrames && in.size() >= kWsOrderedQueueMax) {
            fail();
            return;
        }
        if (!orderedFrames && in.size() >= kWsUnorderedQueueMax) in.pop_front();
        in.push_back(std::move(m));
        // The callback runs with the lock held and must not call read() or send() on this object,
        // since the mutex is not recursive.
        if (notify) notify(notifyContext);
    }
}

void VoiceWs::run() {
    curl_slist *headers = nullptr;
    if (!cap.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + cap).c_str());
    headers = curl_slist_append(headers, ("X-KRV-Seat: " + std::to_string(seat)).c_str());
    headers = curl_slist_append(headers, ("X-KRV-Name: " + EncodeName(name)).c_str());
    int opened;
    {
        // Opening holds the lock because the destructor or a sender may wake the same wire at this
        // moment.
        std::lock_guard<std::mutex> guard(lock);
        opened = headers && KrvCurlWs_Open(&wire, url.c_str(), headers);
    }
    if (!opened) {
        if (!stop) fail();
    } else {
        int result = 0;
        while (!stop && result == 0) {
            result = KrvCurlWs_Connect(&wire);
            if (result == 0 && KrvCurlWs_Wait(&wire, 0, kWsHandshakeWaitMs) < 0) result = -1;
        }
        if (result == 1) {
            int expected = 0;
            // Moves only from 0 to 1, so a failure that send() recorded during the handshake is
            // not overwritten.
            status.compare_exchange_strong(expected, 1);
        } else if (!stop) {
            fail();
        }
        WsAssembly assembly;
        VoiceWsMessage partial;
        size_t offset = 0;
        bool partlySent = false;
        while (!stop && status.load() == 1) {
            if (!sendStep(partial, offset, partlySent)) {
                fail();
                break;
            }
            receiveStep(assembly);
            bool waiting;
            {
                std::lock_guard<std::mutex> guard(lock);
                waiting = !out.empty();
            }
            // Goes round at once while whole messages are queued. A partly sent one means the
            // socket took no more, so the wait below also watches for room to write.
            if (status.load() == 1 && !partlySent && waiting) continue;
            if (status.load() == 1 && KrvCurlWs_Wait(&wire, partlySent, kWsIdleWaitMs) < 0) fail();
        }
    }
    // Closing under the lock keeps a concurrent wake off a wire being torn down. libcurl does not
    // copy the header list, so it is freed only after the close.
    std::lock_guard<std::mutex> guard(lock);
    KrvCurlWs_Close(&wire);
    curl_slist_free_all(headers);
}
