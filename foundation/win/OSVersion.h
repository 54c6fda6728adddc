#pragma once
#include "../TamblinApi.h"
#include <windows.h>

// Predicates on the Windows version. NT is platform id 2; 9x is platform id 1 with major 4.
class TAMBLIN_API COSVersion {
public:
    // The running system's version (GetVersionExA).
    COSVersion();
    // A given version record, for callers that check a version other than the running one.
    explicit COSVersion(const OSVERSIONINFOA& info);
    virtual ~COSVersion();

    DWORD GetMajorVersion() const { return m_info.dwMajorVersion; }
    DWORD GetMinorVersion() const { return m_info.dwMinorVersion; }
    DWORD GetPlatformID() const { return m_info.dwPlatformId; }

    BOOL IsWindowsNT() const;
    BOOL IsWindows9x() const;
    BOOL IsWindows95() const;
    BOOL IsWindows98() const;
    BOOL IsWindowsME() const;
    BOOL IsWindows98OrLater() const;
    BOOL IsWindowsNT4() const;
    BOOL IsWindowsNT4OrLater() const;
    BOOL IsWindows2000() const;
    BOOL IsWindows2000OrLater() const;
    BOOL IsWindowsXP() const;
    BOOL IsWindowsXPOrLater() const;
    BOOL IsWindowsXP64OrLater() const;
    BOOL IsWindowsVista() const;
    BOOL IsWindowsVistaOrLater() const;
    BOOL IsWindows7() const;
    BOOL IsWindows7OrLater() const;

private:
    BOOL IsNT(DWORD major, DWORD minor) const;
    OSVERSIONINFOA m_info;
};
