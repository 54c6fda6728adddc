// Every shipped executable and DLL carries the version that the model database announces and the
// update check compares: a release whose resources and database disagree misleads both.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modeldb/ModelDatabase.h"
#include "win/WinHandles.h"

namespace {

struct FILE_VERSION {
    std::string fixed, fileString, productString;
};

// Returns empty strings for whatever cannot be read, so a binary without a version resource fails
// all three comparisons instead of stopping the test.
FILE_VERSION ReadVersion(const std::string& path) {
    FILE_VERSION v;
    // A size of 0 means no version resource; the empty buffer is then never passed on.
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    std::vector<BYTE> data(size);
    if (!size || !GetFileVersionInfoA(path.c_str(), 0, size, data.data()))
        return v;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // Joins only the first three parts of the fixed version, the same shape as the database's
    // version string.
    if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) && info)
        v.fixed = std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) +
                  "." + std::to_string(HIWORD(info->dwFileVersionLS));
    char* text = nullptr;
    // Reads only the string block named in the query; strings stored under another block leave the
    // field empty.
    if (VerQueryValueA(data.data(), "\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&text),
                       &length))
        v.fileString = text;
    if (VerQueryValueA(data.data(), "\\StringFileInfo\\040904b0\\ProductVersion", reinterpret_cast<void**>(&text),
                       &length))
        v.productString = text;
    return v;
}

} // namespace

TEST(ProductVersion, ShippedBinariesAgreeWithTheModelDatabase) {
    const std::string dist = QV_TEST_DIST_DIR;
    CQuorvaneDATFile db;
    ASSERT_TRUE(db.Open((dist + "/Quorvane.dat").c_str(), nullptr));
    const std::string version = db.GetModelString("ProductVersion", "");
    ASSERT_FALSE(version.empty());

    std::vector<std::string> names;
    // A pattern without matches is skipped; the two assertions below still require the main
    // executable and the DLL.
    for (const char* pattern : {"/*.exe", "/*.dll"}) {
        WIN32_FIND_DATAA fd;
        CAutoFindHandle find(FindFirstFileA((dist + pattern).c_str(), &fd));
        if (!find.IsValid())
            continue;
        // FindFirstFileA already filled fd with the first match, hence the do-while.
        do
            names.push_back(fd.cFileName);
        while (FindNextFileA(find.Get(), &fd));
    }
    ASSERT_NE(std::find(names.begin(), names.end(), "Quorvane.exe"), names.end());
    ASSERT_NE(std::find(names.begin(), names.end(), "Tamblin.dll"), names.end());
    for (const std::string& name : names) {
        FILE_VERSION v = ReadVersion(dist + "/" + name);
        EXPECT_EQ(v.fixed, version) << name;
        EXPECT_EQ(v.fileString, version) << name;
        EXPECT_EQ(v.productString, version) << name;
    }
}
