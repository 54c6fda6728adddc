// The keyboard LCD library's calls over a pretend monochrome keyboard (or a colour one when the
// environment variable QV_LCD_STANDIN_TYPE is 2). Each LogiLcdUpdate records the frame last set;
// the LcdStandIn* calls let a test read the frames back and press buttons. Frames are also
// written as PGM/PAM pictures into the folder QV_LCD_STANDIN_DIR names, when it is set.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kMonoSize = 160 * 43, kColorSize = 320 * 240 * 4;

std::mutex g_lock;
bool g_open = false;
int g_type = 1;
std::vector<BYTE> g_pending;
std::vector<std::vector<BYTE>> g_frames;
DWORD g_buttons = 0;

void WritePicture(const std::vector<BYTE>& frame, size_t index) {
    const char* dir = getenv("QV_LCD_STANDIN_DIR");
    if (!dir || !*dir)
        return;
    char path[MAX_PATH];
    snprintf(path, sizeof(path), "%s\\frame%04u.%s", dir, static_cast<unsigned>(index), g_type == 2 ? "pam" : "pgm");
    FILE* f = fopen(path, "wb");
    if (!f)
        return;
    if (g_type == 2)
        fprintf(f, "P7\nWIDTH 320\nHEIGHT 240\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    else
        fprintf(f, "P5\n160 43\n255\n");
    fwrite(frame.data(), 1, frame.size(), f);
    fclose(f);
}

} // namespace

extern "C" {

bool __cdecl LogiLcdInit(const wchar_t*, int lcdType) {
    std::lock_guard<std::mutex> lock(g_lock);
    const char* type = getenv("QV_LCD_STANDIN_TYPE");
    g_type = type && atoi(type) == 2 ? 2 : 1;
    if (!(lcdType & g_type))
        return false;
    g_open = true;
    g_frames.clear();
    g_pending.assign(g_type == 2 ? kColorSize : kMonoSize, 0);
    return true;
}

bool __cdecl LogiLcdIsConnected(int lcdType) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open && (lcdType & g_type) != 0;
}

bool __cdecl LogiLcdIsButtonPressed(int button) {
    std::lock_guard<std::mutex> lock(g_lock);
    DWORD bit = static_cast<DWORD>(button);
    if (!g_open || !(g_buttons & bit))
        return false;
    g_buttons &= ~bit;
    return true;
}

bool __cdecl LogiLcdMonoSetBackground(BYTE* bitmap) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_open || g_type != 1 || !bitmap)
        return false;
    g_pending.assign(bitmap, bitmap + kMonoSize);
    return true;
}

bool __cdecl LogiLcdColorSetBackground(BYTE* bitmap) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_open || g_type != 2 || !bitmap)
        return false;
    g_pending.assign(bitmap, bitmap + kColorSize);
    return true;
}

void __cdecl LogiLcdUpdate() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_open)
        return;
    g_frames.push_back(g_pending);
    WritePicture(g_pending, g_frames.size() - 1);
}

void __cdecl LogiLcdShutdown() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_open = false;
}

int __cdecl LcdStandInGetFrameCount() {
    std::lock_guard<std::mutex> lock(g_lock);
    return static_cast<int>(g_frames.size());
}

// Copies frame index into buffer (at most size bytes); returns the frame's byte count, 0 when
// there is no such frame.
int __cdecl LcdStandInGetFrame(int index, BYTE* buffer, int size) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (index < 0 || index >= static_cast<int>(g_frames.size()))
        return 0;
    const std::vector<BYTE>& f = g_frames[static_cast<size_t>(index)];
    if (buffer && size > 0)
        memcpy(buffer, f.data(), std::min(f.size(), static_cast<size_t>(size)));
    return static_cast<int>(f.size());
}

void __cdecl LcdStandInPressButton(int button) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_buttons |= static_cast<DWORD>(button);
}

bool __cdecl LcdStandInIsOpen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open;
}
}
