// The endpoint's requests and answers: what is served, what is refused with which status, and how
// partial, oversized and garbage input is read.
#include "metrics/MetricsHttp.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace std::string_literals;

// Turns a raw request into the full response text. A request that is not yet complete yields the
// marker "(incomplete)" instead of a response, so tests can expect that case. Every other request
// is answered from a fixed snapshot with one GPU temperature sample of 55 on device 0, which the
// OpenMetrics test looks for.
std::string Answer(const std::string& request) {
    QV_HTTP_REQUEST parsed;
    QV_HTTP_PARSE state = QvParseHttpRequest(request.data(), request.size(), parsed);
    if (state == QV_HTTP_INCOMPLETE)
        return "(incomplete)";
    QV_METRICS_SNAPSHOT snapshot;
    snapshot.samples.push_back({0x00, 0, "GPU1 temperature", "", 55});
    return QvAnswerHttpRequest(state, parsed, snapshot);
}

// Everything before the first CRLF. A response with no CRLF is returned whole.
std::string StatusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// The name must follow a CRLF, so it cannot match inside the status line, and the match must come
// before the blank line, so body text is never taken for a header. The value starts 4 characters
// past the name (CRLF before it, ": " after it). For "Connection" found at offset 40, the value
// begins at 40 + 10 + 4 = 54. Matching is case-sensitive.
std::string Header(const std::string& response, const std::string& name) {
    size_t at = response.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > response.find("\r\n\r\n"))
        return "(none)";
    at += name.size() + 4;
    return response.substr(at, response.find("\r\n", at) - at);
}

TEST(MetricsHttp, RequestsAndTheirStatus) {
    // big alone is exactly the maximum request size, so any request built around all of it is too
    // large. The padded request built from big.substr(100) totals the maximum minus 66 bytes and
    // must still be served.
    const std::string big(QV_HTTP_MAX_REQUEST, 'a');
    // request is a std::string so the case built with the s suffix keeps its embedded NUL byte,
    // and so the oversized cases can be joined with big.
    struct {
        std::string request;
        const char* status;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: pc\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /metrics?refresh=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET /metrics HTTP/1.1\n\n", "HTTP/1.1 200 OK"},
        {"GET http://pc:9183/metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
        // Read-only: no other method, on any path that exists.
        {"POST /metrics HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405 Method Not Allowed"},
        {"HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"PUT / HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"GET /metrics/ HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"DELETE /config HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /../Quorvane.cfg HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        // Not HTTP/1.x.
        {"GET /metrics\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics HTTP/2.0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET  /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /met\x01rics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /metrics HTTP/1.1\r\nA: \0\r\n\r\n"s, "HTTP/1.1 400 Bad Request"},
        // Garbage is refused as soon as it cannot be a method, without waiting for more.
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", "HTTP/1.1 400 Bad Request"},
        {std::string(40, 'G'), "HTTP/1.1 400 Bad Request"},
        // Too large, whether or not the request line has ended.
        {"GET /metrics HTTP/1.1\r\nX-Pad: " + big, "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GET /" + big + " HTTP/1.1\r\n\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GET /metrics HTTP/1.1\r\nX-Pad: " + big.substr(100) + "\r\n\r\n", "HTTP/1.1 200 OK"},
        // Not there yet.
        {"", "(incomplete)"},
        {"GE", "(incomplete)"},
        {"GET /metrics HTTP/1.1\r\nHost: pc\r\n", "(incomplete)"},
    };
    // Only the first 80 characters of a failing request are printed, which keeps the oversized
    // cases readable.
    for (const auto& c : cases)
        EXPECT_EQ(c.status, StatusLine(Answer(c.request))) << c.request.substr(0, 80);
}

TEST(MetricsHttp, AnswersAreCompleteAndCloseTheConnection) {
    for (const char* request : {"GET /metrics HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\n\r\n", "POST / HTTP/1.1\r\n\r\n",
                                "GET /x HTTP/1.1\r\n\r\n", "junk\r\n\r\n"}) {
        std::string response = Answer(request);
        // The body starts right after CRLF CRLF, so Content-Length must equal the bytes after
        // those 4. A blank line at offset 100 in a 150-byte response means "46".
        size_t body = response.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, body) << request;
        EXPECT_EQ(std::to_string(response.size() - body - 4), Header(response, "Content-Length")) << request;
        EXPECT_EQ("close", Header(response, "Connection")) << request;
    }
    // A refused method gets an Allow header naming GET alone.
    EXPECT_EQ("GET", Header(Answer("POST /metrics HTTP/1.1\r\n\r\n"), "Allow"));
    std::string index = Answer("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ("text/html; charset=utf-8", Header(index, "Content-Type"));
    EXPECT_NE(std::string::npos, index.find("href=\"/metrics\""));
}

// A client that accepts anything gets the plain text format, which has no "# EOF" line.
TEST(MetricsHttp, OpenMetricsOnlyForClientsThatAskForIt) {
    std::string plain = Answer("GET /metrics HTTP/1.1\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ("text/plain; version=0.0.4; charset=utf-8", Header(plain, "Content-Type"));
    EXPECT_EQ(std::string::npos, plain.find("# EOF"));
    // As a scraper asks: a list of formats with preferences, header name in any case.
    std::string open = Answer("GET /metrics HTTP/1.1\r\naccept: application/openmetrics-text;version=1.0.0;q=0.5,"
                              "text/plain;version=0.0.4;q=0.4,*/*;q=0.1\r\n\r\n");
    EXPECT_EQ("application/openmetrics-text; version=1.0.0; charset=utf-8", Header(open, "Content-Type"));
    // The last 6 characters of an OpenMetrics page are the "# EOF" line and its newline.
    EXPECT_EQ("# EOF\n", open.substr(open.size() - 6));
    EXPECT_NE(std::string::npos,
              open.find("quorvane_gpu_temperature_celsius{gpu=\"1\",source=\"GPU1 temperature\"} 55\n"));
}

} // namespace
