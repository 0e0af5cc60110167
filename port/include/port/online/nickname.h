// The online nickname and presence of the online hub: whether the player has a nickname (or must,
// may, or need not choose one), the submission of a chosen one with the reason a name was
// refused, and the presence that tells the backend the player is in the hub, with the number of
// players online. Online play may start only in the states READY, DISABLED and OPTIONAL.
#pragma once

enum KrvNicknameState : int {
    KRV_NICKNAME_LOADING = 0,
    KRV_NICKNAME_READY = 1,
    KRV_NICKNAME_REQUIRED = 2,
    KRV_NICKNAME_DISABLED = 3,
    KRV_NICKNAME_SAVING = 4,
    KRV_NICKNAME_TAKEN = 5,
    KRV_NICKNAME_INVALID = 6,
    KRV_NICKNAME_UNAVAILABLE = 7,
    KRV_NICKNAME_OPTIONAL = 8,
};

enum : int { kKrvNicknameBytes = 20 };  // 19 bytes and the NUL

// A hub page that needs the nickname opens: the state is learned again (a save in flight stays).
void Port_OnlineNicknameBegin();
// Reads the replies, asks when due, copies the nickname into `name` (20 bytes, may be null) and
// returns the state.
int Port_OnlineNicknameView(char *name);
// Submits a nickname: 1 when the request was queued, else 0 (also when nothing was sent).
int Port_OnlineNicknameSubmit(const char *name);
// Presence while the hub is open (`active`), renewed every five minutes; the number of players
// online (at most 100,000), or -1 while none was received. Game thread only.
int Port_OnlinePresence(int active);
