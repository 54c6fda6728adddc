// The metrics endpoint reads requests from whoever connects; the answer to any input must be a
// complete response, and only a well-formed GET of /metrics or / may succeed.
#include "metrics/MetricsHttp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    // Every prefix is what a slow client has sent so far; the state may only move forward.
    QV_HTTP_REQUEST request;
    QV_HTTP_PARSE state = QV_HTTP_INCOMPLETE;
    for (size_t length = size > 64 ? size - 64 : 0; length <= size; length++) {
        QV_HTTP_PARSE now = QvParseHttpRequest(text, length, request);
        if (state != QV_HTTP_INCOMPLETE && now == QV_HTTP_INCOMPLETE)
            __builtin_trap();
        state = now;
    }
    if (state == QV_HTTP_INCOMPLETE)
        return 0;
    QV_METRICS_SNAPSHOT snapshot;
    snapshot.gpus.push_back({std::string(text, size < 32 ? size : 32), "card"});
    snapshot.samples.push_back({0x00, 0, std::string(text, size < 64 ? size : 64), "", 50});
    std::string response = QvAnswerHttpRequest(state, request, snapshot);
    size_t head = response.find("\r\n\r\n");
    if (response.compare(0, 9, "HTTP/1.1 ") || head == std::string::npos)
        __builtin_trap();
    bool ok = !response.compare(9, 3, "200");
    if (ok &&
        (state != QV_HTTP_COMPLETE || request.method != "GET" || (request.path != "/metrics" && request.path != "/")))
        __builtin_trap();
    if (response.find("Content-Length: " + std::to_string(response.size() - head - 4) + "\r\n") == std::string::npos)
        __builtin_trap();
    return 0;
}
