/*
 * Gives each app test a TestApp built over a FakeHAL, both of which log the calls they stand in
 * for as strings that tests compare. SetUp makes a fresh installation folder under the temp path
 * holding a default skin, routes every message box to OnBox and then points the app at that
 * folder. TearDown shuts the app down, unhooks the boxes, resets localization and deletes the
 * folder. Boxes are recorded and answered in turn from answers_, or with IDOK once it is empty.
 * StandInWindow plays an already running copy of the program for tests that need one.
 */
#pragma once
// A CQuorvaneApp with its outside modules stood in, a GPU stand-in, a temporary installation
// folder and a recorder of message boxes.
#include "LocalizationManager.h"
#include "app/QuorvaneApp.h"
#include "app/QuorvaneWnd.h"
#include "win/MessageBoxSeam.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// One message box as the app asked for it, so tests can check its text, caption and button flags.
struct RecordedBox {
    std::string text, caption;
    UINT type;
};

// Stands in for the hardware: GPUs with registers and I2C devices; I2C reads of unknown places
// fail, registers read 0 there (as the library does).
class FakeHAL : public CQuorvaneHAL {
public:
    // SelectGpu accepts indexes 0 to gpuCount-1; selected is the GPU that register calls and
    // SetClockLimits act on.
    int gpuCount = 1;
    // I2CGetBusNum reports this many buses for any GPU.
    int buses = 2;
    int selected = 0;
    bool raiseRebootOnInit = false;
    bool emulator = false;
    int inits = 0;
    // Side effects in order, as strings such as "WriteRegister0,1000,5", with numbers in
    // upper-case hex without leading zeros.
    std::vector<std::string> calls;
    std::map<int, std::map<DWORD, DWORD>> registers; // per GPU
    // Example key: bus 1, device 0x50, register 0x10 gives 0x15010.
    std::map<DWORD, BYTE> i2c;                       // bus << 16 | device << 8 | register
    std::vector<BOOL> initStartedFlags;              // m_bStartedAtSystemStartup at each Init
    // Each Init's flags, reporting and driver arguments in decimal, as "3,1,0".
    std::vector<std::string> initArgs;
    bool clockLimitsOk = true;
    // Values for GetProperty keyed "name|parameters"; null parameters look up "name|".
    std::map<std::string, std::string> properties;
    // Holds the text GetHardwareString returns, so its pointer stays good until the next call.
    mutable std::string hardwareString;

    // Always succeeds; with raiseRebootOnInit it also sets the base's m_bRebootRecommended.
    BOOL Init(DWORD flags, BOOL reporting, BOOL driver) override {
        inits++;
        initStartedFlags.push_back(m_bStartedAtSystemStartup);
        initArgs.push_back(std::to_string(flags) + "," + std::to_string(reporting) + "," + std::to_string(driver));
        if (raiseRebootOnInit)
            m_bRebootRecommended = TRUE;
        return TRUE;
    }
    void Uninit() override {}
    void EnableEmulator(BOOL enable) override { emulator = enable; }
    BOOL BuildEmulator() override {
        calls.push_back("BuildEmulator");
        return TRUE;
    }
    // Logs the selected GPU and the flag, as "SetClockLimits1,1", and returns clockLimitsOk so
    // tests can make it fail.
    BOOL SetClockLimits(BOOL extend) override {
        calls.push_back("SetClockLimits" + std::to_string(GetSelectedGpu()) + "," + std::to_string(extend));
        return clockLimitsOk;
    }
    int GetGpuCount() const override { return gpuCount; }
    // An index out of range fails and leaves the selection as it was.
    BOOL SelectGpu(int index) override {
        if (index < 0 || index >= gpuCount)
            return FALSE;
        selected = index;
        return TRUE;
    }
    int GetSelectedGpu() const override { return selected; }
    // Form 1 gives a PCI-style id holding the index; any other form gives "GPU<index>".
    LPCSTR GetHardwareString(int index, DWORD form) const override {
        hardwareString = form == 1
                             ? "VEN_10DE&DEV_000" + std::to_string(index) + "&SUBSYS_00000000&REV_00&BUS_1&DEV_0&FN_0"
                             : "GPU" + std::to_string(index);
        return hardwareString.c_str();
    }
    // Registers never written read 0 on every GPU.
    DWORD ReadRegisterUlong(DWORD offset) override {
        auto& regs = registers[selected];
        auto it = regs.find(offset);
        return it == regs.end() ? 0 : it->second;
    }
    BOOL WriteRegisterUlong(DWORD offset, DWORD value) override {
        calls.push_back("WriteRegister" + std::to_string(selected) + "," + Hex(offset) + "," + Hex(value));
        registers[selected][offset] = value;
        return TRUE;
    }
    DWORD I2CGetBusNum(int) const override { return DWORD(buses); }
    // The register wraps within one byte, so 2 bytes read at 0xFF come from 0xFF and 0x00. The
    // first missing byte fails the read, after the earlier bytes are already in the buffer.
    BOOL I2CRead(DWORD bus, DWORD device, DWORD reg, BYTE* buffer, DWORD size) override {
        for (DWORD i = 0; i < size; i++) {
            auto it = i2c.find(bus << 16 | device << 8 | ((reg + i) & 0xFF));
            if (it == i2c.end())
                return FALSE;
            buffer[i] = it->second;
        }
        return TRUE;
    }
    // Stores the bytes under the keys I2CRead uses, so a later read sees them, and logs them run
    // together: 0x01, 0xAB give "1AB".
    BOOL I2CWrite(DWORD bus, DWORD device, DWORD reg, const BYTE* buffer, DWORD size) override {
        std::string bytes;
        for (DWORD i = 0; i < size; i++) {
            i2c[bus << 16 | device << 8 | ((reg + i) & 0xFF)] = buffer[i];
            bytes += Hex(buffer[i]);
        }
        calls.push_back("I2CWrite" + Hex(bus) + "," + Hex(device) + "," + Hex(reg) + "," + bytes);
        return TRUE;
    }
    // Fails when the value and its terminator do not fit: a 5-character value needs size 6 or
    // more.
    BOOL GetProperty(LPCSTR name, LPCSTR parameters, LPSTR value, DWORD size) override {
        auto it = properties.find(std::string(name) + "|" + (parameters ? parameters : ""));
        if (it == properties.end() || it->second.size() >= size)
            return FALSE;
        memcpy(value, it->second.c_str(), it->second.size() + 1);
        return TRUE;
    }
    BOOL SetProperty(LPCSTR name, LPCSTR parameters) override {
        calls.push_back(std::string("SetProperty") + name + "|" + parameters);
        return TRUE;
    }
    // Upper-case hex without leading zeros: 255 gives "FF", 0 gives "0".
    static std::string Hex(DWORD v) {
        char text[16];
        snprintf(text, sizeof(text), "%X", unsigned(v));
        return text;
    }
};

// Outside modules become switches and call logs. The main window, skin preview and clipboard still
// reach the base code through their overrides, and skins do too when realSkins is set.
class TestApp : public CQuorvaneApp {
public:
    explicit TestApp(CQuorvaneHAL& hal) : CQuorvaneApp(hal) {}

    bool modelDatabaseOk = true;
    std::string modelPassword;
    bool skinSupported = true;
    int mainWindowFailures = 0; // creations that fail before one succeeds (-1: all)
    int mainWindowCreations = 0;
    bool taskScheduler = false;
    std::vector<std::string> calls;
    std::string clipboard;
    std::vector<std::string> skinLoads; // file names tried
    bool realSkins = false;             // load skins with the engine instead of the stand-in

protected:
    // modelDatabaseOk decides the result, so tests can make opening the model database fail.
    BOOL OpenModelDatabase() override {
        calls.push_back("OpenModelDatabase");
        return modelDatabaseOk;
    }
    std::string GetModelDatabasePassword() override { return modelPassword; }
    BOOL ScrambleModelDatabase(BOOL encrypt) override {
        calls.push_back(encrypt ? "Scramble" : "Unscramble");
        return TRUE;
    }
    // A skin loads when its file exists and is not empty.
    BOOL LoadSkin(const std::string& path) override {
        // Logs only the name after the last backslash; a path without one is logged whole.
        skinLoads.push_back(path.substr(path.find_last_of('\\') + 1));
        if (realSkins)
            return CQuorvaneApp::LoadSkin(path);
        // Without realSkins a skin loads when its file opens and has at least one byte.
        std::ifstream f(path, std::ios::binary);
        return f.good() && f.peek() != std::ifstream::traits_type::eof();
    }
    BOOL IsSkinFormatSupported() override { return skinSupported; }
    // Logs the file name and mode, then always fails with "font.ttf" as the error.
    BOOL CompileSkin(const std::string& path, int mode, std::string& error) override {
        calls.push_back("CompileSkin " + path.substr(path.find_last_of('\\') + 1) + " " + std::to_string(mode));
        error = "font.ttf";
        return FALSE;
    }
    BOOL DecompileSkin(const std::string& path, BOOL dc) override {
        calls.push_back("DecompileSkin " + path.substr(path.find_last_of('\\') + 1) + " " + std::to_string(dc));
        return TRUE;
    }
    // Every attempt counts. With mainWindowFailures at 2 the first two fail and the third builds
    // the real window; -1 fails them all.
    BOOL CreateMainWindow() override {
        mainWindowCreations++;
        if (mainWindowFailures < 0)
            return FALSE;
        if (mainWindowFailures > 0) {
            mainWindowFailures--;
            return FALSE;
        }
        return CQuorvaneApp::CreateMainWindow();
    }
    BOOL RebootSystem() override {
        calls.push_back("RebootSystem");
        return TRUE;
    }
    BOOL OpenLogViewer(const std::string& path) override {
        calls.push_back("OpenLogViewer " + path);
        return TRUE;
    }
    BOOL StartStatisticsServer(const std::string& args) override {
        calls.push_back("StartStatisticsServer " + args);
        return TRUE;
    }
    // taskScheduler decides whether the scheduler starts; SetScheduledTask only logs.
    BOOL InitTaskScheduler() override { return taskScheduler; }
    BOOL SetScheduledTask(BOOL create, const std::string& exe) override {
        calls.push_back(std::string(create ? "CreateTask " : "DeleteTask ") + exe);
        return TRUE;
    }
    BOOL RenderSkinPreview() override {
        calls.push_back("RenderSkinPreview");
        return CQuorvaneApp::RenderSkinPreview();
    }
    // Keeps the text for tests and still passes it to the base.
    void SetClipboardText(const std::string& text) override {
        clipboard = text;
        CQuorvaneApp::SetClipboardText(text);
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The counter grows across tests and is joined with the process id, so each test gets a
        // folder of its own.
        static int counter = 0;
        dir_ = std::string(temp) + "qv_app_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
        CreateDirectoryA(dir_.c_str(), nullptr);
        // Skins must exist before the default skin is copied or written into it.
        CreateDirectoryA((dir_ + "\\Skins").c_str(), nullptr);
        // The main window is skinned: the real default skin, where the build has assembled it.
#ifdef QV_TEST_DIST_DIR
        if (!CopyFileA(QV_TEST_DIST_DIR "/Skins/Default.usf", (dir_ + "\\Skins\\default.usf").c_str(), FALSE))
#endif
            Write("Skins\\default.usf", "skin");
        // The handler goes in before the app is given its folder, so a box from that step is
        // recorded too.
        SetMessageBoxHandler(&AppTest::OnBox, this);
        app_.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
    }
    // ExitInstance runs while the folder still exists; resetting localization keeps a language
    // loaded by one test out of the next.
    void TearDown() override {
        app_.ExitInstance();
        SetMessageBoxHandler(nullptr, nullptr);
        g_localizationManager.Init("", "", 0);
        RemoveTree(dir_);
    }

    // Every box is recorded. Tests queue answers such as IDYES or IDNO in the order the boxes will
    // appear.
    static int OnBox(HWND, LPCSTR text, LPCSTR caption, UINT type, void* context) {
        auto* self = static_cast<AppTest*>(context);
        self->boxes_.push_back({text, caption, type});
        if (!self->answers_.empty()) {
            int answer = self->answers_.front();
            self->answers_.pop_front();
            return answer;
        }
        return IDOK;
    }

    // Makes missing folders on the way: "Skins\x\a.usf" creates Skins and Skins\x under dir_, then
    // writes the file, replacing any old one.
    void Write(const std::string& relative, const std::string& content) {
        std::string path = dir_ + "\\" + relative;
        for (size_t pos = path.find('\\', dir_.size() + 1); pos != std::string::npos; pos = path.find('\\', pos + 1))
            CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string Read(const std::string& relative) {
        std::ifstream f(dir_ + "\\" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) {
        return GetFileAttributesA((dir_ + "\\" + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Writes the key under [Settings] in the app's Quorvane.cfg with the Windows profile
    // functions; a null value deletes the key.
    void Setting(const char* key, const char* value) {
        WritePrivateProfileStringA("Settings", key, value, (dir_ + "\\Quorvane.cfg").c_str());
    }
    // Deletes depth first, files and subfolders before the folder itself, since RemoveDirectoryA
    // removes only empty folders.
    static void RemoveTree(const std::string& path) {
        WIN32_FIND_DATAA fd;
        CAutoFindHandle find(FindFirstFileA((path + "\\*").c_str(), &fd));
        if (find.IsValid()) {
            do {
                std::string name = fd.cFileName;
                if (name == "." || name == "..")
                    continue;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path + "\\" + name);
                else
                    DeleteFileA((path + "\\" + name).c_str());
            } while (FindNextFileA(find.Get(), &fd));
        }
        RemoveDirectoryA(path.c_str());
    }
    // Texts alone, in the order shown, for comparing with an expected list.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& b : boxes_)
            texts.push_back(b.text);
        return texts;
    }

    std::string dir_;
    // hal_ is declared before app_, so it exists when app_ is constructed with it and is destroyed
    // after app_.
    FakeHAL hal_;
    TestApp app_{hal_};
    std::vector<RecordedBox> boxes_;
    std::deque<int> answers_;
};

// A window titled like the running program's main window that records what it receives.
class StandInWindow {
public:
    // One recorded message; == lets tests compare the whole list with an expected one.
    struct Received {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Received& o) const { return msg == o.msg && wParam == o.wParam && lParam == o.lParam; }
    };

    // this travels as the creation parameter, so Proc can find the object once WM_NCCREATE
    // arrives.
    StandInWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QuorvaneStandIn";
        RegisterClassA(&wc);
        // Without WS_VISIBLE the window is never shown.
        hwnd_ = CreateWindowExA(0, "QuorvaneStandIn", "Quorvane ", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, this);
        // The first instance holds the marker.
        marker_.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, "Quorvane"));
    }
    // The marker handle is closed by its CAutoHandle member.
    ~StandInWindow() { DestroyWindow(hwnd_); }
    HWND Get() const { return hwnd_; }
    // Delivers what was posted and returns it.
    std::vector<Received> Pump() {
        MSG msg;
        // Only this window's messages are taken; the whole record since construction is returned,
        // not just what this call delivered.
        while (PeekMessageA(&msg, hwnd_, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        return received_;
    }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        // The pointer is stored at WM_NCCREATE; messages before it find no object and only go to
        // DefWindowProcA.
        if (msg == WM_NCCREATE)
            SetWindowLongPtrA(h, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<StandInWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        // Records WM_COMMAND and every message from WM_APP up; every message still goes to
        // DefWindowProcA.
        if (self && (msg == WM_COMMAND || msg >= WM_APP || msg == 0x8001 || msg == 0x8065))
            self->received_.push_back({msg, w, l});
        return DefWindowProcA(h, msg, w, l);
    }
    HWND hwnd_;
    CAutoHandle marker_;
    std::vector<Received> received_;
};
