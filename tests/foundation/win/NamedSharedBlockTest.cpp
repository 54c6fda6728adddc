/*
 * Tests CNamedSharedBlock, a named shared memory block with an optional mutex name, along with its
 * CLock and CNamedMutexLock. The checks run across several handles in one process and against
 * helper processes started through TestProcess.h. Every object name carries the process id, so
 * concurrent runs do not meet. LockHolder starts a helper with a mutex name and two event names.
 * Holding waits for the ready event, Finish signals release and collects the exit code, and Kill
 * ends the helper outright so the lock tests can cover a timeout and an abandoned mutex.
 */
#include "win/NamedSharedBlock.h"
#include "foundation/win/TestProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Names of this test process only, so that runs in one prefix do not meet.
std::string Unique(const char* what) {
    // For example, Unique("block") in process 1234 gives "QvTest_block_1234".
    return std::string("QvTest_") + what + "_" + std::to_string(GetCurrentProcessId());
}

DWORD ReadDword(const BYTE* p) {
    DWORD v;
    // memcpy reads a DWORD from any byte address without needing alignment.
    memcpy(&v, p, sizeof(v));
    return v;
}

bool MutexExists(const std::string& name) {
    // Opening with only SYNCHRONIZE succeeds only while some handle keeps the named mutex alive,
    // so this shows whether the object exists.
    CAutoHandle mutex(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()));
    return mutex.IsValid();
}

// A second process holding a mutex until told to let go.
class LockHolder {
public:
    // Members initialise in declaration order. The names are built first, then both events, and
    // only then the helper is started. The events are manual-reset and start unsignalled.
    explicit LockHolder(const std::string& mutex)
        : m_ready(Unique("ready")), m_release(Unique("release")),
          m_readyEvent(CreateEventA(nullptr, TRUE, FALSE, m_ready.c_str())),
          m_releaseEvent(CreateEventA(nullptr, TRUE, FALSE, m_release.c_str())),
          m_process(StartTestHelper("holdlock " + mutex + " " + m_ready + " " + m_release)) {}
    // Releases a helper still running, so a failed test does not leave it waiting. Finish and Kill
    // both null m_process, so this runs at most once.
    ~LockHolder() {
        if (m_process)
            Finish();
    }
    // False if the helper never started, or if it did not signal ready within 30 s.
    bool Holding() { return m_process && WaitForSingleObject(m_readyEvent.Get(), 30000) == WAIT_OBJECT_0; }
    DWORD Finish() {
        SetEvent(m_releaseEvent.Get());
        // m_process is cleared before the wait so the destructor cannot release it again.
        // WaitForTestHelper closes the handle and returns the exit code, or ~0u after killing on
        // timeout.
        HANDLE p = m_process;
        m_process = nullptr;
        return WaitForTestHelper(p, 30000);
    }
    // The helper dies while holding the mutex, which leaves the mutex abandoned.
    void Kill() {
        TerminateProcess(m_process, 3);
        WaitForTestHelper(m_process, 30000);
        m_process = nullptr;
    }

private:
    std::string m_ready, m_release;
    CAutoHandle m_readyEvent, m_releaseEvent;
    HANDLE m_process;
};

} // namespace

TEST(NamedSharedBlock, EveryOpenSeesTheSameBytesWhileAnyHandleLives) {
    std::string name = Unique("block");
    CNamedSharedBlock first;
    ASSERT_TRUE(first.Create(name.c_str(), 5000));
    EXPECT_FALSE(first.AlreadyExisted());
    ASSERT_EQ(first.GetSize(), 5000u);
    BYTE* a = first.GetView();
    for (size_t i = 0; i < 5000; i++)
        ASSERT_EQ(a[i], 0) << i;
    // Marks at the first and last byte let every later open check that it sees the same memory.
    a[0] = 0x11;
    a[4999] = 0x5A;

    CNamedSharedBlock second;
    ASSERT_TRUE(second.Create(name.c_str(), 5000));
    EXPECT_TRUE(second.AlreadyExisted());
    ASSERT_NE(second.GetView(), a); // a view of its own onto the same memory
    EXPECT_EQ(memcmp(second.GetView(), a, 5000), 0);
    second.GetView()[100] = 7;
    EXPECT_EQ(a[100], 7);

    CNamedSharedBlock whole, head;
    // Open without a size maps the whole section, so GetSize can exceed the 5000 requested.
    ASSERT_TRUE(whole.Open(name.c_str()));
    EXPECT_TRUE(whole.AlreadyExisted());
    EXPECT_GE(whole.GetSize(), 5000u);
    EXPECT_EQ(whole.GetSize() % 4096, 0u); // the mapping rounded up to whole pages
    EXPECT_EQ(whole.GetView()[4999], 0x5A);
    ASSERT_TRUE(head.Open(name.c_str(), 100));
    EXPECT_EQ(head.GetSize(), 100u);
    EXPECT_EQ(head.GetView()[0], 0x11);

    // Close resets the view to null and the size to zero.
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(first.GetView(), nullptr);
    EXPECT_EQ(first.GetSize(), 0u);
    second.Close();
    head.Close();
    // whole still holds a handle, so the block and its bytes outlive the other closes and Create
    // finds it existing.
    CNamedSharedBlock again;
    ASSERT_TRUE(again.Create(name.c_str(), 5000));
    EXPECT_TRUE(again.AlreadyExisted());
    EXPECT_EQ(again.GetView()[4999], 0x5A);

    whole.Close();
    again.Close();
    // Once the last handle is closed the name is gone: Open fails, and a fresh Create gets zeroed
    // memory.
    CNamedSharedBlock gone;
    EXPECT_FALSE(gone.Open(name.c_str()));
    EXPECT_FALSE(gone.IsOpen());
    EXPECT_EQ(gone.GetView(), nullptr);
    ASSERT_TRUE(gone.Create(name.c_str(), 5000));
    EXPECT_FALSE(gone.AlreadyExisted());
    EXPECT_EQ(gone.GetView()[4999], 0);
}

TEST(NamedSharedBlock, ViewLargerThanTheExistingBlockKeepsOnlyTheMapping) {
    std::string name = Unique("small");
    CNamedSharedBlock owner;
    ASSERT_TRUE(owner.Create(name.c_str(), 4096));
    CNamedSharedBlock late;
    // Create fails when asked for more than the existing block holds. The mapping handle stays
    // open with no view, and Close then clears AlreadyExisted too.
    EXPECT_FALSE(late.Create(name.c_str(), 3 * 4096));
    EXPECT_TRUE(late.IsOpen());
    EXPECT_TRUE(late.AlreadyExisted());
    EXPECT_EQ(late.GetView(), nullptr);
    EXPECT_EQ(late.GetSize(), 0u);
    late.Close();
    EXPECT_FALSE(late.IsOpen());
    EXPECT_FALSE(late.AlreadyExisted());
}

TEST(NamedSharedBlock, AnotherProcessSeesTheBlock) {
    std::string name = Unique("process");
    {
        CNamedSharedBlock block;
        ASSERT_TRUE(block.Create(name.c_str(), 4096));
        DWORD mark = 0x12345678;
        memcpy(block.GetView(), &mark, sizeof(mark));
        // The helper gets the name and size. Its exit code, 0 here and 1 below, tells whether it
        // found the block or had to create it.
        EXPECT_EQ(WaitForTestHelper(StartTestHelper("block " + name + " 4096"), 30000), 0u);
        // The helper wrote back through its own view.
        EXPECT_EQ(ReadDword(block.GetView() + 4), ~0x12345678u);
    }
    // Gone with our handles: the helper makes a new one.
    EXPECT_EQ(WaitForTestHelper(StartTestHelper("block " + name + " 4096"), 30000), 1u);
}

TEST(NamedSharedBlock, LockWaitsForAnotherProcessUpToItsTimeout) {
    std::string mutex = "Global\\" + Unique("lock");
    CNamedSharedBlock block;
    ASSERT_TRUE(block.Create(Unique("locked").c_str(), 4096, mutex.c_str()));
    EXPECT_STREQ(block.GetMutexName(), mutex.c_str());
    LockHolder holder(mutex);
    ASSERT_TRUE(holder.Holding());
    {
        DWORD start = GetTickCount();
        // A 300 ms timeout gives up while the helper holds the mutex. The 250 ms floor leaves room
        // for GetTickCount's coarse resolution.
        CNamedSharedBlock::CLock lock(block, 300);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_GE(GetTickCount() - start, 250u);
    }
    // Once the helper has exited with code 0 the mutex is free, and a lock with a long timeout
    // succeeds.
    EXPECT_EQ(holder.Finish(), 0u);
    CNamedSharedBlock::CLock lock(block, 30000);
    EXPECT_TRUE(lock.IsLocked());
}

TEST(NamedSharedBlock, LockOfADeadHolderIsTaken) {
    std::string mutex = Unique("abandoned");
    LockHolder holder(mutex);
    ASSERT_TRUE(holder.Holding());
    holder.Kill();
    // The killed holder's abandoned mutex is still reported as locked by the new owner.
    CNamedMutexLock lock(mutex.c_str(), 30000);
    EXPECT_TRUE(lock.IsLocked());
}

TEST(NamedSharedBlock, MutexExistsOnlyWhileLocked) {
    std::string mutex = Unique("transient");
    CNamedSharedBlock block;
    ASSERT_TRUE(block.Create(Unique("transient_block").c_str(), 4096, mutex.c_str()));
    // Create with a mutex name does not make the mutex. It exists only while a CLock holds it.
    EXPECT_FALSE(MutexExists(mutex));
    {
        CNamedSharedBlock::CLock lock(block);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(MutexExists(mutex));
    }
    EXPECT_FALSE(MutexExists(mutex));

    // Without a mutex name there is nothing to take, and nothing waits.
    CNamedSharedBlock bare;
    ASSERT_TRUE(bare.Create(Unique("bare").c_str(), 4096));
    EXPECT_STREQ(bare.GetMutexName(), "");
    // A block with no mutex name gives a lock that is not locked and does not wait.
    CNamedSharedBlock::CLock none(bare);
    EXPECT_FALSE(none.IsLocked());
}
