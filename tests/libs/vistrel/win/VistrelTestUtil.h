/*
 * Helpers for tests of the skin library. TempDir creates a fresh folder under the system temp path
 * on construction and deletes it with its contents on destruction. The free functions copy the
 * default skin files into a folder, write and read whole files as raw bytes, read and compare
 * pixels of a 32-bit DIB, and run whatever messages are queued for the calling thread.
 */
#pragma once
#include "Vistrel.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <windows.h>

// A temporary folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // A counter shared by all instances, joined with the process id, keeps names apart within
        // a run and between processes: vistrel_1234_1, then vistrel_1234_2.
        static int n = 0;
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        m_path = std::filesystem::path(base) /
                 ("vistrel_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++n));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // The error_code overload of remove_all reports failure through ec instead of throwing, so
        // a folder that cannot be removed does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

inline std::string DefaultSkinDir() {
    return VISTREL_DEFAULT_SKIN_DIR;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Copies the default skin source and its images into a folder.
inline void CopyDefaultSkin(const std::string& dir) {
    for (const char* f : {"default.uxf", "logo.png", "close.png", "minimize.png", "settings.png", "lcdfont.bmp"})
        std::filesystem::copy_file(DefaultSkinDir() + "/" + f, dir + "/" + f,
                                   std::filesystem::copy_options::overwrite_existing);
}

// Pixel of a 32-bit DIB as COLORREF.
inline COLORREF Pixel(const CDIB& dib, int x, int y) {
    // Row start is y times the stride, then x times the bytes per pixel. With depth 32, stride
    // 400, x 3 and y 2 the offset is 800 + 12 = 812.
    const BYTE* p = dib.GetImage() + y * dib.GetStride() + x * (dib.GetDepth() / 8);
    // The DIB stores each pixel as blue, green, red, so the bytes are read in reverse order to
    // build the COLORREF.
    return RGB(p[2], p[1], p[0]);
}

// Each channel is compared on its own. RGB(10,20,30) and RGB(12,20,29) are near at tolerance 2 and
// not at tolerance 1.
inline bool Near(COLORREF a, COLORREF b, int tolerance) {
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Delivers what is queued for the thread (paints, posted updates).
inline void Pump() {
    MSG msg;
    // With PM_REMOVE, PeekMessage returns at once when the queue is empty, so the loop stops when
    // nothing is left and never blocks.
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
