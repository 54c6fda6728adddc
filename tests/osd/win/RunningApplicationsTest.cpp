// The running applications as per-application profiles see them, fed into the switcher with the
// real clock: from the statistics server simulator's table while it runs (its games starting and
// stopping), and from the process list without it (a real process started and ended).
#include "osd/win/RunningApplications.h"
#include "tuning/AppProfileRules.h"
#include "win/WinHandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

std::string BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

bool WaitFor(const std::function<bool()>& done, DWORD limitMs = 20000) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < limitMs; Sleep(50))
        if (done())
            return true;
    return done();
}

// A program from beside the tests, ended with the object. Detached: a console of its own would
// be a console host process that outlives it and holds the test runner's output open.
class Child {
public:
    explicit Child(const std::string& commandLine) {
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        std::string cmd = commandLine;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi)) {
            m_process.Reset(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    ~Child() { Stop(); }
    bool Started() const { return m_process.IsValid(); }
    void Stop() {
        if (m_process.IsValid()) {
            TerminateProcess(m_process.Get(), 0);
            WaitForSingleObject(m_process.Get(), 10000);
            m_process.Reset();
        }
    }

private:
    CAutoHandle m_process;
};

bool Lists(const std::vector<std::string>& apps, const std::string& path) {
    return std::any_of(apps.begin(), apps.end(),
                       [&](const std::string& a) { return _stricmp(a.c_str(), path.c_str()) == 0; });
}

// The switcher over the applications collected now, at the real time.
struct LiveSwitcher {
    CQuorvaneAppProfileSwitcher switcher;
    QV_APPLICATIONS_SOURCE source = QV_APPLICATIONS_PROCESSES;
    std::vector<APP_PROFILE_ACTION_DESC> all; // every action so far, in order

    std::vector<APP_PROFILE_ACTION_DESC> Cycle() {
        APP_PROFILE_CYCLE_DESC c;
        c.dwNow = GetTickCount();
        c.applications = CollectRunningApplications(&source);
        std::vector<APP_PROFILE_ACTION_DESC> actions = switcher.Update(c);
        all.insert(all.end(), actions.begin(), actions.end());
        return actions;
    }
    // Runs cycles until one gives an action of that kind (or the limit passes).
    bool CycleUntil(APP_PROFILE_ACTION kind, DWORD limitMs = 20000) {
        return WaitFor(
            [&] {
                for (const APP_PROFILE_ACTION_DESC& a : Cycle())
                    if (a.action == kind)
                        return true;
                return false;
            },
            limitMs);
    }
    int Count(APP_PROFILE_ACTION kind) const {
        return (int)std::count_if(all.begin(), all.end(),
                                  [&](const APP_PROFILE_ACTION_DESC& a) { return a.action == kind; });
    }
};

} // namespace

TEST(RunningApplications, ProcessListWithoutTheServerSwitchesOnAProgramStartingAndEnding) {
    // No server: the process list. A real program started from beside the tests (it waits for a
    // monitoring block that nobody publishes) is the "game"; its rule names its full path.
    std::string game = BinDir() + "zelmread.exe";
    LiveSwitcher live;
    live.switcher.SetRules({{"nothing-like-this.exe", 3, -1}, {game, 4, -1}});
    live.switcher.SetGracePeriod(500);
    EXPECT_TRUE(live.Cycle().empty());
    EXPECT_EQ(live.source, QV_APPLICATIONS_PROCESSES);
    // This process is never listed (the program must not match itself).
    EXPECT_FALSE(Lists(CollectRunningApplications(), BinDir() + "osd_tests.exe"));

    {
        Child child("\"" + game + "\" --wait 60");
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(live.CycleUntil(APP_PROFILE_APPLY_RULE)) << "the started program was not seen";
        EXPECT_TRUE(Lists(ListProcessApplications(), game));
        ASSERT_EQ(live.all.size(), 2u);
        EXPECT_EQ(live.all[0].action, APP_PROFILE_SAVE_PREVIOUS);
        EXPECT_EQ(live.all[1].nSlot, 4);
        EXPECT_EQ(_stricmp(live.all[1].application.c_str(), game.c_str()), 0);
        // While it runs, nothing more.
        for (int i = 0; i < 5; i++)
            EXPECT_TRUE(live.Cycle().empty());
    }
    ASSERT_TRUE(live.CycleUntil(APP_PROFILE_RESTORE_PREVIOUS)) << "the ended program was not missed";
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(live.Cycle().empty());
    EXPECT_EQ(live.Count(APP_PROFILE_APPLY_RULE), 1);
    EXPECT_EQ(live.Count(APP_PROFILE_RESTORE_PREVIOUS), 1);
}

TEST(RunningApplications, ServerSimulatorGamesStartingAndStoppingEachGetTheirSlotOnce) {
    // Two games one after the other; the server's table is the source while it runs, also for
    // names that no process carries.
    Child sim("\"" + BinDir() +
              "KVOX.exe\" --no-window --app C:\\Games\\Alpha\\alpha.exe --start 1 --run 2 --pause 3600"
              " --app D:\\Bravo\\bravo.exe --start 5 --run 2 --pause 3600");
    ASSERT_TRUE(sim.Started());
    LiveSwitcher live;
    live.switcher.SetRules({{"alpha.exe", 1, -1}, {"D:\\Bravo\\bravo.exe", 2, -1}});
    live.switcher.SetGracePeriod(800);
    ASSERT_TRUE(WaitFor([&] {
        live.Cycle();
        return live.source == QV_APPLICATIONS_SERVER;
    })) << "the simulator's table was not found";

    ASSERT_TRUE(live.CycleUntil(APP_PROFILE_APPLY_RULE));
    EXPECT_EQ(live.all.back().nSlot, 1);
    EXPECT_EQ(live.all.back().application, "C:\\Games\\Alpha\\alpha.exe");
    ASSERT_TRUE(live.CycleUntil(APP_PROFILE_RESTORE_PREVIOUS));
    ASSERT_TRUE(live.CycleUntil(APP_PROFILE_APPLY_RULE));
    EXPECT_EQ(live.all.back().nSlot, 2);
    ASSERT_TRUE(live.CycleUntil(APP_PROFILE_RESTORE_PREVIOUS));
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(live.Cycle().empty());

    std::string order;
    for (const APP_PROFILE_ACTION_DESC& a : live.all)
        order += std::to_string((int)a.action);
    // save, rule 1, restore, save, rule 2, restore: each once.
    EXPECT_EQ(order, "013013");
}
