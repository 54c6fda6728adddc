// zelmread: prints the hardware monitoring block "ZelmSharedMemory" as another program sees it.
//   zelmread [--json] [--wait <seconds>]
// --wait polls until a complete block is there. Exit code 0 when a valid block was read.
#include "ZelmBlock.h"
#include "sdk/ZelmSharedMemory.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the block under its mutex, so the copy is one complete polling pass.
zelm::BLOCK ReadBlock() {
    zelm::BLOCK absent;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, hwsm::kName);
    if (!mapping)
        return absent;
    std::vector<uint8_t> copy;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        MEMORY_BASIC_INFORMATION mbi{};
        size_t size = VirtualQuery(view, &mbi, sizeof mbi) ? mbi.RegionSize : 0;
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, hwsm::kMutexName);
        bool locked = mutex && WaitForSingleObject(mutex, 5000) == WAIT_OBJECT_0;
        copy.assign(static_cast<const uint8_t*>(view), static_cast<const uint8_t*>(view) + size);
        if (locked)
            ReleaseMutex(mutex);
        if (mutex)
            CloseHandle(mutex);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return zelm::Parse(copy.data(), copy.size());
}

} // namespace

int main(int argc, char** argv) {
    bool json = false;
    double waitSeconds = 0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--json"))
            json = true;
        else if (!std::strcmp(argv[i], "--wait") && i + 1 < argc)
            waitSeconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: zelmread [--json] [--wait <seconds>]\n");
            return 2;
        }
    }
    DWORD until = GetTickCount() + DWORD(waitSeconds * 1000);
    zelm::BLOCK block = ReadBlock();
    // A block mapped but not yet filled by its first pass has no signature yet.
    while (block.status != zelm::Status::Ok && LONG(until - GetTickCount()) > 0) {
        Sleep(100);
        block = ReadBlock();
    }
    std::string out = json ? zelm::ToJson(block) : zelm::ToTable(block);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return block.status == zelm::Status::Ok ? 0 : 1;
}
