/*
 * Parses an HTTP request head as bytes arrive and builds the complete response for it. The caller
 * passes everything received so far on each call, and the request is parsed from the start each
 * time. The result stays QV_HTTP_INCOMPLETE until a blank line ends the head. The request line is
 * checked as soon as it is complete, and even a partial first word is checked, so a peer sending
 * non-HTTP bytes gets QV_HTTP_BAD well before the size cap. QvAnswerHttpRequest then maps the
 * parse result, path and method to a status, in that order.
 */
#include "metrics/MetricsHttp.h"

#include <cstring>
#include <string_view>

namespace {
// Longer than any method: such a first word is refused before the line ends.
constexpr size_t kMaxMethodLength = 32;

// strchr also matches the terminating NUL when c is 0, so this accepts a zero byte; IsToken
// rejects zero bytes before calling it.
bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("!#$%&'*+-.^_`|~", c);
}

bool IsToken(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!c || !IsTokenChar(c))
            return false;
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

std::string_view TrimLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// "METHOD target HTTP/1.x": the method and the path of an origin-form or absolute-form target.
bool ParseRequestLine(std::string_view line, QV_HTTP_REQUEST& request) {
    // The line must hold exactly two spaces: "GET /metrics HTTP/1.1" splits at 3 and 12, and a
    // third space anywhere makes it bad.
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return false;
    std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                     version = line.substr(sp2 + 1);
    // The same method length cap as the early check in QvParseHttpRequest, so a method rejected
    // there is also rejected here.
    if (!IsToken(method) || method.size() > kMaxMethodLength || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return false;
    // Spaces, control bytes and DEL cannot appear in a target.
    for (char c : target)
        if ((unsigned char)c <= ' ' || c == 0x7F)
            return false;
    // A proxy-style "http://host:port/metrics" names the same resource.
    if (target.size() > 7 && EqualsNoCase(target.substr(0, 7), "http://")) {
        size_t slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    if (target.empty() || target[0] != '/')
        return false;
    request.method = std::string(method);
    // The query is dropped, so "/metrics?a=1" is served as "/metrics".
    request.path = std::string(target.substr(0, target.find('?')));
    return true;
}

bool ParseHeaderLine(std::string_view line, QV_HTTP_REQUEST& request) {
    size_t colon = line.find(':');
    // The header name is everything before the first colon and must be a non-empty token;
    // otherwise the request is bad.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
        return false; // also a folded continuation line, which starts with a blank
    for (char c : line)
        if (c == 0 || c == '\r')
            return false;
    // Only the value after the colon is searched, and any Accept entry that names the OpenMetrics
    // type selects it, whatever its quality value.
    if (EqualsNoCase(line.substr(0, colon), "Accept") &&
        line.find("application/openmetrics-text", colon) != std::string_view::npos)
        request.bOpenMetrics = TRUE;
    return true;
}

// Content-Length is the body's byte count. A non-empty extraHeader must end with CRLF, because the
// blank line that ends the head is appended right after it.
std::string Response(const char* status, const char* contentType, const std::string& body,
                     const char* extraHeader = "") {
    std::string out = "HTTP/1.1 ";
    out += status;
    out += "\r\nContent-Type: ";
    out += contentType;
    out += "\r\nContent-Length: " + std::to_string(body.size());
    out += "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    out += extraHeader;
    out += "\r\n";
    out += body;
    return out;
}

const char kText[] = "text/plain; charset=utf-8";

const char kIndexPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quorvane metrics</title></head>\n"
    "<body><h1>Quorvane</h1>\n<p>The monitoring values of this machine for Prometheus: "
    "<a href=\"/metrics\">/metrics</a></p></body></html>\n";
} // namespace

QV_HTTP_PARSE QvParseHttpRequest(const char* data, size_t length, QV_HTTP_REQUEST& request) {
    request = QV_HTTP_REQUEST();
    std::string_view in(data, length);
    // Tolerates bare line feeds, as most servers do.
    size_t end = in.find("\r\n\r\n");
    // Whichever terminator comes first wins: for "GET / HTTP/1.1\n\n" the bare pair ends the head,
    // and its length is 2 instead of 4.
    size_t endLength = 4;
    size_t bare = in.find("\n\n");
    if (bare != std::string_view::npos && (end == std::string_view::npos || bare < end))
        end = bare, endLength = 2;

    size_t lineEnd = in.find('\n');
    // With no line feed yet, only the first word can be judged: "GET /met" stays incomplete, while
    // "<html" is bad at once because '<' is not a token character.
    if (lineEnd == std::string_view::npos) {
        // Garbage is refused before the cap is reached: a method is a short token.
        size_t sp = in.find(' ');
        std::string_view method = in.substr(0, sp == std::string_view::npos ? in.size() : sp);
        if ((!method.empty() && !IsToken(method)) || method.size() > kMaxMethodLength)
            return QV_HTTP_BAD;
        return length >= QV_HTTP_MAX_REQUEST ? QV_HTTP_TOO_LARGE : QV_HTTP_INCOMPLETE;
    }
    if (!ParseRequestLine(TrimLine(in.substr(0, lineEnd)), request))
        return QV_HTTP_BAD;
    // A head whose end lies beyond the cap is treated like one whose end has not arrived: it is
    // too large once the cap is reached, else incomplete.
    if (end == std::string_view::npos || end + endLength > QV_HTTP_MAX_REQUEST)
        return length >= QV_HTTP_MAX_REQUEST ? QV_HTTP_TOO_LARGE : QV_HTTP_INCOMPLETE;

    // The slice runs through the terminating blank line, so the loop stops on that empty line;
    // every line in the slice ends with a line feed.
    std::string_view headers = in.substr(lineEnd + 1, end + endLength - lineEnd - 1);
    while (!headers.empty()) {
        size_t nl = headers.find('\n');
        std::string_view line = TrimLine(headers.substr(0, nl));
        headers.remove_prefix(nl + 1);
        if (line.empty())
            break;
        if (!ParseHeaderLine(line, request))
            return QV_HTTP_BAD;
    }
    return QV_HTTP_COMPLETE;
}

std::string QvAnswerHttpRequest(QV_HTTP_PARSE state, const QV_HTTP_REQUEST& request,
                                const QV_METRICS_SNAPSHOT& snapshot) {
    if (state == QV_HTTP_TOO_LARGE)
        return Response("431 Request Header Fields Too Large", kText, "Request too large.\n");
    if (state != QV_HTTP_COMPLETE)
        return Response("400 Bad Request", kText, "Bad request.\n");
    // The path is checked before the method, so "POST /other" gets 404 and "POST /metrics" gets
    // 405.
    bool metrics = request.path == "/metrics";
    if (!metrics && request.path != "/")
        return Response("404 Not Found", kText, "Not found. The metrics are at /metrics.\n");
    if (request.method != "GET")
        return Response("405 Method Not Allowed", kText, "Only GET is served.\n", "Allow: GET\r\n");
    if (!metrics)
        return Response("200 OK", "text/html; charset=utf-8", kIndexPage);
    // The content type follows the Accept header, and the page is rendered in the matching format.
    return Response("200 OK",
                    request.bOpenMetrics ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
                                         : "text/plain; version=0.0.4; charset=utf-8",
                    QvRenderMetricsPage(snapshot, request.bOpenMetrics));
}
