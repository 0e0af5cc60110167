// The relay tests' TURN servers: coturn as a child process and the scripted fake.
#include "support/turn_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>

#include "support/test_support.h"

namespace {
// Gives tests two loopback UDP servers to talk to: a real coturn child process and an in-process
// fake that parses, records and answers STUN messages. Starting coturn picks a free port, forks,
// then sends binding requests until a success comes back; its destructor stops and reaps the
// child. The fake runs one thread that receives a datagram, checks its signature, stores it and
// replies. The request list is shared with the test's thread under a mutex, and the credentials
// are set before the thread starts.
constexpr u32 kCookie = 0x2112A442u;
constexpr u16 kBindingRequest = 0x0001, kBindingSuccess = 0x0101;
constexpr u16 kAllocate = 0x0003, kIntegrity = 0x0008, kErrorCode = 0x0009, kRealm = 0x0014, kNonce = 0x0015,
              kRelayed = 0x0016, kUsername = 0x0006;
constexpr int kReadyWaitMs = 10000;

u16 Be16(const u8 *p) { return static_cast<u16>(p[0] << 8 | p[1]); }
void Put16(std::string &s, u16 v) {
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
}
void Put32(std::string &s, u32 v) {
    Put16(s, static_cast<u16>(v >> 16));
    Put16(s, static_cast<u16>(v));
}

// Port 0 lets the kernel choose a free port, which PortOf then reads back. The caller owns the
// returned descriptor; on failure it is -1 and nothing stays open.
int BindLoopback(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(port));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

// The output is 20 bytes because that is the size of a SHA-1 digest.
std::string Hmac(const std::array<u8, 16> &key, const std::string &msg) {
    u8 mac[20];
    unsigned len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const u8 *>(msg.data()), msg.size(),
         mac, &len);
    return std::string(reinterpret_cast<char *>(mac), 20);
}
}  // namespace

// ---- coturn ----

bool TestCoturn::Start(const std::vector<std::pair<std::string, std::string>> &users, const std::string &realm,
                       std::string *error) {
    if (access("/usr/bin/turnserver", X_OK) != 0) {
        *error = "coturn's turnserver is not installed (tools/install.sh installs it)";
        return false;
    }
    const std::string dir = Test_TempDir("coturn");
    // A free port for the listener; the relayed ports from a range below the ephemeral ones.
    int probe = BindLoopback(0);
    port_ = PortOf(probe);
    // The probe only finds a free number; it must be closed before the fork because coturn binds
    // the port itself.
    close(probe);
    // Keyed to the listener's port so that different runs tend to use different ranges: port 40123
    // gives 20000 + 23 * 100 = 22300, so relays use 22300 to 22399. The highest possible range
    // ends at 29999.
    const int base = 20000 + (port_ % 100) * 100;
    std::vector<std::string> args = {"turnserver",
                                     "-n",
                                     "--listening-ip=127.0.0.1",
                                     "--relay-ip=127.0.0.1",
                                     "--listening-port=" + std::to_string(port_),
                                     "--min-port=" + std::to_string(base),
                                     "--max-port=" + std::to_string(base + 99),
                                     "--allow-loopback-peers",
                                     "--no-tls",
                                     "--no-dtls",
                                     "--no-tcp",
                                     "--lt-cred-mech",
                                     "--realm=" + realm,
                                     "--no-cli",
                                     "--relay-threads=1",
                                     "--userdb=" + dir + "/turndb",
                                     "--pidfile=" + dir + "/turnserver.pid",
                                     "--log-file=stdout",
                                     "--simple-log"};
    for (const auto &u : users) args.push_back("--user=" + u.first + ":" + u.second);
    const std::string log = dir + "/turnserver.log";
    pid_ = fork();
    if (pid_ == 0) {
        // The child is killed if the test dies without running the destructor; the setting
        // survives the exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char *> argv;
        // argv points into the strings of args, so args must not change from here until execv,
        // which also needs the closing null pointer.
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/usr/bin/turnserver", argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output the
        // child inherited from the test.
        _exit(127);
    }
    // Ready once it answers a binding request.
    int fd = BindLoopback(0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<u16>(port_));
    std::string req;
    Put16(req, kBindingRequest);
    Put16(req, 0);
    Put32(req, kCookie);
    req += std::string(12, '\x5a');
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyWaitMs);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < until) {
        // Sent again on each round, since a datagram that arrives before coturn has bound its port
        // is simply lost.
        sendto(fd, req.data(), req.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) == 1) {
            u8 buf[512];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            ready = n >= 20 && Be16(buf) == kBindingSuccess;
        }
    }
    close(fd);
    if (!ready) *error = "coturn did not answer on port " + std::to_string(port_) + ":\n" + Test_ReadFile(log);
    return ready;
}

TestCoturn::~TestCoturn() {
    // Without a started child pid_ is -1, and kill(-1) would signal every process the user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int st;
    // WNOHANG returns 0 while the child still runs, so this polls every 10 ms and also reaps it.
    // After 3 s SIGKILL follows, and the blocking wait then leaves no zombie.
    while (waitpid(pid_, &st, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
            break;
        }
        usleep(10000);
    }
}

// ---- the fake ----

std::string FakeTurn::Request::Attr(u16 t) const {
    // The first match wins. An absent attribute and an empty one both give "", so use Has to tell
    // them apart.
    for (const FakeTurnAttr &a : attrs)
        if (a.type == t) return a.value;
    return "";
}

bool FakeTurn::Request::Has(u16 t) const {
    for (const FakeTurnAttr &a : attrs)
        if (a.type == t) return true;
    return false;
}

bool FakeTurn::Start(const std::string &user, const std::string &password, const std::string &realm, int relayPort) {
    user_ = user;
    password_ = password;
    realm_ = realm;
    relayPort_ = relayPort;
    fd_ = BindLoopback(0);
    if (fd_ < 0) return false;
    port_ = PortOf(fd_);
    thread_ = std::thread([this] { Loop(); });
    return true;
}

FakeTurn::~FakeTurn() { Stop(); }

void FakeTurn::Stop() {
    // The order matters: Loop sees the flag within about one 20 ms poll, and the descriptor is
    // closed only after the join, so the thread never uses a closed one. A second call does
    // nothing more, which lets the destructor follow an explicit Stop.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

sockaddr_in FakeTurn::Addr() const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(port_));
    return a;
}

std::vector<FakeTurn::Request> FakeTurn::Requests() {
    // Returns a copy, so the caller can walk it while the thread goes on adding requests.
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

bool FakeTurn::WaitFor(u16 type, size_t count, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Counts from the start of the recorded list, so requests that came before this call count
        // too. The list is checked before the deadline, so even ms = 0 looks once.
        size_t seen = 0;
        for (const Request &r : Requests()) seen += r.type == type;
        if (seen >= count) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        usleep(2000);
    }
}

std::array<u8, 16> FakeTurn::Key() const {
    const std::string text = user_ + ":" + realm_ + ":" + password_;
    std::array<u8, 16> key{};
    unsigned len = 0;
    EVP_Digest(text.data(), text.size(), key.data(), &len, EVP_md5(), nullptr);
    return key;
}

std::string FakeTurn::XorAddress(const sockaddr_in &a) {
    std::string v;
    v += '\0';
    v += '\1';
    Put16(v, static_cast<u16>(ntohs(a.sin_port) ^ 0x2112));
    Put32(v, ntohl(a.sin_addr.s_addr) ^ kCookie);
    return v;
}

std::string FakeTurn::Message(u16 type, const u8 *txn, const std::vector<FakeTurnAttr> &attrs, bool sign) const {
    std::string m;
    Put16(m, type);
    Put16(m, 0);
    Put32(m, kCookie);
    m.append(reinterpret_cast<const char *>(txn), 12);
    for (const FakeTurnAttr &a : attrs) {
        Put16(m, a.type);
        Put16(m, static_cast<u16>(a.value.size()));
        m += a.value;
        // Values are padded to four bytes, but the length field above holds the unpadded size: 9
        // bytes get 3 zeros and are still announced as 9.
        m.append((4 - a.value.size() % 4) % 4, '\0');
    }
    const auto setLength = [&m](size_t len) {
        m[2] = static_cast<char>(len >> 8);
        m[3] = static_cast<char>(len);
    };
    if (sign) {
        // The digest must cover a header length that already counts the integrity attribute, 4 +
        // 20 bytes, though it is not appended yet. With one 8-byte attribute m is 32 bytes, so the
        // length is 32 - 20 + 24 = 36, the same value the final setLength writes.
        setLength(m.size() - 20 + 24);
        const std::string mac = Hmac(Key(), m);
        Put16(m, kIntegrity);
        Put16(m, 20);
        m += mac;
    }
    setLength(m.size() - 20);
    return m;
}

void FakeTurn::Loop() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The short timeout lets the loop look at stop_ again when no traffic comes.
        if (poll(&p, 1, 20) != 1) continue;
        u8 buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        // Answer reads the 20-byte header unchecked, so shorter datagrams are dropped here.
        if (n >= 20) Answer(buf, static_cast<int>(n), from);
    }
}

void FakeTurn::Answer(const u8 *p, int n, const sockaddr_in &from) {
    Request r{};
    r.type = Be16(p);
    memcpy(r.txn.data(), p + 8, 12);
    r.from = from;
    // The announced length is capped by the bytes received, so parsing stays inside the buffer. An
    // attribute that runs past this end stops the parse, keeping those already read.
    const int end = std::min(n, 20 + Be16(p + 2));
    int integrityAt = -1;
    for (int at = 20; at + 4 <= end;) {
        const int len = Be16(p + at + 2);
        if (at + 4 + len > end) break;
        if (Be16(p + at) == kIntegrity) integrityAt = at;
        r.attrs.push_back(
            {Be16(p + at), std::string(reinterpret_cast<const char *>(p + at + 4), static_cast<size_t>(len))});
        // Steps over the header and the padded value: a length of 9 advances 4 + 12 = 16.
        at += 4 + ((len + 3) & ~3);
    }
    if (integrityAt >= 0 && r.Attr(kIntegrity).size() == 20) {
        // Rebuilds what the sender signed: the bytes before the integrity attribute, with the
        // length set to end right after it. Attributes that follow it therefore do not disturb the
        // check. For integrityAt = 32 the length is 36, matching Message.
        std::string covered(reinterpret_cast<const char *>(p), static_cast<size_t>(integrityAt));
        covered[2] = static_cast<char>((integrityAt + 24 - 20) >> 8);
        covered[3] = static_cast<char>(integrityAt + 24 - 20);
        r.signedOk = Hmac(Key(), covered) == r.Attr(kIntegrity) && r.Attr(kUsername) == user_;
    }
    {
        // Stored before the reply goes out, so a client that has its answer will find the request
        // in Requests().
        std::lock_guard<std::mutex> g(lock_);
        requests_.push_back(r);
    }
    // Indications and anything that is not a request get no answer.
    if ((r.type & 0x0110) != 0) return;
    std::string answer;
    if (!r.signedOk) {
        std::string code;
        // Two zero bytes, then the hundreds digit and the rest: 4 and 1 make 401.
        Put16(code, 0);
        code += '\4';
        code += '\1';
        code += "Unauthorized";
        // Setting both class bits turns a request into its error response, so Allocate 0x0003
        // becomes 0x0113; the success below sets only 0x0100 and gives 0x0103.
        answer = Message(static_cast<u16>(r.type | 0x0110), r.txn.data(),
                         {{kErrorCode, code}, {kRealm, realm_}, {kNonce, nonce_}}, false);
    } else {
        std::vector<FakeTurnAttr> attrs;
        if (r.type == kAllocate) {
            sockaddr_in relayed{};
            relayed.sin_family = AF_INET;
            relayed.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            relayed.sin_port = htons(static_cast<u16>(relayPort_));
            attrs.push_back({kRelayed, XorAddress(relayed)});
        }
        answer = Message(static_cast<u16>(r.type | 0x0100), r.txn.data(), attrs, !unsignedSuccess_);
    }
    sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr *>(&from), sizeof from);
}
