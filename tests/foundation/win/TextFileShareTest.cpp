/*
 * Tests CTextFile's file sharing. While it holds a file open, an append open elsewhere fails and a
 * read open succeeds. Its Open fails while another handle writes the file, and succeeds once that
 * handle closes.
 */
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// An open text file lets others read but not write it, and a file another process is writing
// cannot be opened.
TEST(TextFileShare, OpenDeniesWritersAndFailsOnAFileBeingWritten) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("qv_textfile_share_" + std::to_string(GetCurrentProcessId()) + ".txt");
    // The temporary stream is destroyed, and the file closed, at the end of this statement, before
    // CTextFile opens it.
    std::ofstream(path, std::ios::binary) << "[S]\nk=v\n";
    const std::string name = path.string();
    {
        CTextFile file;
        ASSERT_TRUE(file.Open(name.c_str()));
        // Append mode needs write access, which the open CTextFile denies.
        FILE* writer = fopen(name.c_str(), "a");
        EXPECT_EQ(writer, nullptr);
        if (writer)
            fclose(writer);
        FILE* reader = fopen(name.c_str(), "r");
        EXPECT_NE(reader, nullptr);
        if (reader)
            fclose(reader);
        // The file stays readable through CTextFile while the other opens come and go.
        EXPECT_STREQ(file.ReadSectionParam("S", "k", ""), "v");
    }
    {
        FILE* writer = fopen(name.c_str(), "a");
        ASSERT_NE(writer, nullptr);
        CTextFile file;
        EXPECT_FALSE(file.Open(name.c_str()));
        fclose(writer);
        // The same object opens the file once the writer is closed.
        EXPECT_TRUE(file.Open(name.c_str()));
    }
    std::filesystem::remove(path);
}
