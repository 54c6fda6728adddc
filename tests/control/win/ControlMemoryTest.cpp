// "CorvSharedMemory" end to end: the window side (controller, profile loader, emulated card) in
// this process, another program (CorvCtl.exe, built beside the tests) reading and writing the
// block and broadcasting "CorvCmdNotification".
#include "control/win/ControlMemoryLink.h"
#include "settings/Settings.h"
#include "tests/support/TempSettingsFolder.h"
#include "tests/tuning/FakeTuningHal.h"
#include "tests/tuning/ProfileFieldSamples.h"
#include "tuning/Profiles.h"
#include "win/WinHandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

using namespace QvControlMemory;

namespace {

// BinDir returns the executable's folder with its trailing separator by cutting after the last
// slash or backslash, so CorvCtl.exe is found beside the tests whatever the working directory is.
// If GetModuleFileNameA returns 0, npos + 1 wraps to 0 and the result is "".
std::string BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// code is the child's exit code, or -1 if it could not be started or the wait ended early. out is
// its combined standard output and error.
struct RunResult {
    long code;
    std::string out;
};

// CorvCtl.exe with the given operations; waits for it to end.
RunResult CorvCtl(const std::string& ops) {
    char dir[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // With a unique value of 0, GetTempFileNameA creates an empty file under a fresh name. That
    // file receives the child's output and is deleted afterwards.
    GetTempFileNameA(dir, "crv", 0, file);
    RunResult r = {-1, ""};
    {
        // The inheritable handle, together with TRUE for inheritance in CreateProcessA, lets the
        // child write this file as its standard output and error.
        SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
        CAutoHandle out(CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = out.Get();
        // The path is quoted so that a folder with spaces stays one argument. cmd must be a
        // writable buffer because CreateProcessA may modify the command line.
        std::string cmd = "\"" + BinDir() + "CorvCtl.exe\" " + ops;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
            return r;
        CAutoHandle process(pi.hProcess);
        // Only the process handle is needed for waiting and for the exit code, so the thread
        // handle is closed at once.
        CloseHandle(pi.hThread);
        // Our window must keep answering while the child runs: pump instead of blocking.
        for (;;) {
            // WAIT_OBJECT_0 means the child has ended, and WAIT_OBJECT_0 + 1 means input has
            // arrived for this thread. A 30 second timeout or a failure returns with code -1.
            DWORD w = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 30000, QS_ALLINPUT);
            if (w == WAIT_OBJECT_0)
                break;
            if (w != WAIT_OBJECT_0 + 1)
                return r;
            MSG msg;
            // Dispatching here lets the hidden window's procedure receive the broadcast the child
            // sends while it is still running.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.Get(), &code);
        r.code = static_cast<long>(code);
    }
    // The write and process handles were released when the block above ended. The file is reopened
    // for reading only after that.
    CAutoHandle f(
        CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    char buf[4096];
    DWORD n = 0;
    // A single read of at most 4096 bytes is made, and any further output is not read.
    if (f.IsValid() && ReadFile(f.Get(), buf, sizeof(buf), &n, nullptr))
        r.out.assign(buf, n);
    // The read handle is closed before DeleteFileA, because it was opened without delete sharing.
    f.Reset();
    DeleteFileA(file);
    // Removing '\r' turns CR LF line ends into '\n', so expectations such as "0\n120\n" compare
    // exactly.
    r.out.erase(std::remove(r.out.begin(), r.out.end(), '\r'), r.out.end());
    return r;
}

// Pumps messages until done() or the time limit.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 15000) {
    // The unsigned subtraction survives the tick counter wrapping. For example, a start of
    // 0xFFFFFF00 and a current tick of 0x100 give 0x200 ms elapsed.
    for (DWORD start = GetTickCount(); GetTickCount() - start < limitMs;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // done() is checked after each drain of the queue, so a condition met by a message just
        // dispatched is seen in the same pass.
        if (done())
            return true;
        // With no handles, this waits up to 50 ms for new input, so the loop sleeps instead of
        // spinning.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    // A last check catches a condition that became true during the final wait.
    return done();
}

class Window;
// The static window procedure reaches the live Window through g_window. A newly constructed Window
// replaces it, and a destroyed one clears it.
Window* g_window = nullptr;

// The main window's part: controller, profile loader and the control memory over an emulated card,
// plus a hidden top-level window that receives the broadcast.
class Window : public CQuorvaneTuningServices, public IQuorvaneProfileHost, public IQuorvaneProfileHardware {
public:
    // Members are initialised in declaration order. hal and model must stay above ctl, and ctl and
    // profiles above mem, because each is passed to the ones that follow.
    FakeTuningHal hal;
    FakeTuningModel model;
    CQuorvaneTuningController ctl{hal, model, *this};
    CQuorvaneProfiles profiles{*this, *this};
    std::vector<std::string> messages;
    // The first callback supplies the identification string that "?id0" reads back for a GPU
    // index. The second records each message text mem reports, which tests compare against
    // w.messages.
    CQuorvaneControlMemoryLink mem{ctl, hal, profiles,
                                   [](int gpu) { return "VEN_10DE&DEV_2204&GPU" + std::to_string(gpu); },
                                   [this](int, const char* text) { messages.push_back(text); }};
    HWND hwnd = nullptr;
    int publications = 0;

    // RegisterClassA's result is ignored: for every fixture after the first, the class already
    // exists and CreateWindowExA still finds it. Being top level, the window is among those a
    // broadcast reaches.
    Window() {
        g_window = this;
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QvCtrlMemTest";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance,
                               nullptr);
    }
    ~Window() override {
        DestroyWindow(hwnd);
        g_window = nullptr;
    }
    // The function-local static registers the message name once. Registering the same name gives
    // this process and the other program the same id. Only that message reaches mem, and only
    // while a Window exists.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        static UINT notification = RegisterWindowMessageA("CorvCmdNotification");
        if (m == notification && g_window) {
            g_window->mem.OnNotification();
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }

    // CQuorvaneTuningServices
    BOOL LoadProfileAllGpus(LPCSTR section, BOOL apply) override {
        // Profile loads requested through the services go to the loader for all GPUs, passing
        // apply through with nullptr and FALSE for the rest.
        return profiles.LoadProfileAllGpus(section, apply, nullptr, FALSE);
    }
    // Apart from loading, republishing and ExpandPathMacros returning its input unchanged, the
    // services do nothing or return fixed values.
    void SaveProfileAllGpus(LPCSTR, BOOL) override {}
    void SaveProfileSlot(int, BOOL) override {}
    BOOL IsSlotSaved(int) override { return FALSE; }
    void CaptureDefaults() override {}
    BOOL CaptureGpuVoltageDefaults() override { return TRUE; }
    BOOL StopMonitoringTimer() override { return FALSE; }
    void StartMonitoringTimer() override {}
    void RefreshControls() override {}
    void Notify(const std::string&) override {}
    void ShowWindow(BOOL) override {}
    void OpenDialog(QUORVANE_WND_DIALOG, int) override {}
    void ReevaluateAutoProfiles() override {}
    // Republishing on request keeps the block in step with the controller after it changes the
    // card.
    void RepublishSharedMemory() override {
        publications++;
        mem.Republish();
    }
    std::string ExpandPathMacros(const std::string& text) override { return text; }
    void StartExternalApplication(const std::string&, const std::string&, int) override {}
    void Sleep(DWORD) override {}
    BOOL IsCtrlHeld() override { return FALSE; }

    // IQuorvaneProfileHost, as the main window answers it
    CQuorvaneContext& GetWindowContext() override { return ctl.Context(); }
    // The host answers come from ctl, so the profile loader reads and writes the same context, fan
    // selection and link state that the controller holds.
    int GetWindowGpu() override { return ctl.GetCurrentGpu(); }
    void FillContextFromHardware(CQuorvaneContext& context) override { ctl.FillContextFromHardware(context); }
    BOOL IsShaderClockLinked() override { return ctl.IsShaderClockLinked(); }
    BOOL IsThermalLimitLinked() override { return ctl.IsThermalLimitLinked(); }
    BOOL IsFanSyncEnabled() override { return ctl.GetFanSync(); }
    void SetFanSync(BOOL enable) override { ctl.SetFanSyncFromProfile(enable); }
    int GetCurrentFan() override { return ctl.GetCurrentFan(); }
    void SetCurrentFan(int fan) override { ctl.SetCurrentFanFromProfile(fan); }
    DWORD GetProfileContents() override { return ctl.GetProfileContents(); }
    void OnProfileLoaded(CQuorvaneContext& context, BOOL apply) override { ctl.OnProfileLoaded(context, apply); }
    void OnLimitsLoaded(CQuorvaneContext& context) override { ctl.OnLimitsLoaded(context); }
    void SetApplying(BOOL) override {}
    void OnMultiGpuProfilesLoaded() override { ctl.OnMultiGpuProfilesLoaded(); }
    void SaveMonitoringSettings(const char*) override {}
    void OnMonitoringSettingsLoaded(const char*) override {}
    void OnProfileSlotSaved(int) override {}

    // IQuorvaneProfileHardware
    int GetGpuCount() override { return hal.GetGpuCount(); }
    // The GPU count, GPU selection and the fixed-offset curve check come from the emulated card.
    // The multi-GPU hooks do nothing.
    void SelectGpu(int index) override { hal.SelectGpu(index); }
    void PreLoadMultiGpuProfiles() override {}
    void PostLoadMultiGpuProfiles() override {}
    BOOL IsFixedFrequencyOffset(const QV_VF_CURVE& curve) override { return hal.IsFixedFrequencyOffset(curve); }
    BOOL IsCaptureDefaultsRequested() override { return FALSE; }
};

class ControlMemory : public ::testing::Test {
protected:
    // settings is declared before w, so it is built before the window's logic reads it and
    // destroyed after the window.
    CTempSettingsFolder settings; // what the window's logic reads and writes
    Window w;

    void SetUp() override {
        ASSERT_NE(w.hwnd, nullptr);
        // The last two numbers are the minimum and maximum that the layout test reads back (power
        // limit 50 to 150, for example). Controls not listed stay unsupported, and their flag bits
        // stay clear.
        w.hal.Supported(QV_CONTROL_MEMORY_CLOCK, 7000000, 7000000, 6000000, 8000000);
        w.hal.Supported(QV_CONTROL_CORE_CLOCK_BOOST, 0, 0, -200000, 300000);
        w.hal.Supported(QV_CONTROL_POWER_LIMIT, 100, 100, 50, 150);
        w.hal.Supported(QV_CONTROL_THERMAL_LIMIT, 83, 83, 65, 90);
        w.ctl.SelectGpu(0, FALSE);
        // Enable followed by Republish creates the block, so it exists before any child reads it.
        w.mem.Enable(TRUE);
        w.mem.Republish();
        ASSERT_TRUE(w.mem.Memory().IsOpen());
        // The log is cleared so that it shows only card calls made by the test itself.
        w.hal.log.clear();
    }
    // The block is closed after every test, because a mapping still held elsewhere is not adopted
    // by a new instance, as the last ControlMemory test shows.
    void TearDown() override { w.mem.Memory().Close(); }

    // Another program writes ops plus the command, broadcasts, and we wait for the command to go.
    void Command(const std::string& ops, DWORD command) {
        char cmd[32];
        // The command is written into the header value at offset 32, the one "?h32" reads.
        // "notify" then broadcasts.
        snprintf(cmd, sizeof(cmd), "h32=0x%X", static_cast<unsigned>(command));
        ASSERT_EQ(CorvCtl(ops + " " + cmd + " notify").code, 0);
        // A command counts as handled once its field reads 0 again. The broadcast is only
        // dispatched while PumpUntil drains messages.
        ASSERT_TRUE(PumpUntil([&] { return w.mem.Memory().ReadCommand() == 0; })) << "command not handled";
    }
    // A failing run reports the child's output but does not stop the test.
    std::string Read(const std::string& ops) {
        RunResult r = CorvCtl(ops);
        EXPECT_EQ(r.code, 0) << r.out;
        return r.out;
    }
    // Card reads the emulated card's value, not the window's context, so it shows what actually
    // reached the hardware.
    LONG Card(QUORVANE_CONTROL_ID id) { return w.hal.c[id].nPending; }
};

// The block's fields as a separate reader sees them after publication.
TEST_F(ControlMemory, LayoutSeenByAnotherProgram) {
    // Each "?h<offset>" reads a header value, and each "?e<gpu>.<offset>" reads a value from one
    // GPU's entry.
    std::istringstream in(Read("?h0 ?h4 ?h8 ?h12 ?h16 ?h20 ?h24 ?h32 ?e0.0 ?e0.36 ?e0.40 ?e0.44 ?e0.48 ?e0.172 ?e0.176 "
                               "?e0.180 ?e0.188 ?e0.192 ?e0.220 ?id0"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.find_last_not_of("\r") + 1));
    // The values come in query order. The header size of 36 is nine 4-byte values, then come one
    // entry of 3760 bytes, master GPU 0, the master flags, and command 0. The flags are cast to
    // LONG because the top bit prints as a negative number: 0x80002C04 gives -2147472380.
    std::vector<std::string> expected = {std::to_string(0x436F7276), std::to_string(0x00020003), "36", "1", "3760", "0",
                                         std::to_string(MASTER_LINK | MASTER_SYNC | MASTER_LINK_THERMAL), "0",
                                         // flags: similar, memory clock, power limit, core clock offset, thermal limit
                                         std::to_string(static_cast<LONG>(0x80000000u | 0x4 | 0x400 | 0x800 | 0x2000)),
                                         "7000000", "6000000", "8000000",
                                         "7000000",          // memory clock: current, min, max, default
                                         "100", "50", "150", // power limit
                                         "0", "-200000",     // core clock offset: current, min
                                         "83", "VEN_10DE&DEV_2204&GPU0"};
    EXPECT_EQ(lines, expected);
}

// The main path: another program changes the power limit and the core clock offset; the card
// takes them, the command is cleared and the block shows the card's new state.
TEST_F(ControlMemory, AnotherProgramAppliesPowerLimitAndClockOffset) {
    // Both values lie within the supported ranges: 120 within 50 to 150, and -50000 within -200000
    // to 300000.
    Command("e0.172=120 e0.188=-50000", CMD_LOAD_APPLY);
    EXPECT_EQ(Card(QV_CONTROL_POWER_LIMIT), 120);
    EXPECT_EQ(Card(QV_CONTROL_CORE_CLOCK_BOOST), -50000);
    // The cleared command and the new card values read back together.
    EXPECT_EQ(Read("?h32 ?e0.172 ?e0.188"), "0\n120\n-50000\n");
    EXPECT_EQ(w.messages, std::vector<std::string>{"External profile applied"});
}

TEST_F(ControlMemory, LoadWithoutApplyLeavesTheCardAloneAndRepublishes) {
    // CMD_LOAD fills the context with 130 but leaves the card at 100. The block is then
    // republished from the card.
    Command("e0.172=130", CMD_LOAD);
    EXPECT_EQ(w.ctl.Context().powerLimit.nPending, 130);
    EXPECT_EQ(Card(QV_CONTROL_POWER_LIMIT), 100);
    EXPECT_EQ(Read("?e0.172"), "100\n") << "the block shows the card again";
    EXPECT_EQ(w.messages, std::vector<std::string>{"External profile loaded"});
}

TEST_F(ControlMemory, RereadAndPublishFollowTheHardware) {
    Command("e0.172=130", CMD_LOAD);
    // Writing hal directly stands for a change the window did not make.
    w.hal.c[QV_CONTROL_CORE_CLOCK_BOOST].nPending = 75000; // changed behind the window's back
    w.hal.c[QV_CONTROL_POWER_LIMIT].nPending = 95;
    // CMD_REREAD picks up the core clock offset but not the power limit.
    Command("", CMD_REREAD);
    EXPECT_EQ(w.ctl.Context().coreClockBoost.nPending, 75000);
    // Only the clocks and the curve are read again: the loaded power limit waits for an apply.
    EXPECT_EQ(w.ctl.Context().powerLimit.nPending, 130);
    // ApplyFromOutside pushes the context's loaded power limit to the card, replacing 95 with 130.
    w.ctl.ApplyFromOutside();
    EXPECT_EQ(Card(QV_CONTROL_POWER_LIMIT), 130);
    // CMD_PUBLISH refreshes the block, so both new values read back.
    Command("", CMD_PUBLISH);
    EXPECT_EQ(Read("?e0.188 ?e0.172"), "75000\n130\n");
}

// A writer is another program: out-of-range values, a forged header and unknown commands must not
// reach the card.
TEST_F(ControlMemory, HostileWriterIsRefused) {
    // 1000 is above the maximum of 150, and -9999999 is below -200000. The card keeps its values
    // of 100 and 0.
    Command("e0.172=1000 e0.188=-9999999", CMD_LOAD_APPLY);
    EXPECT_EQ(Card(QV_CONTROL_POWER_LIMIT), 100);
    EXPECT_EQ(Card(QV_CONTROL_CORE_CLOCK_BOOST), 0);

    // An entry count beyond the block: nothing is read from it.
    Command("e0.172=120 h12=500", CMD_LOAD_APPLY);
    EXPECT_EQ(Card(QV_CONTROL_POWER_LIMIT), 100);
    Command("e0.172=120 h16=4000", CMD_LOAD_APPLY);
    EXPECT_EQ(Card(QV_CONTROL_POWER_LIMIT), 100);

    // An unknown command is left for whoever understands it.
    w.hal.log.clear();
    ASSERT_EQ(CorvCtl("h32=0xAB0009 notify").code, 0);
    // A condition that never holds simply gives the window 300 ms to react.
    PumpUntil([] { return false; }, 300);
    // The command field keeps the value, so it was not cleared.
    EXPECT_EQ(Read("?h32"), std::to_string(0xAB0009) + "\n");
    EXPECT_TRUE(w.hal.log.empty()) << w.hal.Log();
}

TEST_F(ControlMemory, IgnoredWhileDisabled) {
    w.mem.Enable(FALSE);
    ASSERT_EQ(CorvCtl("e0.172=120 h32=0xAB0001 notify").code, 0);
    PumpUntil([] { return false; }, 300);
    // The raw value written above reads back as CMD_LOAD_APPLY, still in the field, because a
    // disabled link neither handles nor clears it.
    EXPECT_EQ(Read("?h32"), std::to_string(CMD_LOAD_APPLY) + "\n");
    EXPECT_EQ(Card(QV_CONTROL_POWER_LIMIT), 100);
}

// With two GPUs, a load whose header names GPU 1 selects it in the window first; each GPU takes
// the value of its own entry.
TEST_F(ControlMemory, MasterGpuSwitch) {
    // Closing first lets the next Republish build the block anew with two GPUs.
    w.mem.Memory().Close();
    w.hal.gpuCount = 2;
    w.hal.similar = false;
    w.mem.Republish();
    // h20 names GPU 1 as the master.
    Command("h20=1 e0.172=110 e1.172=120", CMD_LOAD_APPLY);
    EXPECT_EQ(w.ctl.GetCurrentGpu(), 1);
    // GPU 1's value of 120 reaches the card before GPU 0's value of 110.
    EXPECT_EQ(w.hal.Log().find("Power(120)") < w.hal.Log().find("Power(110)"), true) << w.hal.Log();
    EXPECT_EQ(Read("?h20"), "1\n");
}

TEST_F(ControlMemory, MasterFlagsToggleTheButtons) {
    // A const reference is used, so each check sees the state after the latest command.
    const QUORVANE_TUNING_STATE& state = w.ctl.Tuner().StateConst();
    // 0 clears every master flag. The link stays on because no shader clock is supported.
    Command("h24=0", CMD_LOAD);
    EXPECT_FALSE(state.sync);
    EXPECT_FALSE(state.linkThermal);
    EXPECT_TRUE(state.link) << "no shader clock: the link button is not touched";
    // 6 sets the two bits that turn sync and the thermal link back on.
    Command("h24=6", CMD_LOAD);
    EXPECT_TRUE(state.sync);
    EXPECT_TRUE(state.linkThermal);
}

TEST_F(ControlMemory, ClosedBlockReadsDeadAndAnExistingBlockIsNotTaken) {
    // A read-only handle opened by name, as another program would open it, keeps the mapping alive
    // after the window closes its own handle.
    CAutoHandle other(OpenFileMappingA(FILE_MAP_READ, FALSE, "CorvSharedMemory"));
    ASSERT_TRUE(other.IsValid());
    const BYTE* view = static_cast<const BYTE*>(MapViewOfFile(other.Get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    w.mem.Memory().Close();
    DWORD signature;
    // After Close, the first four bytes hold SIGNATURE_CLOSED, so a reader that still has the view
    // can see the block is no longer live.
    memcpy(&signature, view, 4);
    EXPECT_EQ(signature, SIGNATURE_CLOSED);
    // Our reader still holds the mapping: a new instance must not adopt it.
    CQuorvaneControlMemory second;
    second.Enable(TRUE);
    // Open fails because the named mapping is still held through other.
    EXPECT_FALSE(second.Open(1));
    UnmapViewOfFile(view);
}

// The requested-value reader on a block built here: flag bits, links hiding keys, the curve.
TEST(ControlMemoryReader, KeysFollowFlagsAndLinks) {
    // The block is zero-filled and sized for one entry. The entry is written just past HEADER_SIZE
    // bytes.
    std::vector<BYTE> block(BlockSize(1), 0);
    CQuorvaneContext ctx;
    ctx.shaderClock = {TRUE, FALSE, 900, 500, 1000, 0, 800, 0};
    ctx.thermalLimit = {TRUE, FALSE, 83, 65, 90, 0, 70, 0};
    ctx.bFanSupported = TRUE;
    ctx.fans[1] = {0, 100, 0, 40, FALSE, TRUE};
    ctx.bCurveSupported = TRUE;
    VOLTAGE_FREQUENCY_CURVE_DESC& c = ctx.curveApplied.desc;
    c.dwPointCount = 2;
    c.points[0] = {700.0f, 1200.0f, -15.5f};
    c.points[1] = {800.0f, 1500.0f, 30.0f};
    c.dwPowerTupleCount = 1;
    c.powerTuples[0] = {90.0f, 1, -45.0f, 5};
    // The decoded curve later reports 4 thermal tuples, so the writer caps the count of 9 at the
    // table's size.
    c.dwThermalTupleCount = 9; // more than the table holds
    GPU_STATE gpu = {&ctx, FALSE, 1, "id"};
    WriteEntry(block.data() + HEADER_SIZE, gpu, TRUE);
    // Nine values give offsets 0 to 32: the signature, the version, the header size, an entry
    // count of 1 and the entry size. Zeros follow for the master GPU, the master flags, an unused
    // value and the command.
    DWORD header[] = {SIGNATURE, VERSION, HEADER_SIZE, 1, ENTRY_SIZE, 0, 0, 0, 0};
    memcpy(block.data(), header, sizeof(header));

    // A refused key becomes "-", so absence and a value compare as one string.
    auto key = [&](const char* k) {
        std::string v;
        return ReadRequestedKey(block.data(), block.size(), 0, k, v) ? v : std::string("-");
    };
    EXPECT_EQ(key("Format"), "2");
    EXPECT_EQ(key("ShaderClk"), "800");
    EXPECT_EQ(key("ThermalLimit"), "70");
    EXPECT_EQ(key("FanSpeed"), "40") << "the current fan";
    EXPECT_EQ(key("FanMode"), "1");
    // Core clock and power limit were never marked supported in ctx, so their flag bits are clear
    // and no key is offered.
    EXPECT_EQ(key("CoreClk"), "-") << "flag clear";
    EXPECT_EQ(key("PowerLimit"), "-");

    QV_VF_CURVE back;
    ASSERT_TRUE(DecodeVFCurve(key("VFCurve").c_str(), back));
    EXPECT_EQ(back.desc.dwPointCount, 2u);
    EXPECT_FLOAT_EQ(back.desc.points[0].fFrequencyOffset, -15.5f);
    EXPECT_FLOAT_EQ(back.desc.points[1].fFrequency, 1500.0f);
    EXPECT_FLOAT_EQ(back.desc.powerTuples[0].fThreshold, 90.0f);
    EXPECT_FLOAT_EQ(back.desc.powerTuples[0].fFrequencyOffset, -45.0f);
    EXPECT_EQ(back.desc.powerTuples[0].dwHysteresis, 5u);
    EXPECT_EQ(back.desc.dwThermalTupleCount, 4u);

    // With the link bits set, the linked shader clock and thermal limit keys disappear, while
    // FanSpeed stays.
    block[OFS_MASTER_FLAGS] = MASTER_LINK | MASTER_LINK_THERMAL;
    EXPECT_EQ(key("ShaderClk"), "-");
    EXPECT_EQ(key("ThermalLimit"), "-");
    EXPECT_EQ(key("FanSpeed"), "40");

    std::string v;
    EXPECT_FALSE(ReadRequestedKey(block.data(), block.size(), 1, "Format", v)) << "GPU beyond the entry count";
    // Changing one signature byte makes every read fail.
    block[OFS_SIGNATURE] = 0xAD;
    EXPECT_FALSE(ReadRequestedKey(block.data(), block.size(), 0, "Format", v));
}

// Every field of the profile table: alone on a card, published and taken back through the
// profile loader as another program's request, with no other key offered; and all together, each
// read back from a place of its own.
TEST(ControlMemoryReader, EveryProfileFieldReachesTheLoader) {
    // This host gives the loader its own separate window context, a single GPU and otherwise fixed
    // answers, so only the shared-memory reader supplies values.
    struct Host : IQuorvaneProfileHost, IQuorvaneProfileHardware {
        CQuorvaneContext window;
        CQuorvaneContext& GetWindowContext() override { return window; }
        int GetWindowGpu() override { return 0; }
        void FillContextFromHardware(CQuorvaneContext&) override {}
        BOOL IsShaderClockLinked() override { return FALSE; }
        BOOL IsThermalLimitLinked() override { return FALSE; }
        BOOL IsFanSyncEnabled() override { return FALSE; }
        void SetFanSync(BOOL) override {}
        int GetCurrentFan() override { return 0; }
        void SetCurrentFan(int) override {}
        DWORD GetProfileContents() override { return 1; }
        void OnProfileLoaded(CQuorvaneContext&, BOOL) override {}
        void OnLimitsLoaded(CQuorvaneContext&) override {}
        void SetApplying(BOOL) override {}
        void OnMultiGpuProfilesLoaded() override {}
        void SaveMonitoringSettings(const char*) override {}
        void OnMonitoringSettingsLoaded(const char*) override {}
        void OnProfileSlotSaved(int) override {}
        int GetGpuCount() override { return 1; }
        void SelectGpu(int) override {}
        void PreLoadMultiGpuProfiles() override {}
        void PostLoadMultiGpuProfiles() override {}
        BOOL IsFixedFrequencyOffset(const QV_VF_CURVE&) override { return FALSE; }
        BOOL IsCaptureDefaultsRequested() override { return FALSE; }
    } host;
    CQuorvaneProfiles profiles(host, host);

    std::vector<BYTE> block(BlockSize(1), 0);
    DWORD header[] = {SIGNATURE, VERSION, HEADER_SIZE, 1, ENTRY_SIZE, 0, 0, 0, 0};
    memcpy(block.data(), header, sizeof(header));
    // publish overwrites entry 0 each time, so one field's sample replaces the one before.
    auto publish = [&](const CQuorvaneContext& ctx) {
        GPU_STATE gpu = {&ctx, FALSE, 0, "id"};
        WriteEntry(block.data() + HEADER_SIZE, gpu, TRUE);
    };
    auto read = [&](const char* key) {
        std::string value;
        return ReadRequestedKey(block.data(), block.size(), 0, key, value) ? value : std::string("(none)");
    };
    // A control field is tested through its pointer-to-member's bSupported. Curve and fan fields
    // use the context-wide flags, and any other kind counts as unused.
    auto uses = [](const CQuorvaneContext& ctx, const QV_PROFILE_FIELD& field) {
        switch (field.kind) {
        case QV_PROFILE_FIELD_CONTROL:
            return (ctx.*field.pControl).bSupported != FALSE;
        case QV_PROFILE_FIELD_CURVE:
            return ctx.bCurveSupported != FALSE;
        case QV_PROFILE_FIELD_FAN_MODE:
        case QV_PROFILE_FIELD_FAN_SPEED:
            return ctx.bFanSupported != FALSE;
        }
        return false;
    };
    // The reader is global and points at this local vector, so it must be reset before the test
    // returns.
    SetSharedMemoryProfileReader(
        [](void* context, const char* key, std::string& value) {
            const std::vector<BYTE>& b = *static_cast<const std::vector<BYTE>*>(context);
            return ReadRequestedKey(b.data(), b.size(), 0, key, value);
        },
        &block);

    // Each field is published alone and loaded into a fresh context through the shared-memory
    // section. Every field the published context does not support must offer no key.
    for (const QV_PROFILE_FIELD& field : QvProfileFields()) {
        SCOPED_TRACE(field.lpKey);
        CQuorvaneContext published = profile_samples::ContextFor(field);
        profile_samples::Apply(published, field);
        publish(published);
        CQuorvaneContext loaded = profile_samples::ContextFor(field);
        EXPECT_TRUE(profiles.LoadProfile(&loaded, g_lpSharedMemoryProfileSection, FALSE, nullptr, FALSE));
        profile_samples::ExpectLoaded(loaded, field);
        for (const QV_PROFILE_FIELD& other : QvProfileFields())
            if (!uses(published, other))
                EXPECT_EQ(read(other.lpKey), "(none)") << other.lpKey;
    }

    // Each field's sample is derived from its index, so the values differ and a key read from
    // another field's place would not match.
    CQuorvaneContext all;
    std::vector<std::string> texts;
    for (const QV_PROFILE_FIELD& field : QvProfileFields()) {
        profile_samples::Support(all, field);
        texts.push_back(profile_samples::Apply(all, field, static_cast<int>(texts.size())));
    }
    publish(all);
    for (size_t i = 0; i < texts.size(); i++)
        EXPECT_EQ(read(QvProfileFields()[i].lpKey), texts[i]) << QvProfileFields()[i].lpKey;
    // Clearing the reader keeps later profile loads from reaching this vector after it is gone.
    SetSharedMemoryProfileReader(nullptr, nullptr);
}

} // namespace
