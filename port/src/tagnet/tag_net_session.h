// The tag session's state and its routines inside port/src/tagnet: one session at a time (a replica
// of the room, this member's id, the battle's receive ring, the transport in use and its timers),
// owned by tag_team_net.cpp and touched only on the game thread. The room interface and the battle
// input read and change it through TagNet_State(); every outgoing record goes through
// TagNet_Request and every failure of a link through TagNet_Fail.
#pragma once
#include <cstdint>

#include "common/tagroom/tag_team.h"
#include "common/tagroom/tag_team_wire.h"

constexpr int kTagEndpointBytes = 384;
constexpr int kTagErrorBytes = 128;
constexpr int kTagChatLines = 6;
constexpr int kTagChatLineBytes = 192;
constexpr int kTagHistory = 128;
constexpr int kTagPingSamples = 8;
constexpr int kTagChannelRecords = 32;
constexpr int kTagChannelBytes = kTagChannelRecords * kTtwRecordBytes;  // 16,384
constexpr int kTagSyncWords = 10;
constexpr int kTagDescriptorBytes = 8192;
constexpr int kTagSyncLogPathBytes = 2048;
constexpr long long kTagSyncLogMaxBytes = 1 << 20;  // a session's sync log stops here
constexpr int kTagRecordsPerPoll = 64;

// The plain TCP link: a non-blocking socket, one record being received, 32 records of send queue.
struct TtChannel {
    int sock;
    std::uint8_t in[kTtwRecordBytes];
    std::uint8_t out[kTagChannelBytes];
    int used;        // bytes of `in` filled
    int begin, end;  // the unsent part of `out`
    int failed;
};

struct TagRequestEntry {
    std::uint32_t serial, command, epoch;
    std::uint64_t at;  // ms
};

struct TagNetState {
    // Transport.
    int local_room;  // offline: the room lives only in the replica
    int ws_mode, ws_started, peer_mode;
    TtChannel client;
    int connecting;
    std::uint64_t connect_at;  // ms
    char ws_endpoint[kTagEndpointBytes];
    int failed;  // the link failed: the first reason stays until the session closes
    // Direct-link overlay of websocket rooms; voice ticket.
    int tag_direct_supported, tag_direct_ticket, tag_direct_route;
    std::uint64_t tag_direct_ticket_at;
    int voice_ticket;
    std::uint64_t voice_ticket_at;
    // The room.
    TtRoom state;
    TtMember member;
    char room_code[kTtwCodeChars + 1];
    char error[kTagErrorBytes];
    long long last_heard, last_ping;  // wall-clock seconds
    std::uint64_t tag_ping_at;        // ms
    // The battle's receive ring and the newest frame seen.
    TtInputs received;
    std::uint32_t tag_received_epoch, tag_received_latest;
    int tag_received_valid;
    int tag_paced, tag_caps_sent;
    // Coordinator round trip.
    int tag_ping;  // ms, -1 unknown
    std::uint32_t tag_ping_ack;
    std::uint32_t tag_ping_samples[kTagPingSamples];
    int tag_ping_count, tag_ping_cursor;
    // Input-delay feedback of paced frames.
    int tag_delay_margin;  // 1..8
    std::uint32_t tag_delay_clean_frames;
    int tag_delay_adjusted;
    std::uint32_t tag_delay_last_adjust_frame;
    std::uint32_t tag_delay_feedback_epoch, tag_delay_feedback_frame;
    int tag_delay_feedback_seen;
    // Local input sent (the battle input keeps these): in which epoch, first and newest frame.
    int tag_input_sent;
    std::uint32_t tag_input_epoch, tag_input_first, tag_input_latest;
    // Shared options.
    std::uint8_t shared_options_packet[kTtwRecordBytes];
    int shared_options_pending;
    int cancel_pending;
    // Chat.
    char chat_lines[kTagChatLines][kTagChatLineBytes];
    int chat_count;
    // Requests sent, by serial mod 128.
    std::uint32_t request_serial;
    TagRequestEntry request_history[kTagHistory];
    // Sync reports: the words last sent per actor, and the session's sync log.
    std::uint32_t tag_sync_words[kTtSeats][kTagSyncWords];
    int tag_sync_count;
    std::uint32_t tag_sync_last_frame;
    char tag_sync_log[kTagSyncLogPathBytes];
    long long tag_sync_log_bytes;
    // Statistics observer of peer rooms.
    std::uint32_t tag_stats_epoch, tag_stats_seed;
    int tag_stats_announced, tag_stats_finished;
    char tag_stats_descriptor[kTagDescriptorBytes];
    // Wait banner: 0 none, 1 "Connecting players...", 2 "Waiting for players..." shown.
    int tag_wait_banner;
    std::uint64_t tag_wait_started;  // ns, 0 when no wait runs
};

// Room-opening preferences, kept across sessions until changed.
struct TagNetPrefs {
    int configured_ffa, configured_quick;
    int cpu_fill, cpu_difficulty;
    int configured_left, configured_right, configure_pending;  // pending: 0, 1 asked, 2 sent
};

TagNetState &TagNet_State();
TagNetPrefs &TagNet_Prefs();

// Routes one 512-byte record to the transport in use (a serial is written at 508 unless the direct
// link takes it). Dropped without a link; a refusing transport fails the session.
void TagNet_Request(std::uint8_t *record);
// Fails the session: transport report, links down, replica aborted, `error` = why.
void TagNet_Fail(const char *why);
// Ends the session (the room-opening preferences stay).
void TagNet_Close();
// Frames received but not yet taken (paced fights), and the catch-up flag's update after a take or
// an arrival.
int TagNet_Backlog();
void TagNet_UpdateCatchup();
// The catch-up flag (an atomic: the presentation reads it on other threads).
int TagNet_Catchup();
// The round trip shown: 0 offline and in solo practice, the peer room's, the direct link's, else
// the coordinator's.
int TagNet_Ping();
// True when the local member holds a seat.
bool TagNet_Seated();
// The chat lines (at most 6; "" out of range).
int TagNet_ChatCount();
const char *TagNet_ChatLine(int i);
// A room code from six random bytes: each byte's low 5 bits index the tag alphabet.
void TagNet_CodeFromBytes(const std::uint8_t bytes[kTtwCodeChars], char out[kTtwCodeChars + 1]);
// True for six characters of the tag alphabet.
bool TagNet_CodeValid(const char *code);

// Tests, benchmarks and the fuzz target.
// The clock (ms, monotonic) and the wall clock (s); null restores SDL's ticks and time().
void TagNet_SetClockForTest(std::uint64_t (*ms)(), long long (*wallSeconds)());
// The folder that holds "mko/logs" (null: the program's folder).
void TagNet_SetLogBaseForTest(const char *base);
// Attaches a connected stream socket as the plain TCP link of a new session.
void TagNet_AttachSocketForTest(int fd);
// A websocket session over the tests' rings (TagWs_OpenForTest), started with `endpoint`.
int TagNet_AttachRingsForTest(const char *endpoint);
