// From keyboard offsets to reports: the key table rows and the state machine over sequences of
// presses and releases.
#include "hotkeys/HotkeyKeyTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Collects every report in the order it arrives.
struct Recorder : IHotkeyReportSink {
    std::vector<DWORD> reports;
    void OnHotkeyReport(DWORD report) override { reports.push_back(report); }
};

constexpr UINT LCTRL = 0x1D, RCTRL = 0x9D, LSHIFT = 0x2A, LALT = 0x38, RALT = 0xB8, T = 0x14, Y = 0x15, A = 0x1E,
               DEL = 0xD3, PAD8 = 0x48;

struct Event {
    UINT offset;
    bool pressed;
};

// Uses a fresh state and sink on each call, so no held modifier carries over from one case to the
// next.
std::vector<DWORD> Feed(std::initializer_list<Event> events) {
    CHotkeyKeyState state;
    Recorder sink;
    for (const Event& e : events)
        state.OnKeyEvent(e.offset, e.pressed, sink);
    return sink.reports;
}

} // namespace

// Pad keys map to their Num Lock off keys without the extended flag, so 0x48 gives 0x26. The
// cursor block's 0xC8 gives 0x80026. Unmapped offsets, including 0x100 past the table, give 0.
TEST(HotkeyKeyTable, Rows) {
    const struct {
        UINT offset;
        DWORD key;
    } rows[] = {
        {0x1E, 'A'},     {0x02, '1'},     {0x0B, '0'},     {0x3B, 0x70},    {0x58, 0x7B}, {0x66, 0x7E}, // F15
        {0x47, 0x24},    {0x48, 0x26},    {0x4C, 0x0C},    {0x52, 0x2D},    {0x53, 0x2E}, // pad, Num Lock off form
        {0x37, 0x6A},    {0x4A, 0x6D},    {0x4E, 0x6B},                                   // pad * - +
        {0xC8, 0x80026}, {0xD3, 0x8002E}, {0xC7, 0x80024},                                // cursor block
        {0x9C, 0x8000D}, {0xB5, 0x8006F}, {0xB7, 0x8002C}, {0x45, 0x80090}, // pad Enter, /, PrtSc, Num Lock
        {0x9D, 0xA3},    {0xB8, 0xA5},    {0xDB, 0x5B},    {0xDD, 0x5D},    {0xC5, 0x13}, {0x1D, 0xA2},
        {0x2A, 0xA0},    {0x36, 0xA1},    {0x38, 0xA4},                  // modifiers
        {0x56, 0xE2},    {0x73, 0xC1},    {0x7B, 0x1D},    {0x7E, 0xC2}, // OEM keys
        {0x00, 0},       {0x54, 0},       {0xFF, 0},       {0x100, 0},   // not mapped
    };
    // The offset is streamed in hex, so a failing row is easy to find.
    for (const auto& r : rows)
        EXPECT_EQ(QvHotkeyKeyFromOffset(r.offset), r.key) << std::hex << r.offset;
}

// Each Feed runs while the array is being built. For the first case, Ctrl then T reports
// 0x20000|0x54 = 0x20054. Releasing T adds the release bit: 0x80000054. Releasing Ctrl reports the
// release bit with Ctrl's bit alone: 0x80020000.
TEST(HotkeyKeyState, Sequences) {
    const struct {
        const char* what;
        std::vector<DWORD> reports;
        std::vector<DWORD> expected;
    } cases[] = {
        {"Ctrl held, T pressed and released, Ctrl released",
         Feed({{LCTRL, true}, {T, true}, {T, false}, {LCTRL, false}}),
         {0x20054, 0x80000054, 0x80020000}},
        {"T then Ctrl: the late modifier adds nothing", Feed({{T, true}, {LCTRL, true}}), {0x54}},
        {"right Ctrl counts as Ctrl", Feed({{RCTRL, true}, {T, true}}), {0x20054}},
        {"Shift and both Alts", Feed({{LSHIFT, true}, {RALT, true}, {T, true}}), {0x50054}},
        {"pad 8 is UP without the extended flag", Feed({{PAD8, true}}), {0x26}},
        {"cursor Up is extended", Feed({{0xC8, true}}), {0x80026}},
        {"pad Enter", Feed({{0x9C, true}}), {0x8000D}},
        {"a held key reports once", Feed({{T, true}, {T, true}, {T, true}}), {0x54}},
        {"a second key replaces the first", Feed({{T, true}, {Y, true}, {T, false}}), {0x54, 0x59, 0x80000054}},
        {"unmapped offsets change nothing", Feed({{LCTRL, true}, {0x54, true}, {T, true}}), {0x20054}},
        {"after Ctrl+Alt+Delete the next key has no modifiers (their releases never come)",
         Feed({{LCTRL, true}, {LALT, true}, {DEL, true}, {A, true}}),
         {0xE002E, 0x41}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reports, c.expected) << c.what;
}

// Without Reset, T would report 0x20054. After Ctrl is forgotten it reports plain 0x54.
TEST(HotkeyKeyState, ResetForgetsHeldModifiers) {
    CHotkeyKeyState state;
    Recorder sink;
    state.OnKeyEvent(LCTRL, true, sink);
    state.Reset();
    state.OnKeyEvent(T, true, sink);
    EXPECT_EQ(sink.reports, std::vector<DWORD>({0x54}));
}
