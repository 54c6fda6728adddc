/*
 * Answers every host callback from public fields that a test sets or reads directly: message box
 * replies, fan sync, profile loading, and the current limits. SetContextCurve only stores the
 * curve in pending. ApplyContext counts the call and sends pending to the emulated card, so a test
 * can check an edit before and after it is applied. The window created in the constructor acts as
 * the main window, and notifications are posted to it.
 */
#pragma once
// A host for the curve windows over an emulated card: a temporary settings folder, the model
// database in memory, message boxes recorded and answered, the context curve read from and
// applied to the card.
#include "curves/win/QuorvaneCurvesHost.h"
#include "libs/pelhar/PelharTestUtil.h"
#include "tests/support/TempSettingsFolder.h"

#include <map>

struct CurvesTestHost : IQuorvaneCurvesHost {
    // The RegisterClassA result is not checked. A second host in the same process fails to
    // register the class again, but it can still create windows of the class that is already
    // registered.
    explicit CurvesTestHost(CHAL& h) : hal(h) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CurvesTestMain";
        RegisterClassA(&wc);
        main = CreateWindowA("CurvesTestMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                             wc.hInstance, nullptr);
    }
    ~CurvesTestHost() override { DestroyWindow(main); }

    CTempSettingsFolder folder;
    CHAL& hal;
    HWND main;
    std::map<std::string, std::string> model;
    std::vector<std::string> messages;
    // Returned for every message box; IDYES by default.
    int answer = IDYES;
    BOOL fanSync = FALSE, loading = FALSE;
    std::string installDir;
    VOLTAGE_FREQUENCY_CURVE_DESC pending = {};
    int applies = 0;

    bool ReadModel(const char* k, std::string& v) override { return Find(model, k, v); }
    HWND GetMainHwnd() override { return main; }
    BOOL IsFanSync() override { return fanSync; }
    BOOL IsLoadingProfile() override { return loading; }
    int GetFanCount() override { return hal.GetFanCount(); }
    std::string GetInstallDir() override { return installDir; }
    std::string GetResourceFilePath(const std::string& p) override { return p; }
    UINT GetTimerResolution() override { return 10; }
    int GetSkinScale() override { return 100; }
    // Records only the text; the owner, type and caption are ignored.
    int ShowCurvesMessage(HWND, const char* text, UINT, const char*) override {
        messages.push_back(text);
        return answer;
    }
    BOOL GetContextCurve(VOLTAGE_FREQUENCY_CURVE_DESC& d) override { return hal.GetVoltageFrequencyCurve(&d); }
    void SetContextCurve(const VOLTAGE_FREQUENCY_CURVE_DESC& d) override { pending = d; }
    void ApplyContext() override {
        applies++;
        hal.SetVoltageFrequencyCurve(&pending);
    }
    void RereadHardware() override {}
    // Fixed limit ranges for the editor: 50..115 and 65..90.
    void GetLimitRanges(int& a, int& b, int& c, int& d) override { a = 50, b = 115, c = 65, d = 90; }
    int powerLimit = 100, thermalLimit = 83;
    BOOL voltageRead = TRUE;
    void GetCurrentLimits(int& power, int& thermal) override { power = powerLimit, thermal = thermalLimit; }
    BOOL IsEditorVoltageRead() override { return voltageRead; }

    // The text the windows wrote for a key of "Settings", or CTempSettingsFolder::kMissing.
    std::string Written(const char* k) const { return folder.RawValue("Profiles/Quorvane.cfg", "Settings", k); }

    static bool Find(const std::map<std::string, std::string>& m, const char* k, std::string& v) {
        auto it = m.find(k);
        if (it == m.end())
            return false;
        v = it->second;
        return true;
    }
};

// Posted messages of one kind waiting for a window (removed).
inline int TakePosted(HWND hWnd, UINT uMsg) {
    // PeekMessageA with PM_REMOVE and uMsg as both filter bounds takes out only that message kind
    // for hWnd from this thread's queue. A second call returns 0 until more messages are posted.
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, hWnd, uMsg, uMsg, PM_REMOVE))
        n++;
    return n;
}

inline LPARAM Point(int x, int y) {
    // Puts x in the low word and y in the high word, as mouse messages expect.
    return MAKELPARAM(x, y);
}
