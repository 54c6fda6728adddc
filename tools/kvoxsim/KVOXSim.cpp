// KVOX.exe: the statistics server simulator. Creates "KVOXSharedMemoryV2" at the version asked
// for, runs simulated 3D applications in it and shows (and optionally prints) the OSD text that
// clients publish. Run "KVOX.exe --help" for the options.
#include "KVOXSimulation.h"
#include "OSDRender.h"
#include "osd/KVOXArea.h"
#include "win/WinHandles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "KVOX.exe [options]   statistics server simulator\n"
    "  --server-version X.Y  layout version to publish (default 2.20)\n"
    "  --apps N              number of simulated applications (default 1 when no --app is given)\n"
    "  --app PATH            add an application with this executable path (repeatable)\n"
    "  per application (before any --app: the default for all; after one: that application):\n"
    "    --api CODE          graphics API code 1-10 (default 7, D3D11)\n"
    "    --fps N             base frame rate (default 60)\n"
    "    --pid N             process identifier to publish (default: made up)\n"
    "    --start S           start S seconds after launch (default 0)\n"
    "    --run S             run S seconds, then stop (default: forever)\n"
    "    --pause S           with --run: stay stopped S seconds, then run again, and so on\n"
    "    --x86 / --uwp       32-bit / UWP application flags\n"
    "    --counters          publish system and video memory counters when asked (2.18 and later)\n"
    "  --gpu-ids ID,...      GPU identifiers (bus<<16|device<<8|function) for video memory counters\n"
    "                        (default 0x10000,0x20000,0x30000)\n"
    "  --entries N           application entries in the table (default 16)\n"
    "  --slots N             OSD slots (default 8)\n"
    "  --prerecord           set the ready word that follows the application table\n"
    "  --print-osd           print OSD slot texts to stdout when they change\n"
    "  --no-window           no window; the area lives as long as the process\n"
    "  --duration S          quit after S seconds\n"
    "  --install             record this executable as the installed server (HKLM\\Software\\Sorvic\\KVOX,\n"
    "                        value InstallPath) and exit\n"
    "  --uninstall           remove that record and exit\n"
    "  /lang NAME            the user interface language chosen in the tuning program: recorded in\n"
    "                        KVOX.lang beside this executable, then exit\n";

const char kRegKey[] = "Software\\Sorvic\\KVOX";

// apps stays -1 unless --apps is given, which means one default application; durationMs 0 means
// run until closed.
struct Options {
    KVOXSimConfig config;
    int apps = -1;
    bool printOsd = false, window = true, install = false, uninstall = false;
    std::string language;
    DWORD durationMs = 0;
};

// Seconds may be fractional and are truncated to milliseconds: 1.5 gives 1500, 0.0004 gives 0; the
// 30-day cap, 2592000000 ms, still fits a DWORD.
bool ParseSeconds(const char* s, DWORD& ms) {
    char* end;
    double v = strtod(s, &end);
    if (*end || v < 0 || v > 86400.0 * 30)
        return false;
    ms = (DWORD)(v * 1000.0);
    return true;
}

// Base 0 allows 0x hex; an empty string or trailing text fails, and a negative number wraps to a
// huge value under strtoull and fails the bound.
bool ParseDword(const char* s, DWORD& out, DWORD maxValue) {
    char* end;
    unsigned long long v = strtoull(s, &end, 0);
    if (!*s || *end || v > maxValue)
        return false;
    out = (DWORD)v;
    return true;
}

// A third conversion means trailing text, so "2.20x" fails; the minor part is read as an integer,
// so "2.5" is minor 5, not 50.
bool ParseVersion(const char* s, DWORD& out) {
    unsigned major, minor;
    char tail;
    if (sscanf(s, "%u.%u%c", &major, &minor, &tail) != 2 || major > 0xFFFF || minor > 0xFFFF)
        return false;
    out = kvox::MakeVersion(major, minor);
    return true;
}

// Returns an error text, or "" when the command line is good.
std::string Parse(int argc, char** argv, Options& o) {
    // Per-application options edit target, which points at defaults until the first --app and then
    // at the application that --app last added.
    KVOXSimApp defaults;
    KVOXSimApp* target = &defaults;
    bool explicitApps = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Consumes the following argument as this option's value, or yields null when the option
        // is the last argument.
        auto need = [&]() -> const char* { return next ? argv[++i] : nullptr; };
        DWORD n;
        if (a == "--help" || a == "-h" || a == "/?")
            return "help";
        else if (a == "--print-osd")
            o.printOsd = true;
        else if (a == "--no-window")
            o.window = false;
        else if (a == "--prerecord")
            o.config.prerecord = true;
        else if (a == "--install")
            o.install = true;
        else if (a == "/lang") {
            const char* v = need();
            if (!v || !*v)
                return "/lang wants a language name";
            o.language = v;
        } else if (a == "--uninstall")
            o.uninstall = true;
        else if (a == "--x86")
            target->x64 = false;
        else if (a == "--uwp")
            target->uwp = true;
        else if (a == "--counters")
            target->counters = true;
        else if (a == "--server-version") {
            const char* v = need();
            if (!v || !ParseVersion(v, o.config.version) || o.config.version < kvox::V2_0)
                return "--server-version wants a version of 2.0 or later, such as 2.20";
        } else if (a == "--apps") {
            const char* v = need();
            if (!v || !ParseDword(v, n, 256))
                return "--apps wants a number from 0 to 256";
            // Ignored once any --app is given, since the list is then built from the --app options
            // alone.
            o.apps = (int)n;
        } else if (a == "--app") {
            const char* v = need();
            if (!v || !*v)
                return "--app wants an executable path";
            // The first --app drops whatever application list the configuration came with.
            if (!explicitApps)
                o.config.apps.clear();
            explicitApps = true;
            // Copies defaults as they stand now; options met after the first --app no longer reach
            // defaults, so they change only the latest application.
            KVOXSimApp app = defaults;
            app.path = v;
            o.config.apps.push_back(app);
            // Re-pointed after every push_back, since growing the vector may move the earlier
            // applications.
            target = &o.config.apps.back();
        } else if (a == "--api") {
            const char* v = need();
            if (!v || !ParseDword(v, n, 0xFFFF))
                return "--api wants an API code (1 OGL ... 7 D3D11, 8 D3D12, 10 VULKAN)";
            target->api = n;
        } else if (a == "--fps") {
            const char* v = need();
            if (!v || !ParseDword(v, n, 10000) || !n)
                return "--fps wants a frame rate from 1 to 10000";
            target->fps = (float)n;
        } else if (a == "--pid") {
            const char* v = need();
            if (!v || !ParseDword(v, n, 0xFFFFFFFF) || !n)
                return "--pid wants a non-zero process identifier";
            target->processId = n;
        } else if (a == "--start" || a == "--run" || a == "--pause" || a == "--duration") {
            const char* v = need();
            DWORD ms;
            if (!v || !ParseSeconds(v, ms))
                return a + " wants seconds";
            (a == "--start"   ? target->startMs
             : a == "--run"   ? target->runMs
             : a == "--pause" ? target->pauseMs
                              : o.durationMs) = ms;
        } else if (a == "--gpu-ids") {
            const char* v = need();
            if (!v)
                return "--gpu-ids wants identifiers";
            o.config.gpuIds.clear();
            std::string list = v;
            // "0x10000,0x20000" yields two identifiers; an empty piece, as from a trailing comma,
            // fails ParseDword, and each identifier must fit in 24 bits.
            for (size_t p = 0; p <= list.size();) {
                size_t c = list.find(',', p);
                std::string id = list.substr(p, c == std::string::npos ? std::string::npos : c - p);
                if (!ParseDword(id.c_str(), n, 0xFFFFFF))
                    return "--gpu-ids wants identifiers such as 0x10000,0x20000";
                o.config.gpuIds.push_back(n);
                if (c == std::string::npos)
                    break;
                p = c + 1;
            }
        } else if (a == "--entries" || a == "--slots") {
            const char* v = need();
            if (!v || !ParseDword(v, n, 256) || !n)
                return a + " wants a number from 1 to 256";
            (a == "--entries" ? o.config.entries : o.config.slots) = n;
        } else
            return "unknown option " + a;
    }
    // Without --app the list holds N copies of the defaults: one when --apps was not given, none
    // for --apps 0.
    if (!explicitApps)
        o.config.apps.assign(o.apps < 0 ? 1 : o.apps, defaults);
    // Checked after all options, so the order of --entries and --app on the command line does not
    // matter.
    if (o.config.apps.size() > o.config.entries)
        return "more applications than --entries";
    return "";
}

int Install(bool install) {
    CAutoRegKey key;
    if (!install) {
        // A key that is already gone counts as success, so uninstalling twice still exits 0.
        LONG r = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRegKey);
        if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) {
            fprintf(stderr, "KVOX: cannot remove HKLM\\%s (error %ld)\n", kRegKey, r);
            return 1;
        }
        printf("KVOX: uninstalled\n");
        return 0;
    }
    char path[MAX_PATH];
    DWORD len = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A result equal to the buffer size means the path was cut off, so it is refused.
    if (!len || len >= sizeof(path))
        return 1;
    LONG r =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRegKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
    if (r == ERROR_SUCCESS)
        r = RegSetValueExA(key.Get(), "InstallPath", 0, REG_SZ, (const BYTE*)path, len + 1);
    if (r != ERROR_SUCCESS) {
        fprintf(stderr, "KVOX: cannot write HKLM\\%s (error %ld)\n", kRegKey, r);
        return 1;
    }
    printf("KVOX: installed as %s\n", path);
    return 0;
}

// What a server does with the language is its own affair; the simulator leaves a trace of it.
int RecordLanguage(const std::string& name) {
    char path[MAX_PATH];
    DWORD len = GetModuleFileNameA(nullptr, path, sizeof(path));
    if (!len || len >= sizeof(path))
        return 1;
    std::string file(path, len);
    file = file.substr(0, file.find_last_of('\\') + 1) + "KVOX.lang";
    // Mode "w" replaces any earlier content, so the file holds only the last language recorded.
    FILE* f = fopen(file.c_str(), "w");
    if (!f)
        return 1;
    fprintf(f, "%s\n", name.c_str());
    fclose(f);
    return 0;
}

struct Window {
    CKVOXSimulation* sim = nullptr;
    Options* options = nullptr;
    DWORD launch = 0;
    // The slots as of the previous tick; Tick compares against them to print and repaint only on
    // change.
    std::vector<KVOXSimSlot> shown;
    DWORD lastPaint = 0;
    HFONT font = nullptr;
    // The mapped shared memory, read by ServerValue through a fresh CKVOXArea on each call.
    BYTE* area = nullptr;
    size_t areaSize = 0;
    // The visible window, or null when running without one; the flags message repaints only this
    // window.
    HWND main = nullptr;
    // The stand-in hook library's record (KVOXHooks.log beside this program).
    std::string hooksLog;
    // Bytes of the log already consumed; it advances only past whole lines.
    size_t hooksRead = 0;
    std::string lastRequest;
    DWORD flags = 1; // bit 0: OSD shown; bit 2: frame-rate limiter off
};

// New lines of the hook library's record: the last one is shown, SetFlags changes the flags.
bool ReadHooksLog(Window& w) {
    HANDLE f = CreateFileA(w.hooksLog.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(f, nullptr);
    bool changed = false;
    // Only the bytes appended since the last call are read, and only when they are fewer than 1
    // MiB.
    if (size != INVALID_FILE_SIZE && size > w.hooksRead && size - w.hooksRead < (1u << 20)) {
        std::string text(size - w.hooksRead, '\0');
        DWORD got = 0;
        SetFilePointer(f, (LONG)w.hooksRead, nullptr, FILE_BEGIN);
        if (ReadFile(f, &text[0], (DWORD)text.size(), &got, nullptr)) {
            text.resize(got);
            // Stops at the last newline so a line still being written waits for the next call:
            // with hooksRead 0 and the file "SetFlags FFFFFFFE 00000000\r\nBeg", 28 bytes are
            // consumed and "Beg" stays unread.
            size_t end = text.rfind('\n');
            if (end != std::string::npos) {
                w.hooksRead += end + 1;
                size_t start = 0;
                while (start <= end) {
                    size_t nl = text.find('\n', start);
                    std::string line = text.substr(start, nl - start);
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    unsigned a, x;
                    // Applies the AND mask, then the XOR mask: from flags 1, "SetFlags FFFFFFFE
                    // 00000000" gives (1 & 0xFFFFFFFE) ^ 0 = 0, which hides the OSD.
                    if (sscanf(line.c_str(), "SetFlags %x %x", &a, &x) == 2)
                        w.flags = (w.flags & a) ^ x;
                    if (!line.empty())
                        w.lastRequest = line;
                    start = nl + 1;
                    // Every consumed line, even an empty one, reports a change so that callers
                    // repaint.
                    changed = true;
                }
            }
        }
    } else if (size != INVALID_FILE_SIZE && size < w.hooksRead) {
        w.hooksRead = 0; // the record was started afresh
    }
    CloseHandle(f);
    return changed;
}

// The server's own values behind its tags, from the first running application.
std::string ServerValue(const Window& w, const std::string& name) {
    CKVOXArea a(w.area, w.areaSize, 0, GetTickCount());
    static const struct {
        const char* name;
        int kind;
    } tags[] = {{"FR", KVOX_VALUE_FRAMERATE},
                {"FRAMERATE", KVOX_VALUE_FRAMERATE},
                {"FRMIN", KVOX_VALUE_FRAMERATE_MIN},
                {"FRAVG", KVOX_VALUE_FRAMERATE_AVG},
                {"FRMAX", KVOX_VALUE_FRAMERATE_MAX},
                {"FR10L", KVOX_VALUE_FRAMERATE_1PERCENT_LOW},
                {"FR01L", KVOX_VALUE_FRAMERATE_01PERCENT_LOW}};
    char text[32];
    // Tags match by exact, case-sensitive name; values are rounded to whole numbers, so 59.6 shows
    // as 60.
    for (const auto& t : tags)
        if (name == t.name) {
            float v = a.GetForegroundApplicationValue(t.kind);
            if (v == kvox::NoValue)
                return "N/A";
            snprintf(text, sizeof(text), "%.0f", v);
            return text;
        }
    // Frame time in milliseconds is derived from the frame rate: 60 fps gives 1000 / 60 = 16.7.
    if (name == "FT" || name == "FRAMETIME") {
        float fps = a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE);
        if (fps == kvox::NoValue || fps <= 0)
            return "N/A";
        snprintf(text, sizeof(text), "%.1f", 1000.0f / fps);
        return text;
    }
    // An empty result means the name matched none of the tags above.
    return std::string();
}

// Escapes line breaks so a multi-line slot text prints on one stdout line: "a", newline, "b"
// prints as a\nb with a literal backslash.
std::string OneLine(const std::string& text) {
    std::string s;
    for (char c : text)
        s += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return s;
}

// Main thread: the timer moves the simulation and reports changed OSD slots.
void Tick(HWND wnd, Window& w) {
    DWORD now = GetTickCount();
    // The simulation advances first, so the slots read next reflect this tick.
    w.sim->Step(now);
    std::vector<KVOXSimSlot> slots = w.sim->ReadSlots();
    for (size_t k = 0; k < slots.size() && w.options->printOsd; k++) {
        // A slot that did not exist at the last tick is compared with a default-constructed slot.
        const KVOXSimSlot& was = k < w.shown.size() ? w.shown[k] : KVOXSimSlot();
        if (slots[k].owner == was.owner && slots[k].text == was.text)
            continue;
        // An empty owner is reported as a release.
        if (slots[k].owner.empty())
            printf("OSD slot %u released\n", (unsigned)k);
        else
            printf("OSD slot %u [%s]: %s\n", (unsigned)k, slots[k].owner.c_str(), OneLine(slots[k].text).c_str());
        fflush(stdout);
    }
    // The log is read on every tick, with or without a window, so the flags follow SetFlags
    // requests even when nothing is painted.
    bool changed = ReadHooksLog(w);
    for (size_t k = 0; k < slots.size(); k++)
        changed |= k >= w.shown.size() || slots[k].owner != w.shown[k].owner || slots[k].text != w.shown[k].text;
    w.shown = slots;
    // Unsigned subtraction keeps the elapsed time right across the tick counter's wrap; destroying
    // the timer window ends the message loop through WM_DESTROY.
    if (w.options->durationMs && now - w.launch >= w.options->durationMs) {
        DestroyWindow(wnd);
    } else if (w.options->window && (changed || now - w.lastPaint >= 500)) {
        // Statistics change once a second; repainting at the timer's pace would only flicker.
        w.lastPaint = now;
        InvalidateRect(wnd, nullptr, TRUE);
    }
}

void Paint(HWND wnd, Window& w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    // Uses the Courier New font made in main, or the stock fixed font when that font could not be
    // created.
    HGDIOBJ old = SelectObject(dc, w.font ? (HGDIOBJ)w.font : GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // Lines start 8 pixels down and are spaced two pixels beyond the font height.
    int y = 8, lh = tm.tmHeight + 2;
    auto line = [&](const std::string& s, COLORREF color) {
        SetTextColor(dc, color);
        TextOutA(dc, 8, y, s.c_str(), (int)s.size());
        y += lh;
    };
    SetBkMode(dc, TRANSPARENT);
    char head[128];
    DWORD v = w.options->config.version;
    // The high 16 bits of the version print as the major part and the low 16 bits as the minor
    // part.
    snprintf(head, sizeof(head), "Statistics server simulator  -  KVOXSharedMemoryV2 version %u.%u",
             (unsigned)(v >> 16), (unsigned)(v & 0xFFFF));
    line(head, RGB(0, 0, 0));
    y += lh / 2;
    line("3D applications", RGB(0, 0, 128));
    for (const std::string& s : w.sim->Describe())
        line("  " + s, RGB(0, 0, 0));
    y += lh / 2;
    line("OSD slots", RGB(0, 0, 128));
    bool any = false;
    for (size_t k = 0; k < w.shown.size(); k++) {
        if (w.shown[k].owner.empty())
            continue;
        any = true;
        line("  slot " + std::to_string(k) + "  [" + w.shown[k].owner + "]", RGB(0, 96, 0));
        // Bit 0 of the flags gates all rendering; owned slots are still listed while it is off.
        if (!(w.flags & 1)) {
            line("    (OSD hidden: the server's OSD flag is off)", RGB(96, 96, 96));
            continue;
        }
        // As a game would show it: the tag language drawn over a dark scene.
        RECT client;
        GetClientRect(wnd, &client);
        // The scene runs from just under the slot title to two lines plus 8 pixels above the
        // client bottom, which leaves room for the two footer lines: with a 15-pixel line, it
        // stops at bottom - 38.
        RECT scene = {16, y + 2, client.right - 16, client.bottom - 2 * lh - 8};
        HBRUSH dark = CreateSolidBrush(RGB(22, 26, 34));
        FillRect(dc, &scene, dark);
        DeleteObject(dark);
        // The callback hands tag names to ServerValue, which reads the live shared memory.
        OSD_RENDER_CONTEXT ctx = {dc,
                                  28,
                                  y + 10,
                                  18,
                                  RGB(255, 255, 255),
                                  w.shown[k].objects.data(),
                                  w.shown[k].objects.size(),
                                  [&w](const std::string& name) { return ServerValue(w, name); }};
        // Clipping keeps the rendered text inside the dark scene; SelectClipRgn takes a copy, so
        // the region can be deleted once the clip is cleared.
        HRGN clip = CreateRectRgnIndirect(&scene);
        SelectClipRgn(dc, clip);
        y += RenderOSDText(ctx, w.shown[k].text) + 20;
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
        // The font is selected again so the lines that follow use it, whatever the renderer left
        // selected.
        SelectObject(dc, w.font ? (HGDIOBJ)w.font : GetStockObject(ANSI_FIXED_FONT));
        // The next slot or the footer starts below the scene, even when the text was shorter.
        y = std::max(y, (int)scene.bottom + 4);
    }
    if (!any)
        line("  (no client owns a slot)", RGB(96, 96, 96));
    char flags[96];
    // Bit 2 set means the limiter is off, so flags 00000005 read as OSD on and frame-rate limiter
    // off.
    snprintf(flags, sizeof(flags), "Server flags %08X: OSD %s, frame-rate limiter %s", (unsigned)w.flags,
             (w.flags & 1) ? "on" : "off", (w.flags & 4) ? "off" : "on");
    line(flags, RGB(0, 0, 128));
    line("Last hook request: " + (w.lastRequest.empty() ? std::string("(none)") : w.lastRequest), RGB(0, 0, 128));
    SelectObject(dc, old);
    EndPaint(wnd, &ps);
}

LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The Window pointer arrives in lpCreateParams and is stored at WM_NCCREATE; messages before
    // that see null, hence the checks below.
    Window* w = (Window*)GetWindowLongPtrA(wnd, GWLP_USERDATA);
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrA(wnd, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lp)->lpCreateParams);
        break;
    case WM_TIMER:
        if (w)
            Tick(wnd, *w);
        return 0;
    // Both windows share one Window, so this message may reach the hidden named window and still
    // repaint the visible one; the log is read at once instead of at the next tick.
    case 0x8064: // a client changed the flags through the hook library: take them now
        if (w && ReadHooksLog(*w) && w->main)
            InvalidateRect(w->main, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        if (w) {
            Paint(wnd, *w);
            return 0;
        }
        // Without a Window, default processing validates the area.
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error = Parse(argc, argv, o);
    // "help" is Parse's sentinel, not an error: usage goes to stdout with exit 0, while real
    // errors print with the usage on stderr and exit 2.
    if (error == "help") {
        fputs(kUsage, stdout);
        return 0;
    }
    if (!error.empty()) {
        fprintf(stderr, "KVOX: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    // Install or uninstall takes precedence over /lang, and neither of them touches the shared
    // memory.
    if (o.install || o.uninstall)
        return Install(o.install);
    if (!o.language.empty())
        return RecordLanguage(o.language);

    CKVOXSimulation sim(o.config);
    size_t size = sim.AreaSize();
    // The mapping is backed by the paging file, and only the low 32 bits of the size are passed.
    CAutoHandle mapping(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)size, kvox::SharedMemoryName));
    // CreateFileMappingA opens an existing mapping of the same name and reports
    // ERROR_ALREADY_EXISTS, so an area owned by another server is refused instead of shared.
    if (!mapping.IsValid() || GetLastError() == ERROR_ALREADY_EXISTS) {
        fprintf(stderr, "KVOX: %s already exists or cannot be created: is another server running?\n",
                kvox::SharedMemoryName);
        return 1;
    }
    void* view = MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        fprintf(stderr, "KVOX: cannot map the area\n");
        return 1;
    }
    // Unmaps on every return from here on; it is declared after mapping, so it runs first and the
    // view goes before the handle is closed.
    struct Unmap {
        void* v;
        ~Unmap() { UnmapViewOfFile(v); }
    } unmap{view};
    Window w;
    w.sim = &sim;
    w.options = &o;
    w.launch = GetTickCount();
    w.area = (BYTE*)view;
    w.areaSize = size;
    {
        char exe[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::string dir(exe, n);
        // This path is beside this executable, while the hook library writes beside its own DLL,
        // so requests show up only when both sit in one folder.
        w.hooksLog = dir.substr(0, dir.find_last_of('\\') + 1) + "KVOXHooks.log";
    }
    // The area is initialised and stepped once before the first timer tick or any client message.
    sim.Init((BYTE*)view, w.launch);
    sim.Step(w.launch);
    DWORD v = o.config.version;
    printf("KVOX: serving version %u.%u, %u application(s), %u OSD slot(s), %u bytes\n", (unsigned)(v >> 16),
           (unsigned)(v & 0xFFFF), (unsigned)o.config.apps.size(), (unsigned)o.config.slots, (unsigned)size);
    fflush(stdout);

    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "KVOXSimulatorWindow";
    RegisterClassA(&wc);
    // A negative height asks for a character height of 13 units.
    w.font =
        CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier New");
    // Without a window, a hidden one still carries the timer and the server's name.
    HWND wnd = o.window
                   ? CreateWindowExA(0, wc.lpszClassName, "KVOX statistics server simulator", WS_OVERLAPPEDWINDOW, 0, 0,
                                     640, 720, nullptr, nullptr, inst, &w)
                   : CreateWindowExA(0, wc.lpszClassName, "KVOX", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, &w);
    // Without a display there are no top-level windows; a message-only one still keeps time.
    if (!wnd && !o.window)
        wnd = CreateWindowExA(0, wc.lpszClassName, "KVOX", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst, &w);
    if (!wnd) {
        fprintf(stderr, "KVOX: cannot create the window\n");
        return 1;
    }
    // Only the visible window is repainted by the flags message.
    w.main = o.window ? wnd : nullptr;
    // Clients find a running server by a top-level window titled "KVOX"; the visible window has
    // a longer title, so a hidden one carries the name (and receives the flags message).
    HWND named = o.window
                     ? CreateWindowExA(0, wc.lpszClassName, "KVOX", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, &w)
                     : nullptr;
    if (o.window)
        ShowWindow(wnd, SW_SHOWNOACTIVATE);
    // Fires every 100 ms on the timer-carrying window; Tick throttles the repaints.
    SetTimer(wnd, 1, 100, nullptr);
    MSG msg;
    // GetMessageA returns 0 on the quit posted by WM_DESTROY and -1 on failure, and either one
    // ends the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The hidden named window outlives the loop and is destroyed here, together with the font.
    if (named)
        DestroyWindow(named);
    if (w.font)
        DeleteObject(w.font);
    return 0;
}
