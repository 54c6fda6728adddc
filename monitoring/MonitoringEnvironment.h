#pragma once
// What the portable monitoring code needs from the program and the operating system, behind one
// seam: text localization, the tick count, starting the alarm program and the statistics server.
// (Settings are read through settings/ directly.) The program installs its Windows implementation
// (monitoring/win) at start-up; until then, and in the portable build, the base class answers
// with defaults: English texts, the steady clock, nothing is started.
#include "WinTypes.h"

#include <cstdint>
#include <string>

class CQuorvaneStatisticsServerAccess;

class CQuorvaneMonitoringEnvironment {
public:
    CQuorvaneMonitoringEnvironment();
    virtual ~CQuorvaneMonitoringEnvironment() = default;

    // The user's language form of a built-in text (English in, English out without a pack).
    virtual std::string LocalizeText(const char* text);
    // An environment whose LocalizeText answers differently from now on (another language) calls
    // this, so that the texts made from it are made again.
    void OnLanguageChanged();
    // Changes with every OnLanguageChanged; drawn from one process-wide counter, so another
    // environment never has the same value.
    uint64_t GetLanguageGeneration() const { return m_qwLanguageGeneration; }

    virtual DWORD GetTickCount();
    // Whether the on-screen display server program is installed (checked once by the caller).
    virtual BOOL IsOSDServerInstalled();
    // Starts a program (bExecutable) or opens a document. lpCmdLine may be null.
    virtual void StartAlarmApp(const char* lpPath, const char* lpCmdLine, const char* lpWorkDir, BOOL bExecutable);

    // The statistics server's memory, or null when there is no way to read it.
    virtual CQuorvaneStatisticsServerAccess* GetStatisticsServer();

private:
    uint64_t m_qwLanguageGeneration = 0;
};

// The installed environment (never null: a default one until the program installs its own).
CQuorvaneMonitoringEnvironment* GetMonitoringEnvironment();
// Not owned; null restores the default.
void SetMonitoringEnvironment(CQuorvaneMonitoringEnvironment* lpEnvironment);
