/*
 * Owns the named shared block and its mutex. It creates the block sized for the GPU count, writes
 * the header and one entry per GPU, reads and clears the command word, and lends the block to
 * profile loading through a static reader callback. HandleControlCommand dispatches one stored
 * command to the host and clears it afterwards; an unknown command is left in place. Accesses to
 * the block's contents are made while holding CLock, either here or in the caller.
 */
#include "control/win/ControlSharedMemory.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "settings/Settings.h"

const char* const CQuorvaneControlMemory::s_lpName = QvControlMemory::NAME;
const char* const CQuorvaneControlMemory::s_lpMutexName = QvControlMemory::MUTEX_NAME;

using namespace QvControlMemory;

BOOL CQuorvaneControlMemory::Open(int gpuCount) {
    if (m_block.GetView())
        return TRUE;
    // The 0 to 1024 range bounds the size passed to Create.
    if (!m_bEnabled || gpuCount < 0 || gpuCount > 1024)
        return FALSE;
    size_t size = BlockSize(gpuCount);
    // A block that already existed is closed and refused, so only its creator publishes into it.
    if (!m_block.Create(s_lpName, static_cast<DWORD>(size), s_lpMutexName) || m_block.AlreadyExisted()) {
        m_block.Close();
        return FALSE;
    }
    // Zeroing leaves the entry count at 0, which the first Publish takes as its cue to write
    // identifiers.
    memset(m_block.GetView(), 0, size);
    return TRUE;
}

void CQuorvaneControlMemory::Close() {
    RemoveProfileReader();
    if (m_block.GetView()) {
        CLock lock;
        // The closed signature is written under the lock before unmapping, so IsValid fails from
        // then on.
        Put(m_block.GetView(), OFS_SIGNATURE, SIGNATURE_CLOSED);
    }
    m_block.Close();
}

BOOL CQuorvaneControlMemory::IsValid() const {
    return m_block.GetView() && Get(m_block.GetView(), OFS_SIGNATURE) == SIGNATURE;
}

void CQuorvaneControlMemory::Publish(IQuorvaneControlMemorySource& source) {
    int count = source.GetGpuCount();
    if (!Open(count))
        return;
    // The block was sized for the GPUs present at creation.
    size_t capacity = (m_block.GetSize() - HEADER_SIZE) / ENTRY_SIZE;
    // GPUs beyond the block's original capacity are left out of the count and are not written.
    if (count > static_cast<int>(capacity))
        count = static_cast<int>(capacity);
    int master = source.GetMasterGpu();
    CLock lock;
    BYTE* view = m_block.GetView();
    // Only the first publication writes identifiers; later ones keep what is already there.
    bool first = Get(view, OFS_ENTRY_COUNT) == 0;
    Put(view, OFS_SIGNATURE, SIGNATURE);
    Put(view, OFS_VERSION, VERSION);
    Put(view, OFS_HEADER_SIZE, HEADER_SIZE);
    Put(view, OFS_ENTRY_COUNT, static_cast<DWORD>(count));
    Put(view, OFS_ENTRY_SIZE, ENTRY_SIZE);
    Put(view, OFS_MASTER_GPU, static_cast<DWORD>(master));
    Put(view, OFS_MASTER_FLAGS, source.GetMasterFlags());
    Put(view, OFS_TIME, static_cast<DWORD>(time(nullptr)));
    int currentFan = source.GetCurrentFan();
    // Similarity is judged with the master GPU selected, before filling selects each GPU in turn.
    source.SelectGpu(master);
    std::vector<BOOL> similar(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; i++)
        similar[i] = source.IsSimilarToMaster(i);
    for (int i = 0; i < count; i++) {
        CQuorvaneContext ctx;
        source.FillGpu(i, ctx);
        // The identifier string outlives the WriteEntry call that reads its c_str pointer.
        std::string identifier = first ? source.GetGpuIdentifier(i) : std::string();
        GPU_STATE gpu = {&ctx, similar[i], currentFan, identifier.c_str()};
        WriteEntry(view + HEADER_SIZE + static_cast<size_t>(i) * ENTRY_SIZE, gpu, first);
    }
    // FillGpu left the last GPU selected, so the master is selected again.
    source.SelectGpu(master);
}

DWORD CQuorvaneControlMemory::ReadCommand() {
    CLock lock;
    return IsValid() ? Get(m_block.GetView(), OFS_COMMAND) : 0;
}

void CQuorvaneControlMemory::ClearCommand() {
    CLock lock;
    if (IsValid())
        Put(m_block.GetView(), OFS_COMMAND, 0);
}

BOOL CQuorvaneControlMemory::ReadMaster(int& masterGpu, DWORD& masterFlags) {
    // Takes no lock itself; HandleControlCommand calls it while holding one.
    if (!HeaderMatches(m_block.GetView(), m_block.GetSize()))
        return FALSE;
    masterGpu = static_cast<int>(Get(m_block.GetView(), OFS_MASTER_GPU));
    masterFlags = Get(m_block.GetView(), OFS_MASTER_FLAGS);
    return TRUE;
}

void CQuorvaneControlMemory::InstallProfileReader(std::function<int()> selectedGpu) {
    m_selectedGpu = std::move(selectedGpu);
    SetSharedMemoryProfileReader(&CQuorvaneControlMemory::ProfileReader, this);
}

void CQuorvaneControlMemory::RemoveProfileReader() {
    // Clears the global reader only when this object installed one.
    if (m_selectedGpu) {
        SetSharedMemoryProfileReader(nullptr, nullptr);
        m_selectedGpu = nullptr;
    }
}

BOOL CQuorvaneControlMemory::ProfileReader(void* context, const char* key, std::string& value) {
    auto* self = static_cast<CQuorvaneControlMemory*>(context);
    // Outside a load no reader function is set, so FALSE is returned and the profile's own value
    // is used.
    if (!self->m_selectedGpu)
        return FALSE;
    return ReadRequestedKey(self->m_block.GetView(), self->m_block.GetSize(), self->m_selectedGpu(), key, value);
}

void HandleControlCommand(CQuorvaneControlMemory& memory, IQuorvaneControlCommandHost& host) {
    if (!host.IsControlMemoryEnabled())
        return;
    DWORD command = memory.ReadCommand();
    switch (command) {
    case CMD_PUBLISH:
        host.PublishControlMemory();
        break;
    case CMD_LOAD_APPLY:
    case CMD_LOAD: {
        BOOL apply = command == CMD_LOAD_APPLY;
        {
            // The lock is held across selecting the GPU, aligning the flags and the load, so the
            // block is read in one consistent state.
            CQuorvaneControlMemory::CLock lock;
            int master = 0;
            DWORD flags = 0;
            if (!memory.ReadMaster(master, flags))
                break;
            if (master != host.GetWindowGpu() && master >= 0 && master < host.GetGpuCount())
                host.SelectWindowGpu(master);
            // Each flag is compared with the window's current state and toggled only where the two
            // differ.
            for (DWORD flag : {MASTER_LINK, MASTER_SYNC, MASTER_LINK_THERMAL})
                if ((flags & flag) != (host.GetMasterFlags() & flag))
                    host.ToggleMasterFlag(flag);
            host.LoadControlMemoryProfile(apply);
        }
        // The message is shown after the lock has been released.
        if (apply)
            host.ShowMessage(103, "External profile applied");
        else
            host.ShowMessage(265, "External profile loaded");
        break;
    }
    case CMD_REREAD:
        host.RereadClocks();
        break;
    default:
        // A zero or unknown command returns without clearing, so it stays in the block.
        return;
    }
    // The command is cleared only after it has been handled, including a load that found an
    // invalid header.
    memory.ClearCommand();
}
