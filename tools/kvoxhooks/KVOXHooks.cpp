// The hook library stand-in. Each export appends "Name arg arg ..." to KVOXHooks.log in the
// DLL's own folder; the file is opened per call so readers always see whole lines.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Set by DllMain so that Record finds this DLL's own path rather than the host executable's.
HMODULE g_module;

void Record(const std::string& line) {
    char path[MAX_PATH];
    // If the path holds no backslash, find_last_of gives npos and npos + 1 is 0, so the log lands
    // in the current directory.
    DWORD n = GetModuleFileNameA(g_module, path, MAX_PATH);
    std::string log(path, n);
    log = log.substr(0, log.find_last_of('\\') + 1) + "KVOXHooks.log";
    // FILE_APPEND_DATA puts each write at the current end, and the share modes let the simulator
    // read while another process appends.
    HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // The whole line goes out in one WriteFile; the reader strips the trailing \r.
    std::string text = line + "\r\n";
    DWORD written;
    WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(file);
}

std::string Hex(DWORD v) {
    char s[16];
    // Each value becomes a space and eight hex digits, the form the simulator's "SetFlags %x %x"
    // scan reads back.
    snprintf(s, sizeof(s), " %08X", (unsigned)v);
    return s;
}

std::string Dec(DWORD v) {
    // Cast to int, so 0xFFFFFFFF logs as -1.
    return " " + std::to_string((int)v);
}

// Text arguments in quotes, cut at a sane length: the caller is trusted but the log is read back.
std::string Text(const char* s) {
    if (!s)
        return " (null)";
    // At most 260 characters are taken, so an unterminated buffer is not read past that.
    return " \"" + std::string(s, strnlen(s, 260)) + "\"";
}

#ifdef KVOXHOOKS_WITH_EX
DWORD At(const BYTE* p, size_t off) {
    DWORD v;
    memcpy(&v, p + off, 4);
    return v;
}
#endif

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_module = inst;
    return TRUE;
}

__declspec(dllexport) void SetFlags(DWORD andMask, DWORD xorMask) {
    Record("SetFlags" + Hex(andMask) + Hex(xorMask));
}

__declspec(dllexport) void PTTEvent(DWORD pressed, DWORD stream) {
    Record("PTTEvent" + Dec(pressed) + Dec(stream));
}

__declspec(dllexport) void BeginRecord() {
    Record("BeginRecord");
}

__declspec(dllexport) void EndRecord(const char* path, DWORD append) {
    Record("EndRecord" + Text(path) + Dec(append));
}

__declspec(dllexport) void ScreenCapture(const char* file, DWORD quality, DWORD threads, DWORD captureOSD) {
    Record("ScreenCapture" + Text(file) + Dec(quality) + Dec(threads) + Dec(captureOSD));
}

#ifdef KVOXHOOKS_WITH_EX
__declspec(dllexport) void VideoCaptureEx(const BYTE* params) {
    if (!params) {
        Record("VideoCaptureEx (null)");
        return;
    }
    char name[261];
    // The 260-byte name at offset 4 is copied and terminated here, since it need not end in a NUL.
    memcpy(name, params + 4, 260);
    name[260] = 0;
    std::string line = "VideoCaptureEx" + Hex(At(params, 0)) + Text(name);
    // Eleven fields at offsets 264 to 304; those at 272 and 292 are logged in hex, the rest as
    // signed decimals.
    for (size_t off = 264; off < 308; off += 4)
        line += off == 272 || off == 292 ? Hex(At(params, off)) : Dec(At(params, off));
    Record(line);
}
#endif

__declspec(dllexport) void VideoCapture(const char* file, DWORD framerate, DWORD framesize, DWORD format, DWORD quality,
                                        DWORD threads, DWORD captureOSD, DWORD audio, DWORD flags, DWORD audio2) {
    Record("VideoCapture" + Text(file) + Dec(framerate) + Dec(framesize) + Hex(format) + Dec(quality) + Dec(threads) +
           Dec(captureOSD) + Dec(audio) + Hex(flags) + Dec(audio2));
}
}
