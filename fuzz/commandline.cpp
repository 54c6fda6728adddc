// Command lines come from installers, shortcuts and other programs.
#include "app/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copying into a std::string gives c_str() a terminator; a zero byte in the input ends the
    // line early for the parser.
    std::string line(reinterpret_cast<const char*>(data), size);
    CQuorvaneCommandLineInfo info;
    info.ParseCommandLine(line.c_str());
    for (const ACCESS_REQUEST_DESC& r : info.m_requests) {
        // A nonzero last byte means the parser filled the MAX_PATH buffer with no room left for a
        // terminator.
        if (r.szName[MAX_PATH - 1] || r.szParameters[MAX_PATH - 1])
            __builtin_trap();
        (void)CQuorvaneCommandLineInfo::GetI2CWidth(r.dwFlags);
    }
    (void)info.HasAccessRequests();
    (void)CQuorvaneCommandLineInfo::IsSafeFileName(info.m_strArg1);
    return 0;
}
