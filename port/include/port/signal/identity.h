// Online identities: the signed-in player's tokens per backend identity, the identity store on
// disk (numbered slots guarded by file locks, so that several copies of the game on one machine
// each keep their own account) and the worker API's sign-in. The access token never reaches the
// disk or a log. Used by the backend thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "port/signal/signal.h"

enum {
    kIdentityCount = 4,
    kIdentityPrimary = 0,
    kIdentitySecondary = 1,
    kIdentityWorker = 2,
    kIdentitySlots = 16,
    kIdentityFileMax = 4095,
    kIdentityRefreshMax = 1024,
    kIdentityAccessMax = 8192,
    kIdentityUserLen = 36,
    kIdentityAccessLifeMs = 840000,  // the worker token is renewed 14 minutes after it was stored
};

namespace krvsignal {

struct Identity {
    std::string access;   // empty when none or known to be rejected
    std::string refresh;  // at most kIdentityRefreshMax characters from disk
    std::string user;     // kIdentityUserLen characters
    std::string file;     // the slot's identity file; empty until a slot is claimed
    uint64_t renewAt = 0; // Now() after which `access` must be renewed
    int lock = -1;        // the slot's lock file, -1 when none is held
};

// The worker API's slot name prefix.
inline constexpr const char *kWorkerProjectRef = "cloudflare-v5";

Identity &identity(int index);
// "KRV_SIGNAL_SESSION_DIR", else the per-user preference folder + "network"; "" when neither.
std::string sessionFolder();
// Claims the first free slot of `projectRef` and loads its file; false when all are taken or the
// folder cannot be made.
bool identitySlotFor(Identity &identity, const std::string &projectRef);
// The slot of the active project's identity.
bool identitySlot();
// Writes the identity file (refresh token and user id only); the old file stays on failure.
void saveIdentityFor(Identity &identity);
void unlockIdentities();
// Reads an identity file's text into `refresh` and `user`; malformed values are left out.
void readIdentityText(std::string_view text, Identity &identity);
// Stores a worker session from a sign-in answer; false (and nothing changed) when malformed.
bool cloudStoreSession(const Sj &reply, Identity &identity);
// Makes sure the worker identity holds a usable access token.
bool cloudAuthenticate();
// Forgets the worker access token so the next sign-in renews it.
void dropWorkerAccess();
// The access token of project 0 or 1, or of the worker API (kIdentityWorker).
std::string IdentityAccessToken(int project);
// Tests: releases every slot and forgets every identity, as a new process would start.
void ResetIdentitiesForTest();

}  // namespace krvsignal
