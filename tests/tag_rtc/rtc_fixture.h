// Shared by the tag room's WebRTC tests: a folder holding a library stand-in in lib/, and two
// peer records of one side connected to each other in this process through the stand-in.
#pragma once
#include <gtest/gtest.h>
#include <SDL3/SDL_loadso.h>
#include <SDL3/SDL_timer.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port/tagnet/peer_rtc.h"
#include "support/test_support.h"

// A program folder ("<dir>/") whose lib/ holds the library `so` (empty: no library).
inline std::string RtcProgramFolder(const std::string &name, const char *so) {
    const std::string dir = Test_TempDir(name);
    if (so) {
        std::filesystem::create_directories(dir + "/lib");
        std::filesystem::copy_file(so, dir + "/lib/libdatachannel.so");
    }
    return dir + "/";
}

// The stand-in's own helpers, looked up in the library the side bound.
struct FakeRtcControls {
    int (*setBuffered)(int dc, int bytes) = nullptr;
    int (*lastConfig)(char *servers, int size) = nullptr;
};
inline FakeRtcControls FakeRtcOf(const std::string &folder) {
    FakeRtcControls c;
    SDL_SharedObject *lib = SDL_LoadObject((folder + "lib/libdatachannel.so").c_str());
    if (!lib) return c;
    c.setBuffered = reinterpret_cast<int (*)(int, int)>(SDL_LoadFunction(lib, "fakeDataChannelSetBuffered"));
    c.lastConfig = reinterpret_cast<int (*)(char *, int)>(SDL_LoadFunction(lib, "fakeDataChannelLastConfig"));
    return c;
}

// Records 0 (the offering side, as a host sees its guest) and 1 (the answering side) of `side`,
// connected through the stand-in. Messages that arrive are kept in `messages`.
struct RtcPair {
    RtcSide side;
    RtcPeer *a = nullptr, *b = nullptr;
    std::vector<RtcEvent> messages;
    int opened[2] = {};
    int ended = 0;

    static void OnEvent(const RtcEvent &e, void *context) {
        auto *pair = static_cast<RtcPair *>(context);
        RtcPeer *self = e.slot == 0 ? pair->a : pair->b;
        RtcPeer *other = e.slot == 0 ? pair->b : pair->a;
        switch (e.kind) {
        case RtcEventKind::Description:
            PeerRtc_SetRemote(other, e.b.c_str(), e.a.c_str());
            if (e.a == "offer") PeerRtc_SetLocal(other, "answer");
            break;
        case RtcEventKind::Candidate: PeerRtc_AddRemoteCandidate(other, e.a.c_str(), e.b.c_str()); break;
        case RtcEventKind::RemoteChannel: PeerRtc_BindChannel(self, e.dc); break;
        case RtcEventKind::Opened:
            pair->opened[e.slot]++;
            PeerRtc_ChannelOpened(self, e.dc, e.at);
            break;
        case RtcEventKind::Ended: pair->ended++; break;
        case RtcEventKind::Message: pair->messages.push_back(e); break;
        }
    }

    // Pumps the side's events until `done` or `ms` milliseconds.
    template <class Done>
    bool PumpUntil(Done done, u64 ms = 5000) {
        const u64 start = SDL_GetTicks();
        while (!done()) {
            if (SDL_GetTicks() - start > ms) return false;
            PeerRtc_Wait(side, 5);
            PeerRtc_Drain(side, OnEvent, this);
        }
        return true;
    }

    // Connects records 0 (member 2) and 1 (member 1); the host makes the side's channels.
    bool Connect() {
        a = PeerRtc_Peer(side, 0);
        b = PeerRtc_Peer(side, 1);
        if (PeerRtc_Connect(a, 2, {}, false, SDL_GetTicks()) < 0) return false;
        if (PeerRtc_Connect(b, 1, {}, false, SDL_GetTicks()) < 0) return false;
        const int channels = side == RtcSide::Room ? 2 : 1;
        if (PeerRtc_CreateChannel(a, side == RtcSide::Room ? RtcChannelKind::Control : RtcChannelKind::Input) < 0)
            return false;
        if (side == RtcSide::Room && PeerRtc_CreateChannel(a, RtcChannelKind::Input) < 0) return false;
        if (!PeerRtc_SetLocal(a, "offer")) return false;
        return PumpUntil([&] { return opened[0] == channels && opened[1] == channels; });
    }
};

// Starts `side` with the library of `folder` bound and the session words of one room; this
// machine is member 1.
inline void RtcStartSide(RtcSide side, const std::string &folder) {
    PeerRtc_SetBaseForTest(folder.c_str());
    ASSERT_TRUE(PeerRtc_Load(side));
    PeerRtc_Start(side);
    RtcSession &s = PeerRtc_Session(side);
    s.words = {0x01234567, 0x89ABCDEF};
    s.self = 1;
    s.epoch = 7;
}
