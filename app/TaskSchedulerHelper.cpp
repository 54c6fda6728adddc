/*
 * Puts start with Windows either on a Task Scheduler logon task or on a value under the
 * machine-wide Run registry key, and m_bInitialized chooses between them for both SetAutostart and
 * IsAutostartEnabled. Calling Init before those two keeps them both on the task, and after Uninit
 * both fall back to the registry. Each scheduler call that returns a negative code shows a message
 * box through ReportFailure and FormatFailure, and the call then returns FALSE. The single global
 * instance holds this state for the program.
 */
#include "app/TaskSchedulerHelper.h"

#include <cstring>
#include <string>

CTaskSchedulerHelper g_taskSchedulerHelper;

namespace {

const char kCaption[] = "Quorvane";
const char kTaskName[] = "Quorvane";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunValue[] = "Quorvane";

struct TEXT_DESC {
    UINT id;
    const char* text;
};

const TEXT_DESC g_texts[] = {
    {CTaskSchedulerHelper::TEXT_TASK_SCHEDULER_FAILED, "CTaskSchedulerInterface::%s failed with error code %d!"},
};

// Fills the first %s and the first %d of a text by hand: the text may come from a language
// pack, so it is never used as a printf format.
std::string FormatFailure(const char* text, const char* operation, int code) {
    // Example: the text "CTaskSchedulerInterface::%s failed with error code %d!" with operation
    // "Init" and code -5 becomes "CTaskSchedulerInterface::Init failed with error code -5!".
    std::string out = text;
    size_t s = out.find("%s");
    if (s != std::string::npos)
        out.replace(s, 2, operation);
    // The %d search starts after the inserted operation, so a "%d" inside the operation name is
    // left alone; a %d that comes before the %s is not filled.
    size_t d = out.find("%d", s == std::string::npos ? 0 : s + strlen(operation));
    if (d != std::string::npos)
        out.replace(d, 2, std::to_string(code));
    return out;
}

// KEY_WOW64_64KEY opens the 64-bit view of the key even from a 32-bit process, so both builds read
// and write the same Run value.
CRegValue RunKey() {
    CRegValue run;
    run.SetRegistryKey(HKEY_LOCAL_MACHINE, kRunKey);
    run.SetSamDesired(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    return run;
}

} // namespace

// An unknown id gives "", and FormatFailure then produces an empty message.
const char* CTaskSchedulerHelper::GetText(UINT id) {
    for (const auto& t : g_texts)
        if (t.id == id)
            return t.text;
    return "";
}

CTaskSchedulerHelper::CTaskSchedulerHelper() : m_bInitialized(0) {}

CTaskSchedulerHelper::~CTaskSchedulerHelper() {
    Uninit();
}

void CTaskSchedulerHelper::ReportFailure(const char* operation, int code) {
    std::string text = FormatFailure(GetText(TEXT_TASK_SCHEDULER_FAILED), operation, code);
    ShowMessageBox(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
}

// Uninit runs first so that a repeated Init does not initialise the interface twice; on failure
// the flag stays 0.
BOOL CTaskSchedulerHelper::Init() {
    Uninit();
    int result = m_taskSchedulerInterface.Init();
    if (result < 0) {
        ReportFailure("Init", result);
        return FALSE;
    }
    m_bInitialized = 1;
    return TRUE;
}

// The flag guards the interface call, so a second Uninit, such as the destructor's after an
// explicit one, does nothing to the interface.
void CTaskSchedulerHelper::Uninit() {
    if (m_bInitialized)
        m_taskSchedulerInterface.Uninit();
    m_bInitialized = 0;
}

BOOL CTaskSchedulerHelper::AddTask(const char* name, const char* author, const char* path, const char* arguments) {
    int result = m_taskSchedulerInterface.AddTask(name, author, path, arguments);
    if (result < 0) {
        ReportFailure("AddTask", result);
        return FALSE;
    }
    return TRUE;
}

BOOL CTaskSchedulerHelper::DeleteTask(const char* name) {
    int result = m_taskSchedulerInterface.DeleteTask(name);
    if (result < 0) {
        ReportFailure("DeleteTask", result);
        return FALSE;
    }
    return TRUE;
}

BOOL CTaskSchedulerHelper::IsTaskExist(const char* name) {
    int result = m_taskSchedulerInterface.IsTaskExist(name);
    if (result < 0) {
        ReportFailure("IsTaskExist", result);
        return FALSE;
    }
    // Any non-negative code other than TASK_FOUND counts as not found, without a message.
    return result == CTaskSchedulerInterface::TASK_FOUND;
}

BOOL CTaskSchedulerHelper::SetAutostart(BOOL enable, const char* programPath) {
    CRegValue run = RunKey();
    // In task mode the Run value is removed first so that it cannot remain beside the task, and
    // its removal result does not affect the return value.
    if (m_bInitialized) {
        run.DeleteValue(kRunValue);
        return enable ? AddTask(kTaskName, "", programPath, "/s") : DeleteTask(kTaskName);
    }
    if (!enable) {
        // Done when the value is gone, whether it was there or not.
        DWORD type = 0, size = 0;
        return run.DeleteValue(kRunValue) || !run.QueryValueEx(kRunValue, nullptr, type, size);
    }
    // The quotes keep a path with spaces as one argument: "C:\Q\Quorvane.exe" gives
    // "\"C:\Q\Quorvane.exe\" /s", and a null path gives "\"\" /s".
    std::string command = std::string("\"") + (programPath ? programPath : "") + "\" /s";
    return run.SetValue(kRunValue, command.c_str());
}

BOOL CTaskSchedulerHelper::IsAutostartEnabled() {
    if (m_bInitialized)
        return IsTaskExist(kTaskName);
    // A missing value reads as the default "", so it counts as disabled.
    return !RunKey().GetValue(kRunValue, "").IsEmpty();
}
