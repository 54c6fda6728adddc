/*
 * Wraps one OSVERSIONINFOA record, either filled from GetVersionExA or given by the caller, and
 * answers version questions by comparing its platform id and its major and minor numbers. Exact
 * tests go through IsNT; the OrLater tests compare against a lower bound.
 */
#include "OSVersion.h"

#include <cstring>

COSVersion::COSVersion() {
    memset(&m_info, 0, sizeof(m_info));
    // GetVersionExA requires the structure's size to be set before the call; if the call fails the
    // record stays zeroed with platform id 0, and every predicate is FALSE.
    m_info.dwOSVersionInfoSize = sizeof(m_info);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    GetVersionExA(&m_info);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

COSVersion::COSVersion(const OSVERSIONINFOA& info) : m_info(info) {}

COSVersion::~COSVersion() {}

BOOL COSVersion::IsNT(DWORD major, DWORD minor) const {
    return IsWindowsNT() && m_info.dwMajorVersion == major && m_info.dwMinorVersion == minor;
}

BOOL COSVersion::IsWindowsNT() const {
    return m_info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

BOOL COSVersion::IsWindows9x() const {
    return m_info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && m_info.dwMajorVersion == 4;
}

BOOL COSVersion::IsWindows95() const {
    return IsWindows9x() && m_info.dwMinorVersion == 0;
}
BOOL COSVersion::IsWindows98() const {
    return IsWindows9x() && m_info.dwMinorVersion == 10;
}
BOOL COSVersion::IsWindowsME() const {
    return IsWindows9x() && m_info.dwMinorVersion == 90;
}
BOOL COSVersion::IsWindows98OrLater() const {
    // Minor 10 and minor 90 both pass, so 98 and ME count while 95 (minor 0) does not.
    return IsWindows9x() && m_info.dwMinorVersion > 9;
}

BOOL COSVersion::IsWindowsNT4() const {
    return IsWindowsNT() && m_info.dwMajorVersion == 4;
}
BOOL COSVersion::IsWindowsNT4OrLater() const {
    return IsWindowsNT() && m_info.dwMajorVersion > 3;
}
BOOL COSVersion::IsWindows2000() const {
    return IsNT(5, 0);
}
BOOL COSVersion::IsWindows2000OrLater() const {
    return IsWindowsNT() && m_info.dwMajorVersion > 4;
}
BOOL COSVersion::IsWindowsXP() const {
    return IsNT(5, 1);
}

BOOL COSVersion::IsWindowsXPOrLater() const {
    // Version 5.1 and up, that is 5.1, 5.2, 6.x and beyond; IsWindowsXP64OrLater below starts at
    // 5.2.
    return IsWindowsNT() && ((m_info.dwMajorVersion == 5 && m_info.dwMinorVersion > 0) || m_info.dwMajorVersion > 5);
}

BOOL COSVersion::IsWindowsXP64OrLater() const {
    return IsWindowsNT() && ((m_info.dwMajorVersion == 5 && m_info.dwMinorVersion > 1) || m_info.dwMajorVersion > 5);
}

BOOL COSVersion::IsWindowsVista() const {
    return IsNT(6, 0);
}
BOOL COSVersion::IsWindowsVistaOrLater() const {
    return IsWindowsNT() && m_info.dwMajorVersion > 5;
}
BOOL COSVersion::IsWindows7() const {
    return IsNT(6, 1);
}

// 6.1 and up, including every major version above 6.
BOOL COSVersion::IsWindows7OrLater() const {
    return IsWindowsNT() && ((m_info.dwMajorVersion == 6 && m_info.dwMinorVersion > 0) || m_info.dwMajorVersion > 6);
}
