// The tag session: its link to the room authority (peer room, coordinator websocket, plain TCP or
// offline), the routing of every outgoing record, the failure routine with its transport report,
// and the pump Port_TagPoll, which the game calls once per frame on its main thread to apply what
// the authority sent to the replica. Records from the network are hostile: each branch checks what
// it reads, at most 64 records are handled per call, every ring and log is bounded, and names and
// chat are only ever data of a "%s".
#include <SDL3/SDL.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/gs/gs_core.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/online/match_observe.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"
#include "port/signal/signal.h"
#include "port/tagnet/tag_link.h"
#include "port/tagnet/tag_team_direct.h"
#include "port/tagnet/tag_team_net.h"
#include "port/tagnet/tag_team_p2p.h"
#include "port/tagnet/tag_team_ws.h"
#include "port/update/update_sign.h"
#include "port/voice/voice_chat.h"
#include "tagnet/tag_net_session.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr int kRecord = kTtwRecordBytes;
// Any fixed value every copy shares: tag rooms then never match duel rooms.
constexpr u64 kTagModeConstant = 0x5441474d4f444531ull;
// The alphabet holds exactly 32 characters, so a byte masked with 31 picks one without running
// past the end, and each character is equally likely because 256 is a multiple of 32.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// Contains O and 0, which the room alphabet leaves out, so this label can neither come from
// TagNet_CodeFromBytes nor pass TagNet_CodeValid.
constexpr char kOfflineCode[] = "LOCAL0";
constexpr char kProjectEndpointPrefix[] = "https://";
constexpr char kTestEndpointPrefix[] = "http://127.0.0.1:";
constexpr int kHostBytesMax = 64;
constexpr int kEndpointCopyBytes = 2048;  // the backend project's address fits
constexpr int kPortMax = 65535;
// While the write position is at or below this value, one more whole record still fits behind it.
constexpr int kChannelHeadroom = kTagChannelBytes - kTtwRecordBytes;  // 15,872
constexpr u64 kConnectTimeoutMs = 8000;
constexpr long long kSilenceSeconds = 10;
constexpr u64 kPingFightMs = 500, kPingLobbyMs = 1000;
constexpr u64 kDirectTicketEveryMs = 1000, kVoiceTicketEveryMs = 1500;
constexpr u32 kPingSampleMaxMs = 9999;
constexpr int kBacklogFrames = kTtRingFrames - 1;  // 511 ahead is still kept
constexpr int kCapsDirect = 7, kCapsPlain = kTtwCapsLevel;
constexpr int kCapsDirectBit = 4;  // TTW_TRANSPORT byte 44: direct links offered
constexpr u32 kDirectRouteOn = 1;
// The two limits differ on purpose: a backlog of 3, 4 or 5 keeps whatever catch-up state was
// there, so the state does not flip on each frame near one threshold.
constexpr int kCatchupOn = 5, kCatchupOff = 2;  // backlog above / at most
constexpr int kDelayMarginMax = 8;
constexpr u32 kDelayAdjustGap = 8;
constexpr u32 kDelayCleanFrames = 341;
constexpr int kYieldPeerMs = 2, kYieldMs = 4;
constexpr int kTeamsCommand = TTW_TEAMS;
// Frequent kinds that are left out of the test log lines written by TagNet_Request.
constexpr int kRequestLogSkip[] = {TTW_PING, TTW_INPUT, TTW_HASH};
// The index is the field number carried by a sync record, so the order is part of the protocol.
// The ten words printed by OnSync from tag_sync_words follow the same order.
constexpr const char *kSyncFields[] = {"position-x", "position-y", "position-z", "hp",        "ki",
                                       "action",     "target",     "team",       "character", "costume"};

constexpr char kLost[] = "TAG TEAM connection was lost.";
constexpr char kIncompatible[] = "Incompatible TAG TEAM server.";
constexpr char kUnavailable[] = "TAG TEAM server is unavailable.";
constexpr char kSecureRoom[] = "Cannot open secure TAG TEAM room.";
constexpr char kSetServer[] = "Set a TAG TEAM server (IPv4:port) first.";
constexpr char kBadAddress[] = "Invalid TAG TEAM server address.";
constexpr char kPlainLoopbackOnly[] = "Plain TAG TEAM servers work only on this computer; use an https:// server.";
constexpr char kUseSixCharacters[] =
    "Use the six characters shown in the Rar Aver lobby. Room codes do not contain I, O, 0 or 1.";
constexpr char kEnterCode[] = "Enter a six-character room code.";

// Reset clears this with memset, so it must stay plain data without constructors or owned memory.
TagNetState sS;
// Kept outside sS because an atomic must not be cleared bytewise; every place that restarts the
// ring or ends the session sets it to 0 by hand.
std::atomic<int> sCatchup{0};
// Choices made before a room exists. They live outside sS so that they survive the Reset inside
// Port_TagConnect and still apply when the room is opened; configure_pending alone is cleared by
// TagNet_Close.
TagNetPrefs sPrefs{0, 0, 0, 2, 0, 0, 0};

u64 RealMs() { return SDL_GetTicks(); }
long long RealWall() { return static_cast<long long>(time(nullptr)); }
// Timing in this file that decides on silence, pings and timeouts goes through these two pointers,
// so a test can move time without waiting.
u64 (*gNowMs)() = RealMs;
long long (*gWall)() = RealWall;
char sLogBase[1024];
bool sLogBaseSet;

// Zero is a usable value for some fields, so these are set apart: descriptor 0 is a real file, a
// ping of 0 is a real time, and the delay margin has a floor of 1.
void Reset() {
    std::memset(&sS, 0, sizeof sS);
    sS.client.sock = -1;
    sS.tag_ping = -1;
    sS.tag_delay_margin = 1;
    sCatchup = 0;
}

// Runs during static initialization, so the first TagNet_Close finds a socket of -1 and does not
// close descriptor 0.
struct Init {
    Init() { Reset(); }
} sInit;

bool StartsWith(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

void Copy(char *out, std::size_t size, const char *text) { std::snprintf(out, size, "%s", text ? text : ""); }

void SetError(const char *text) { Copy(sS.error, sizeof sS.error, text); }

bool Fight() { return sS.state.phase == TT_FIGHT; }

int Occupied() { return Tt_Count(&sS.state); }

// A ring needs at least two seats; 0 stands for no usable ring, as in a lobby with one player.
int RingSeats() {
    int n = Occupied();
    return n >= 2 && n <= kTtSeats ? n : 0;
}

// One human who is also the host in a running fight: no other person's link matters, so
// TagNet_Ping reports 0.
bool SoloPractice() { return Fight() && sS.member != 0 && sS.state.host == sS.member && Tt_Humans(&sS.state) == 1; }

// ---- logs under "<base>mko/logs" ----

// The folder, made when missing; false when it cannot be.
bool LogFolder(char *out, std::size_t size) {
    // SDL_GetBasePath can return null; the folder is then relative to the working directory.
    const char *base = sLogBaseSet ? sLogBase : SDL_GetBasePath();
    if (!base) base = "";
    char mko[1200];
    std::snprintf(mko, sizeof mko, "%smko", base);
    int n = std::snprintf(out, size, "%smko/logs", base);
    // snprintf returns the length it wanted to write, so a result of at least size means the path
    // was cut and must not be used.
    if (n < 0 || n >= static_cast<int>(size)) return false;
    // The results of mkdir are ignored because an existing folder also makes it fail; the stat
    // below decides whether a folder is really there.
    mkdir(mko, 0755);
    mkdir(out, 0755);
    struct stat st;
    return stat(out, &st) == 0 && S_ISDIR(st.st_mode);
}

// TagNet_Fail calls this before it closes anything, so the route, ping and queue counts are those
// of the link at the moment it failed. Closing first would report an empty state.
void TransportReport(const char *why) {
    char dir[1200], path[1400];
    if (!LogFolder(dir, sizeof dir)) return;
    std::snprintf(path, sizeof path, "%s/tag-transport-%lld-%u.txt", dir, gWall(), static_cast<unsigned>(getpid()));
    // Append mode keeps both reports when two sessions of one process fail within the same second
    // and so share a file name.
    FILE *f = std::fopen(path, "a");
    if (!f) return;
    unsigned rx = 0, tx = 0;
    TagWs_QueueCounts(&rx, &tx);
    std::fprintf(f,
                 "reason=%s\nphase=%d epoch=%u paced=%d ping_ms=%d relay_ping_ms=%d direct_route=%d next=%u latest=%u "
                 "backlog=%d rx_queue=%u tx_queue=%u seconds_since_reply=%lld\n",
                 why, sS.state.phase, sS.state.epoch, sS.tag_paced, TagNet_Ping(), sS.tag_ping, sS.tag_direct_route,
                 sS.received.next, sS.tag_received_latest, TagNet_Backlog(), rx, tx, gWall() - sS.last_heard);
    std::fclose(f);
}

// ---- the plain TCP link ----

void ChannelClose() {
    if (sS.client.sock >= 0) close(sS.client.sock);
    // Drops unsent bytes and a half-read record as well, so nothing of the old stream can leak
    // into the next connection.
    std::memset(&sS.client, 0, sizeof sS.client);
    sS.client.sock = -1;
    sS.connecting = 0;
}

// Queues one record; the pump sends it.
void ChannelQueue(const u8 *record) {
    TtChannel &c = sS.client;
    // An offline room also ends up here through TagNet_Request; having no socket, its records are
    // simply dropped.
    if (c.sock < 0) return;
    // Sent bytes at the front are reclaimed just when the tail is too full. With begin 1,000 and
    // end 15,900 the unsent 14,900 bytes move to the front, and the record then fits under the
    // 15,872 limit.
    if (c.end > kChannelHeadroom) {
        std::memmove(c.out, c.out + c.begin, static_cast<std::size_t>(c.end - c.begin));
        c.end -= c.begin;
        c.begin = 0;
        // Still above the limit after the move means the unsent data itself fills the buffer, so
        // the other end is not taking it in. Dropping a record would break the session silently,
        // so it fails instead.
        if (c.end > kChannelHeadroom) {
            TagNet_Fail("TAG TEAM send queue overflow.");
            return;
        }
    }
    std::memcpy(c.out + c.end, record, kRecord);
    c.end += kRecord;
}

// Sends as much as the socket takes now and leaves the rest between begin and end for the next
// call. A failure clears the channel through TagNet_Fail, so the function returns at once.
void ChannelFlush() {
    TtChannel &c = sS.client;
    while (c.sock >= 0 && c.begin < c.end) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it the
        // process would get SIGPIPE.
        ssize_t n =
            send(c.sock, c.out + c.begin, static_cast<std::size_t>(c.end - c.begin), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.begin += static_cast<int>(n);
            continue;
        }
        // These errors mean "not now" rather than "broken"; the unsent bytes wait for the next
        // pump.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS || errno == EINTR)) break;
        TagNet_Fail(kLost);
        return;
    }
    if (c.begin >= c.end) c.begin = c.end = 0;
}

// 1 a whole record is in `in`, 0 nothing more now, -1 the link failed.
int ChannelRead() {
    // TCP may deliver a record in pieces. The bytes so far stay in c.in and c.used across calls,
    // so a record begun in one frame can be finished in a later one.
    TtChannel &c = sS.client;
    while (c.used < kRecord) {
        ssize_t n = recv(c.sock, c.in + c.used, static_cast<std::size_t>(kRecord - c.used), MSG_DONTWAIT);
        if (n > 0) {
            c.used += static_cast<int>(n);
            continue;
        }
        // A recv result of 0 is an orderly close by the other end; it does not match here and
        // falls through to the failure.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
        TagNet_Fail(kLost);
        return -1;
    }
    // Marks the buffer as free but leaves its bytes, which the caller must handle before the next
    // ChannelRead overwrites them.
    c.used = 0;
    return 1;
}

// ---- the room's receive ring and round trip ----

void ResetReceived() {
    // Takes its epoch and seat count from sS.state, so the state must be updated before this is
    // called, as OnSnapshot does.
    Tt_InputsReset(&sS.received, sS.state.epoch, RingSeats());
    sS.tag_received_valid = 0;
    sS.tag_received_epoch = sS.state.epoch;
    sS.tag_received_latest = 0;
    sCatchup = 0;
}

// The newest frame seen in the current ring.
void NoteFrame(u32 frame) {
    // The signed difference keeps the order right when the frame counter wraps: with 0xFFFFFFFF as
    // the latest, frame 2 gives +3 and counts as newer. A ring of another epoch accepts whatever
    // frame comes first.
    if (!sS.tag_received_valid || sS.tag_received_epoch != sS.received.epoch ||
        static_cast<std::int32_t>(frame - sS.tag_received_latest) > 0) {
        sS.tag_received_valid = 1;
        sS.tag_received_epoch = sS.received.epoch;
        sS.tag_received_latest = frame;
    }
}

// The reported ping is the smallest of the recent samples, so one delayed answer does not raise
// it. A low value stops counting once the cursor has gone round and overwritten it.
void PingSample(u64 sample) {
    if (sample > kPingSampleMaxMs) return;
    sS.tag_ping_samples[sS.tag_ping_cursor] = static_cast<u32>(sample);
    sS.tag_ping_cursor = (sS.tag_ping_cursor + 1) % kTagPingSamples;
    // Until the table is full, just the first tag_ping_count entries hold samples; the search
    // below must not read the zeros after them, which would win as the minimum.
    if (sS.tag_ping_count < kTagPingSamples) sS.tag_ping_count++;
    u32 best = sS.tag_ping_samples[0];
    for (int i = 1; i < sS.tag_ping_count; i++)
        if (sS.tag_ping_samples[i] < best) best = sS.tag_ping_samples[i];
    sS.tag_ping = static_cast<int>(best);
}

// Tunes the input delay margin from the late mask of paced frames. One late frame can raise it
// quickly, while a long clean run is needed to lower it, so the margin stays between 1 and
// kDelayMarginMax.
void DelayFeedback(u32 frame, u32 lateMask) {
    const int seat = Tt_Seat(&sS.state, sS.member);
    // Feedback has a meaning just for a seated player who has already sent input in this battle;
    // lateness from before that says nothing about the margin.
    if (seat < 0 || !sS.tag_input_sent || sS.tag_input_epoch != sS.state.epoch) return;
    if (frame < sS.tag_input_first || frame > sS.tag_input_latest) return;
    // Each frame is counted once and in rising order, so a repeated frame record cannot raise the
    // margin twice or add to the clean run.
    if (sS.tag_delay_feedback_seen && sS.tag_delay_feedback_epoch == sS.state.epoch &&
        frame <= sS.tag_delay_feedback_frame)
        return;
    sS.tag_delay_feedback_seen = 1;
    sS.tag_delay_feedback_epoch = sS.state.epoch;
    sS.tag_delay_feedback_frame = frame;
    if (lateMask & (1u << seat)) {
        sS.tag_delay_clean_frames = 0;
        // A new margin needs some frames to take effect. After a raise at frame 100 the next can
        // come at frame 108 at the earliest, so one burst of late frames does not push it straight
        // to 8.
        if (sS.tag_delay_margin < kDelayMarginMax &&
            (!sS.tag_delay_adjusted || frame - sS.tag_delay_last_adjust_frame >= kDelayAdjustGap)) {
            sS.tag_delay_margin++;
            sS.tag_delay_adjusted = 1;
            sS.tag_delay_last_adjust_frame = frame;
        }
        return;
    }
    // The counter has to exceed 341, so the 342nd clean frame in a row lowers the margin by one
    // and starts a new run.
    if (++sS.tag_delay_clean_frames > kDelayCleanFrames) {
        if (sS.tag_delay_margin > 1) sS.tag_delay_margin--;
        sS.tag_delay_clean_frames = 0;
    }
}

// ---- record branches ----

void OnChat(const u8 *p) {
    // The sender is looked up in the current room and the displayed name is taken from there, not
    // from the record; a line from someone without a seat is dropped.
    const int seat = Tt_Seat(&sS.state, Ttw_Read(p + ttw::kArg0));
    if (seat < 0) return;
    char text[kTtwChatChars + 1];
    int n = 0;
    for (; n < kTtwChatChars && p[ttw::kChatText + n]; n++) {
        u8 c = p[ttw::kChatText + n];
        // Anything outside printable ASCII becomes a question mark, so a chat line cannot carry
        // line breaks or control codes into the display.
        text[n] = (c < 32 || c > 126) ? '?' : static_cast<char>(c);
    }
    text[n] = 0;
    // A full list loses its oldest line: the others move up by one and the last slot is free for
    // the new line.
    if (sS.chat_count == kTagChatLines) {
        std::memmove(sS.chat_lines[0], sS.chat_lines[1], sizeof sS.chat_lines - sizeof sS.chat_lines[0]);
        sS.chat_count--;
    }
    char name[kTtNameBytes];
    Copy(name, sizeof name, sS.state.players[seat].name);
    std::snprintf(sS.chat_lines[sS.chat_count], kTagChatLineBytes, "%s: %s", name, text);
    sS.chat_count++;
}

// Checks run from cheap and harmless to fatal: a frame from the wrong route, an earlier battle or
// an already played position is ignored, while a later epoch, a too large gap or a refused pad
// ends the session.
void OnFrame(const u8 *p, bool fromDirect) {
    // While the direct route is on, the relay's frames are ignored so that the ring is fed from
    // one source.
    if (sS.tag_direct_route && !fromDirect) return;
    const u32 epoch = Ttw_Read(p + ttw::kEpoch);
    if (epoch < sS.state.epoch) return;
    // The epoch of this client rises through snapshots, so a frame from a later epoch means that
    // the two sides no longer agree on which battle is running.
    if (epoch > sS.state.epoch) {
        TagNet_Fail("Unexpected TAG TEAM input epoch.");
        return;
    }
    if (!Fight()) return;
    const u32 frame = Ttw_Read(p + ttw::kArg0);
    long long distance;
    // The ring still belongs to another battle. It is restarted here, and the distance is then
    // measured from frame 0.
    if (sS.received.epoch != sS.state.epoch) {
        ResetReceived();
        distance = frame;
    } else {
        distance = static_cast<long long>(frame) - static_cast<long long>(sS.received.next);
        if (distance < 0) return;
    }
    // The late mask is read when the frame carries the paced tag; otherwise those bytes are not
    // taken as a mask.
    if (sS.tag_paced && Ttw_Read(p + ttw::kFramePaced) == kTtwPacedTag)
        DelayFeedback(frame, Ttw_Read(p + ttw::kFrameLate));
    // With next at 1,000, frame 1,511 is still accepted and frame 1,512 fails. Storing it would
    // need a slot that an unplayed frame still uses.
    if (distance > kBacklogFrames) {
        Port_Log(LogArea::Tag, LogLevel::Warn, LogStream::Err,
                 "tag local backlog exceeded: next=%u incoming=%u capacity=%d\n", sS.received.next, frame,
                 kTtRingFrames);
        TagNet_Fail("This client fell too far behind the battle. The other players can continue.");
        return;
    }
    for (int seat = 0; seat < kTtSeats; seat++) {
        if (!sS.state.players[seat].member) continue;
        if (Tt_InputPut(&sS.received, epoch, seat, frame, p + ttw::kFramePads + seat * kTtPadBytes) != TT_OK) {
            TagNet_Fail("Invalid TAG TEAM input frame.");
            return;
        }
    }
    // Runs after all occupied seats were stored, so the backlog derived from it counts frames
    // whose pads are in the ring.
    NoteFrame(frame);
    TagNet_UpdateCatchup();
}

// Accepts lowercase hexadecimal digits over the full fixed length. The ticket has no terminator in
// the record, so callers add one to their copy.
bool HexTicket(const u8 *p) {
    for (int i = 0; i < kTtwTicketChars; i++) {
        u8 c = p[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void OnVoice(const u8 *p) {
    if (!HexTicket(p + ttw::kArg0)) return;
    const int seat = Tt_Seat(&sS.state, sS.member);
    if (seat < 0) return;
    char ticket[kTtwTicketChars + 1];
    std::memcpy(ticket, p + ttw::kArg0, kTtwTicketChars);
    ticket[kTtwTicketChars] = 0;
    // Stops SendNotices from asking for another voice ticket during this session.
    sS.voice_ticket = 1;
    PortVoice_Session(2, sS.ws_endpoint, sS.room_code, ticket, seat, sS.state.players[seat].name);
}

// Appends to one file per session, whose name is chosen at the first write and forgotten by Reset.
// Failing to open the folder or file loses the text without disturbing the match.
void AppendSyncLog(const char *text) {
    if (sS.tag_sync_log_bytes >= kTagSyncLogMaxBytes) return;
    if (!sS.tag_sync_log[0]) {
        char dir[1200];
        if (!LogFolder(dir, sizeof dir)) return;
        std::snprintf(sS.tag_sync_log, sizeof sS.tag_sync_log, "%s/tag-sync-%lld-%u.txt", dir, gWall(),
                      static_cast<unsigned>(getpid()));
    }
    const long long n = static_cast<long long>(std::strlen(text));
    // The first text that does not fit closes the log for the session. Setting the count to the
    // maximum prevents shorter later lines from being added after a gap.
    if (sS.tag_sync_log_bytes + n > kTagSyncLogMaxBytes) {
        sS.tag_sync_log_bytes = kTagSyncLogMaxBytes;
        return;
    }
    FILE *f = std::fopen(sS.tag_sync_log, "a");
    if (!f) return;
    std::fputs(text, f);
    std::fclose(f);
    sS.tag_sync_log_bytes += n;
}

void OnSync(const u8 *p) {
    const u32 field = Ttw_Read(p + ttw::kSyncField);
    // The field number comes from the network, so it is checked against the table before it is
    // used as an index.
    const char *name = field < sizeof kSyncFields / sizeof kSyncFields[0] ? kSyncFields[field] : "legacy-aggregate";
    auto word = [p](int at) { return static_cast<int>(Ttw_Read(p + at)); };
    char line[512];
    std::snprintf(line, sizeof line,
                  "tag sync: epoch=%u frame=%u kind=%u streak=%u actor=%d field=%s peer-a=%d value-a=%d peer-b=%d "
                  "value-b=%d local-last-sent-frame=%u\n",
                  Ttw_Read(p + ttw::kEpoch), Ttw_Read(p + ttw::kSyncFrame), Ttw_Read(p + ttw::kSyncKind),
                  Ttw_Read(p + ttw::kSyncStreak), word(ttw::kSyncActor), name, word(ttw::kSyncSeatA),
                  word(ttw::kSyncValueA), word(ttw::kSyncSeatB), word(ttw::kSyncValueB), sS.tag_sync_last_frame);
    Port_Log(LogArea::Tag, LogLevel::Warn, LogStream::Err, "%s", line);
    AppendSyncLog(line);
    // Prints this client's last sent values beside the mismatch, so the two can be compared. The
    // positions are cast to int because they are signed.
    for (int a = 0; a < sS.tag_sync_count && a < kTtSeats; a++) {
        const u32 *w = sS.tag_sync_words[a];
        std::snprintf(line, sizeof line,
                      "local-last-sent actor=%d pos16=%d,%d,%d hp=%u ki=%u action=%u target=%u team=%u char=%u "
                      "costume=%u\n",
                      a, static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), w[3], w[4], w[5], w[6],
                      w[7], w[8], w[9]);
        AppendSyncLog(line);
    }
}

void OnTransport(const u8 *p) {
    const u32 speed = Ttw_Read(p + ttw::kTransportProtocol);
    // Pacing needs both the flag bit and the exact protocol number; an authority with another
    // pacing protocol leaves the session unpaced.
    sS.tag_paced = (p[ttw::kArg0] & 1) && speed == static_cast<u32>(kTtwPacingProtocol);
    sS.tag_direct_supported = (p[ttw::kTransportCaps] & kCapsDirectBit) != 0;
    // The route also needs the current epoch, so a record about an earlier battle cannot switch it
    // on. OnSnapshot turns it off again outside the armed and fight phases.
    sS.tag_direct_route = sS.tag_direct_supported && Ttw_Read(p + ttw::kTransportDirect) == kDirectRouteOn &&
                          Ttw_Read(p + ttw::kTransportEpoch) == sS.state.epoch;
    Port_Log(LogArea::Tag, LogLevel::Info, LogStream::Err,
             "tag transport: paced-input=%d speed=%u relay-ping-ms=%d direct=%d\n", sS.tag_paced, speed, sS.tag_ping,
             sS.tag_direct_route);
}

void OnDirect(const u8 *p) {
    if (!sS.tag_direct_supported) return;
    char ticket[kTtwTicketChars + 1];
    std::memcpy(ticket, p + ttw::kArg0, kTtwTicketChars);
    ticket[kTtwTicketChars] = 0;
    u8 bytes[kTtwTicketChars / 2];
    // The decoded bytes are discarded; decoding serves to prove that the ticket is well-formed
    // before the text is passed on.
    if (!Upd_HexBytes(ticket, bytes, sizeof bytes) || !TagNet_Seated()) return;
    sS.tag_direct_ticket = 1;
    TagDirect_Session(sS.ws_endpoint, sS.room_code, ticket, sS.member);
    TagDirect_RelayPing(sS.tag_ping);
}

void SendTeams() {
    u8 p[kRecord];
    Ttw_Request(p, kTeamsCommand, sS.state.epoch);
    Ttw_Write(p + ttw::kArg0, static_cast<u32>(sPrefs.configured_left));
    Ttw_Write(p + ttw::kArg1, static_cast<u32>(sPrefs.configured_right));
    TagNet_Request(p);
}

// Builds the voice list of a peer room from the human players. With people in seats 0 and 2 and a
// CPU in seat 1 the list has two entries, but their seat fields remain 0 and 2.
void PeerVoice() {
    if (!TagPeer_Descriptor(sS.tag_stats_descriptor, sizeof sS.tag_stats_descriptor)) return;
    PortVoiceRoomMember people[kTtSeats];
    int count = 0;
    const int n = Occupied();
    for (int i = 0; i < n && i < kTtSeats; i++) {
        const TtPlayer &pl = sS.state.players[i];
        if (!pl.member || pl.cpu) continue;
        PortVoiceRoomMember &m = people[count++];
        m.id = pl.member;
        m.seat = i;
        m.team = pl.team;
        Copy(m.name, sizeof m.name, pl.name);
    }
    PortVoice_P2PSession(2, sS.tag_stats_descriptor, people, count);
}

// Applies a room snapshot, in a fixed order: decode and check into locals, replace the state,
// complete it with the shared options, restart the ring if needed, measure the ping, then handle
// the result of the request it answers.
void OnSnapshot(const u8 *p, u64 arrived) {
    TtRoom room;
    TtMember member = 0;
    int result = 0;
    char code[kTtwCodeChars + 1] = {};
    // Decoding goes into locals, so a record that cannot be decoded leaves the current room
    // untouched until TagNet_Fail marks it aborted.
    if (!Ttw_Decode(p, &room, &member, &result, code)) {
        TagNet_Fail(kIncompatible);
        return;
    }
    // The code goes into the voice and taglink addresses: only the tag alphabet passes (a closed
    // room's answer carries none).
    if (!sS.peer_mode && !TagNet_CodeValid(code) && !(code[0] == 0 && room.phase == TT_CLOSED)) {
        TagNet_Fail(kIncompatible);
        return;
    }
    sS.state = room;
    sS.member = member;
    std::memcpy(sS.room_code, code, sizeof sS.room_code);
    // A room that is not closed must state its options hash; zero means the authority does not
    // share options, so clients could simulate different rules.
    if (room.phase != TT_CLOSED && room.options_hash == 0) {
        TagNet_Fail("This TAG TEAM room needs the same updated test build on every client.");
        return;
    }
    // Uses the packet that Dispatch stored from an earlier TTW_OPTIONS_STATE record, so that
    // record has to arrive before the snapshot that refers to it.
    if (room.options_hash != 0 && !Ttw_ApplyOptions(sS.shared_options_packet, &sS.state)) {
        TagNet_Fail("Shared TAG TEAM settings are missing or incompatible.");
        return;
    }
    sS.shared_options_pending = 0;
    if (sS.peer_mode && result == TT_OK) PeerVoice();
    // In the lobby a changed number of seats restarts the ring. During a fight just a new epoch
    // does, so a seat change in the middle of a battle does not throw away buffered input.
    if (sS.received.epoch != sS.state.epoch || (!Fight() && sS.received.seats != RingSeats())) ResetReceived();
    TagDirect_State(p);
    if (sS.state.phase != TT_ARMED && sS.state.phase != TT_FIGHT) sS.tag_direct_route = 0;
    TagNet_UpdateCatchup();

    // The serial names the request this snapshot answers. A later snapshot can repeat it, so each
    // ping is measured once.
    const u32 serial = Ttw_Read(p + ttw::kSerial);
    if (serial != 0 && serial != sS.tag_ping_ack) {
        const TagRequestEntry &h = sS.request_history[serial % kTagHistory];
        // The slot may have been reused by a newer request since, so the serial stored in it must
        // match. The time check keeps the unsigned subtraction from wrapping.
        if (h.serial == serial && h.command == TTW_PING && h.at <= arrived) {
            sS.tag_ping_ack = serial;
            PingSample(arrived - h.at);
            TagDirect_RelayPing(sS.tag_ping);
        }
    }

    if (sS.state.phase == TT_LOBBY || result != TT_OK) sS.cancel_pending = 0;
    if (result == TT_OK) {
        sS.error[0] = 0;
        // configure_pending goes from 1 (wanted) to 2 (sent) to 0 (done). Moving to 2 before
        // sending keeps the following lobby snapshots from sending the team sizes again.
        if (sS.state.phase == TT_LOBBY && sS.state.host == sS.member && sPrefs.configure_pending == 1) {
            sPrefs.configure_pending = 2;
            SendTeams();
        } else if (sPrefs.configure_pending == 2 && sS.state.epoch > 1) {
            sPrefs.configure_pending = 0;
        }
        return;
    }
    // The entry is read even for serial 0, but known then stays false and the log prints zeros for
    // it.
    const TagRequestEntry &h = sS.request_history[serial % kTagHistory];
    const bool known = serial != 0 && h.serial == serial;
    Port_Log(LogArea::Tag, LogLevel::Warn, LogStream::Err,
             "tag request rejected: result=%d epoch=%u phase=%d ack=%u command=%u sent-epoch=%u\n", result,
             sS.state.epoch, sS.state.phase, serial, known ? h.command : 0, known ? h.epoch : 0);
    // The result number came over the network, so just the known range is turned into its own
    // text.
    SetError(result >= TT_BAD_PHASE && result <= TT_DESYNC ? Tt_ResultText(result) : "TAG TEAM request rejected.");
}

// A record without the magic word is a snapshot. An unknown kind is also handed to OnSnapshot,
// where it ends the session if it does not decode as one.
void Dispatch(const u8 *p, u64 arrived, bool fromDirect) {
    if (Ttw_Read(p + ttw::kMagic) != kTtwMagic) {
        OnSnapshot(p, arrived);
        return;
    }
    switch (Ttw_Read(p + ttw::kKind)) {
    case TTW_CHAT: OnChat(p); break;
    case TTW_FRAME: OnFrame(p, fromDirect); break;
    case TTW_VOICE: OnVoice(p); break;
    case TTW_SYNC: OnSync(p); break;
    case TTW_TRANSPORT: OnTransport(p); break;
    case TTW_DIRECT: OnDirect(p); break;
    // Only stored here; the next snapshot with a nonzero options hash checks and applies it.
    case TTW_OPTIONS_STATE: std::memcpy(sS.shared_options_packet, p, kRecord); break;
    default: OnSnapshot(p, arrived); break;
    }
}

// ---- the pump's steps ----

void StatsObserve() {
    // A new epoch or seed marks a new battle, which is announced once with state 3 and then
    // watched for its outcome.
    if (sS.state.epoch != sS.tag_stats_epoch || sS.state.seed != sS.tag_stats_seed || !sS.tag_stats_announced) {
        // Without a descriptor nothing is marked as announced, so the next frame tries again.
        if (!TagPeer_Descriptor(sS.tag_stats_descriptor, sizeof sS.tag_stats_descriptor)) return;
        sS.tag_stats_epoch = sS.state.epoch;
        sS.tag_stats_seed = sS.state.seed;
        sS.tag_stats_announced = 1;
        sS.tag_stats_finished = 0;
        Port_OnlineTagObserve(&sS.state, sS.tag_stats_descriptor, 3, 0);
    }
    if (sS.tag_stats_finished) return;
    int winner = 0;
    const int state = Port_BattleOutcome(&winner);
    // Reports the end once, when the outcome state is 4 to 6 and the low four bits name a winner;
    // until then it keeps looking.
    if (state >= 4 && state <= 6 && (winner & 0xF)) {
        Port_OnlineTagObserve(&sS.state, sS.tag_stats_descriptor, state, winner & 0xF);
        sS.tag_stats_finished = 1;
    }
}

// False while the TCP connect is still running (or failed).
bool ConnectDone() {
    // A timeout of 0 makes this a mere look at the socket, so a slow connect does not hold up the
    // frame.
    pollfd p{sS.client.sock, POLLOUT, 0};
    int r = poll(&p, 1, 0);
    if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        TagNet_Fail(kUnavailable);
        return false;
    }
    if (!(p.revents & POLLOUT)) {
        if (gNowMs() - sS.connect_at > kConnectTimeoutMs) TagNet_Fail("TAG TEAM connection timed out.");
        return false;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // A failed connect can also make the socket writable, so SO_ERROR is what tells success from
    // failure.
    if (getsockopt(sS.client.sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        TagNet_Fail(kUnavailable);
        return false;
    }
    sS.connecting = 0;
    return true;
}

bool DirectInFight() { return sS.tag_direct_route && Fight(); }

// Reads and handles at most 64 records; false on a read error.
bool ReadRecords() {
    u8 rec[kRecord];
    for (int n = 0; n < kTagRecordsPerPoll && !sS.failed; n++) {
        // Default arrival time. The peer and websocket readers receive a pointer to it and can put
        // in their own, which keeps time spent waiting in a queue out of the ping.
        u64 arrived = gNowMs();
        bool fromDirect = false;
        const u8 *p = rec;
        if (sS.peer_mode) {
            int r = TagPeer_Read(rec, &arrived);
            if (r == 0) return true;
            if (r < 0) return false;
            // Input frames do not count as a sign of life in a peer room; the silence limit there
            // depends on the other records.
            if (Ttw_Read(rec + ttw::kKind) != TTW_FRAME) sS.last_heard = gWall();
        } else if (sS.ws_mode) {
            int r = TagWs_Read(rec, &arrived);
            if (r < 0) return false;
            if (r == 1) {
                // The direct link is read once the websocket has nothing left, and its records do
                // not refresh last_heard. A fight over the direct route therefore still ends if
                // the coordinator goes silent.
                sS.last_heard = gWall();
            } else if (DirectInFight() && TagDirect_Read(rec, &arrived) == 1) {
                fromDirect = true;
            } else {
                return true;
            }
        } else {
            int r = ChannelRead();
            // The session's failed flag, set inside ChannelRead, carries the failure, so
            // Port_TagPoll stops there and does not report it a second time.
            if (r <= 0) return true;  // a failure already failed the session
            sS.last_heard = gWall();
            p = sS.client.in;
        }
        Dispatch(p, arrived, fromDirect);
    }
    return true;
}

void SendSimple(u32 kind) {
    u8 p[kRecord];
    Ttw_Request(p, kind, sS.state.epoch);
    TagNet_Request(p);
}

// Sends what a seated client owes the authority: its capabilities once, then ticket requests
// repeated until a ticket arrives. A peer room uses none of these.
void SendNotices() {
    if (sS.peer_mode || !TagNet_Seated()) return;
    const u64 now = gNowMs();
    if (!sS.tag_caps_sent) {
        u8 p[kRecord];
        Ttw_Request(p, TTW_CAPS, sS.state.epoch);
        p[ttw::kArg0] = static_cast<u8>(TagDirect_Available() ? kCapsDirect : kCapsPlain);
        sS.tag_caps_sent = 1;
        TagNet_Request(p);
    }
    // The failed flag is checked again because sending the capabilities just above may have ended
    // the session.
    if (sS.tag_direct_supported && !sS.tag_direct_ticket && TagDirect_Available() &&
        now - sS.tag_direct_ticket_at >= kDirectTicketEveryMs && !sS.failed) {
        sS.tag_direct_ticket_at = now;
        SendSimple(TTW_DIRECT_TICKET);
    }
    if (!sS.voice_ticket && now - sS.voice_ticket_at >= kVoiceTicketEveryMs && !sS.failed) {
        sS.voice_ticket_at = now;
        SendSimple(TTW_VOICE_TICKET);
    }
}

// ---- websocket start and room codes ----

bool WsStart(const char *code) {
    // A websocket left from before counts as a failure here, since two at once would share the one
    // link.
    if (TagWs_Exists() || !TagWs_Open(sS.ws_endpoint, code)) {
        TagNet_Fail(kSecureRoom);
        return false;
    }
    sS.ws_started = 1;
    // Both timers start now, because the player may have spent any time between choosing the
    // server and opening the room.
    sS.last_heard = gWall();
    sS.tag_ping_at = gNowMs();
    return true;
}

bool RandomCode(char out[kTtwCodeChars + 1]) {
    u8 bytes[kTtwCodeChars];
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t got = 0;
    // A read may return fewer bytes than asked for, so it is repeated. A code is made just from a
    // full set of random bytes, with no weaker source as a fallback.
    while (got < sizeof bytes) {
        ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (got != sizeof bytes) return false;
    TagNet_CodeFromBytes(bytes, out);
    return true;
}

// ---- shared options of a new room ----

// Lobby slot j's team (0/1) and member number (1..5) for the configured sizes.
void SlotPlace(int j, int *team, int *number) {
    // Slot 0 opens team 0, slot 1 opens team 1, then the rest of team 0 follows and after it the
    // rest of team 1. For 3 against 2 the slots 0 to 4 get teams 0, 1, 0, 0, 1; slots beyond the
    // configured sizes alternate.
    const int left = sPrefs.configured_left, right = sPrefs.configured_right;
    auto teamOf = [&](int k) {
        if (k >= left + right) return k % 2;
        if (k == 0) return 0;
        return (k == 1 || k > left) ? 1 : 0;
    };
    const int t = teamOf(j);
    int b = 1;
    // Counts the earlier slots of the same team. In the 3 against 2 case slot 3 follows slots 0
    // and 2, so it is number 3 of its team.
    for (int k = 0; k < j; k++) b += teamOf(k) == t;
    *team = t;
    *number = b > kTtTeamSizeMax ? kTtTeamSizeMax : b;
}

void SettingsOptions(TtOptions *o, bool quick) {
    static const char *const kHealthFields[kTtHealthWords] = {"scale", "max", "start", "percent", "freeze"};
    Tt_OptionsDefault(o);
    // A quick room ignores the player's settings and uses the defaults, with the presets option at
    // 0.
    if (quick) {
        o->value[TT_OPT_PRESETS] = 0;
        return;
    }
    char key[48];
    // The default is handed to Port_Setting as the fallback for a key that has no setting.
    for (int i = 0; i < kTtScalarOptions; i++)
        if (Tt_OptionKey(i, key, sizeof key)) o->value[i] = Port_Setting(key, o->value[i]);
    o->version = 2;
    for (int j = 0; j < kTtSeats; j++) {
        int t, b;
        SlotPlace(j, &t, &b);
        const int a = t + 1;
        // Keys use team and member number, both from 1, rather than the slot. For 3 against 2,
        // slot 3 reads tag_combat13 and health keys such as tag_hp13_max, so a player's setting
        // follows the place in the team.
        std::snprintf(key, sizeof key, "tag_combat%d%d", a, b);
        o->value[kTtCombatFirst + j] = Port_Setting(key, static_cast<int>(kTtNeutralCombat));
        for (int f = 0; f < kTtHealthWords; f++) {
            std::int32_t &w = o->value[kTtHealthFirst + j * kTtHealthWords + f];
            std::snprintf(key, sizeof key, "tag_hp%d%d_%s", a, b, kHealthFields[f]);
            w = Port_Setting(key, w);
        }
    }
}

}  // namespace

// ---- the session's state ----

TagNetState &TagNet_State() { return sS; }
TagNetPrefs &TagNet_Prefs() { return sPrefs; }
int TagNet_Catchup() { return sCatchup.load(); }
bool TagNet_Seated() { return Tt_Seat(&sS.state, sS.member) >= 0; }
// True for the websocket mode from the moment a server is chosen, even before its link is opened
// with a room code.
bool TagNet_Online() { return !sS.local_room && (sS.ws_mode || sS.client.sock >= 0); }
bool TagNet_SoloPractice() { return SoloPractice(); }
void TagNet_ResetReceived() { ResetReceived(); }

int TagNet_ChatCount() { return sS.chat_count; }
const char *TagNet_ChatLine(int i) { return i >= 0 && i < sS.chat_count ? sS.chat_lines[i] : ""; }

void TagNet_CodeFromBytes(const u8 bytes[kTtwCodeChars], char out[kTtwCodeChars + 1]) {
    // The low five bits choose the character: 0 gives A, 33 gives B and 255 gives 9.
    for (int i = 0; i < kTtwCodeChars; i++) out[i] = kCodeAlphabet[bytes[i] & 31];
    out[kTtwCodeChars] = 0;
}

bool TagNet_CodeValid(const char *code) {
    if (!code) return false;
    // The test for a zero character is needed because strchr also finds the terminator of the
    // alphabet, which would let a short code pass. Lowercase letters do not pass; Port_TagJoinCode
    // converts them first.
    for (int i = 0; i < kTtwCodeChars; i++)
        if (!code[i] || !std::strchr(kCodeAlphabet, code[i])) return false;
    return code[kTtwCodeChars] == 0;
}

int TagNet_Backlog() {
    if (!sS.tag_paced || !Fight() || !sS.tag_received_valid || sS.tag_received_epoch != sS.received.epoch ||
        sS.received.epoch != sS.state.epoch)
        return 0;
    // Both ends count: with next 100 and latest 104 the backlog is 5. If the newest frame has
    // already been played, it is 0.
    const u32 next = sS.received.next, latest = sS.tag_received_latest;
    return latest >= next ? static_cast<int>(latest - next + 1) : 0;
}

// Catch-up starts at a backlog of 6, holds at 5, 4 and 3, and stops at 2. Whatever changes the
// newest frame or the state calls this afterwards.
void TagNet_UpdateCatchup() {
    const int backlog = TagNet_Backlog();
    const int was = sCatchup.load();
    int now = was;
    if (backlog > kCatchupOn) now = 1;
    else if (backlog <= kCatchupOff) now = 0;
    if (now == was) return;
    sCatchup = now;
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(TagCatchupChanged, now, backlog, sS.received.next, sS.tag_received_latest);
}

// Chooses the time of the link that carries the input. On the relay it is -1 until the first ping
// has been answered.
int TagNet_Ping() {
    if (sS.local_room || SoloPractice()) return 0;
    if (sS.peer_mode) return TagPeer_Ping();
    if (sS.tag_direct_route) return TagDirect_Ping();
    return sS.tag_ping;
}

// The one way out for records. It writes the serial into the caller's buffer, notes the request
// for later matching, and hands the record to the link in use; a link that refuses it ends the
// session.
void TagNet_Request(u8 *p) {
    if (sS.failed) return;
    const u32 kind = Ttw_Read(p + ttw::kKind);
    // Input on the direct route takes no serial and no history entry, so it does not push pings or
    // other requests out of the table.
    if (sS.ws_mode && sS.tag_direct_route && kind == TTW_INPUT) {
        if (!TagDirect_Send(p)) TagNet_Fail("The TAG TEAM coordinator connection was lost.");
        return;
    }
    if (++sS.request_serial == 0) sS.request_serial = 1;  // serial 0 means "no request"
    const u32 serial = sS.request_serial;
    Ttw_Write(p + ttw::kSerial, serial);
    // OnSnapshot looks here to time a ping and to name a rejected request. The table keeps the
    // last kTagHistory requests, each newer one replacing the entry in its slot.
    sS.request_history[serial % kTagHistory] = {serial, kind, Ttw_Read(p + ttw::kEpoch), gNowMs()};
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagOnlineTest)) {
        bool quiet = false;
        for (int k : kRequestLogSkip) quiet |= kind == static_cast<u32>(k);
        if (!quiet) TEST_LINE(TagRequestSent, serial, kind, Ttw_Read(p + ttw::kEpoch), sS.state.phase);
    }
    // Peer mode must be tested before ws_mode, because Port_TagConnect sets both flags for a peer
    // room.
    if (sS.peer_mode) {
        if (!TagPeer_Send(p)) TagNet_Fail("The direct connection to the room was lost.");
        return;
    }
    if (sS.ws_mode) {
        // A link that has already failed (its server closed it at once, say) was lost: that is the
        // cause to show, not the send that found it.
        if (sS.ws_started && TagWs_Exists() && TagWs_Status() < 0) TagNet_Fail(kLost);
        else if (!sS.ws_started || !TagWs_Send(p)) TagNet_Fail("TAG TEAM WebSocket send failed.");
        return;
    }
    ChannelQueue(p);
}

// The first reason wins: the flag is set before the clean-up, so a further failure during it
// returns at once. The room data stays readable with the phase aborted, and the pump stands still
// until TagNet_Close resets the session.
void TagNet_Fail(const char *why) {
    if (sS.failed) return;
    sS.failed = 1;
    TransportReport(why);
    sCatchup = 0;
    if (sS.peer_mode) TagPeer_Close();
    TagDirect_Close();
    sS.tag_direct_route = 0;
    PortVoice_Leave(2);
    if (sS.ws_mode) TagWs_Close();
    ChannelClose();
    sS.state.phase = TT_ABORTED;
    SetError(why);
}

// Ends a session in any state, also after a failure or when none was open. The wait and the banner
// must be finished before Reset, because they are tracked by fields that Reset clears.
void TagNet_Close() {
    if (sS.peer_mode) TagPeer_Close();
    Port_TagWaitResumed();
    TagDirect_Close();
    PortVoice_Leave(2);
    Port_TagMenuSet(0, 0);
    Port_TagWaitClear();
    TagWs_Close();
    ChannelClose();
    Reset();
    // Reset does not touch sPrefs, and a team-size request left pending would otherwise be sent to
    // the next room.
    sPrefs.configure_pending = 0;
}

void TagNet_SetClockForTest(u64 (*ms)(), long long (*wallSeconds)()) {
    gNowMs = ms ? ms : RealMs;
    gWall = wallSeconds ? wallSeconds : RealWall;
}

void TagNet_SetLogBaseForTest(const char *base) {
    sLogBaseSet = base != nullptr;
    Copy(sLogBase, sizeof sLogBase, base);
}

// The session takes over the descriptor and closes it with the channel. The old session is closed
// first, since that would otherwise close the new one.
void TagNet_AttachSocketForTest(int fd) {
    TagNet_Close();
    sS.client.sock = fd;
    sS.last_heard = gWall();
    sS.tag_ping_at = gNowMs();
}

int TagNet_AttachRingsForTest(const char *endpoint) {
    TagNet_Close();
    if (!TagWs_OpenForTest()) return 0;
    sS.ws_mode = 1;
    sS.ws_started = 1;
    Copy(sS.ws_endpoint, sizeof sS.ws_endpoint, endpoint);
    sS.last_heard = gWall();
    sS.tag_ping_at = gNowMs();
    return 1;
}

// ---- links ----

const char *Port_TagEndpoint() {
    const char *server = Port_GetEnv(Sw::TagServer);
    return server && *server ? server : KrvSignal_Project();
}

// Chooses the link from the address: empty is offline, the signal project's own address is a peer
// room, an https address is a websocket, and the rest must be IPv4:port. Nonzero means the choice
// was accepted, not that the link is up.
int Port_TagConnect(const char *server) {
    Port_TagClose();
    TagNet_Close();
    if (!server || !*server) {
        sS.local_room = 1;
        sS.member = 1;
        return 1;
    }
    const char *project = KrvSignal_Project();
    if (project && *project && std::strcmp(server, project) == 0) {
        if (!TagPeer_Open()) {
            SetError("Cannot initialize the direct connection.");
            return 0;
        }
        // A peer room also counts as websocket mode, so code that concerns the real websocket has
        // to exclude peer_mode.
        sS.ws_started = sS.ws_mode = sS.peer_mode = 1;
        // No transport record is needed to turn pacing on here, and the capabilities count as
        // sent.
        sS.tag_paced = 1;
        sS.tag_caps_sent = 1;
        Copy(sS.ws_endpoint, sizeof sS.ws_endpoint, server);
        sS.last_heard = gWall();
        sS.tag_ping_at = gNowMs();
        return 1;
    }
    if (StartsWith(server, kProjectEndpointPrefix) ||
        (Port_EnvOn(Sw::RenderTest) && StartsWith(server, kTestEndpointPrefix))) {
        // Copy would cut a longer address without notice and the link would go to a different one.
        if (std::strlen(server) >= sizeof sS.ws_endpoint) {
            SetError("TAG TEAM endpoint is too long.");
            return 0;
        }
        // Just the address is stored. The websocket opens in WsStart, once joining or opening
        // supplies the room code.
        sS.ws_mode = 1;
        Copy(sS.ws_endpoint, sizeof sS.ws_endpoint, server);
        return 1;
    }
    const char *colon = std::strrchr(server, ':');
    // Rejects a host of 64 characters or more, so the copy below has room for its terminator.
    if (!colon || colon - server >= kHostBytesMax) {
        SetError(kSetServer);
        return 0;
    }
    char host[kHostBytesMax];
    std::memcpy(host, server, static_cast<std::size_t>(colon - server));
    host[colon - server] = 0;
    long port = 0;
    const char *digits = colon + 1;
    bool portOk = *digits != 0;
    // Checking the limit after each digit stops a long number before it can overflow: 70000 is
    // refused at its fifth digit.
    for (const char *d = digits; *d && portOk; d++) {
        portOk = *d >= '0' && *d <= '9';
        if (portOk) port = port * 10 + (*d - '0');
        if (port > kPortMax) portOk = false;
    }
    in_addr addr{};
    if (!portOk || port < 1 || inet_pton(AF_INET, host, &addr) != 1) {
        SetError(kBadAddress);
        return 0;
    }
    // Plain TCP carries tickets, names and chat in the clear: only to this computer.
    if ((ntohl(addr.s_addr) >> 24) != 127) {
        SetError(kPlainLoopbackOnly);
        return 0;
    }
    // A nonblocking socket keeps connect from holding up the game; it normally answers EINPROGRESS
    // and ConnectDone finishes the job from the pump.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        TagNet_Fail("Cannot open TAG TEAM connection.");
        return 0;
    }
    int on = 1;
    // Records are small and time matters, so TCP must not hold them back to merge them.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sS.client.sock = fd;
    sS.connecting = 1;
    sS.connect_at = gNowMs();
    sS.last_heard = gWall();
    sS.tag_ping_at = sS.connect_at;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr = addr;
    if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 || errno == EINPROGRESS) return 1;
    TagNet_Fail(kUnavailable);
    return 0;
}

// Writes the mixed identity just on a result of 1; on another result the caller's value is
// untouched and the code is passed through.
int Port_TagDataFingerprint(u64 *out) {
    u64 identity = 0;
    const int r = Port_BuildIdentity(&identity);
    if (r == 1 && out) *out = identity ^ kTagModeConstant;
    return r;
}

int Port_TagJoinCode(const char *code) {
    if (!code || !*code) {
        SetError(kEnterCode);
        return 0;
    }
    char upper[kTtwCodeChars + 1];
    // A code that is too short stops the loop at its terminator, which is neither an accepted
    // letter nor a digit, so nothing behind the string is read.
    for (int i = 0; i < kTtwCodeChars; i++) {
        char c = code[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        const bool letter = c >= 'A' && c <= 'Z' && c != 'I' && c != 'O';
        if (!letter && !(c >= '2' && c <= '9')) {
            SetError(kUseSixCharacters);
            return 0;
        }
        upper[i] = c;
    }
    upper[kTtwCodeChars] = 0;
    if (code[kTtwCodeChars]) {
        SetError(kEnterCode);
        return 0;
    }
    u64 content = 0;
    if (Port_TagDataFingerprint(&content) != 1) {
        SetError("This is an old or incompatible version. Apply the complete KRV patch.");
        return 0;
    }
    sPrefs.cpu_fill = 0;
    sPrefs.cpu_difficulty = 2;
    // The address is copied first because Port_TagConnect tears down the old session before it
    // looks at the address.
    char endpoint[kEndpointCopyBytes];
    Copy(endpoint, sizeof endpoint, Port_TagEndpoint());
    if (!Port_TagConnect(endpoint)) return 0;
    Port_TagJoin(upper, Port_NetNameGet(), content);
    // Port_TagJoin returns nothing, so an error text left in the state is the sign that it failed.
    return sS.error[0] == 0;
}

void Port_TagJoin(const char *code, const char *name, u64 content) {
    sPrefs.configured_quick = 0;
    if (!code || std::strlen(code) != kTtwCodeChars) return;
    // In websocket mode the link is opened for this one room code, so it starts here; peer and
    // plain links already exist.
    if (sS.ws_mode && !sS.peer_mode && !WsStart(code)) return;
    u8 p[kRecord];
    Ttw_Request(p, TTW_JOIN, sS.state.epoch);
    std::memcpy(p + ttw::kArg0, code, kTtwCodeChars);
    Ttw_Write64(p + ttw::kWide, content);
    Ttw_PutName(p + ttw::kName, name);
    Ttw_Write(p + ttw::kJoinCaps, kTtwCapsLevel);
    TagNet_Request(p);
}

void Port_TagOpen(int size, int limit, int delay, const char *name, u64 content) {
    Port_TagOpenListedWithRules(size, limit, delay, name, content, 0, 0);
}

void Port_TagOpenWithRules(int size, int limit, int delay, const char *name, u64 content, u32 rules) {
    Port_TagOpenListedWithRules(size, limit, delay, name, content, rules, 0);
}

// Opens a room in one of two ways: offline it builds the room directly in sS.state, online it
// sends an open request and the room appears with the authority's snapshot.
void Port_TagOpenListedWithRules(int size, int limit, int delay, const char *name, u64 content, u32 rules, int listed) {
    const bool quick = sPrefs.configured_quick != 0;
    if (quick) {
        delay = 0;
        if (sPrefs.configured_ffa) size = 3;
    } else if (delay > kTtDelayMax || delay < 0) {
        // A delay out of range becomes 0 rather than the nearest limit.
        delay = 0;
    }
    if (sS.local_room) {
        TtRoom &r = sS.state;
        Tt_Open(&r, sS.member, name, size, content);
        r.delay = delay;
        r.battle_rules = rules;
        r.time = limit;
        if (r.host == sS.member && TagNet_Seated() && r.phase == TT_LOBBY && r.free_for_all != sPrefs.configured_ffa)
            Tt_SetMode(&r, sS.member, r.epoch, sPrefs.configured_ffa);
        // The epoch is read from the room again for this call, so it fits whatever the mode change
        // before it left there.
        if (sPrefs.cpu_fill) Tt_FillCPU(&r, sS.member, r.epoch, sPrefs.cpu_difficulty);
        Copy(sS.room_code, sizeof sS.room_code, kOfflineCode);
        return;
    }
    if (sS.ws_mode && !sS.peer_mode) {
        // The client that opens a websocket room makes up its code, since the link address needs
        // one before the first record can be sent.
        char code[kTtwCodeChars + 1];
        if (!RandomCode(code)) {
            TagNet_Fail("Cannot create a secure room code.");
            return;
        }
        if (!WsStart(code)) return;
    }
    u8 p[kRecord];
    Ttw_Request(p, TTW_OPEN, sS.state.epoch);
    Ttw_Write(p + ttw::kArg0, static_cast<u32>(size));
    Ttw_Write(p + ttw::kArg1, static_cast<u32>(limit));
    p[ttw::kArg2] = static_cast<u8>(delay);  // one byte over the default seat word
    Ttw_Write64(p + ttw::kWide, content);
    Ttw_PutName(p + ttw::kName, name);
    Ttw_Write(p + ttw::kOpenFill, static_cast<u32>(sPrefs.cpu_fill));
    Ttw_Write(p + ttw::kOpenDifficulty, static_cast<u32>(sPrefs.cpu_difficulty));
    Ttw_Write(p + ttw::kOpenFreeForAll, static_cast<u32>(sPrefs.configured_ffa));
    Ttw_Write(p + ttw::kOpenQuick, static_cast<u32>(quick));
    Ttw_Write(p + ttw::kOpenRules, rules);
    Ttw_Write(p + ttw::kOpenListed, listed != 0);
    TtOptions options;
    SettingsOptions(&options, quick);
    // Checked before sending, because the values come from user settings; a bad set ends the
    // session, whose link may already be open.
    if (!Tt_OptionsValid(&options)) {
        TagNet_Fail("Invalid shared TAG TEAM settings.");
        return;
    }
    Ttw_PutOptions(p + ttw::kOpenOptions, &options);
    TagNet_Request(p);
}

void Port_TagModeOptions(int free_for_all, int quick) {
    sPrefs.configured_ffa = free_for_all == 1;
    sPrefs.configured_quick = quick == 1;
}

void Port_TagCPUOptions(int fill, int difficulty) {
    sPrefs.cpu_fill = fill == 1;
    sPrefs.cpu_difficulty = difficulty >= 0 && difficulty <= kTtDifficultyMax ? difficulty : 2;
}

// Call this after Port_TagConnect, whose clean-up clears the pending mark. The sizes go out from
// OnSnapshot, once a lobby snapshot shows this client as host.
void Port_TagInitialTeams(int left, int right) {
    sPrefs.configured_left = left;
    sPrefs.configured_right = right;
    sPrefs.configure_pending = 1;
}

// ---- the pump ----

void Port_TagPoll() {
    if (sS.failed) return;
    if (sS.peer_mode && Fight() && Port_TagBattleRenderActive()) StatsObserve();
    // Nothing to pump in an offline room or in websocket mode before the room code has started the
    // link.
    if (sS.ws_mode ? !sS.ws_started : sS.client.sock < 0) return;
    if (sS.peer_mode && TagPeer_Status() < 0) {
        const char *why = TagPeer_Error();
        TagNet_Fail(why && *why ? why : "Could not establish or maintain a direct connection to the room.");
        return;
    }
    if (sS.tag_direct_route && TagDirect_Active() < 0) {
        TagNet_Fail("This client fell too far behind the TAG TEAM coordinator.");
        return;
    }
    if (!sS.ws_mode) {
        if (sS.connecting && !ConnectDone()) return;
        if (sS.client.failed) {
            TagNet_Fail(kLost);
            return;
        }
        // Sends what was queued since the last call; a request queued later in this call goes out
        // in the next one.
        ChannelFlush();
        if (sS.failed) return;
    }
    const bool readOk = ReadRecords();
    if (sS.failed) return;
    SendNotices();
    if (sS.failed) return;
    if (!readOk) {
        TagNet_Fail(kLost);
        return;
    }
    // A peer client without a member number is still finding its way to the room, so silence is
    // not held against it. The limit must be exceeded, which in whole seconds means 11.
    if (!(sS.peer_mode && sS.member == 0) && gWall() - sS.last_heard > kSilenceSeconds) {
        TagNet_Fail("TAG TEAM server stopped responding.");
        return;
    }
    const u64 now = gNowMs();
    // The snapshot that answers with this ping's serial yields the round trip, so pings also keep
    // replies coming while nothing else happens.
    if (now - sS.tag_ping_at >= (Fight() ? kPingFightMs : kPingLobbyMs)) {
        sS.tag_ping_at = now;
        sS.last_ping = gWall();
        SendSimple(TTW_PING);
    }
}

void Port_TagYield() {
    if (sS.peer_mode) {
        SDL_Delay(kYieldPeerMs);
        return;
    }
    if (sS.ws_mode && TagWs_Exists()) {
        unsigned rx = 0;
        TagWs_QueueCounts(&rx, nullptr);
        // Sleeps just when nothing is waiting on the relay or, in a fight, on the direct link;
        // otherwise it returns at once so the pump can read. Port_TagIncomingWake is the means to
        // end the sleep early.
        if (rx == 0 && TagWs_Status() >= 0 && !(DirectInFight() && TagDirect_Pending() > 0))
            TagWs_WaitIncoming(kYieldMs);
        return;
    }
    SDL_Delay(kYieldMs);
}

void Port_TagIncomingWake() { TagWs_Wake(); }

void Port_TagWait(int phase, int menu, int cursor, int show) {
    // The lowest bit is set so that a start time of 0 cannot be taken for "not waiting"; the cost
    // is at most one nanosecond.
    if (!sS.tag_wait_started) sS.tag_wait_started = SDL_GetTicksNS() | 1;
    Port_TagMenuSet(menu, cursor);
    if (!menu && show) {
        const int banner = phase > TT_ARMED ? 2 : 1;
        // The banner is set when its text changes, not on each frame of the wait.
        if (sS.tag_wait_banner != banner)
            Port_UiBanner(
                banner == 2 ? "TAG TEAM ONLINE\nWaiting for players..." : "TAG TEAM ONLINE\nConnecting players...", 0);
        sS.tag_wait_banner = banner;
    } else {
        Port_TagWaitClear();
    }
    Gs_NetworkWait(1);
    Port_TagYield();
}

void Port_TagWaitResumed() {
    Gs_NetworkWait(0);
    if (!sS.tag_wait_started) return;
    // The whole wait is added to the network wait total and reported to the pacing, so that the
    // pause can be told apart from slow frames.
    const u64 waited = SDL_GetTicksNS() - sS.tag_wait_started;
    // Cleared before reporting, so a second call without a new wait does not count the same time
    // twice.
    sS.tag_wait_started = 0;
    Port_NetWaitNs() += waited;
    Port_PaceNetworkResume(waited);
}

void Port_TagWaitClear() {
    if (!sS.tag_wait_banner) return;
    sS.tag_wait_banner = 0;
    Port_UiBanner(nullptr, 0);
}
