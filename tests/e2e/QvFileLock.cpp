// Another program holding a file open without sharing, as a backup tool or an editor might:
//   qv_file_lock FILE MILLISECONDS   opens FILE with no share flags, prints "locked" once it holds
//                                    it, keeps it for MILLISECONDS and exits
// Exit code 1 when the file cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: qv_file_lock FILE MILLISECONDS\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "qv_file_lock: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    printf("locked\n");
    fflush(stdout);
    Sleep(static_cast<DWORD>(strtoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    return 0;
}
