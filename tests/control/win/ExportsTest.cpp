// The executable's plug-in interface as a plug-in sees it: a DLL loaded into this process resolves
// every export by name from the executable and calls it.
#include "control/win/PluginExports.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}
} // namespace

TEST(PluginExports, ResolvedByNameFromAPluginDll) {
    LinkPluginExports();
    SetPluginExportsHAL(nullptr);
    SetPluginExportsColors(0x202020, 0x00FF00);
    HMODULE dll = LoadLibraryA((BinDir() + "QvTestHostUser.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto probe = reinterpret_cast<int(__cdecl*)(char*, int)>(reinterpret_cast<void*>(GetProcAddress(dll, "ProbeHost")));
    ASSERT_NE(probe, nullptr);
    char out[512] = {};
    probe(out, sizeof(out));
    EXPECT_STREQ(out, "id=5152564E version=04050000 bg=202020/1 text=00FF00/1 size8=0/12345678 unknown=0 gpus=0 "
                      "gpu0=[] localized=same buffer,second msr=0");
    FreeLibrary(dll);
    SetPluginExportsColors(0x800000, 0xFFFFFF);
}
