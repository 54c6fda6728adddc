// The executable's plug-in interface as a plug-in sees it: a DLL loaded into this process resolves
// every export by name from the executable and calls it.
#include "control/win/PluginExports.h"

#include "Doskor.h"
#include "Lingrel.h"
#include "Pelhar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {
std::string BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// A hardware object over copies of the shipped GPU emulation files.
class CFileHAL : public CHAL {
public:
    std::string folder;
    BOOL GetNVAPIEmulatorFile(LPSTR path, DWORD size) override {
        return snprintf(path, size, "%s\\NVAPIEmulator.cfg", folder.c_str()) > 0;
    }
    BOOL GetATIADLEmulatorFile(LPSTR path, DWORD size) override {
        return snprintf(path, size, "%s\\ATIADLEmulator.cfg", folder.c_str()) > 0;
    }
};

std::filesystem::path TempFolder(const char* name) {
    auto path = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

template <class T> T Export(HMODULE dll, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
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

TEST(PluginExports, ForwardToTheHardwareObjectAndTheDriver) {
    LinkPluginExports();
    auto folder = TempFolder("qv_exports_hal_");
    for (const char* file : {"NVAPIEmulator.cfg", "ATIADLEmulator.cfg"})
        std::filesystem::copy_file(std::filesystem::path(QV_EMULATION_DATA_DIR) / file, folder / file);
    CFileHAL hal;
    hal.folder = folder.string();
    hal.EnableManualEmulationTime(TRUE);
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    ASSERT_GE(hal.GetGpuCount(), 2);
    std::string id0 = hal.GetHardwareString(0, 1), id1 = hal.GetHardwareString(1, 1);
    CDoskorEmulation::SetMSR(0x1A2, 0x5, 0x64, TRUE);
    SetPluginExportsHAL(&hal);

    HMODULE dll = LoadLibraryA((BinDir() + "QvTestHostUser.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto probe = Export<int(__cdecl*)(char*, int)>(dll, "ProbeHardware");
    ASSERT_NE(probe, nullptr);
    char out[1024] = {};
    probe(out, sizeof(out));
    // GPU 0's identification register, a register write kept by GPU 1 only, an I2C round trip on
    // bus 2 and a miss where no device sits, the MSR read with null, one and both outputs.
    char expected[1024];
    snprintf(expected, sizeof(expected),
             "gpus=%d handles=1 ids=%s|%s buses=%lu reg=220410DE/2204 write=1 back=CAFE0404 other=00000404 "
             "i2c=1/1/5AA5 nodev=0 msr=1/1/1/1/22:11 missing=0",
             hal.GetGpuCount(), id0.c_str(), id1.c_str(), (unsigned long)hal.I2CGetBusNum(0));
    EXPECT_STREQ(out, expected);
    BYTE direct[2] = {};
    ASSERT_TRUE(hal.I2CRead(0, 2, 0x20, 0x40, direct, 2));
    EXPECT_EQ(direct[0], 0x5A) << "the plug-in's I2C write reached the hardware object";
    EXPECT_EQ(hal.ReadRegisterUlong(1, 0x20400), 0xCAFE0404u);
    FreeLibrary(dll);
    SetPluginExportsHAL(nullptr);
    CDoskorEmulation::RemoveAllMSRs();
    hal.Uninit();
    std::filesystem::remove_all(folder);
}

TEST(PluginExports, LocalizeByEnglishWordingThroughTheActivePack) {
    LinkPluginExports();
    auto root = TempFolder("qv_exports_lng_");
    std::filesystem::create_directories(root / "Deutsch");
    std::ofstream(root / "Deutsch" / "Language.lng", std::ios::binary)
        << "[Strings]\n4=Skin %s konnte nicht geladen werden!\n[Texts]\nFan speed=L\xFC"
           "ftergeschwindigkeit\n"
           "Apply=Anwenden\nSensor setup=Sensoreinrichtung\n";
    ASSERT_TRUE(g_localizationManager.Init("Deutsch", root.string().c_str(), 0));

    HWND dlg =
        CreateWindowExA(0, "STATIC", "Sensor setup", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dlg);
    HWND button = CreateWindowExA(0, "BUTTON", "Apply", WS_CHILD, 0, 0, 80, 20, dlg, HMENU(1), nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "Apply", WS_CHILD, 0, 30, 80, 20, dlg, HMENU(2), nullptr, nullptr);
    HWND label = CreateWindowExA(0, "STATIC", "Pump speed", WS_CHILD, 0, 60, 80, 20, dlg, HMENU(3), nullptr, nullptr);

    HMODULE dll = LoadLibraryA((BinDir() + "QvTestHostUser.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto probe = Export<int(__cdecl*)(HWND, char*, int)>(dll, "ProbeLocalize");
    ASSERT_NE(probe, nullptr);
    char out[512] = {};
    probe(dlg, out, sizeof(out));
    EXPECT_STREQ(out, "L\xFC"
                      "ftergeschwindigkeit|Skin %s konnte nicht geladen werden!|Pump speed");
    const struct {
        HWND wnd;
        const char* text;
    } cases[] = {{dlg, "Sensoreinrichtung"}, {button, "Anwenden"}, {edit, "Apply"}, {label, "Pump speed"}};
    for (const auto& c : cases) {
        char text[64] = {};
        GetWindowTextA(c.wnd, text, sizeof(text));
        EXPECT_STREQ(text, c.text);
    }
    FreeLibrary(dll);
    DestroyWindow(dlg);
    g_localizationManager.Init("", "", 0);
    std::filesystem::remove_all(root);
}
