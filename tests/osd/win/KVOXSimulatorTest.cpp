// The simulator (KVOX.exe, built beside the tests) read back through the program's reader.
#include "osd/win/KVOXSharedMemory.h"
#include "osd/win/OSDSharedMemoryTarget.h"
#include "win/WinHandles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kvox;

namespace {
// Returns the test executable's folder with its trailing separator, so a file name can be appended
// directly; n is the length GetModuleFileNameA wrote.
std::string BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// Polls every 50 ms until done() holds or limitMs passes, then checks once more at the deadline.
// The unsigned tick subtraction stays correct when GetTickCount wraps.
bool WaitFor(const std::function<bool()>& done, DWORD limitMs = 15000) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < limitMs; Sleep(50))
        if (done())
            return true;
    return done();
}

// KVOX.exe started with the given options, its stdout going to a file the test reads.
class Simulator {
public:
    // The temporary output file is opened with an inheritable handle and shared for reading and
    // writing, so the child can write to it as stdout and stderr while Output reads it. If
    // CreateProcessA fails, m_process stays invalid and Started() is false.
    explicit Simulator(const std::string& options) {
        char dir[MAX_PATH], file[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        GetTempFileNameA(dir, "kvx", 0, file);
        m_outPath = file;
        SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
        m_out.Reset(CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = m_out.Get();
        // The path is quoted in case the folder holds spaces; &cmd[0] is passed because
        // CreateProcessA may write into the command buffer.
        std::string cmd = "\"" + BinDir() + "KVOX.exe\" " + options;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
            m_process.Reset(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    // Stop runs first so the child no longer holds the output file when this handle is closed and
    // the file is deleted; the file was not opened for shared deletion.
    ~Simulator() {
        Stop();
        m_out.Reset();
        DeleteFileA(m_outPath.c_str());
    }
    bool Started() const { return m_process.IsValid(); }
    // Exit code once the process ends by itself, or -1 after the time limit.
    long Wait(DWORD limitMs = 15000) const {
        DWORD code = 0;
        // Returns -1 both when the wait times out and when the exit code cannot be read.
        if (WaitForSingleObject(m_process.Get(), limitMs) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(m_process.Get(), &code))
            return -1;
        return (long)code;
    }
    // Waits up to 10 s for the terminated process to end, so its shared area is gone before the
    // caller goes on; the Reset makes a second Stop do nothing.
    void Stop() {
        if (m_process.IsValid()) {
            TerminateProcess(m_process.Get(), 0);
            WaitForSingleObject(m_process.Get(), 10000);
            m_process.Reset();
        }
    }
    // Opens the file anew on each call and reads at most 64 KiB of what the child has written so
    // far; the result is empty if the file cannot be opened.
    std::string Output() const {
        CAutoHandle f(CreateFileA(m_outPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
        std::string s(1 << 16, 0);
        DWORD n = 0;
        if (f.IsValid())
            ReadFile(f.Get(), &s[0], (DWORD)s.size(), &n, nullptr);
        s.resize(n);
        return s;
    }

private:
    CAutoHandle m_process, m_out;
    std::string m_outPath;
};
} // namespace

TEST(KVOXSimulator, NewestVersionEndToEnd) {
    Simulator sim("--no-window --print-osd --apps 1 --fps 90 --api 8 --counters");
    ASSERT_TRUE(sim.Started());
    CKVOXSharedMemory kvox;
    // The server creates its area some time after starting, so the version is polled; on failure
    // the simulator's output is printed.
    ASSERT_TRUE(WaitFor([&] { return kvox.GetServerVersion() == V2_20; })) << sim.Output();
    EXPECT_EQ(kvox.GetOSDTextCapacity(), 32768u);
    EXPECT_EQ(kvox.GetForegroundApplicationAPI(), "D3D12");
    {
        // A second server refuses the name instead of sharing the area.
        Simulator second("--no-window --server-version 2.6");
        ASSERT_TRUE(second.Started());
        // The second server ends by itself with exit code 1, and the first server's area still
        // reports V2_20.
        EXPECT_EQ(second.Wait(), 1);
        EXPECT_EQ(kvox.GetServerVersion(), V2_20);
    }

    // The frame rate shows up and moves from one period to the next.
    float first = NoValue;
    // The assignment inside the lambda keeps the first rate seen. The simulator was asked for 90
    // FPS, so 40 to 140 is accepted.
    ASSERT_TRUE(WaitFor([&] { return (first = kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE)) != NoValue; }));
    EXPECT_GT(first, 40.0f);
    EXPECT_LT(first, 140.0f);
    // A later value different from the first shows that the rate is refreshed, not written once.
    ASSERT_TRUE(WaitFor([&] {
        float now = kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE);
        return now != NoValue && now != first;
    }));
    for (int kind : {KVOX_VALUE_FRAMERATE_MIN, KVOX_VALUE_FRAMERATE_AVG, KVOX_VALUE_FRAMERATE_MAX,
                     KVOX_VALUE_FRAMERATE_1PERCENT_LOW, KVOX_VALUE_FRAMERATE_01PERCENT_LOW})
        EXPECT_NE(kvox.GetForegroundApplicationValue(kind), NoValue) << "kind " << kind;
    // The minimum reported in the same period must not exceed the maximum.
    EXPECT_LE(kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_MIN),
              kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_MAX));
    float ms = 0;
    ASSERT_TRUE(WaitFor([&] { return (ms = kvox.GetForegroundApplicationFrameTime()) > 0; }));
    EXPECT_LT(ms, 100.0f);

    // Counters answer once asked for.
    DWORD value = 0;
    // The counter is polled until the call succeeds, and the video memory value must then exceed 1
    // MiB.
    ASSERT_TRUE(WaitFor([&] { return kvox.GetApplicationCounter(0, 1000, counter::KindVideoMemory, 0x10000, value); }));
    EXPECT_GT(value, 1024u * 1024u);
    EXPECT_TRUE(kvox.GetApplicationCounter(0, 1000, counter::KindSystemMemory, 0, value));

    // The OSD text the program publishes is what the server shows.
    ASSERT_TRUE(kvox.PublishOSDText("GPU 65 C\n90 FPS"));
    // The simulator prints the newline as the two characters backslash and n, so the expected line
    // holds "\\n".
    const char* shown = "OSD slot 0 [Quorvane]: GPU 65 C\\n90 FPS";
    EXPECT_TRUE(WaitFor([&] { return sim.Output().find(shown) != std::string::npos; })) << sim.Output();
    EXPECT_EQ(kvox.ReleaseOSDSlots(), 1u);
    EXPECT_TRUE(WaitFor([&] { return sim.Output().find("OSD slot 0 released") != std::string::npos; })) << sim.Output();

    // The server quits: its area is gone and the reader says so.
    sim.Stop();
    // The reader opens the mapping on each call, so once the server has been stopped it reports
    // version 0 and NoValue.
    EXPECT_EQ(kvox.GetServerVersion(), 0u);
    EXPECT_EQ(kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), NoValue);
}

TEST(KVOXSimulator, OldVersionAndSchedule) {
    // An application that runs for a second, pauses for a second, and again.
    Simulator sim("--no-window --print-osd --server-version 2.6 --app C:\\Games\\Old\\old.exe --api 4 "
                  "--run 1 --pause 1");
    ASSERT_TRUE(sim.Started());
    CKVOXSharedMemory kvox;
    // A 2.6 server reports a 256-byte text capacity instead of 32768.
    ASSERT_TRUE(WaitFor([&] { return kvox.GetServerVersion() == MakeVersion(2, 6); })) << sim.Output();
    EXPECT_EQ(kvox.GetOSDTextCapacity(), 256u);
    std::vector<KVOXApplicationInfo> apps;
    ASSERT_TRUE(WaitFor([&] { return kvox.GetApplications(&apps) == 1; }));
    EXPECT_EQ(apps[0].path, "C:\\Games\\Old\\old.exe");
    EXPECT_EQ(kvox.GetForegroundApplicationAPI(), "D3D9"); // through the pre-2.10 flag bits
    // The run 1 / pause 1 schedule makes the application leave the table and come back; both
    // transitions are waited for.
    EXPECT_TRUE(WaitFor([&] { return kvox.GetApplications(nullptr) == 0; }));
    EXPECT_TRUE(WaitFor([&] { return kvox.GetApplications(nullptr) == 1; }));
    // Against this 2.6 server the 1% low frame rate is NoValue.
    EXPECT_EQ(kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_1PERCENT_LOW), NoValue);

    ASSERT_TRUE(kvox.PublishOSDText("old server text"));
    EXPECT_TRUE(WaitFor([&] { return sim.Output().find("[Quorvane]: old server text") != std::string::npos; }))
        << sim.Output();
}

// The simulator's --install records its own path as InstallPath in HKLM, which is compared without
// case; --uninstall must remove it again.
TEST(KVOXSimulator, InstallRecordsItsPath) {
    auto run = [](const char* option) {
        Simulator sim(option);
        return sim.Started() && sim.Wait() == 0;
    };
    auto installPath = [] {
        // RRF_RT_REG_SZ accepts only string values; the lambda returns an empty string when the
        // value cannot be read.
        char value[MAX_PATH] = {};
        DWORD size = sizeof(value);
        if (RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Sorvic\\KVOX", "InstallPath", RRF_RT_REG_SZ, nullptr, value,
                         &size) != ERROR_SUCCESS)
            return std::string();
        return std::string(value);
    };
    ASSERT_TRUE(run("--install"));
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, installPath().c_str(), -1,
                             (BinDir() + "KVOX.exe").c_str(), -1),
              CSTR_EQUAL)
        << installPath();
    ASSERT_TRUE(run("--uninstall"));
    EXPECT_EQ(installPath(), "");
}

namespace {
// A fixed time text and an empty system text make the published OSD text exact enough to search
// for in the simulator's output.
struct FixedTexts : CQuorvaneOSDTextProvider {
    std::string GetTimeText() override { return "10:00:00"; }
    std::string GetSystemText(const std::string&) override { return std::string(); }
};
} // namespace

// The composed OSD through the named mapping: graphs once the slot is claimed, nothing while the
// server is gone, and the slot claimed again in the area a restarted server creates.
TEST(KVOXSimulator, PublisherFollowsTheServerAcrossARestart) {
    FixedTexts texts;
    CQuorvaneOSDComposer composer(texts);
    OSD_GRAPH_SETTINGS graphs;
    // The embedded graph width is set to -10 before the composer is handed to the publisher.
    graphs.widthEmbedded = -10;
    composer.SetGraphSettings(graphs);
    CQuorvaneOSDPublisher publisher(composer);
    CQuorvaneOSDSharedMemoryTarget target;
    const float history[] = {40, 50, 60};
    OSD_SOURCE usage;
    usage.bShowInOSD = TRUE;
    usage.nItemType = 0;
    usage.dwKind = 0x30;
    usage.fValue = 60;
    usage.valueText = "60";
    usage.group = "GPU";
    usage.units = "%";
    // Three history samples are attached to the single GPU source shown in the OSD.
    usage.lpSamples = history;
    usage.dwSampleCount = 3;
    std::vector<OSD_SOURCE> sources = {usage};

    {
        Simulator sim("--no-window --print-osd");
        ASSERT_TRUE(sim.Started());
        ASSERT_TRUE(WaitFor([&] { return target.GetServerVersion() == V2_20; })) << sim.Output();
        // Clients find the running server by its window's name.
        EXPECT_TRUE(WaitFor([] { return FindWindowA(nullptr, "KVOX") != nullptr; }));
        // In this update, which passes TRUE, the expected text starts with the time line and a
        // blank line. The update after the restart passes FALSE, and its expected text has only
        // the GPU line.
        publisher.Update(sources, target, TRUE);
        EXPECT_TRUE(WaitFor([&] {
            return sim.Output().find("[Quorvane]: 10:00:00\\n\\nGPU \t: 60 %") != std::string::npos;
        })) << sim.Output();
        sim.Stop();
    }
    // With no server, the update has no area to write to and must return without failing.
    publisher.Update(sources, target, FALSE); // no server: nothing to write to, nothing breaks
    {
        Simulator sim("--no-window --print-osd");
        ASSERT_TRUE(sim.Started());
        // The target must find the area the new server created and claim a slot in it; the later
        // output check proves it did.
        ASSERT_TRUE(WaitFor([&] { return target.GetServerVersion() == V2_20; })) << sim.Output();
        publisher.Update(sources, target, FALSE);
        EXPECT_TRUE(WaitFor([&] { return sim.Output().find("[Quorvane]: GPU \t: 60 %") != std::string::npos; }))
            << sim.Output();
        // Release frees the claimed slot, and the simulator prints that slot 0 was released.
        publisher.Release(target);
        EXPECT_TRUE(WaitFor([&] { return sim.Output().find("OSD slot 0 released") != std::string::npos; }))
            << sim.Output();
    }
}
