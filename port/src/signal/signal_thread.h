// Private to the signalling service: what its backend threads share with the service.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/signal/signal.h"

namespace krvsignal {

// One queued command.
struct Job {
    int consumer = 0;
    uint32_t serial = 0;
    std::string op;
    Sj args;
    uint32_t session = 0;  // the consumer's listening session when queued
    int project = -1;
    std::string generation;
    uint64_t notBefore = 0;
    uint64_t expires = 0;  // 0: no deadline
};

// The backend threads ("KRV online signaling"): the worker API's and the project pair's.
int cloudEntry(void *);
int entry(void *);
// True once Close asks the thread to leave.
bool ThreadQuit();
// Sleeps on the wake-up at most `ms`; true when woken.
bool ThreadWait(int ms);
// Unpins the room when the game released it and forgets the released generations.
void ThreadTakeReleased();
// Something wants the backend: a realtime consumer listens or a job is queued.
bool ThreadWanted();
// Removes and returns the first job whose notBefore has come.
bool TakeJob(uint64_t now, Job &out);
// The same for the first such job that `runs` accepts (called under the service's lock: it only
// looks at the job).
bool TakeJobIf(uint64_t now, const std::function<bool(const Job &)> &runs, Job &out);
// The realtime consumers (bits 0 to 2) that want events.
uint32_t RealtimeWish();
// The pinned room generation ("" when none).
std::string PinnedRoom();
// Withdraws every "queue" and "ranked_queue" job of the search's consumer, then puts the search
// at the front (`front`) or at the back of the queue.
void ReplaceSearch(Job search, bool front);
// The consumer's current listening session.
uint32_t Session(int consumer);
// Puts jobs back at the front in their order, as far as the queue limit allows; returns the rest.
std::vector<Job> PutBack(std::vector<Job> jobs);
// A clean-up command at the very front, outside the queue limit.
void PushCleanup(Job job);
// Pins a room generation; Unpin clears the pin when `named` is empty or the pinned one.
void Pin(const std::string &generation);
void Unpin(const std::string &named);
void SetStatus(int status);
void SetProjectIndex(int index);

}  // namespace krvsignal
