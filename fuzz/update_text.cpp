// The update text and the versions in it come from a web server.
#include "update/UpdateText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QV_UPDATE_TEXT text;
    QvParseUpdateText(reinterpret_cast<const char*>(data), size, text);
    for (int allow = 0; allow < 2; allow++) {
        // Both values of allow are tried; the result must lie between QV_UPDATE_NONE and the
        // section count minus one, and a non-negative index must name a valid offer.
        int found = QvFindUpdate(text, 0x10000, 3, allow);
        if (found >= QV_UPDATE_SECTION_COUNT || found < QV_UPDATE_NONE || (found >= 0 && !text.offers[found].bValid))
            __builtin_trap();
    }
    std::string raw(reinterpret_cast<const char*>(data), size);
    DWORD packed = 0;
    // The bound is 32767 in the high 16 bits and 255 in each low byte, which works out to
    // 0x7FFFFFFF.
    if (QvParseProductVersion(raw, packed) && packed > 32767u * 65536 + 255 * 256 + 255)
        __builtin_trap();
    QV_UPDATE_URL url;
    // An accepted URL must have a host and an object path that starts with '/'.
    if (QvParseUpdateURL(raw, url) && (url.strHost.empty() || url.strObject.empty() || url.strObject[0] != '/'))
        __builtin_trap();
    return 0;
}
