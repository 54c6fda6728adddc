/*
 * Tests CFileVersion, which gives a file's version string and its last numeric field. It reads PE
 * binaries through the system version resource and LE (VxD) files through its own reader,
 * GetVxdVersionInfo. Helpers build a 16-bit version block and wrap it in a minimal MZ/LE image,
 * and a fixture writes these to a per-process temp folder. The tests cover StrToDWORD, the test
 * binary's own resource, files without a version, the size query of GetVxdVersionInfo and the
 * error codes for malformed images.
 */
#include "win/FileVersion.h"
#include "foundation/win/TestProcess.h"
#include "win/WinHandles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Path of the running test executable, whose resource the tests expect to read as "4.6.5.16370".
std::string ModulePath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Writes a DWORD at a byte offset, first growing the vector if it is too short to hold it.
void Put32(Bytes& b, size_t at, DWORD v) {
    if (b.size() < at + 4)
        b.resize(at + 4);
    memcpy(&b[at], &v, 4);
}

// Pads with zeros to a 4-byte boundary, the alignment the block uses between key, value and
// children.
void Align4(Bytes& b) {
    while (b.size() % 4)
        b.push_back(0);
}

// A node of a 16-bit (ANSI) version block: length, value length, key, value, children.
Bytes Node16(const char* key, const Bytes& value, const std::vector<Bytes>& children = {}) {
    // Room for the two WORD lengths, which are filled in once the node's size is known.
    Bytes b(4, 0);
    b.insert(b.end(), key, key + strlen(key) + 1);
    Align4(b);
    b.insert(b.end(), value.begin(), value.end());
    Align4(b);
    for (const auto& c : children) {
        b.insert(b.end(), c.begin(), c.end());
        Align4(b);
    }
    // The length covers the whole node, padding after the last child included, while the value
    // length is the raw value size.
    WORD length = WORD(b.size()), valueLength = WORD(value.size());
    memcpy(&b[0], &length, 2);
    memcpy(&b[2], &valueLength, 2);
    return b;
}

Bytes Text(const char* s) {
    return Bytes(s, s + strlen(s) + 1);
}

// The version block as a 16-bit resource: what VxD files carry.
Bytes VersionBlock16(const char* translationKey, WORD language, WORD codePage, const char* fileVersion) {
    // The fixed info is zero apart from its signature in the first DWORD.
    Bytes fixed(sizeof(VS_FIXEDFILEINFO), 0);
    Put32(fixed, 0, 0xFEEF04BD);
    // The translation value holds the language and then the code page, one WORD each.
    Bytes translation(4);
    memcpy(&translation[0], &language, 2);
    memcpy(&translation[2], &codePage, 2);
    return Node16(
        "VS_VERSION_INFO", fixed,
        {Node16("StringFileInfo", {}, {Node16(translationKey, {}, {Node16("FileVersion", Text(fileVersion))})}),
         Node16("VarFileInfo", {}, {Node16("Translation", translation)})});
}

// An MZ file whose LE header at 0x80 points to a resource at 0x200: 12 bytes of resource header
// (length of the version data at +8), then the version data.
Bytes VxdImage(const Bytes& version) {
    // 0x3C holds the LE header's offset (0x80). The resource offset sits at 0x80+0xB8 and its size
    // at 0x80+0xBC, and that size includes the 12-byte resource header.
    Bytes b(0x200, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, 0x80);
    b[0x80] = 'L';
    b[0x81] = 'E';
    Put32(b, 0x80 + 0xB8, 0x200);
    Put32(b, 0x80 + 0xBC, DWORD(12 + version.size()));
    Bytes resource(12, 0);
    // The data length at offset 8 is what GetVxdVersionInfo later reports as the needed size.
    Put32(resource, 8, DWORD(version.size()));
    b.insert(b.end(), resource.begin(), resource.end());
    b.insert(b.end(), version.begin(), version.end());
    return b;
}

class FileVersionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id in the folder name keeps test processes that run at once apart.
        dir = std::string(temp) + "qv_fileversion_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    void TearDown() override {
        for (const auto& f : files)
            DeleteFileA(f.c_str());
        // The folder can only be removed once every file written through Write has been deleted.
        EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));
    }
    std::string Write(const char* name, const Bytes& content) {
        std::string path = dir + name;
        CAutoHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(h.IsValid());
        DWORD written = 0;
        WriteFile(h.Get(), content.data(), DWORD(content.size()), &written, nullptr);
        // The path is registered for TearDown even when the write fails.
        files.push_back(path);
        return path;
    }
    std::string dir;
    std::vector<std::string> files;
};

} // namespace

TEST(FileVersion, StrToDWORD) {
    struct {
        const char* text;
        DWORD value;
    } cases[] = {
        {"4.6.5.16370", 16370}, {"1.2", 2},    {"12", 0},      {"1.", 0},    {"", 0},
        {"1.2.x", 0},           {"3.45b", 45}, {"1.0.0.0", 0}, {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileVersion::StrToDWORD(c.text), c.value) << (c.text ? c.text : "(null)");
}

TEST(FileVersion, VersionResourceOfABinaryUsesTheFirstTranslation) {
    std::string self = ModulePath();
    // GetStr returns the FileVersion string and Get returns its last field as a number.
    EXPECT_STREQ(CFileVersion::GetStr(self.c_str()), "4.6.5.16370");
    EXPECT_EQ(CFileVersion::Get(self.c_str()), 16370u);
}

TEST_F(FileVersionFiles, NoVersionGivesEmpty) {
    // The test helper is a binary without a version resource.
    EXPECT_STREQ(CFileVersion::GetStr(TestHelperPath().c_str()), "");
    EXPECT_STREQ(CFileVersion::GetStr((dir + "missing.exe").c_str()), "");
    // A text file with no binary header also gives an empty string.
    EXPECT_STREQ(CFileVersion::GetStr(Write("text.txt", Text("not a binary")).c_str()), "");
    EXPECT_EQ(CFileVersion::Get((dir + "missing.vxd").c_str()), 0u);
}

TEST_F(FileVersionFiles, VxdReaderFindsTheVersionOfAnLEFile) {
    // The ANSI layout VxDs carry, and the Unicode layout of a PE resource copied into an LE file.
    Bytes ansi = VersionBlock16("040904e4", 0x0409, 0x04E4, "4.10.0.2222");
    EXPECT_STREQ(CFileVersion::GetStr(Write("ansi.vxd", VxdImage(ansi)).c_str()), "4.10.0.2222");
    // The mixed-case extension still reaches the VxD reader.
    EXPECT_EQ(CFileVersion::Get(Write("upper.VxD", VxdImage(ansi)).c_str()), 2222u);

    std::string self = ModulePath();
    DWORD handle = 0, size = GetFileVersionInfoSizeA(self.c_str(), &handle);
    ASSERT_GT(size, 0u);
    Bytes pe(size);
    ASSERT_TRUE(GetFileVersionInfoA(self.c_str(), 0, size, pe.data()));
    WORD length;
    // The buffer the system fills can be longer than the block, so it is cut to the length in the
    // block's first WORD before being embedded.
    memcpy(&length, pe.data(), 2);
    pe.resize(length);
    EXPECT_STREQ(CFileVersion::GetStr(Write("unicode.vxd", VxdImage(pe)).c_str()), "4.6.5.16370");

    // Asking for the size first, then reading exactly that much.
    std::string path = Write("sized.vxd", VxdImage(ansi));
    DWORD needed = 0;
    SetLastError(0);
    // With a null buffer the call fails with ERROR_INSUFFICIENT_BUFFER and reports the size of the
    // version data alone, without the 12-byte resource header.
    EXPECT_FALSE(CFileVersion::GetVxdVersionInfo(path.c_str(), nullptr, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, DWORD(ansi.size()));
    Bytes small(needed - 1);
    DWORD room = DWORD(small.size());
    // One byte short also fails, and room is set to the needed size.
    EXPECT_FALSE(CFileVersion::GetVxdVersionInfo(path.c_str(), small.data(), &room));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(room, needed);
    Bytes exact(needed);
    room = needed;
    ASSERT_TRUE(CFileVersion::GetVxdVersionInfo(path.c_str(), exact.data(), &room));
    // The exact-size read returns the block byte for byte.
    EXPECT_EQ(exact, ansi);
}

TEST_F(FileVersionFiles, VxdReaderRejectsMalformedFiles) {
    Bytes good = VxdImage(VersionBlock16("040904e4", 0x0409, 0x04E4, "1.2.3.4"));
    // Copies the good image with one DWORD overwritten, so each case breaks a single field.
    auto with = [&](size_t at, DWORD v) {
        Bytes b = good;
        Put32(b, at, v);
        return b;
    };
    Bytes notMz = good;
    notMz[0] = 'P';
    Bytes notLe = good;
    notLe[0x81] = 'X';
    // Keeps the 12-byte resource header and only 20 bytes of the declared version data.
    Bytes truncated(good.begin(), good.begin() + 0x220);
    struct {
        const char* name;
        Bytes content;
        DWORD error;
    } cases[] = {
        {"text.vxd", Text("plain text, long enough to hold an MZ header if it were one, but it is not."),
         ERROR_BAD_FORMAT},
        {"tiny.vxd", Bytes{'M', 'Z'}, ERROR_BAD_FORMAT},
        {"notmz.vxd", notMz, ERROR_BAD_FORMAT},
        {"notle.vxd", notLe, ERROR_BAD_FORMAT},
        {"leoutside.vxd", with(0x3C, 0x7FFFFFF0), ERROR_BAD_FORMAT},
        {"lenearend.vxd", with(0x3C, DWORD(good.size() - 0x10)), ERROR_BAD_FORMAT},
        {"nores.vxd", with(0x80 + 0xBC, 0), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"resoutside.vxd", with(0x80 + 0xB8, 0xFFFFFFF8), ERROR_BAD_FORMAT},
        {"datatoolong.vxd", with(0x200 + 8, 0xFFFFFFF0), ERROR_BAD_FORMAT},
        {"truncated.vxd", truncated, ERROR_BAD_FORMAT},
    };
    // Each bad file fails with its own error code, and GetStr then gives "". A zero resource size
    // gives ERROR_RESOURCE_DATA_NOT_FOUND and every other fault here gives ERROR_BAD_FORMAT.
    for (const auto& c : cases) {
        std::string path = Write(c.name, c.content);
        Bytes buffer(4096);
        DWORD length = DWORD(buffer.size());
        SetLastError(0);
        EXPECT_FALSE(CFileVersion::GetVxdVersionInfo(path.c_str(), buffer.data(), &length)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_STREQ(CFileVersion::GetStr(path.c_str()), "") << c.name;
    }
    DWORD length = 0;
    // A missing file reports ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(CFileVersion::GetVxdVersionInfo((dir + "missing.vxd").c_str(), nullptr, &length));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}
