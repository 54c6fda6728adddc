#include "osd/win/RunningApplications.h"

#include "osd/win/KVOXSharedMemory.h"
#include "win/WinHandles.h"

#include <tlhelp32.h>

#include <algorithm>
#include <map>

namespace {

std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

// The full path of a process's executable, or "" when the process cannot be opened.
std::string ProcessPath(DWORD processId) {
    CAutoHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.IsValid())
        return std::string();
    char path[MAX_PATH * 2];
    DWORD length = sizeof(path);
    if (!QueryFullProcessImageNameA(process.Get(), 0, path, &length))
        return std::string();
    return std::string(path, length);
}

struct PROCESS_ENTRY {
    DWORD processId;
    std::string path;
};

// Paths of the processes seen at the last listing, by process identifier and file name: a
// process's path is read once, not on every cycle (each read is several system calls, and under
// Wine each a server round trip).
std::map<DWORD, std::pair<std::string, std::string>> g_paths;

std::vector<PROCESS_ENTRY> Processes() {
    std::vector<PROCESS_ENTRY> list;
    CAutoHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid())
        return list;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    DWORD self = GetCurrentProcessId();
    std::map<DWORD, std::pair<std::string, std::string>> seen;
    for (BOOL more = Process32First(snapshot.Get(), &entry); more; more = Process32Next(snapshot.Get(), &entry)) {
        if (entry.th32ProcessID == 0 || entry.th32ProcessID == self)
            continue;
        std::string name = entry.szExeFile;
        auto known = g_paths.find(entry.th32ProcessID);
        // A reused identifier with another file name is another process.
        std::string path = known != g_paths.end() && known->second.first == name ? known->second.second
                                                                                 : ProcessPath(entry.th32ProcessID);
        if (path.empty())
            path = name;
        seen[entry.th32ProcessID] = {name, path};
        list.push_back({entry.th32ProcessID, path});
    }
    g_paths.swap(seen);
    return list;
}

} // namespace

std::vector<std::string> CollectRunningApplications(QV_APPLICATIONS_SOURCE* lpSource) {
    std::vector<std::string> apps;
    CKVOXSharedMemory server;
    std::vector<KVOXApplicationInfo> table;
    // Below version 2.0 the table is not there (as for the 2D/3D detector).
    if (server.GetServerVersion() > 0x1FFFF && server.GetApplications(&table) >= 0) {
        if (lpSource)
            *lpSource = QV_APPLICATIONS_SERVER;
        for (const KVOXApplicationInfo& app : table)
            if (app.processId && !app.path.empty())
                apps.push_back(app.path);
        return apps;
    }
    if (lpSource)
        *lpSource = QV_APPLICATIONS_PROCESSES;
    // The foreground window's process leads: a rule that names it matches first when several
    // applications name the same rule.
    DWORD foreground = 0;
    if (HWND hWnd = GetForegroundWindow())
        GetWindowThreadProcessId(hWnd, &foreground);
    std::vector<PROCESS_ENTRY> processes = Processes();
    for (const PROCESS_ENTRY& p : processes)
        if (p.processId == foreground)
            apps.push_back(p.path);
    for (const PROCESS_ENTRY& p : processes)
        if (p.processId != foreground)
            apps.push_back(p.path);
    return apps;
}

std::vector<std::string> ListProcessApplications() {
    std::vector<std::string> apps;
    for (const PROCESS_ENTRY& p : Processes())
        apps.push_back(p.path);
    std::sort(apps.begin(), apps.end(), [](const std::string& a, const std::string& b) {
        std::string fa = Lower(FileName(a)), fb = Lower(FileName(b));
        return fa != fb ? fa < fb : Lower(a) < Lower(b);
    });
    apps.erase(std::unique(apps.begin(), apps.end(),
                           [](const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }),
               apps.end());
    return apps;
}
