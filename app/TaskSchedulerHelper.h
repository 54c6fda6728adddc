#pragma once
#include "Tamblin.h"

// The program's side of the Task Scheduler: the initialisation state, failure messages, and
// start with Windows through a logon task or the "Run" registry value. Used from the main
// window's thread only (the thread that called Init).
class CTaskSchedulerHelper {
public:
    // Texts by number, kept here until the program shows them through the localization library.
    enum { TEXT_TASK_SCHEDULER_FAILED = 1 };
    static const char* GetText(UINT id);

    CTaskSchedulerHelper();
    virtual ~CTaskSchedulerHelper();

    // TRUE when COM and its security are set up; a failure is reported and leaves the helper
    // uninitialised.
    BOOL Init();
    void Uninit();
    BOOL IsInitialized() const { return m_bInitialized != 0; }

    // TRUE on success; a failure is reported.
    BOOL AddTask(const char* name, const char* author, const char* path, const char* arguments);
    BOOL DeleteTask(const char* name);
    // TRUE only when the task was found; a failure is reported and gives FALSE.
    BOOL IsTaskExist(const char* name);

    // Start with Windows. Initialised: the "Run" value is removed and the task "Quorvane" starts
    // programPath with "/s" at logon (enable) or is deleted (disable). Otherwise the "Run" value
    // "Quorvane" under HKEY_LOCAL_MACHINE holds "\"programPath\" /s" (enable) or is deleted.
    BOOL SetAutostart(BOOL enable, const char* programPath);
    BOOL IsAutostartEnabled();

private:
    void ReportFailure(const char* operation, int code);

    CTaskSchedulerInterface m_taskSchedulerInterface;
    int m_bInitialized;
};

extern CTaskSchedulerHelper g_taskSchedulerHelper;
