/*
 * Tests CLog, which writes CR LF-ended lines to a named file while holding a named mutex. Each
 * line can start with a time stamp and the process id, followed by an indent. The fixture points a
 * log at a per-process temp file and reads it back as raw bytes. Tests cover the accessors,
 * appending versus recreating, header layout, cutting at MAX_LINE, waiting on the mutex, and
 * several helper processes writing at once.
 */
#include "win/Log.h"
#include "foundation/win/TestProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir = std::string(temp) + "qv_log_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        path = dir + "QvTestLog.txt";
        log.SetFilename(path.c_str());
    }
    void TearDown() override {
        DeleteFileA(path.c_str());
        EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));
    }
    std::string Content() const {
        // Binary mode keeps the CR LF bytes exactly as they were written.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::string content = Content();
        size_t start = 0;
        // Splits at CR LF and expects the file to end with one, so a missing final terminator
        // fails the test.
        for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
            out.push_back(content.substr(start, end - start));
        EXPECT_EQ(start, content.size()) << "content after the last CR LF";
        return out;
    }
    std::string dir, path;
    CLog log;
};

} // namespace

TEST(Log, Accessors) {
    CLog log;
    // A fresh log has no file name, no header flags and an indent of 0.
    EXPECT_STREQ(log.GetFilename(), "");
    EXPECT_EQ(log.GetHeaderFlags(), 0u);
    EXPECT_EQ(log.GetIndent(), 0u);
    EXPECT_EQ(log.AddIndent(3), 3u);
    EXPECT_EQ(log.AddIndent(2), 5u);
    EXPECT_EQ(log.SubIndent(4), 1u);
    EXPECT_EQ(log.SubIndent(4), 0u); // stops at zero rather than wrapping to four billion spaces
    std::string longName(400, 'n');
    log.SetFilename(longName.c_str());
    // A name longer than the buffer is cut to MAX_PATH - 1 chars.
    EXPECT_EQ(strlen(log.GetFilename()), size_t(MAX_PATH - 1));
    DWORD64 a = CLog::GetTimeStamp(), b = CLog::GetTimeStamp();
    // GetTimeStamp does not go backwards between two calls.
    EXPECT_GE(b, a);
}

TEST_F(LogFile, AppendOrRecreateAndLineLayout) {
    // A nonzero second argument appends, creating the file if needed, while zero replaces its
    // content.
    log.Append("first", 1); // missing file: created
    log.Append("second", 1);
    EXPECT_EQ(Content(), "first\r\nsecond\r\n");
    log.Append("fresh", 0);
    EXPECT_EQ(Content(), "fresh\r\n");

    log.SetIndent(3);
    log.SetHeaderFlags(CLog::HEADER_PROCESS);
    log.Append("pid", 1);
    log.SetHeaderFlags(CLog::HEADER_TIME | CLog::HEADER_PROCESS);
    log.Append("both", 1);
    log.SetHeaderFlags(CLog::HEADER_TIME);
    log.SetIndent(0);
    log.Append("time", 1);

    char pid[16];
    snprintf(pid, sizeof(pid), "%08x", unsigned(GetCurrentProcessId()));
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    // The process header is the pid as 8 lowercase hex digits, then one space and the indent, so
    // an indent of 3 gives four spaces.
    EXPECT_EQ(lines[1], std::string(pid) + "    pid");
    std::regex time(R"(\d\d-\d\d-\d{4}, \d\d:\d\d:\d\d )");
    EXPECT_TRUE(
        std::regex_match(lines[2], std::regex(R"(\d\d-\d\d-\d{4}, \d\d:\d\d:\d\d )" + std::string(pid) + "    both")))
        << lines[2];
    // The time header is "dd-dd-yyyy, hh:mm:ss" followed by a space.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\d\d-\d\d-\d{4}, \d\d:\d\d:\d\d time)"))) << lines[3];
    // Day first, four-digit year.
    SYSTEMTIME now;
    GetLocalTime(&now);
    char year[8];
    snprintf(year, sizeof(year), "-%04d,", now.wYear);
    EXPECT_EQ(lines[3].substr(5, 6), year);
}

TEST_F(LogFile, LongLinesAreCutToTheLineBuffer) {
    log.SetIndent(10);
    log.SetHeaderFlags(CLog::HEADER_PROCESS);
    // With the pid header and an indent of 10, the 1000 chars are cut so the line plus CR LF fills
    // MAX_LINE. The text starts after the pid, one space and ten indent spaces.
    log.Append(std::string(1000, 'x').c_str(), 0);
    log.SetIndent(5000);
    // An indent of 5000 fills the whole line, so the text is lost and only the pid and spaces
    // remain.
    log.Append("lost in the indent", 1);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size() + 2, size_t(CLog::MAX_LINE));
    EXPECT_EQ(lines[0].substr(9, 11), "          x");
    EXPECT_EQ(lines[1].size() + 2, size_t(CLog::MAX_LINE));
    EXPECT_EQ(lines[1].find_first_not_of(' ', 9), std::string::npos);
}

TEST_F(LogFile, WaitsForTheNamedMutexOfTheFileName) {
    // Holding "Access_File_<name>" keeps every writer of that log out.
    CAutoHandle mutex(CreateMutexA(nullptr, TRUE, "Access_File_QvTestLog"));
    ASSERT_TRUE(mutex.IsValid());
    std::thread writer([&] { log.Append("after release", 1); });
    // The 300 ms give the writer time to reach the mutex, and the file must still be empty.
    Sleep(300);
    EXPECT_EQ(Content(), "");
    ReleaseMutex(mutex.Get());
    writer.join();
    EXPECT_EQ(Content(), "after release\r\n");
}

TEST_F(LogFile, SeveralProcessesNeverInterleaveWithinALine) {
    const int kProcesses = 4, kLines = 150;
    std::vector<HANDLE> writers;
    for (int i = 0; i < kProcesses; i++) {
        std::string tag(1, char('A' + i));
        // Each helper appends kLines lines tagged by one letter, each carrying a 150-char filler
        // of that letter.
        HANDLE h = StartTestHelper("log \"" + path + "\" " + tag + " " + std::to_string(kLines));
        ASSERT_NE(h, nullptr) << TestHelperPath();
        writers.push_back(h);
    }
    for (HANDLE h : writers)
        EXPECT_EQ(WaitForTestHelper(h, 60000), 0u);

    // Time, pid, three spaces (the separator plus the helper's indent of 2), tag, counter and
    // filler.
    std::regex line(R"(\d\d-\d\d-\d{4}, \d\d:\d\d:\d\d ([0-9a-f]{8})   ([A-Z]) (\d+) ([A-Z]+))");
    std::map<std::string, int> next;
    std::map<std::string, std::string> pidOfTag;
    auto lines = Lines();
    EXPECT_EQ(lines.size(), size_t(kProcesses * kLines));
    for (const auto& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        std::string tag = m[2];
        EXPECT_EQ(m[4].str(), std::string(150, tag[0])) << l;
        // Each tag's counter must rise by one per line, so each writer's lines stay in order, and
        // a whole filler shows no line was mixed with another.
        EXPECT_EQ(std::stoi(m[3]), next[tag]++) << "lines of one writer out of order: " << l;
        // Each tag must always come with the same pid.
        auto [it, inserted] = pidOfTag.emplace(tag, m[1]);
        EXPECT_EQ(it->second, m[1].str());
    }
    // Every writer wrote all of its lines.
    for (int i = 0; i < kProcesses; i++)
        EXPECT_EQ(next[std::string(1, char('A' + i))], kLines);
}
