// The voice thread ("KRV voice audio"): follows the session of the voice record, keeps its
// network side going and, every 20 ms, captures a frame, gates, encodes and sends it, plays what
// each peer sent through its jitter queue, mixes the peers with their gains and publishes the
// state for the overlay.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "voice/voice_core.h"

namespace voice {
namespace {
// Process lifetime: the clock tests put in place of SDL's.
std::atomic<uint64_t (*)()> sClock{nullptr};

// A double outside the range must not reach the cast, whose result would be undefined. For
// example, -3.7 gives -3 and 40000 gives 32767.
int16_t Clamp16(double v) {
    // Truncated toward zero, then clamped.
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<int16_t>(v);
}

// The wrap-safe order of sequences: a before b.
bool Before(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)) < 0; }
// Equal counts as not after, so repeats are caught too. The signed difference survives the wrap: 0
// minus 65535 is 1, so 0 comes after 65535.
bool NotAfter(uint16_t seq, uint16_t last) { return static_cast<int16_t>(static_cast<uint16_t>(seq - last)) <= 0; }

// Sleeps `ms` in short steps, ending early when the thread is asked to quit.
void Nap(int ms) {
    // A quit request is noticed after at most one step, so long retry waits do not hold up the
    // shutdown.
    while (ms > 0 && !V().quit.load()) {
        const int step = std::min(ms, 20);
        SDL_Delay(static_cast<Uint32>(step));
        ms -= step;
    }
}

// One mixed frame as raw 16-bit little-endian samples.
void WritePcm(FILE *f, const int16_t *samples) {
    uint8_t bytes[kFrameBytes];
    for (int i = 0; i < kFrameSamples; i++) {
        const uint16_t v = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<uint8_t>(v);
        bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    fwrite(bytes, 1, sizeof bytes, f);
}

float Distance(const float *a, const float *b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The audio subsystem is the game's when it runs; a process without it (tests, a game without
// sound) gets its own on the first device the thread opens, quit when the thread ends.
void NeedAudio(ThreadState &t) {
    // `ownAudio` records only a successful start of our own, so the thread never quits a subsystem
    // the game started.
    if (!t.ownAudio && !SDL_WasInit(SDL_INIT_AUDIO)) t.ownAudio = SDL_InitSubSystem(SDL_INIT_AUDIO);
}

// First audio step of a room: the encoder and the playback device. False when the encoder could
// not start.
bool StartEncoder(ThreadState &t, const Snapshot &s) {
    int error = 0;
    t.encoder = opus.opus_encoder_create(kSampleRate, 1, kOpusApplicationVoip, &error);
    if (!t.encoder) return false;
    // 24 kbit/s, a low complexity to save processor time, and an expected loss of 5 percent.
    opus.opus_encoder_ctl(t.encoder, kOpusSetBitrate, 24000);
    opus.opus_encoder_ctl(t.encoder, kOpusSetComplexity, 4);
    opus.opus_encoder_ctl(t.encoder, kOpusSetPacketLossPerc, 5);
    NeedAudio(t);
    t.playback.open(s.outputName);
    // The first tick is due at once, and the time spent opening devices is not made up with extra
    // frames.
    t.nextTick = Now();
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(VoiceDevices, t.capture.stream != nullptr ? 1 : 0, t.playback.stream != nullptr ? 1 : 0);
    return true;
}

// The sound file in place of the microphone: its next frame, looping; silent while muted or with
// no microphone chosen.
bool FileCapture(ThreadState &t, const Snapshot &s) {
    // Closed on each call, so the real microphone is never held while a file stands in for it.
    t.capture.close();
    t.captureOpened = false;
    if (s.muted || s.inputName == "@none") {
        memset(t.frame, 0, sizeof t.frame);
        return false;
    }
    for (int i = 0; i < kFrameSamples; i++) {
        // The wrap comes before the read, so a file shorter than one frame repeats within it.
        // `Capture` calls this only with a non-empty source.
        if (t.filePos >= t.fileSource.size()) t.filePos = 0;
        t.frame[i] = t.fileSource[t.filePos++];
    }
    // At gain 0 the file still plays on, unlike when muted, where its position stands still.
    if (s.gain > 0) return true;
    memset(t.frame, 0, sizeof t.frame);
    return false;
}

// Push-to-talk with the sound file: quiet for 2 s after the set-up, then talking 5 s of every 7.
bool FileTalks(const ThreadState &t, uint64_t now) {
    const uint64_t elapsed = now - t.sessionStart;
    // Talks from 2000 to 6999 ms, is quiet from 7000 to 8999 ms and talks again from 9000 ms.
    return elapsed >= 2000 && (elapsed - 2000) % 7000 < 5000;
}

// Capture of one frame into t.frame; true when it is voiced.
bool Capture(ThreadState &t, const Snapshot &s) {
    if (!t.fileSource.empty()) return FileCapture(t, s);
    if (s.muted) {
        // Muted releases the device.
        t.capture.close();
        // Cleared so that the device is opened again after unmuting.
        t.captureOpened = false;
        memset(t.frame, 0, sizeof t.frame);
        return false;
    }
    if (!t.captureOpened) {
        // Set before the attempt, so a device that fails to open is not tried at every tick but
        // only after a mute or a new session.
        t.captureOpened = true;
        NeedAudio(t);
        t.capture.open(s.inputName);
    }
    bool full = false;
    if (SDL_AudioStream *in = t.capture.stream) {
        uint8_t drop[kFrameBytes];
        int available = SDL_GetAudioStreamAvailable(in);
        // A backlog beyond four frames is old speech: dropped a frame at a time.
        for (int i = 0; available > kCaptureBacklogBytes && i < 64; i++) {
            // This and the limit of 64 rounds end the loop even if the stream gives nothing or
            // fills as fast as it is drained.
            if (SDL_GetAudioStreamData(in, drop, kFrameBytes) <= 0) break;
            available = SDL_GetAudioStreamAvailable(in);
        }
        // Less than a whole frame stays in the stream for the next tick, and this tick counts as
        // not voiced.
        if (available >= kFrameBytes) full = SDL_GetAudioStreamData(in, t.frame, kFrameBytes) == kFrameBytes;
    }
    const bool voiced = s.gain > 0 && full;
    if (!voiced) memset(t.frame, 0, sizeof t.frame);
    return voiced;
}
}  // namespace

uint64_t Now() {
    if (uint64_t(*clock)() = sClock.load()) return clock();
    return SDL_GetTicks();
}

void SetClockForTest(uint64_t (*now)()) { sClock = now; }

// Scales the frame in place by `gain` percent and returns its root mean square. At 150, a sample
// of 10000 becomes 15000; a frame of constant 16384 after scaling has level 0.5.
float GainAndLevel(int16_t *frame, int n, int gain) {
    double sum = 0;
    for (int i = 0; i < n; i++) {
        frame[i] = Clamp16(static_cast<double>(frame[i]) * (gain / 100.0));
        // Measured after clamping, so the level cannot exceed 1.
        const double x = frame[i] / 32768.0;
        sum += x * x;
    }
    return n > 0 ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

// Decides whether a frame is sent (`talk`) and whether the speaker is shown as speaking (`speak`).
// `lastVoice` belongs to the caller and carries the time of the last loud frame from one tick to
// the next.
Gate TalkGate(bool voiced, float level, int mode, int threshold, bool ptt, uint64_t now, uint64_t &lastVoice) {
    Gate g{ptt, voiced};
    if (!voiced) return {};
    if (mode != 0) {
        // The threshold is in thousandths of full scale: 20 means a level of 0.02. In this mode
        // the key is ignored.
        if (level < threshold / 1000.0f) return {};
        g.talk = true;
    } else if (!g.talk) {
        return {};
    }
    if (level >= kSpeakLevel) {
        lastVoice = now;
        return {true, true};
    }
    // Keeps `speak` on through short pauses between words. It does not hold `talk`, which is
    // decided anew for each frame; `lastVoice` 0 means no loud frame yet.
    if (lastVoice && now - lastVoice < static_cast<uint64_t>(kSpeakHoldMs)) return {true, true};
    return {true, false};
}

// Produces at most one frame for a peer and returns its number of samples, 0 for silence. It runs
// under the peer's lock because library threads insert into the same queue through `receiveAudio`.
int PlayPeer(VoicePeer &p, uint64_t now, int16_t *out, uint64_t *speakingAt) {
    std::lock_guard<std::mutex> guard(p.lock);
    while (!p.packets.empty() && now - p.packets.front().at > static_cast<uint64_t>(kPacketAgeMs))
        p.packets.pop_front();
    int n = 0;
    if (p.muted.load()) {
        p.packets.clear();
        // After unmuting nothing old is concealed, and the first packet is accepted whatever its
        // number.
        p.haveLast = false;
    } else if (p.decoder && opus.ready.load()) {
        if (p.packets.empty()) {
            if (p.haveLast) {
                // Null data makes Opus fill the gap from what it decoded before. This happens for
                // at most `kConcealedMax` ticks in a row.
                if (p.missing++ < kConcealedMax) n = opus.opus_decode(p.decoder, nullptr, 0, out, kFrameSamples, 0);
                else p.start = 0;  // an underrun: the next packet waits the start delay again
            }
        } else {
            // Zero means the delay has not begun. The first packet fixes the moment playback
            // starts, and the packets that arrive meanwhile form the reserve against jitter.
            if (p.start == 0) p.start = now + kStartDelayMs;
            if (now >= p.start) {
                VoicePacket packet = std::move(p.packets.front());
                p.packets.pop_front();
                // A packet that is not newer than the last one played is taken off the queue and
                // dropped, because decoding it would step the decoder back.
                if (!p.haveLast || !NotAfter(packet.seq, p.last)) {
                    n = opus.opus_decode(p.decoder, packet.data.data(), static_cast<int32_t>(packet.data.size()), out,
                                         kFrameSamples, 0);
                    p.last = packet.seq;
                    p.haveLast = true;
                    p.missing = 0;
                }
            }
        }
    }
    // Opus reports errors as negative values; a damaged packet thus gives silence for this tick.
    if (n < 0) n = 0;
    if (n > 0) {
        double sum = 0;
        // The mean of absolute values, not the root mean square used for the microphone, though
        // both are compared with `kSpeakLevel`.
        for (int i = 0; i < n; i++) sum += std::fabs(out[i] / 32768.0);
        if (sum / n > kSpeakLevel) p.speaking = now;
    }
    if (speakingAt) *speakingAt = p.speaking;
    return n;
}

// The order of the tests is the priority: a missing output hides a mute, and a mute hides a
// missing microphone. With 3 peers, 2 of them direct, the relay status is shown.
const char *TickStatus(bool playback, bool muted, bool capture, int peers, int direct) {
    if (!playback) return kStatusNoOutput;
    if (muted) return kStatusMuted;
    if (!capture) return kStatusNoMic;
    if (peers == 0) return kStatusWaiting;
    if (direct == peers) return kStatusDirect;
    return kStatusRelay;
}

// Queues one packet for `PlayPeer`, whichever path brought it. Packets refused under the peer's
// lock are not counted as received.
void receiveAudio(VoicePeer &p, uint16_t seq, const uint8_t *data, size_t size, bool direct, int expectedTrack) {
    if (!data || size == 0 || size > static_cast<size_t>(kPayloadMax)) return;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        if (p.id.load() == 0) return;
        // The connection may have been closed after `rtcAudio` made its own check, so the track is
        // compared again under the lock. A negative value skips this test.
        if (expectedTrack >= 0 && expectedTrack != p.track.load()) return;
        // Too late to play: its place in the sequence has passed, or it was already heard.
        if (p.haveLast && NotAfter(seq, p.last)) return;
        for (const VoicePacket &q : p.packets)
            if (q.seq == seq) return;
        // A full queue gives up its earliest packet, which limits the delay and favours newer
        // speech.
        if (p.packets.size() >= static_cast<size_t>(kQueueMax)) p.packets.pop_front();
        // Inserted in order (the queue stays sorted): before the first packet it precedes.
        auto at = p.packets.begin();
        while (at != p.packets.end() && !Before(seq, at->seq)) ++at;
        p.packets.insert(at, VoicePacket{seq, std::vector<uint8_t>(data, data + size), Now()});
    }
    // Taken only after the peer's lock has been released, so this function never holds both.
    std::lock_guard<std::mutex> guard(V().lock);
    V().state.received++;
    if (direct) V().state.direct++;
    else V().state.relayed++;
}

// Brings everything that belongs to a session back to its start. `voiceThread` runs it whenever
// the snapshot's generation changes, even with voice switched off; the counters of sent and
// received frames carry on.
void SessionSetUp(ThreadState &t, const Snapshot &s) {
    ResetSignaling(s.direct, s.direct ? s.cap : "");
    DirectSessionSetUp(s.direct, s.cap);
    t.ws.reset();
    t.lastRoster.clear();
    // Must be set before peers of the new session are opened, since `openPeer` and the signal
    // callbacks read it.
    DirectMedia() = s.direct;
    CloseAllPeers();
    t.capture.close();
    t.playback.close();
    if (t.encoder) opus.opus_encoder_destroy(t.encoder);
    t.encoder = nullptr;
    // Zero holds the thread loop back from audio work until the new session has given us an id.
    SelfId() = 0;
    t.sessionStart = Now();
    {
        std::lock_guard<std::mutex> guard(V().lock);
        PortVoiceState &st = V().state;
        st.connected = st.capture = st.transmitting = st.speaking = st.count = 0;
        st.level = 0;
    }
    t.captureOpened = false;
    t.filePos = 0;
    t.sequence = 0;
    t.lastVoice = 0;
    t.reconnectAt = 0;
    t.pingAt = 0;
}

// One 20 ms step: capture, gate, encode and send, then play, mix and publish. It needs a known
// `SelfId`, and the loop calls it only once `nextTick` has been reached.
void AudioTick(ThreadState &t, const Snapshot &s) {
    const uint64_t now = Now();
    // A small delay keeps the schedule: due at 1000 and run at 1005, the next tick is at 1020, not
    // 1025. After a longer stall it restarts from now, so missed frames are not all made up.
    t.nextTick = (now - t.nextTick < static_cast<uint64_t>(kCatchUpMs + 1) ? t.nextTick : now) + kTickMs;

    const bool voiced = Capture(t, s);
    const float level = GainAndLevel(t.frame, kFrameSamples, s.gain);
    const bool ptt = t.fileSource.empty() ? V().pttKey.load() || V().pttPad.load() : FileTalks(t, now);
    const Gate gate = TalkGate(voiced, level, s.mode, s.threshold, ptt, now, t.lastVoice);

    // Taken once before sending. If a connection changes in between, a peer may get the frame by
    // both paths; both copies carry the same sequence number, so `receiveAudio` drops the second.
    const uint32_t mask = RelayMask();

    if (gate.talk && t.encoder) {
        uint8_t payload[kPayloadMax];
        const int32_t n = opus.opus_encode(t.encoder, t.frame, kFrameSamples, payload, kPayloadMax);
        if (n >= 1) {
            if (mask && t.ws) {
                const std::vector<uint8_t> frame = RelayFrame(SelfId().load(), t.sequence, static_cast<uint16_t>(mask),
                                                              payload, static_cast<size_t>(n));
                if (!frame.empty()) t.ws->send(frame.data(), frame.size(), true);
            }
            uint8_t packet[kRtpHeaderBytes + kPayloadMax];
            const size_t bytes = RtpPacket(packet, sizeof packet, t.sequence, t.timestamp, SelfId().load() + kSsrcBase,
                                           payload, static_cast<size_t>(n));
            if (bytes) SendOnTracks(packet, bytes);
            // Advances only for encoded frames, so a pause in speech leaves no gap that looks like
            // loss.
            t.sequence++;
            std::lock_guard<std::mutex> guard(V().lock);
            V().state.sent++;
        }
    }
    // Advances on silent ticks too, since RTP timestamps measure time and not packets.
    t.timestamp += kRtpTicksPerFrame;

    // Mix.
    memset(t.mix, 0, sizeof t.mix);
    const bool sameWorld = s.worldMode == s.sessionMode;
    // Used for peers without a usable position: silent when the session's world has positions, at
    // full volume when it has none.
    const float base = sameWorld && s.worldCount > 0 ? 0.0f : 1.0f;
    const bool fresh = now - s.worldAt < static_cast<uint64_t>(kWorldFreshMs);
    int count = 0, direct = 0;
    unsigned decoded = 0;
    memset(t.views, 0, sizeof t.views);
    for (int i = 0; i < kVoicePeers; i++) {
        VoicePeer &p = Peer(i);
        const uint32_t id = p.id.load();
        if (!id) continue;
        float target = 1.0f;
        if (sameWorld) {
            target = base;
            // Both seats must lie within the reported positions, and the report must be recent;
            // otherwise the base gain stands.
            if (p.seat >= 0 && p.seat < s.worldCount && s.listener >= 0 && s.listener < s.worldCount && fresh)
                target = PortVoice_ProximityGain(Distance(&s.positions[s.listener * 4], &s.positions[p.seat * 4]));
        }
        // Moves part of the way to the target at each tick, which avoids clicks from sudden jumps.
        // The next line ends the approach once the rest is inaudible.
        p.gain += (target - p.gain) * kGainSmoothing;
        if (std::fabs(target - p.gain) < 0.0005f) p.gain = target;
        int16_t pcm[kFrameSamples];
        uint64_t speakingAt = 0;
        // Called even at gain 0, so the queue keeps draining and the decoder stays in step for the
        // peer's return.
        const int n = PlayPeer(p, now, pcm, &speakingAt);
        if (n > 0) {
            decoded++;
            for (int k = 0; k < n && k < kFrameSamples; k++) t.mix[k] += static_cast<int32_t>(pcm[k] * p.gain);
        }
        // Indexed by `count` and not by slot, so the published list has no holes where slots are
        // free.
        PortVoicePeer &view = t.views[count];
        view.id = id;
        view.seat = p.seat;
        view.team = p.team;
        view.muted = p.muted.load();
        view.speaking = speakingAt && now - speakingAt < static_cast<uint64_t>(kSpeakingViewMs);
        view.direct = p.connected.load();
        view.proximity = p.gain;
        snprintf(view.name, sizeof view.name, "%.*s", static_cast<int>(kNameMax), p.name.c_str());
        count++;
        direct += view.direct != 0;
    }

    // Volume is applied to the whole sum before clamping: two peers at 20000 clip to 32767 at
    // volume 100 but give an undistorted 20000 at 50.
    for (int k = 0; k < kFrameSamples; k++) t.out[k] = Clamp16(t.mix[k] * (s.volume / 100.0));
    if (t.receivePcm) WritePcm(t.receivePcm, t.out);
    if (SDL_AudioStream *play = t.playback.stream) {
        // With enough already queued this frame is dropped, which keeps the playback delay from
        // growing.
        if (SDL_GetAudioStreamQueued(play) <= kPlaybackQueuedMax) {
            if (SDL_PutAudioStreamData(play, t.out, kFrameBytes)) t.playback.submitted += kFrameSamples;
            else t.playback.close();  // no playback until the next session
        }
    }

    std::lock_guard<std::mutex> guard(V().lock);
    PortVoiceState &st = V().state;
    // Added up over the process, while the fields below are replaced at each tick.
    st.decoded += decoded;
    st.transmitting = gate.talk;
    st.speaking = gate.speak;
    st.count = count;
    st.level = level;
    // The views were zeroed before the loop, so entries past `count` do not show players who have
    // left.
    memcpy(st.peers, t.views, sizeof st.peers);
    st.capture = t.fileSource.empty() ? t.capture.stream != nullptr : s.inputName != "@none";
    const char *text = TickStatus(t.playback.stream != nullptr, s.muted != 0, st.capture != 0, count, direct);
    snprintf(st.status, sizeof st.status, "%s", text);
    if (Port_EnvOn(Sw::RenderTest) && (t.statsAt == 0 || now - t.statsAt > 1999)) {
        // Zero means no line has been printed yet, so a clock reading of 0 is stored as 1.
        t.statsAt = now ? now : 1;
        int64_t played = t.playback.submitted;
        // Frames handed over minus those still queued. The queue is counted in bytes, two to a
        // mono sample.
        if (SDL_AudioStream *play = t.playback.stream) played -= SDL_GetAudioStreamQueued(play) / 2;
        TEST_LINE(VoiceStats, st.count, st.sent, st.received, st.direct, st.relayed, st.capture,
                  static_cast<unsigned>(played > 0 ? played : 0));
    }
}

void ThreadEnd(ThreadState &t) {
    ResetSignaling(false, "");
    t.ws.reset();
    CloseAllPeers();
    SelfId() = 0;
    t.capture.close();
    t.playback.close();
    if (t.encoder) opus.opus_encoder_destroy(t.encoder);
    t.encoder = nullptr;
}

// Each pass works from one snapshot and goes only as far as the session allows: switched on,
// configured, codec loaded, id known, encoder started. Each unmet condition waits briefly and
// starts over with a fresh snapshot.
int voiceThread(void *) {
    auto t = std::make_unique<ThreadState>();
    t->nextTick = Now();
    if (Port_EnvOn(Sw::RenderTest)) {
        if (const char *path = Port_GetEnv(Sw::VoiceTestFile)) t->fileSource = LoadWavFile(path);
        if (const char *path = Port_GetEnv(Sw::VoiceTestReceivePcm)) t->receivePcm = fopen(path, "wb");
    }
    while (!V().quit.load()) {
        const Snapshot s = TakeSnapshot();
        // Tested before `enabled`, so a changed session is torn down even while voice is off.
        if (s.generation != t->seenGeneration) {
            SessionSetUp(*t, s);
            t->seenGeneration = s.generation;
        }
        if (!s.enabled) {
            Status(kStatusOff);
            Nap(kTickMs);
            continue;
        }
        if (!s.sessionMode || s.url.empty()) {
            Status(kStatusReady);
            Nap(kTickMs);
            continue;
        }
        if (!opus.load()) {
            Status(kStatusCodec);
            Nap(kCodecRetryMs);
            continue;
        }
        if (s.direct) DirectStep(*t, s);
        else if (!RelayStep(*t, s)) continue;
        // Without an id there is no sender number for the packets, so only the network side runs,
        // at short intervals.
        if (SelfId().load() == 0) {
            SDL_Delay(3);
            continue;
        }
        if (!t->encoder && !StartEncoder(*t, s)) {
            Status(kStatusEncoder);
            Nap(kEncoderRetryMs);
            continue;
        }
        if (Now() >= t->nextTick) {
            AudioTick(*t, s);
            // Goes round without sleeping, so a late thread can run its overdue ticks back to
            // back.
            continue;
        }
        SDL_Delay(2);
    }
    ThreadEnd(*t);
    if (t->receivePcm) fclose(t->receivePcm);
    // Comes after `ThreadEnd` has closed both devices, which must not outlive their subsystem.
    if (t->ownAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}

}  // namespace voice
