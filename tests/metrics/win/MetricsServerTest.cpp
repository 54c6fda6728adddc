// The Winsock endpoint against loopback clients: binding errors, serving the newest published
// snapshot, and idle clients beyond the limit that never delay a scrape.
#include "metrics/win/MetricsServerWin.h"

#include <gtest/gtest.h>

#include <ws2tcpip.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Winsock {
    Winsock() {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
    }
    ~Winsock() { WSACleanup(); }
};

SOCKET Connect(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((u_short)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (sockaddr*)&a, sizeof a) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Sends the request, says it is done, and reads until the server closes (the server leaves the
// close to the client, so one that kept its side open would wait for the server's grace time).
std::string Exchange(int port, const std::string& request) {
    SOCKET s = Connect(port);
    if (s == INVALID_SOCKET)
        return "(no connection)";
    send(s, request.data(), (int)request.size(), 0);
    shutdown(s, SD_SEND);
    std::string got;
    char buffer[4096];
    int n;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0)
        got.append(buffer, n);
    closesocket(s);
    return got;
}

std::shared_ptr<QV_METRICS_SNAPSHOT> Temperature(float value) {
    auto s = std::make_shared<QV_METRICS_SNAPSHOT>();
    s->samples.push_back({0x00, -1, "GPU temperature", "", value});
    return s;
}

const char kScrape[] = "GET /metrics HTTP/1.1\r\nHost: test\r\n\r\n";

TEST(MetricsServer, StartReportsWhyItCannotListen) {
    Winsock winsock;
    CQuorvaneMetricsServer first;
    std::string error;
    ASSERT_TRUE(first.Start("127.0.0.1", 0, error)) << error;
    struct {
        const char* address;
        int port;
        const char* says;
    } cases[] = {
        {"metrics.example", 9183, "not a numeric"},
        {"300.1.1.1", 9183, "not a numeric"},
        {"127.0.0.1", 70000, "out of range"},
        {"127.0.0.1", first.GetPort(), "the port is in use"},
        {"192.0.2.1", 9183, "not one of this machine's"},
    };
    for (const auto& c : cases) {
        CQuorvaneMetricsServer server;
        std::string why;
        EXPECT_FALSE(server.Start(c.address, c.port, why)) << c.address;
        EXPECT_NE(std::string::npos, why.find(c.says)) << why;
        EXPECT_FALSE(server.IsRunning());
    }
    // The first one is unharmed.
    first.Publish(Temperature(50));
    EXPECT_EQ(0u, Exchange(first.GetPort(), kScrape).find("HTTP/1.1 200 OK"));
}

TEST(MetricsServer, ServesTheNewestSnapshot) {
    Winsock winsock;
    CQuorvaneMetricsServer server;
    std::string error;
    ASSERT_TRUE(server.Start("localhost", 0, error)) << error;
    ASSERT_TRUE(server.IsRunning());
    EXPECT_EQ("127.0.0.1", server.GetAddress());
    // Before the first pass: a page without samples, still a valid scrape.
    std::string empty = Exchange(server.GetPort(), kScrape);
    EXPECT_EQ(0u, empty.find("HTTP/1.1 200 OK")) << empty;
    EXPECT_NE(std::string::npos, empty.find("quorvane_monitoring_passes_total 0\n"));

    server.Publish(Temperature(50));
    server.Publish(Temperature(61));
    std::string page = Exchange(server.GetPort(), kScrape);
    EXPECT_NE(std::string::npos, page.find("quorvane_gpu_temperature_celsius{source=\"GPU temperature\"} 61\n"))
        << page;
    EXPECT_EQ(std::string::npos, page.find("} 50\n"));
    EXPECT_EQ(0u, Exchange(server.GetPort(), "POST /metrics HTTP/1.1\r\n\r\n").find("HTTP/1.1 405"));

    int port = server.GetPort();
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ("(no connection)", Exchange(port, kScrape));
}

// A crowd of idle clients must not keep a scrape waiting: at the limit the idlest connection is
// shed to let the newcomer in, so the scrape is answered at once while the newest idle clients
// keep their connections.
TEST(MetricsServer, IdleClientsDoNotDelayAScrape) {
    Winsock winsock;
    CQuorvaneMetricsServer server;
    std::string error;
    ASSERT_TRUE(server.Start("127.0.0.1", 0, error)) << error;
    server.Publish(Temperature(55));
    std::vector<SOCKET> idle;
    for (int i = 0; i < 50; i++) {
        idle.push_back(Connect(server.GetPort()));
        ASSERT_NE(INVALID_SOCKET, idle.back());
    }
    ULONGLONG start = GetTickCount64();
    std::string page = Exchange(server.GetPort(), kScrape);
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(0u, page.find("HTTP/1.1 200 OK")) << page;
    EXPECT_LT(took, 1000u);

    // The oldest were shed (they read the end of the stream); the newest are still held open.
    char c;
    EXPECT_EQ(0, recv(idle.front(), &c, 1, 0));
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(idle.back(), &readable);
    timeval none = {0, 0};
    EXPECT_EQ(0, select(0, &readable, nullptr, nullptr, &none)) << "the newest idle client was closed";

    // A second scrape while all of them still wait is as quick.
    start = GetTickCount64();
    page = Exchange(server.GetPort(), kScrape);
    EXPECT_EQ(0u, page.find("HTTP/1.1 200 OK")) << page;
    EXPECT_LT(GetTickCount64() - start, 1000u);
    for (SOCKET s : idle)
        closesocket(s);

    // Stop does not wait for clients that hold connections open.
    SOCKET holder = Connect(server.GetPort());
    server.Stop();
    closesocket(holder);
}

} // namespace
