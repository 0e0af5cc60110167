// Our own declaration of the WebRTC data-channel library's plain C interface (libdatachannel),
// laid out as its public header of the 0.22 series, which the peer transports load at run time
// from the program's lib/ folder. Only the 22 entry points the transports call and the three
// records they pass are declared, and the one media-track call voice chat adds with its record;
// the test stand-in (tests/tag_rtc/fake_lib) implements the same list, so a signature changed
// here breaks both builds together.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Connection states the state callback reports.
typedef enum {
    RTC_NEW = 0,
    RTC_CONNECTING = 1,
    RTC_CONNECTED = 2,
    RTC_DISCONNECTED = 3,
    RTC_FAILED = 4,
    RTC_CLOSED = 5,
} rtcState;

typedef enum {
    RTC_CERTIFICATE_DEFAULT = 0,
    RTC_CERTIFICATE_ECDSA = 1,
    RTC_CERTIFICATE_RSA = 2,
} rtcCertificateType;

typedef enum {
    RTC_TRANSPORT_POLICY_ALL = 0,
    RTC_TRANSPORT_POLICY_RELAY = 1,
} rtcTransportPolicy;

// Results below zero are the library's errors.
enum {
    RTC_ERR_SUCCESS = 0,
    RTC_ERR_INVALID = -1,
    RTC_ERR_FAILURE = -2,
    RTC_ERR_NOT_AVAIL = -3,
    RTC_ERR_TOO_SMALL = -4,
};

typedef void (*rtcDescriptionCallbackFunc)(int pc, const char *sdp, const char *type, void *ptr);
typedef void (*rtcCandidateCallbackFunc)(int pc, const char *cand, const char *mid, void *ptr);
typedef void (*rtcStateChangeCallbackFunc)(int pc, rtcState state, void *ptr);
typedef void (*rtcDataChannelCallbackFunc)(int pc, int dc, void *ptr);
typedef void (*rtcOpenCallbackFunc)(int id, void *ptr);
typedef void (*rtcClosedCallbackFunc)(int id, void *ptr);
// A negative size marks a text message (its length is then -size - 1 without the terminator).
typedef void (*rtcMessageCallbackFunc)(int id, const char *message, int size, void *ptr);

typedef struct {
    const char **iceServers;
    int iceServersCount;
    const char *proxyServer;
    const char *bindAddress;
    rtcCertificateType certificateType;
    rtcTransportPolicy iceTransportPolicy;
    bool enableIceTcp;
    bool enableIceUdpMux;
    bool disableAutoNegotiation;
    bool forceMediaTransport;
    uint16_t portRangeBegin;
    uint16_t portRangeEnd;
    int mtu;             // <= 0: the library's default
    int maxMessageSize;  // <= 0: the library's default
} rtcConfiguration;

typedef struct {
    bool unordered;
    bool unreliable;
    unsigned int maxPacketLifeTime;  // ignored when reliable
    unsigned int maxRetransmits;     // ignored when reliable
} rtcReliability;

typedef struct {
    rtcReliability reliability;
    const char *protocol;  // null: empty
    bool negotiated;
    bool manualStream;
    uint16_t stream;  // used only with manualStream
} rtcDataChannelInit;

// The entry points in the order the transports bind them: X(result, name, parameters).
#define RTC_ENTRY_POINTS(X)                                                                            \
    X(int, rtcCreatePeerConnection, (const rtcConfiguration *config))                                  \
    X(int, rtcClosePeerConnection, (int pc))                                                           \
    X(int, rtcDeletePeerConnection, (int pc))                                                          \
    X(void, rtcSetUserPointer, (int id, void *ptr))                                                    \
    X(int, rtcSetLocalDescriptionCallback, (int pc, rtcDescriptionCallbackFunc cb))                    \
    X(int, rtcSetLocalCandidateCallback, (int pc, rtcCandidateCallbackFunc cb))                        \
    X(int, rtcSetRemoteDescription, (int pc, const char *sdp, const char *type))                       \
    X(int, rtcSetLocalDescription, (int pc, const char *type))                                         \
    X(int, rtcAddRemoteCandidate, (int pc, const char *cand, const char *mid))                         \
    X(int, rtcSetStateChangeCallback, (int pc, rtcStateChangeCallbackFunc cb))                         \
    X(int, rtcSetDataChannelCallback, (int pc, rtcDataChannelCallbackFunc cb))                         \
    X(int, rtcCreateDataChannelEx, (int pc, const char *label, const rtcDataChannelInit *init))        \
    X(int, rtcDeleteDataChannel, (int dc))                                                             \
    X(int, rtcSetOpenCallback, (int id, rtcOpenCallbackFunc cb))                                       \
    X(int, rtcSetClosedCallback, (int id, rtcClosedCallbackFunc cb))                                   \
    X(int, rtcSetMessageCallback, (int id, rtcMessageCallbackFunc cb))                                 \
    X(int, rtcSendMessage, (int id, const char *data, int size))                                       \
    X(bool, rtcIsOpen, (int id))                                                                       \
    X(int, rtcGetBufferedAmount, (int id))                                                             \
    X(int, rtcGetDataChannelProtocol, (int dc, char *buffer, int size))                                \
    X(int, rtcGetDataChannelReliability, (int dc, rtcReliability *reliability))                        \
    X(int, rtcGetSelectedCandidatePair, (int pc, char *local, int localSize, char *remote, int remoteSize))

#define RTC_ENTRY_TYPEDEF(result, name, params) typedef result(*name##Fn) params;
RTC_ENTRY_POINTS(RTC_ENTRY_TYPEDEF)
#undef RTC_ENTRY_TYPEDEF

// Media tracks (voice chat): one audio track a connection, whose messages are whole RTP packets.
typedef enum {
    RTC_DIRECTION_UNKNOWN = 0,
    RTC_DIRECTION_SENDONLY = 1,
    RTC_DIRECTION_RECVONLY = 2,
    RTC_DIRECTION_SENDRECV = 3,
    RTC_DIRECTION_INACTIVE = 4,
} rtcDirection;

typedef enum {
    RTC_CODEC_H264 = 0,
    RTC_CODEC_VP8 = 1,
    RTC_CODEC_VP9 = 2,
    RTC_CODEC_H265 = 3,
    RTC_CODEC_AV1 = 4,
    RTC_CODEC_OPUS = 128,
    RTC_CODEC_PCMU = 129,
    RTC_CODEC_PCMA = 130,
    RTC_CODEC_AAC = 131,
    RTC_CODEC_G722 = 132,
} rtcCodec;

typedef struct {
    rtcDirection direction;
    rtcCodec codec;
    int payloadType;
    uint32_t ssrc;
    const char *mid;
    const char *name;     // null: none
    const char *msid;     // null: none
    const char *trackId;  // null: none
    const char *profile;  // null: the codec's default
} rtcTrackInit;

typedef int (*rtcAddTrackExFn)(int pc, const rtcTrackInit *init);

#ifdef __cplusplus
}
#endif
