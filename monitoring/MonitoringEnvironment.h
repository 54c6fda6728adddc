#pragma once
// What the portable monitoring code needs from the program and the operating system, behind one
// seam: settings and profile access, text localization, the tick count, starting the alarm
// program and the statistics server. The program installs its Windows implementation
// (monitoring/win) at start-up; until then, and in the portable build, the base class answers
// with defaults: reads give the caller's default, writes fail, nothing is started.
#include "WinTypes.h"

// The win.ini functions of <windows.h> carry these names; the profile file access below does not.
#undef GetProfileString
#undef GetProfileInt

#include <string>

class CQuorvaneStatisticsServerAccess;

class CQuorvaneMonitoringEnvironment {
public:
    virtual ~CQuorvaneMonitoringEnvironment() = default;

    // The settings file pair: with bUserFile the user file is read first. An empty value counts
    // as absent.
    virtual std::string GetSettingString(const char* section, const char* key, const char* def, BOOL bUserFile);
    // Decimal or "h"-suffixed hexadecimal; unparsable text falls back to the default.
    virtual int GetSettingInt(const char* section, const char* key, const char* def, BOOL bUserFile);
    virtual BOOL SetSettingString(const char* section, const char* key, const char* value);
    virtual BOOL SetSettingInt(const char* section, const char* key, int value, BOOL bSigned);

    // The selected GPU's profile file.
    virtual std::string GetProfileString(const char* section, const char* key, const char* def);
    virtual int GetProfileInt(const char* section, const char* key, const char* def);
    virtual BOOL SetProfileString(const char* section, const char* key, const char* value);
    virtual BOOL SetProfileInt(const char* section, const char* key, int value, BOOL bSigned);

    // The user's language form of a built-in text (English in, English out without a pack).
    virtual std::string LocalizeText(const char* text);

    virtual DWORD GetTickCount();
    // Whether the on-screen display server program is installed (checked once by the caller).
    virtual BOOL IsOSDServerInstalled();
    // Starts a program (bExecutable) or opens a document. lpCmdLine may be null.
    virtual void StartAlarmApp(const char* lpPath, const char* lpCmdLine, const char* lpWorkDir, BOOL bExecutable);

    // The statistics server's memory, or null when there is no way to read it.
    virtual CQuorvaneStatisticsServerAccess* GetStatisticsServer();

    // Parses a settings integer the way the settings layer does ("h" suffix for hexadecimal).
    static BOOL ParseInt(const char* text, int& value);
};

// The installed environment (never null: a default one until the program installs its own).
CQuorvaneMonitoringEnvironment* GetMonitoringEnvironment();
// Not owned; null restores the default.
void SetMonitoringEnvironment(CQuorvaneMonitoringEnvironment* lpEnvironment);
