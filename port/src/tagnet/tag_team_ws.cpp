// The coordinator websocket thread (see tag_team_ws.h). Ring counters and slots are touched only
// under the lock; the thread copies a record out of the send ring under it and sends it without,
// assembles received messages outside it and stores each complete one under it. `stop` and
// `status` are atomics read without the lock.
#include "port/tagnet/tag_team_ws.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/tagroom/tag_team_wire.h"
#include "port/signal/curl_ws.h"

namespace {

constexpr int kRecord = kTtwRecordBytes;

struct TagWsRecord {
    SDL_Mutex *lock;
    SDL_Condition *receiveReady;
    SDL_Thread *thread;
    bool open;  // lock and condition made: a thread runs, or the tests' rings
    std::atomic<int> stop;
    std::atomic<int> status;
    // The counters only grow and are reduced to a slot by Index(). Write minus read is the number
    // of records held, so equal counters mean empty, and a full ring needs no spare slot.
    std::uint32_t inRead, inWrite, outRead, outWrite;
    std::uint8_t incoming[kTagWsRingRecords][kRecord];
    std::uint8_t outgoing[kTagWsRingRecords][kRecord];
    std::uint64_t incomingAt[kTagWsRingRecords];
    char url[kTagWsUrlBytes];
    KrvCurlWs io;
};

TagWsRecord sTagWs;

// Must not run while the thread lives, since it drops the handles without releasing them.
void Clear() {
    TagWsRecord &w = sTagWs;
    w.lock = nullptr;
    w.receiveReady = nullptr;
    w.thread = nullptr;
    w.open = false;
    w.stop = 0;
    w.status = 0;
    w.inRead = w.inWrite = w.outRead = w.outWrite = 0;
    std::memset(w.incoming, 0, sizeof w.incoming);
    std::memset(w.outgoing, 0, sizeof w.outgoing);
    std::memset(w.incomingAt, 0, sizeof w.incomingAt);
    std::memset(w.url, 0, sizeof w.url);
    std::memset(&w.io, 0, sizeof w.io);
    // The zero fill is not enough here, because 0 can be a valid socket number.
    w.io.socket = CURL_SOCKET_BAD;
}

// For slots to stay consecutive when a counter wraps, the ring size must divide 2^32.
std::uint32_t Index(std::uint32_t counter) { return counter % kTagWsRingRecords; }

bool MakePrimitives() {
    TagWsRecord &w = sTagWs;
    w.lock = SDL_CreateMutex();
    w.receiveReady = SDL_CreateCondition();
    // Both or neither: whichever one was made is destroyed again, so `open` implies that both
    // exist.
    if (!w.lock || !w.receiveReady) {
        if (w.receiveReady) SDL_DestroyCondition(w.receiveReady);
        if (w.lock) SDL_DestroyMutex(w.lock);
        Clear();
        return false;
    }
    w.open = true;
    return true;
}

// Under the lock: stores one whole record as received; false when the ring is full.
bool Store(const std::uint8_t *record, std::uint64_t arrived) {
    TagWsRecord &w = sTagWs;
    if (w.inWrite - w.inRead >= static_cast<std::uint32_t>(kTagWsRingRecords)) return false;
    std::uint32_t slot = Index(w.inWrite);
    std::memcpy(w.incoming[slot], record, kRecord);
    w.incomingAt[slot] = arrived;
    w.inWrite++;
    // Wakes a game thread that is waiting in TagWs_WaitIncoming.
    SDL_SignalCondition(w.receiveReady);
    return true;
}

// Message assembly: binary fragments up to exactly one record.
struct Assembly {
    // Kept by Run() across calls of Receive(), because a record may arrive in pieces over several
    // rounds.
    std::uint8_t bytes[kRecord];
    std::size_t have = 0;
    bool started = false;
};

enum class Received { Again, Moved, Failed };

// Up to kTagWsReadsPerRound reads; Again when the socket had nothing more.
Received Receive(Assembly &m) {
    TagWsRecord &w = sTagWs;
    bool moved = false;
    // Bounded so that a steady stream of input cannot keep Run() from sending or from seeing
    // `stop`.
    for (int i = 0; i < kTagWsReadsPerRound; i++) {
        std::uint8_t chunk[kRecord];
        std::size_t got = 0;
        const curl_ws_frame *meta = nullptr;
        CURLcode rc = curl_ws_recv(w.io.easy, chunk, sizeof chunk, &got, &meta);
        // An empty socket after some successful reads still counts as Moved, so Run() goes round
        // again before it waits.
        if (rc == CURLE_AGAIN) return moved ? Received::Moved : Received::Again;
        if (rc != CURLE_OK || !meta) return Received::Failed;
        moved = true;
        if (meta->flags & (CURLWS_TEXT | CURLWS_CLOSE)) return Received::Failed;
        // Control frames may come between the fragments of a message, so they leave the assembly
        // untouched.
        if (meta->flags & (CURLWS_PING | CURLWS_PONG)) continue;
        // A continuation keeps the first fragment's kind; a piece of nothing known ends the link.
        if (!(meta->flags & CURLWS_BINARY) && !m.started) return Received::Failed;
        // Checked before the copy. `have` never exceeds the buffer, so the subtraction cannot
        // wrap: with 10 bytes free, a piece of 11 ends the link.
        if (got > sizeof m.bytes - m.have) return Received::Failed;
        std::memcpy(m.bytes + m.have, chunk, got);
        m.have += got;
        m.started = true;
        // The message goes on if this frame has bytes still to come or if another fragment follows
        // it.
        if (meta->bytesleft != 0 || (meta->flags & CURLWS_CONT)) continue;
        // A finished message must be exactly one record; a shorter one ends the link.
        if (m.have != sizeof m.bytes) return Received::Failed;
        bool stored;
        SDL_LockMutex(w.lock);
        stored = Store(m.bytes, SDL_GetTicks());
        SDL_UnlockMutex(w.lock);
        // With the ring full the link is ended, since dropping one record would leave an unnoticed
        // gap in the stream.
        if (!stored) return Received::Failed;
        m.have = 0;
        m.started = false;
    }
    return Received::Moved;
}

// The connection's life after the handshake started; false when it failed.
bool Run() {
    TagWsRecord &w = sTagWs;
    std::uint8_t pending[kRecord];
    std::size_t offset = 0;
    bool partly = false;
    Assembly assembly;
    while (!w.stop.load()) {
        // The handshake is advanced step by step with short waits, so `stop` is noticed while it
        // is still going on.
        if (!w.io.connected) {
            int r = KrvCurlWs_Connect(&w.io);
            if (r < 0) return false;
            if (r == 0) {
                if (KrvCurlWs_Wait(&w.io, 0, kTagWsHandshakeWaitMs) < 0) return false;
                continue;
            }
            int connecting = 0;
            // Moves the status from 0 to 1 only, so any other value already there is kept.
            w.status.compare_exchange_strong(connecting, 1);
        }
        bool moved = false;
        if (!partly) {
            SDL_LockMutex(w.lock);
            if (w.outRead != w.outWrite) {
                std::memcpy(pending, w.outgoing[Index(w.outRead)], kRecord);
                // The slot is given back as soon as it is copied; from then on `pending` holds the
                // only copy until it is fully sent.
                w.outRead++;
                partly = true;
                offset = 0;
            }
            SDL_UnlockMutex(w.lock);
        }
        if (partly) {
            std::size_t sent = 0;
            // A send may take only part of the record. If 40 bytes went out, the next round
            // continues at offset 40, and no new record is taken from the ring before this one is
            // done.
            CURLcode rc = curl_ws_send(w.io.easy, pending + offset, kRecord - offset, &sent, 0, CURLWS_BINARY);
            if (rc != CURLE_OK && rc != CURLE_AGAIN) return false;
            offset += sent;
            moved = sent > 0;
            if (offset >= static_cast<std::size_t>(kRecord)) partly = false;
        }
        Received got = Receive(assembly);
        if (got == Received::Failed) return false;
        // Waits only when neither direction made progress. `partly` tells the wait that output is
        // still pending.
        if (got == Received::Again && !moved && KrvCurlWs_Wait(&w.io, partly, kTagWsIdleWaitMs) < 0) return false;
    }
    return true;
}

int Thread(void *) {
    TagWsRecord &w = sTagWs;
    // The lock is held while the connection object is opened, because TagWs_Send and TagWs_Close
    // may wake it at the same moment.
    SDL_LockMutex(w.lock);
    bool opened = KrvCurlWs_Global() && KrvCurlWs_Open(&w.io, w.url, nullptr);
    if (!opened) KrvCurlWs_Close(&w.io);
    SDL_UnlockMutex(w.lock);
    bool ok = opened && Run();
    // An end asked for by TagWs_Close is not a failure, so the status is left alone then.
    if (!ok && !w.stop.load()) w.status = -1;
    SDL_LockMutex(w.lock);
    KrvCurlWs_Close(&w.io);
    // Sent after the status is set and under the lock, so a reader in TagWs_WaitIncoming either
    // sees the failure or is woken by this.
    SDL_BroadcastCondition(w.receiveReady);
    SDL_UnlockMutex(w.lock);
    return 0;
}

}  // namespace

int TagWs_Open(const char *root, const char *code) {
    TagWs_Close();
    if (!root || !code) return 0;
    if (!MakePrimitives()) return 0;
    TagWsRecord &w = sTagWs;
    int n = std::snprintf(w.url, sizeof w.url, "%s/v2/room/%s", root, code);
    // A cut address would lead to the wrong place, so one that does not fit is refused.
    if (n < 0 || n >= static_cast<int>(sizeof w.url)) {
        TagWs_Close();
        return 0;
    }
    w.thread = SDL_CreateThread(Thread, "KRV Rar Aver TLS", nullptr);
    if (!w.thread) {
        TagWs_Close();
        return 0;
    }
    // Says only that the thread was started; whether the connection succeeded shows later in
    // TagWs_Status.
    return 1;
}

int TagWs_Send(const std::uint8_t *record) {
    TagWsRecord &w = sTagWs;
    // Status 0 is accepted: records queued during the handshake go out in order once the link is
    // up.
    if (!record || !w.open || w.status.load() < 0) return 0;
    SDL_LockMutex(w.lock);
    bool room = w.outWrite - w.outRead < static_cast<std::uint32_t>(kTagWsRingRecords);
    if (room) {
        std::memcpy(w.outgoing[Index(w.outWrite)], record, kRecord);
        w.outWrite++;
        KrvCurlWs_Wake(&w.io);
    }
    SDL_UnlockMutex(w.lock);
    return room;
}

int TagWs_Read(std::uint8_t *record, std::uint64_t *arrived) {
    TagWsRecord &w = sTagWs;
    if (!w.open) return 0;
    SDL_LockMutex(w.lock);
    bool taken = w.inRead != w.inWrite;
    if (taken) {
        std::uint32_t slot = Index(w.inRead);
        // A null pointer skips the copy, but the record is consumed all the same.
        if (record) std::memcpy(record, w.incoming[slot], kRecord);
        if (arrived) *arrived = w.incomingAt[slot];
        w.inRead++;
    }
    SDL_UnlockMutex(w.lock);
    if (taken) return 1;
    // Failure is reported only when the ring is empty, so records received before it are not lost.
    return w.status.load() < 0 ? -1 : 0;
}

void TagWs_QueueCounts(unsigned *rx, unsigned *tx) {
    TagWsRecord &w = sTagWs;
    unsigned in = 0, out = 0;
    if (w.open) {
        // Both counts are taken under one lock, so they belong to the same moment.
        SDL_LockMutex(w.lock);
        in = w.inWrite - w.inRead;
        out = w.outWrite - w.outRead;
        SDL_UnlockMutex(w.lock);
    }
    if (rx) *rx = in;
    if (tx) *tx = out;
}

void TagWs_Close() {
    TagWsRecord &w = sTagWs;
    if (!w.open) return;
    w.stop = 1;
    SDL_LockMutex(w.lock);
    KrvCurlWs_Wake(&w.io);
    SDL_BroadcastCondition(w.receiveReady);
    // Released before the join, because the thread needs this lock to close the connection and
    // would otherwise never end.
    SDL_UnlockMutex(w.lock);
    // The thread has to be gone before the lock and condition it uses are destroyed. The tests'
    // rings have no thread to wait for.
    if (w.thread) SDL_WaitThread(w.thread, nullptr);
    SDL_DestroyCondition(w.receiveReady);
    SDL_DestroyMutex(w.lock);
    Clear();
}

int TagWs_Exists() { return sTagWs.open; }

int TagWs_Status() { return sTagWs.open ? sTagWs.status.load() : 0; }

void TagWs_WaitIncoming(int ms) {
    TagWsRecord &w = sTagWs;
    if (!w.open) return;
    SDL_LockMutex(w.lock);
    // Does not wait if a record is there or the link has failed. It may also return on a timeout
    // or a bare wake, so the caller still has to ask TagWs_Read.
    if (w.inRead == w.inWrite && w.status.load() >= 0) SDL_WaitConditionTimeout(w.receiveReady, w.lock, ms);
    SDL_UnlockMutex(w.lock);
}

void TagWs_Wake() {
    TagWsRecord &w = sTagWs;
    if (!w.open) return;
    SDL_LockMutex(w.lock);
    // Ends a wait early although no record has arrived.
    SDL_SignalCondition(w.receiveReady);
    SDL_UnlockMutex(w.lock);
}

int TagWs_OpenForTest() {
    TagWs_Close();
    if (!MakePrimitives()) return 0;
    // Set by hand to the connected state, as there is no thread to do it.
    sTagWs.status = 1;
    return 1;
}

int TagWs_ReceiveForTest(const std::uint8_t *record, std::uint64_t arrived) {
    TagWsRecord &w = sTagWs;
    if (!w.open || !record) return 0;
    SDL_LockMutex(w.lock);
    bool stored = Store(record, arrived);
    SDL_UnlockMutex(w.lock);
    return stored;
}

int TagWs_TakeSentForTest(std::uint8_t *record) {
    TagWsRecord &w = sTagWs;
    // Refused while a thread runs, because the thread is then the one that takes records from the
    // send ring.
    if (!w.open || w.thread) return 0;
    SDL_LockMutex(w.lock);
    bool taken = w.outRead != w.outWrite;
    if (taken) {
        if (record) std::memcpy(record, w.outgoing[Index(w.outRead)], kRecord);
        w.outRead++;
    }
    SDL_UnlockMutex(w.lock);
    return taken;
}

void TagWs_DropSentForTest() {
    // Takes records without copying them until the ring is empty; with a real thread the first
    // call returns 0 and nothing is dropped.
    while (TagWs_TakeSentForTest(nullptr)) {
    }
}
