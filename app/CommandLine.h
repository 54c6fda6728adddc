#pragma once
#include "WinTypes.h"

#include <string>
#include <vector>

// One register, I2C, property or GPU-selection request of the command line (532 bytes).
struct ACCESS_REQUEST_DESC {
    DWORD dwAddress; // register offset; I2C: bus << 16 | device << 8 | register; "sg": GPU index
    DWORD dwValue;   // value to write or mask operand
    DWORD dwFlags;   // ACCESS_REQUEST_FLAG_...
    char szName[MAX_PATH];
    char szParameters[MAX_PATH];
};
static_assert(sizeof(ACCESS_REQUEST_DESC) == 532, "record layout");

#define ACCESS_REQUEST_FLAG_WRITE 0x00000001
#define ACCESS_REQUEST_FLAG_OR 0x00000002
#define ACCESS_REQUEST_FLAG_AND 0x00000004
#define ACCESS_REQUEST_FLAG_XOR 0x00000008
#define ACCESS_REQUEST_FLAG_QUIET 0x00000010
#define ACCESS_REQUEST_FLAG_I2C 0x00000020
#define ACCESS_REQUEST_FLAG_PROPERTY 0x00000040
#define ACCESS_REQUEST_FLAG_WIDTH1 0x00010000
#define ACCESS_REQUEST_FLAG_WIDTH2 0x00020000
#define ACCESS_REQUEST_FLAG_WIDTH4 0x00040000
#define ACCESS_REQUEST_FLAG_SELECT_GPU 0x10000000

// The command line: switches ("/" or "-", any case), two plain arguments and the ordered list of
// access requests. Parsing never fails: unknown switches are ignored and a number that does not
// parse leaves the default (a request whose numbers do not parse is not added at all, so that a
// typo never writes to register 0).
class CQuorvaneCommandLineInfo {
public:
    CQuorvaneCommandLineInfo();

    // One token, as the framework hands it over: bFlag when it had a leading "/" or "-" (already
    // stripped).
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);
    // Every token of argv (without the program name).
    void ParseArguments(const std::vector<std::string>& args);
    // A whole command line string (without the program name) split by the Windows rules.
    void ParseCommandLine(const char* lpCommandLine);
    static std::vector<std::string> SplitCommandLine(const char* lpCommandLine);

    // At least one request other than "sg": the access request batch applies.
    BOOL HasAccessRequests() const;
    // Width in bytes of an I2C request (1 when no width bit is set).
    static int GetI2CWidth(DWORD dwFlags);
    // A plain argument used as a file or folder name below the installation folder must stay
    // there: one path element, no "..", no drive.
    static bool IsSafeFileName(const std::string& name);

    BOOL m_bQuietStart;          // "s"
    BOOL m_bMinimized;           // "m"
    BOOL m_bQuit;                // "q"
    BOOL m_bRefresh;             // "refresh"
    BOOL m_bMessage;             // "message"
    BOOL m_bBackup;              // "backup"
    BOOL m_bRestore;             // "restore"
    BOOL m_bInstall;             // "i"
    BOOL m_bUninstall;           // "u"
    BOOL m_bLanguage;            // "lang"
    BOOL m_bCaptureDefaults;     // "cd"
    BOOL m_bBuildEmulator;       // "be"
    BOOL m_bCompareLocalization; // "cl"
    BOOL m_bMakeResource;        // "mr"
    BOOL m_bMakePreview;         // "mp"
    BOOL m_bCompileSkin;         // "cs"
    BOOL m_bDecompileSkin;       // "ds"
    BOOL m_bCompileC;            // "c", modifier of "cs"
    BOOL m_bCompileOC;           // "oc", modifier of "cs"
    BOOL m_bDecompileDC;         // "dc", modifier of "ds"
    BOOL m_bEncryptDatabase;     // "ed"
    BOOL m_bDecryptDatabase;     // "dd"
    BOOL m_bI2CDump;             // "i2cd"
    int m_nClockLimits;          // -1 none, 1 "xcl" (set), 0 "rcl" (remove)
    int m_nI2CDumpBus;           // -1: every bus
    int m_nI2CDumpDevice;        // -1: devices 0x00 to 0x4F
    int m_nI2CDumpRegister;
    DWORD m_dwWidth;     // "fm": OR-ed into following I2C requests as value << 16
    int m_nProfile;      // -1 none; 0 to 9, 11 the low-power profile
    int m_nPropertyPage; // -1 none
    std::string m_strArg1;
    std::string m_strArg2;
    std::vector<ACCESS_REQUEST_DESC> m_requests;
    int m_nLastRead; // index of the last read request of the current run, -1 none

private:
    void ParseSwitch(const std::string& sw);
    void AddRequest(DWORD dwAddress, DWORD dwValue, DWORD dwFlags, const char* lpName, const char* lpParameters);
};
