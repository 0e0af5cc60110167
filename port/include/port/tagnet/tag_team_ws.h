// The coordinator's websocket: one thread ("KRV Rar Aver TLS") per tag session carries the 512-byte
// room records both ways through two fixed rings of 1,024 records, so the game thread never waits
// on the network. The connection is the TLS websocket client of port/signal (KrvCurlWs_*): one
// binary message per record, "<endpoint>/v2/room/<code>". The game thread sends, reads, counts,
// closes and waits; the thread never reconnects.
#pragma once
#include <cstdint>

constexpr int kTagWsRingRecords = 1024;
constexpr int kTagWsReadsPerRound = 64;
constexpr int kTagWsHandshakeWaitMs = 100;
constexpr int kTagWsIdleWaitMs = 1000;
constexpr int kTagWsUrlBytes = 512;

// Closes any previous thread, then starts one for "<root>/v2/room/<code>". 1 on success, 0 when a
// lock, the condition or the thread cannot be made (or the address does not fit).
int TagWs_Open(const char *root, const char *code);
// Queues a 512-byte record for sending (also while connecting); 0 with no thread, a failed link
// or 1,024 records waiting.
int TagWs_Send(const std::uint8_t *record);
// The oldest received record and its arrival (SDL ticks, ms): 1; 0 when none waits; -1 when none
// waits and the link failed.
int TagWs_Read(std::uint8_t *record, std::uint64_t *arrived);
// Records waiting in the receive and the send ring (0 and 0 without a thread).
void TagWs_QueueCounts(unsigned *rx, unsigned *tx);
// Stops and joins the thread and clears everything; safe when nothing is open.
void TagWs_Close();
// 1 while a thread (or the tests' rings) exists.
int TagWs_Exists();
// 0 connecting, 1 connected, -1 failed (0 without a thread).
int TagWs_Status();
// The game thread's idle wait: at most `ms` for a record, unless one already waits or the link
// failed; a received record, the thread's end and TagWs_Wake end it early.
void TagWs_WaitIncoming(int ms);
// Ends a running TagWs_WaitIncoming (the direct link's records arrive elsewhere).
void TagWs_Wake();

// Tests, benchmarks and the fuzz target: the rings without a thread, as if connected; a record
// stored as received at `arrived`; the oldest record sent (1, or 0 when none) and dropping all sent.
int TagWs_OpenForTest();
int TagWs_ReceiveForTest(const std::uint8_t *record, std::uint64_t arrived);
int TagWs_TakeSentForTest(std::uint8_t *record);
void TagWs_DropSentForTest();
