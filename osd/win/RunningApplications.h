#pragma once
// The applications running now, for per-application profiles: the statistics server's
// application table while the server runs (the applications it hooks, with the paths it wrote),
// else the processes of this session with the foreground window's process first, so that rules
// work without the server. Main window thread.
#include <windows.h>

#include <string>
#include <vector>

enum QV_APPLICATIONS_SOURCE {
    QV_APPLICATIONS_SERVER,    // the server's table
    QV_APPLICATIONS_PROCESSES, // the process list
};

// Full executable paths (a bare file name where a process's path cannot be read). lpSource, when
// given, gets where they came from.
std::vector<std::string> CollectRunningApplications(QV_APPLICATIONS_SOURCE* lpSource = nullptr);
// The process list alone, without duplicates and without this process, sorted by file name: what
// the user picks a rule's application from.
std::vector<std::string> ListProcessApplications();
