// A second process for the foundation tests (several log writers at once, a process whose COM
// security is already set, another user of a shared block). Its exit code is its result.
//   TamblinTestHelper log <file> <tag> <lines>   appends <lines> lines tagged <tag>; exit 0
//   TamblinTestHelper comsecurity                exit 10 * -Init() + (1 if COM stayed initialised)
//   TamblinTestHelper block <name> <size>        creates or opens the block; when it existed,
//                                                writes the complement of its first DWORD after it
//                                                and exits 0, else exits 1 (2: no block)
//   TamblinTestHelper holdlock <mutex> <ready> <release>
//                                                holds the named mutex, sets the event <ready> and
//                                                waits for the event <release>; exit 0 (2: no lock)
#include "win/Log.h"
#include "win/NamedSharedBlock.h"
#include "win/TaskSchedulerInterface.h"
#include "win/WinHandles.h"

#include <objbase.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

int AppendLines(const char* file, const char* tag, int lines) {
    CLog log;
    log.SetFilename(file);
    log.SetHeaderFlags(CLog::HEADER_TIME | CLog::HEADER_PROCESS);
    log.SetIndent(2);
    // Long lines written in one piece each: interleaving would show inside them.
    std::string filler(150, tag[0]);
    for (int i = 0; i < lines; i++)
        log.Append((std::string(tag) + " " + std::to_string(i) + " " + filler).c_str(), 1);
    return 0;
}

int InitAfterSecurityWasSet() {
    // Another thread of the process sets the COM security first and keeps COM alive.
    CAutoHandle readyEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    CAutoHandle doneEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE ready = readyEvent.Get(), done = doneEvent.Get();
    std::thread owner([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IDENTIFY,
                             nullptr, EOAC_NONE, nullptr);
        SetEvent(ready);
        WaitForSingleObject(done, 30000);
        CoUninitialize();
    });
    WaitForSingleObject(ready, 30000);
    CTaskSchedulerInterface scheduler;
    int result = scheduler.Init();
    // S_OK only if this thread has no apartment any more.
    HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool stillInitialised = again != S_OK;
    if (SUCCEEDED(again))
        CoUninitialize();
    SetEvent(done);
    owner.join();
    return 10 * -result + (stillInitialised ? 1 : 0);
}

int UseBlock(const char* name, DWORD size) {
    CNamedSharedBlock block;
    if (!block.Create(name, size) || size < 8)
        return 2;
    if (!block.AlreadyExisted())
        return 1;
    DWORD first;
    memcpy(&first, block.GetView(), sizeof(first));
    first = ~first;
    memcpy(block.GetView() + 4, &first, sizeof(first));
    return 0;
}

int HoldLock(const char* mutex, const char* ready, const char* release) {
    CAutoHandle readyEvent(CreateEventA(nullptr, TRUE, FALSE, ready));
    CAutoHandle releaseEvent(CreateEventA(nullptr, TRUE, FALSE, release));
    CNamedMutexLock lock(mutex, 30000);
    if (!lock.IsLocked() || !readyEvent.IsValid() || !releaseEvent.IsValid())
        return 2;
    SetEvent(readyEvent.Get());
    WaitForSingleObject(releaseEvent.Get(), 30000);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "log") == 0)
        return AppendLines(argv[2], argv[3], atoi(argv[4]));
    if (argc == 2 && strcmp(argv[1], "comsecurity") == 0)
        return InitAfterSecurityWasSet();
    if (argc == 4 && strcmp(argv[1], "block") == 0)
        return UseBlock(argv[2], DWORD(strtoul(argv[3], nullptr, 10)));
    if (argc == 5 && strcmp(argv[1], "holdlock") == 0)
        return HoldLock(argv[2], argv[3], argv[4]);
    return 99;
}
