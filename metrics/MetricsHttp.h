#pragma once
// The endpoint's HTTP side without sockets: reading a request head as bytes arrive, within a size
// cap, and the whole answer to it. Read-only by design: GET /metrics and GET / are served, every
// other method gets 405 and every other path 404; the connection closes after each answer.
#include "metrics/MetricsPage.h"

#include <cstddef>
#include <string>

// A request head (request line and headers) longer than this is refused.
constexpr size_t QV_HTTP_MAX_REQUEST = 8192;

enum QV_HTTP_PARSE {
    QV_HTTP_INCOMPLETE, // the head has not ended yet
    QV_HTTP_COMPLETE,
    QV_HTTP_BAD,       // not an HTTP/1.x request
    QV_HTTP_TOO_LARGE, // no end of the head within QV_HTTP_MAX_REQUEST bytes
};

struct QV_HTTP_REQUEST {
    std::string method;
    std::string path;          // without the query
    BOOL bOpenMetrics = FALSE; // the client accepts the OpenMetrics format
};

// Parses what arrived so far. Bytes after the head (a body) are ignored.
QV_HTTP_PARSE QvParseHttpRequest(const char* data, size_t length, QV_HTTP_REQUEST& request);

// The response, status line to body, for a parse result other than QV_HTTP_INCOMPLETE. The page
// is rendered from the snapshot only for a scrape.
std::string QvAnswerHttpRequest(QV_HTTP_PARSE state, const QV_HTTP_REQUEST& request,
                                const QV_METRICS_SNAPSHOT& snapshot);
