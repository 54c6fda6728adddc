// CorvCtl.exe: reads and writes "CorvSharedMemory" as another program would, under the block's
// mutex, and tells the publisher with "CorvCmdNotification". Run "CorvCtl.exe --help".
#include "win/WinHandles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Operations run left to right under one lock, and the first failing one stops the rest; the exit
// codes listed here are the rc values main returns.
const char kUsage[] = "CorvCtl.exe op...   reads and writes the control shared memory, in order\n"
                      "  hOFS=VALUE      write the header's 32-bit field at byte offset OFS\n"
                      "  eGPU.OFS=VALUE  write a 32-bit field of GPU entry GPU (OFS inside the entry)\n"
                      "  eGPU.OFS|=VALUE set bits of such a field (the entry's flags at offset 0)\n"
                      "  ?hOFS ?eGPU.OFS print a field as a signed decimal number, one per line\n"
                      "  ?idGPU          print the GPU identifier of entry GPU\n"
                      "  notify          broadcast \"CorvCmdNotification\"\n"
                      "  VALUE is decimal or 0x hexadecimal, may be negative.\n"
                      "Exit code: 0 done, 1 usage, 2 no valid block, 3 field outside the block.\n";

// Entry GPU starts at byte 36 + GPU * 3760, right after the header; the signature is compared with
// the header's first field.
const DWORD kSignature = 0x436F7276, kHeaderSize = 36, kEntrySize = 3760;

// Reads four bytes at any offset through memcpy, so the field need not be aligned; the caller
// keeps at + 4 within the block.
DWORD Get(const BYTE* p, size_t at) {
    DWORD v;
    memcpy(&v, p + at, 4);
    return v;
}

// Accepts -2147483648 to 0xFFFFFFFF and keeps the low 32 bits, so -1 becomes 0xFFFFFFFF; base 0
// reads 0x as hex and a leading 0 as octal, and any trailing character fails.
bool ParseValue(const char* text, DWORD& value) {
    char* end = nullptr;
    long long v = strtoll(text, &end, 0);
    if (end == text || *end || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return false;
    value = static_cast<DWORD>(v);
    return true;
}

// "h20" or "e1.172": the field's byte offset in the block; -1 when malformed, -2 outside it.
long long FieldOffset(const std::string& field, const BYTE* block, size_t size) {
    char* end = nullptr;
    if (field.size() > 1 && field[0] == 'h') {
        unsigned long ofs = strtoul(field.c_str() + 1, &end, 0);
        if (*end)
            return -1;
        // A header field must end within the 36-byte header, so h32 is the last offset accepted
        // and h33 gives -2.
        return ofs + 4 <= kHeaderSize ? static_cast<long long>(ofs) : -2;
    }
    if (field.size() > 1 && field[0] == 'e') {
        // The GPU index is decimal and must be followed by a dot; the offset after the dot may be
        // hex.
        unsigned long gpu = strtoul(field.c_str() + 1, &end, 10);
        if (*end != '.')
            return -1;
        unsigned long ofs = strtoul(end + 1, &end, 0);
        if (*end)
            return -1;
        // For "e1.172": 36 + 1 * 3760 + 172 = 3968.
        size_t at = kHeaderSize + static_cast<size_t>(gpu) * kEntrySize + ofs;
        // The GPU must be below the count in the header's field at offset 12, and the field must
        // end within one entry and within the mapped size.
        if (gpu >= Get(block, 12) || ofs + 4 > kEntrySize || at + 4 > size)
            return -2;
        return static_cast<long long>(at);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "/?")) {
        // With no arguments the usage goes to stderr as an error (exit 1); a help request prints
        // it on stdout and exits 0.
        fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    CAutoHandle mapping(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "CorvSharedMemory"));
    if (!mapping.IsValid()) {
        fputs("CorvCtl: no CorvSharedMemory\n", stderr);
        return 2;
    }
    BYTE* block = static_cast<BYTE*>(MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!block)
        return 2;
    MEMORY_BASIC_INFORMATION info = {};
    // Every offset is bounded by the view's region size, which VirtualQuery reports in whole
    // pages.
    VirtualQuery(block, &info, sizeof(info));
    size_t size = info.RegionSize;
    int rc = 0;
    {
        CAutoHandle mutex(CreateMutexA(nullptr, FALSE, "Global\\Access_CorvSharedMemory"));
        // The named mutex is held for the validity check and every operation, and is released when
        // this scope ends.
        CMutexLock lock(mutex.Get());
        // Checked under the lock; rc 2 keeps the loop below from running at all.
        if (size < kHeaderSize || Get(block, 0) != kSignature) {
            fputs("CorvCtl: the block is not valid (publisher gone?)\n", stderr);
            rc = 2;
        }
        for (int i = 1; i < argc && rc == 0; i++) {
            std::string op = argv[i];
            // Broadcasts are sent after the loop, so notify does nothing here.
            if (op == "notify")
                continue;
            if (op.compare(0, 3, "?id") == 0) {
                // ?idGPU reads the text at offset 3500 of that entry; %.*s stops at its NUL or
                // after 259 characters.
                long long at = FieldOffset("e" + op.substr(3) + ".3500", block, size);
                if (at < 0) {
                    rc = at == -1 ? 1 : 3;
                    break;
                }
                printf("%.*s\n", 259, reinterpret_cast<const char*>(block + at));
                continue;
            }
            bool read = op[0] == '?';
            size_t eq = op.find('=');
            // In "e0.0|=4" the '|' just before '=' selects OR-ing, and the field name ends before
            // it.
            bool orIn = eq != std::string::npos && eq > 0 && op[eq - 1] == '|';
            std::string field = read ? op.substr(1) : op.substr(0, eq == std::string::npos ? 0 : (orIn ? eq - 1 : eq));
            DWORD value = 0;
            if ((!read && (eq == std::string::npos || !ParseValue(op.c_str() + eq + 1, value)))) {
                fprintf(stderr, "CorvCtl: bad operation \"%s\"\n", op.c_str());
                rc = 1;
                break;
            }
            long long at = FieldOffset(field, block, size);
            if (at < 0) {
                fprintf(stderr, "CorvCtl: %s \"%s\"\n", at == -1 ? "bad field" : "field outside the block", op.c_str());
                rc = at == -1 ? 1 : 3;
                break;
            }
            if (read) {
                // Casting through LONG prints 0xFFFFFFFF as -1.
                printf("%ld\n", static_cast<long>(static_cast<LONG>(Get(block, static_cast<size_t>(at)))));
            } else {
                // The old value is read and the new one written while the mutex is still held.
                if (orIn)
                    value |= Get(block, static_cast<size_t>(at));
                memcpy(block + at, &value, 4);
            }
        }
    }
    UnmapViewOfFile(block);
    fflush(stdout);
    // Notifications go out only if every operation succeeded, after the lock is released, the view
    // unmapped and output flushed; each notify argument posts one broadcast.
    if (rc == 0)
        for (int i = 1; i < argc; i++)
            if (!strcmp(argv[i], "notify"))
                PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("CorvCmdNotification"), 0, 0);
    return rc;
}
