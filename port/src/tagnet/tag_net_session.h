// The tag session's state and its routines inside port/src/tagnet: one session at a time (a replica
// of the room, this member's id, the battle's receive ring, the transport in use and its timers),
// owned by tag_team_net.cpp and touched only on the game thread. The room interface and the battle
// input read and change it through TagNet_State(); every outgoing record goes through
// TagNet_Request and every failure of a link through TagNet_Fail.
#pragma once
#include <cstddef>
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
    // Local input sent (paced fights): in which epoch, first and newest frame, the last pad sent,
    // and what pads made for frames already sent still have to carry into the next one sent.
    int tag_input_sent;
    std::uint32_t tag_input_epoch, tag_input_first, tag_input_latest;
    std::uint8_t tag_input_pad[kTtPadBytes];
    int tag_pending_set;  // a pad was merged since the last send
    std::uint32_t tag_pending_buttons, tag_pending_coop;
    std::uint8_t tag_pending_l3, tag_pending_skip;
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
// Not an offline session, and a websocket (peer or coordinator) or a TCP socket is in use.
bool TagNet_Online();
// Solo practice: the fight of a room whose only human is the local host.
bool TagNet_SoloPractice();
// The receive ring started over for the room's epoch and seats (catch-up off).
void TagNet_ResetReceived();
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

// ---- rules read off a replica (tag_room.cpp), shared by the offline rooms and the session ----

constexpr TtMember kTagLocalMember = 1;  // an offline room's only human

// The seat's team; a seat outside the room's slots counts by its number's parity.
int TagRoom_Team(const TtRoom &r, int seat);
// 0 for seat 0 and below; else how many lower seats share the seat's team.
int TagRoom_TeamIndex(const TtRoom &r, int seat);
// Occupied seats from character select to the fight; the slot count before.
int TagRoom_Capacity(const TtRoom &r);
// 1 when each of the first Tt_Count seats has the flag and a seat is occupied.
int TagRoom_AllFlag(const TtRoom &r, int TtPlayer::*flag);
// The seat whose choice `member` makes now in character select, -1 none.
int TagRoom_DraftSeat(const TtRoom &r, TtMember member);
// In character select, the first unconfirmed occupied seat of `member`'s team; -1 otherwise.
int TagRoom_Turn(const TtRoom &r, TtMember member);
// The lobby may start: nothing pending, both teams seated, a quick room full of humans.
int TagRoom_CanStart(const TtRoom &r, bool quick, bool pending);
// A confirmed seat's choice may be withdrawn by `member` (its occupant, or the host for a computer).
bool TagRoom_MayWithdraw(const TtRoom &r, TtMember member, int seat);

// Offline changes, made as member 1 through the room model; `error` (`bytes` long) gets the
// action's text ("Cannot apply room action (%d)." on a failure, cleared on a success).
void TagLocal_Command(TtRoom &r, char *error, std::size_t bytes, int command, int a, int b);
int TagLocal_WithdrawSeat(TtRoom &r, char *error, std::size_t bytes, int seat);
int TagLocal_CancelSelect(TtRoom &r, char *error, std::size_t bytes);
int TagLocal_Reselect(TtRoom &r, char *error, std::size_t bytes);
// Refused (0) in quick rooms, for rules from 64, outside the lobby or for a non-host; else 1.
int TagLocal_SetBattleRules(TtRoom &r, std::uint32_t rules, bool quick);

// ---- test stand-ins ----

struct TagSessionStandIn;
// The stand-in installed by a test program (null: none).
const TagSessionStandIn *TagSession_StandIn();
// Lets a stand-in's member answer for the call it is named after (a void call returns its void).
#define TAG_STAND_IN(member, ...)                                               \
    do {                                                                        \
        const TagSessionStandIn *standIn_ = TagSession_StandIn();               \
        if (standIn_ && standIn_->member) return standIn_->member(__VA_ARGS__); \
    } while (0)

// ---- the battle input's seams (tag_input.cpp, tag_session.cpp) ----

// The own-camera choice kept when the battle's drawing started (Port_TagBattleRenderSet).
int TagNet_OwnCamera();

// Tests and benchmarks: the snapshot layer's and the sound's calls the rollback makes; a member
// left null stays the real one. `back` must not return (a real rewind never does).
struct TagRollHooks {
    int (*can)();
    int (*save)();
    void (*back)(int k);
    void (*blankBegins)(std::uint32_t tick);
    void (*runAgainEnds)(std::uint32_t first, std::uint32_t live);
};
void TagInput_SetRollHooksForTest(const TagRollHooks *hooks);
// Rewinds and predicted frames since the battle's rollback reset.
std::uint32_t TagInput_Rewinds();
std::uint32_t TagInput_Predicted();
