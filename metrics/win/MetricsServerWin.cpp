/*
 * Serves the metrics page over plain TCP from one thread that uses select to watch the listener
 * and up to kMaxConnections clients. Start binds a numeric address, records the port actually
 * bound and starts Run; Stop raises m_bStop, joins that thread and only then releases the listener
 * and Winsock. Each connection moves from READ to WRITE to DRAIN: request bytes pile up until
 * QvParseHttpRequest decides, the answer is rendered from the newest snapshot in the exchange, and
 * the socket is then kept only until the client closes or a deadline passes. OnPass, on the
 * cycle's thread, builds and publishes those snapshots.
 */
#include "metrics/win/MetricsServerWin.h"

#include "metrics/MetricsHttp.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <list>

namespace {
// In READ and DRAIN the socket is watched for readability, in WRITE for writability.
enum CONN_STATE { CONN_READ, CONN_WRITE, CONN_DRAIN };

// in holds the request bytes received so far, out the rendered answer and sent how much of out has
// gone; deadline is an absolute GetTickCount64 time after which the connection is dropped,
// whatever its state.
struct CONNECTION {
    CAutoSocket socket;
    CONN_STATE state = CONN_READ;
    std::string in;
    std::string out;
    size_t sent = 0;
    ULONGLONG deadline = 0;
    ULONGLONG lastActivity = 0; // accept, or the last byte that moved either way
};

// After the answer the client is left to close first (it has what Content-Length promised), so
// the waiting state after the close stays on its side and a restart can bind the port again.
constexpr DWORD kDrainTimeoutMs = 2000;

std::string WinsockError(const char* what) {
    int code = WSAGetLastError();
    const char* why = code == WSAEADDRINUSE      ? "the port is in use"
                      : code == WSAEADDRNOTAVAIL ? "the address is not one of this machine's"
                      : code == WSAEACCES        ? "access denied"
                      : code == WSAEAFNOSUPPORT  ? "this kind of address is not supported"
                                                 : "Winsock error";
    return std::string(what) + " failed: " + why + " (" + std::to_string(code) + ")";
}

// Non-blocking sockets make accept, recv and send return WSAEWOULDBLOCK instead of stalling the
// single server thread.
void SetNonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}
} // namespace

// Any other text is returned unchanged; whether it is a valid address is left to getaddrinfo in
// Start.
std::string CQuorvaneMetricsServer::ListenAddress(const char* lpAddress) {
    std::string address = lpAddress ? lpAddress : "";
    return address.empty() || address == "localhost" ? "127.0.0.1" : address;
}

BOOL CQuorvaneMetricsServer::Start(const char* lpAddress, int nPort, std::string& error) {
    // A running server is fully stopped first, so calling Start again rebinds from a clean state.
    Stop();
    std::string address = ListenAddress(lpAddress);
    if (nPort < 0 || nPort > 65535) {
        error = "port " + std::to_string(nPort) + " is out of range";
        return FALSE;
    }
    // m_bWinsock records this one WSAStartup so that Stop pairs it with exactly one WSACleanup,
    // including on every failure path below.
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        error = "Winsock is not available";
        return FALSE;
    }
    m_bWinsock = TRUE;

    // Numeric only: a name lookup could wait on the network, and the address is the user's choice
    // of interface, not a host to find.
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(nPort).c_str(), &hints, &found) != 0 || !found) {
        error = "\"" + address + "\" is not a numeric IPv4 or IPv6 address";
        Stop();
        return FALSE;
    }
    // Only the first result of getaddrinfo is tried.
    CAutoSocket listener(socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP));
    BOOL exclusive = TRUE; // no other program may take over the port while we listen
    if (listener.Get() != INVALID_SOCKET)
        setsockopt(listener.Get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, (const char*)&exclusive, sizeof exclusive);
    // The chain stops at the first failing step, so error names that step; freeaddrinfo below runs
    // whichever step failed.
    if (listener.Get() == INVALID_SOCKET)
        error = WinsockError("socket");
    else if (bind(listener.Get(), found->ai_addr, (int)found->ai_addrlen) != 0)
        error = WinsockError(("binding " + address + ":" + std::to_string(nPort)).c_str());
    else if (listen(listener.Get(), SOMAXCONN) != 0)
        error = WinsockError("listen");
    freeaddrinfo(found);
    if (!error.empty()) {
        // The local socket is closed before Stop calls WSACleanup.
        listener.Reset();
        Stop();
        return FALSE;
    }
    // With port 0 the system picks the port, so getsockname reads back the one bound: Start("", 0)
    // might end with m_nPort 50123.
    sockaddr_storage bound = {};
    int boundLength = sizeof bound;
    getsockname(listener.Get(), (sockaddr*)&bound, &boundLength);
    m_nPort =
        ntohs(bound.ss_family == AF_INET6 ? ((sockaddr_in6*)&bound)->sin6_port : ((sockaddr_in*)&bound)->sin_port);
    m_address = address;
    // A non-blocking listener lets the accept loop in Run end with INVALID_SOCKET once the backlog
    // is empty.
    SetNonBlocking(listener.Get());
    m_listener.Reset(listener.Release());
    // Cleared before the thread starts, or Run would see the flag left by Stop and return at once.
    m_bStop = false;
    m_thread = std::thread([this] { Run(); });
    return TRUE;
}

void CQuorvaneMetricsServer::Stop() {
    // Run checks the flag after each select wait of at most 100 ms, so the join returns within
    // about that time; its connections live in Run's local list and are destroyed when it returns.
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_listener.Reset();
    if (m_bWinsock)
        WSACleanup();
    m_bWinsock = FALSE;
    m_nPort = 0;
}

void CQuorvaneMetricsServer::Publish(std::shared_ptr<const QV_METRICS_SNAPSHOT> snapshot) {
    m_exchange.Publish(std::move(snapshot));
}

// Runs on the metrics server thread.
void CQuorvaneMetricsServer::Run() {
    // Owned by this thread alone; erasing one list element leaves references to the others valid.
    std::list<CONNECTION> connections;
    char buffer[4096];
    while (!m_bStop) {
        fd_set readable, writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(m_listener.Get(), &readable);
        for (CONNECTION& c : connections)
            FD_SET(c.socket.Get(), c.state == CONN_WRITE ? &writable : &readable);
        // Short waits keep Stop prompt without a wake-up socket.
        timeval wait = {0, 100000};
        // Winsock ignores select's first argument; after an error the short sleep keeps a lasting
        // failure from spinning the CPU.
        if (select(0, &readable, &writable, nullptr, &wait) == SOCKET_ERROR) {
            Sleep(10);
            continue;
        }
        // One timestamp for the whole pass, so every deadline and activity time set in this pass
        // uses the same clock reading.
        ULONGLONG now = GetTickCount64();

        if (FD_ISSET(m_listener.Get(), &readable)) {
            // Accepts until the backlog is empty, but at most kMaxConnections times per wake-up,
            // so a flood of connects cannot keep the thread in this loop.
            for (int accepted = 0; accepted < kMaxConnections; accepted++) {
                CAutoSocket s(accept(m_listener.Get(), nullptr, nullptr));
                if (s.Get() == INVALID_SOCKET)
                    break;
                // At the limit the idlest connection makes room: a newcomer is most likely a
                // scrape about to ask, while a connection that has moved nothing for longest is
                // most likely one that never will.
                if ((int)connections.size() >= kMaxConnections) {
                    // min_element returns the first of equal minimums, so among equally idle
                    // connections the earliest accepted goes.
                    auto idlest = std::min_element(
                        connections.begin(), connections.end(),
                        [](const CONNECTION& a, const CONNECTION& b) { return a.lastActivity < b.lastActivity; });
                    connections.erase(idlest);
                }
                SetNonBlocking(s.Get());
                CONNECTION& c = connections.emplace_back();
                c.socket.Reset(s.Release());
                // A client has kRequestTimeoutMs from accept to deliver its whole request head;
                // receiving bytes does not extend it.
                c.deadline = now + kRequestTimeoutMs;
                c.lastActivity = now;
            }
        }

        for (auto it = connections.begin(); it != connections.end();) {
            CONNECTION& c = *it;
            // The deadline is checked before any I/O, so an expired connection is dropped even
            // when its socket is ready.
            bool close = now >= c.deadline;
            // In DRAIN, recv still runs so that the client's close or an error is noticed, but
            // only READ keeps the bytes.
            if (!close && c.state != CONN_WRITE && FD_ISSET(c.socket.Get(), &readable)) {
                int got = recv(c.socket.Get(), buffer, sizeof buffer, 0);
                // Zero means the client closed its side, which is the normal end of DRAIN.
                if (got == 0 || (got < 0 && WSAGetLastError() != WSAEWOULDBLOCK)) {
                    close = true;
                } else if (got > 0 && c.state == CONN_READ) {
                    c.lastActivity = now;
                    // Keep one byte past the cap so that the parser sees the overflow.
                    c.in.append(buffer, std::min<size_t>(got, QV_HTTP_MAX_REQUEST + 1 - c.in.size()));
                    QV_HTTP_REQUEST request;
                    // The whole buffer is parsed again after each arrival; any outcome other than
                    // INCOMPLETE, a request or an error, gets an answer.
                    QV_HTTP_PARSE state = QvParseHttpRequest(c.in.data(), c.in.size(), request);
                    if (state != QV_HTTP_INCOMPLETE) {
                        // Taken per request, so each scrape sees the newest snapshot; before the
                        // first pass an empty snapshot is rendered.
                        std::shared_ptr<const QV_METRICS_SNAPSHOT> snapshot = m_exchange.Take();
                        c.out = QvAnswerHttpRequest(state, request, snapshot ? *snapshot : QV_METRICS_SNAPSHOT());
                        c.in.clear();
                        c.state = CONN_WRITE;
                        // The request deadline is replaced: the whole answer must go out within
                        // kResponseTimeoutMs from now.
                        c.deadline = now + kResponseTimeoutMs;
                    }
                }
            }
            // The first send is tried in the same pass that produced the answer, without waiting
            // for select to report writability.
            if (!close && c.state == CONN_WRITE) {
                int n = send(c.socket.Get(), c.out.data() + c.sent,
                             (int)std::min<size_t>(c.out.size() - c.sent, 1 << 20), 0);
                if (n > 0) {
                    c.sent += n;
                    c.lastActivity = now;
                } else if (n < 0 && WSAGetLastError() != WSAEWOULDBLOCK)
                    close = true;
                if (!close && c.sent == c.out.size()) {
                    c.out.clear();
                    // shrink_to_fit frees the page text, which a draining connection would
                    // otherwise hold for up to kDrainTimeoutMs.
                    c.out.shrink_to_fit();
                    c.state = CONN_DRAIN;
                    c.deadline = now + kDrainTimeoutMs;
                }
            }
            // erase returns the next element, so the loop continues without skipping one.
            if (close)
                it = connections.erase(it);
            else
                ++it;
        }
    }
}

// Runs on the cycle's thread and does nothing unless the server thread is running; m_identity is
// copied into every snapshot.
void CQuorvaneMetricsServer::OnPass(const CQuorvaneMonitoringPass& pass) {
    if (!IsRunning())
        return;
    auto snapshot = std::make_shared<QV_METRICS_SNAPSHOT>();
    snapshot->version = m_identity.version;
    snapshot->gpus = m_identity.gpus;
    // Example: the pass with dwPass 0 publishes a count of 1.
    snapshot->dwPasses = pass.dwPass + 1; // this pass counts once its steps are done
    snapshot->fPassMs = pass.fPollTime;
    QvCaptureMetrics(pass.sources, *snapshot);
    Publish(std::move(snapshot));
}
