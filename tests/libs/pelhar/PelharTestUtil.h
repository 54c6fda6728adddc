/*
 * Provides the shared fixture for Pelhar HAL tests. CTempFolder makes a fresh directory under the
 * system temp path and deletes it on destruction. ReadText and WriteText move whole files as raw
 * bytes, and ShippedFile reads a file from the emulation data directory. CTestHAL overrides CHAL
 * hooks so each one appends its name to calls, returns a fixed answer, and answers the NVAPI and
 * ATI ADL emulator file queries with paths the test sets. DefaultGpus copies both shipped emulator
 * configs into a temp folder and points a CTestHAL at the copies, so tests can drive the HAL and
 * then check hook order with FirstCall.
 */
#pragma once
// Shared fixture pieces: a temporary folder, emulator files in it and a CHAL whose hooks point
// there and record the order they were called in.
#include "Pelhar.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef QV_EMULATION_DATA_DIR
// This fallback is a relative path, so it resolves against the current working directory when the
// build does not define the macro.
#define QV_EMULATION_DATA_DIR "data/emulation"
#endif

class CTempFolder {
public:
    CTempFolder() {
        // The static counter separates folders made in one process, and the object address is
        // added to the name. remove_all runs first so a leftover folder with the same name starts
        // out empty.
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("pelhar_test_" + std::to_string(counter++) + "_" + std::to_string((unsigned long long)(uintptr_t)this));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~CTempFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails, for
        // example while a file inside is still open.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // This only joins the name onto the folder path and does not create the file.
    std::string File(const char* name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Binary mode reads the bytes without newline translation. A file that cannot be opened gives an
// empty string.
inline std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opening the stream truncates any existing file, so each call replaces the whole content.
inline void WriteText(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

inline std::string ShippedFile(const char* name) {
    return ReadText(std::string(QV_EMULATION_DATA_DIR) + "/" + name);
}

class CTestHAL : public CHAL {
public:
    std::string nvapiPath, atiadlPath;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
    std::vector<std::string> hidden; // identifiers the filter removes

    // The comma operator records the hook first and then returns the fixed value. The one-line
    // hooks below use the same pattern.
    BOOL OnCaptureRegulatorDefaults(int) override { return Note("capture"), FALSE; }
    BOOL IsLowLevelInterfaceEnabled(int) override { return Note("lowlevel"), TRUE; }
    void OnInitLowLevelSettings(int, CHALImplementation*) override { Note("lowlevelsettings"); }
    void OnInitUnifiedLayer() override { Note("unified"); }
    // "filter" is recorded for every GPU. A GPU is dropped, by returning FALSE, when its
    // GetHardwareString(1) equals any entry in hidden.
    BOOL OnFilterGpu(int, CHALImplementation* g) override {
        Note("filter");
        for (const std::string& id : hidden)
            if (id == g->GetHardwareString(1))
                return FALSE;
        return TRUE;
    }
    // An empty descOverride returns FALSE, which leaves the description to the HAL. Otherwise only
    // the first "%DescShort%" (11 characters) is replaced. For example, "Card %DescShort% X" with
    // lpShort "GTX" gives "Card GTX X". snprintf cuts the result to dwSize-1 characters.
    BOOL GetDeviceStrOverride(int, LPCSTR, LPCSTR lpShort, LPSTR lpOut, DWORD dwSize) override {
        Note("desc");
        if (descOverride.empty())
            return FALSE;
        std::string s = descOverride;
        size_t at = s.find("%DescShort%");
        if (at != std::string::npos)
            s.replace(at, 11, lpShort);
        snprintf(lpOut, dwSize, "%s", s.c_str());
        return TRUE;
    }
    DWORD GetPCIAccessMode() override { return Note("pcimode"), 0; }
    BOOL OnRegulatorSetting(int, LPCSTR, LPSTR, DWORD, BOOL) override { return Note("regulator"), FALSE; }
    BOOL GetSensorSetting(int, LPCSTR, LPSTR, DWORD) override { return Note("sensor"), FALSE; }
    BOOL ReadI2CCache(int, BYTE, BYTE, BYTE*) override { return Note("i2cread"), FALSE; }
    BOOL WriteI2CCache(int, BYTE, BYTE, const BYTE*) override { return Note("i2cwrite"), FALSE; }
    // Adds "model-not-selected" when the HAL's selected GPU at the moment of the call is not nGpu.
    // Tests can then see whether selection happened before OnSelectModel.
    void OnSelectModel(int nGpu) override {
        Note("model");
        if (GetSelectedGpu() != nGpu)
            Note("model-not-selected");
    }
    BOOL GetPCIBusFilter(LPSTR, DWORD) override { return Note("busfilter"), FALSE; }
    void GetMMIOSettings(BOOL* a, DWORD* b) override {
        Note("mmio");
        // Delegates to CHAL so the default MMIO settings still apply. The override only records
        // the call.
        CHAL::GetMMIOSettings(a, b);
    }
    // Messages go to their own list rather than to calls, so they do not shift hook positions.
    // Returning 1 answers every message the same way.
    int ShowHALMessage(LPCSTR lpText, UINT) override {
        messages.push_back(lpText);
        return 1;
    }
    // Always reports success. An unset nvapiPath hands back an empty string.
    BOOL GetNVAPIEmulatorFile(LPSTR lpPath, DWORD dwSize) override {
        Note("nvfile");
        snprintf(lpPath, dwSize, "%s", nvapiPath.c_str());
        return TRUE;
    }
    BOOL GetATIADLEmulatorFile(LPSTR lpPath, DWORD dwSize) override {
        Note("atifile");
        snprintf(lpPath, dwSize, "%s", atiadlPath.c_str());
        return TRUE;
    }
    void CreateVendorLayers() override {
        Note("layers");
        // The base class builds the layers. The override adds the record before that work starts.
        CHAL::CreateVendorLayers();
    }

    std::string descOverride;

    // Position of the first call of a hook, or -1.
    int FirstCall(const char* name) const {
        for (size_t i = 0; i < calls.size(); i++)
            if (calls[i] == name)
                return (int)i;
        return -1;
    }

private:
    void Note(const char* name) { calls.push_back(name); }
};

// A HAL over the shipped default files, copied into a temporary folder.
struct DefaultGpus {
    // Members are constructed in declaration order, so the folder exists before the HAL and is
    // destroyed after it.
    CTempFolder folder;
    CTestHAL hal;
    DefaultGpus() {
        hal.nvapiPath = folder.File("NVAPIEmulator.cfg");
        hal.atiadlPath = folder.File("ATIADLEmulator.cfg");
        WriteText(hal.nvapiPath, ShippedFile("NVAPIEmulator.cfg"));
        WriteText(hal.atiadlPath, ShippedFile("ATIADLEmulator.cfg"));
        hal.EnableManualEmulationTime(TRUE);
    }
};
