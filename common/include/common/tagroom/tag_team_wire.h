// The 512-byte tag room record: requests of the clients, the authority's room snapshot, options
// snapshot and input frame, and the coordinator's notices. Little-endian; unlisted bytes zero.
// The same record travels over every transport (websocket message, TCP block, peer frame payload).
#pragma once
#include <cstdint>

#include "common/tagroom/tag_team.h"

constexpr int kTtwRecordBytes = 512;
constexpr std::uint32_t kTtwMagic = 0x54540009u;  // bytes 9, 0, "TT"
constexpr std::uint32_t kTtwPacedTag = 0x32535856u;  // "VXS2"
constexpr std::uint32_t kTtwNoSeat = 0xFFFFFFFFu;
constexpr int kTtwCodeChars = 6;
constexpr int kTtwCapsLevel = 3;  // understands battle rules and both option versions
constexpr int kTtwChatChars = 159;
constexpr int kTtwTicketChars = 64;
constexpr int kTtwPacingProtocol = 114;
constexpr std::uint32_t kTtwHashFrameStep = 30;

enum TtwKind : std::uint32_t {
    TTW_OPEN = 1,
    TTW_JOIN = 2,
    TTW_SELECT = 3,
    TTW_CHOOSE = 4,
    TTW_LOAD = 5,
    TTW_LOADED = 6,
    TTW_ARM = 7,
    TTW_ACK = 8,
    TTW_START = 9,
    TTW_PING = 10,
    TTW_INPUT = 11,
    TTW_CANCEL_SELECT = 12,
    TTW_TEAMS = 13,
    TTW_SLOT = 14,
    TTW_ARENA = 15,
    TTW_CHAT = 16,
    TTW_HASH = 17,
    TTW_RESULT = 18,
    TTW_MOVE = 19,
    TTW_VOICE_TICKET = 20,
    TTW_RESULT_ENDED = 21,
    TTW_CAPS = 22,
    TTW_DIRECT_TICKET = 23,
    TTW_RULES = 25,
    TTW_OPTIONS = 26,
    TTW_STATE = 100,
    TTW_FRAME = 101,
    TTW_VOICE = 102,
    TTW_SYNC = 103,
    TTW_TRANSPORT = 104,
    TTW_DIRECT = 105,
    TTW_OPTIONS_STATE = 112,
};

enum TtSyncKind : int { TT_SYNC_EQUAL = 0, TT_SYNC_ROUNDING = 1, TT_SYNC_DIFFERENT = 2 };

// Byte offsets shared by several kinds.
namespace ttw {
constexpr int kMagic = 0;
constexpr int kKind = 4;
constexpr int kEpoch = 8;
constexpr int kArg0 = 12;  // first argument word (frame, size, seat, choice, ...)
constexpr int kArg1 = 16;
constexpr int kArg2 = 20;  // seat of choose requests (kTtwNoSeat by default)
constexpr int kWide = 24;  // u64 content or digest, items, options of TTW_OPTIONS
constexpr int kName = 32;
constexpr int kSerial = 508;
// TTW_OPEN
constexpr int kOpenFill = 52;
constexpr int kOpenDifficulty = 56;
constexpr int kOpenFreeForAll = 60;
constexpr int kOpenQuick = 64;
constexpr int kOpenRules = 68;
constexpr int kOpenOptions = 72;
constexpr int kOpenListed = 500;
// TTW_JOIN
constexpr int kJoinCaps = 68;
// TTW_HASH
constexpr int kHashDetailTag = 24;
constexpr int kHashDetails = 48;
constexpr int kHashWordsPerActor = 10;
// TTW_FRAME
constexpr int kFramePads = 16;
constexpr int kFramePaced = 492;
constexpr int kFrameLate = 496;
// TTW_CHAT
constexpr int kChatText = 16;
constexpr int kChatEnd = 175;
// TTW_TRANSPORT
constexpr int kTransportProtocol = 16;
constexpr int kTransportDirect = 24;
constexpr int kTransportEpoch = 40;
constexpr int kTransportCaps = 44;
// TTW_SYNC
constexpr int kSyncFrame = 12;
constexpr int kSyncKind = 16;
constexpr int kSyncStreak = 20;
constexpr int kSyncActor = 24;
constexpr int kSyncField = 28;
constexpr int kSyncSeatA = 32;
constexpr int kSyncSeatB = 36;
constexpr int kSyncValueA = 40;
constexpr int kSyncValueB = 44;
// TTW_STATE
constexpr int kStateMember = 12;
constexpr int kStateResult = 16;
constexpr int kStateRevision = 20;
constexpr int kStateCode = 64;
constexpr int kStateSeats = 72;
constexpr int kSeatBytes = 40;
constexpr int kStateSlotCount = 472;
// TTW_OPTIONS_STATE
constexpr int kOptHash = 12;
constexpr int kOptRevision = 16;
constexpr int kOptOptions = 24;
constexpr int kOptItemsV1 = 280;
constexpr int kOptItemsV2 = 320;
}  // namespace ttw

std::uint32_t Ttw_Read(const std::uint8_t *p);
void Ttw_Write(std::uint8_t *p, std::uint32_t v);
std::uint64_t Ttw_Read64(const std::uint8_t *p);
void Ttw_Write64(std::uint8_t *p, std::uint64_t v);
// Clears the record and writes the header of a request.
void Ttw_Request(std::uint8_t *p, std::uint32_t command, std::uint32_t epoch);
// A name field: at most 19 characters and a terminator (20 bytes).
void Ttw_PutName(std::uint8_t *p, const char *name);
void Ttw_PutOptions(std::uint8_t *p, const TtOptions *o);
int Ttw_GetOptions(const std::uint8_t *p, TtOptions *o);
// `code` may be null (bytes 64..69 stay zero).
void Ttw_Snapshot(std::uint8_t *p, const TtRoom *r, TtMember member, int result, const char *code);
void Ttw_OptionsSnapshot(std::uint8_t *p, const TtRoom *r);
// Validates a TTW_STATE; on success replaces *r and stores the receiver, the result and the code
// (7 bytes with its terminator; each output may be null). 0 with nothing touched on failure.
int Ttw_Decode(const std::uint8_t *p, TtRoom *r, TtMember *member, int *result, char *code);
int Ttw_ApplyOptions(const std::uint8_t *p, TtRoom *r);
