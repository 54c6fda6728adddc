/*
 * Tests the message box seam. With a handler set through SetMessageBoxHandler, ShowMessageBox
 * hands the handler the text, caption, type and context pointer and returns its answer. With no
 * handler, each box is appended as one line to the file named by QUORVANE_MESSAGE_LOG.
 */
#include "win/MessageBoxSeam.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Recorded {
    std::string text, caption;
    UINT type = 0;
};

// Stores what it was shown into the Recorded passed as context, and answers IDNO so the test can
// tell its answer from the IDYES the log path returns.
int Record(HWND, LPCSTR text, LPCSTR caption, UINT type, void* context) {
    auto* r = static_cast<Recorded*>(context);
    r->text = text;
    r->caption = caption;
    r->type = type;
    return IDNO;
}

} // namespace

TEST(MessageBoxSeam, HandlerReceivesTheBoxAndAnswers) {
    Recorded r;
    SetMessageBoxHandler(Record, &r);
    EXPECT_EQ(ShowMessageBox(nullptr, "Reboot now?", "Quorvane", MB_YESNO | MB_ICONQUESTION), IDNO);
    // The handler registration is global and r is a local, so it is cleared before the test ends
    // and later tests reach the log path.
    SetMessageBoxHandler(nullptr, nullptr);
    EXPECT_EQ(r.text, "Reboot now?");
    EXPECT_EQ(r.caption, "Quorvane");
    EXPECT_EQ(r.type, UINT(MB_YESNO | MB_ICONQUESTION));
}

TEST(MessageBoxSeam, LogFileWhenNoHandler) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "qv_message_seam.log";
    DeleteFileA(path.c_str());
    SetEnvironmentVariableA("QUORVANE_MESSAGE_LOG", path.c_str());
    // With no handler and no answer variable the result is IDYES.
    EXPECT_EQ(ShowMessageBox(nullptr, "line1\r\nline2", "Cap", MB_YESNO), IDYES);
    // Once QUORVANE_MESSAGE_ANSWER is set, its number becomes the return value.
    SetEnvironmentVariableA("QUORVANE_MESSAGE_ANSWER", "7");
    EXPECT_EQ(ShowMessageBox(nullptr, "second", "Cap", MB_OK), 7);
    SetEnvironmentVariableA("QUORVANE_MESSAGE_LOG", nullptr);
    SetEnvironmentVariableA("QUORVANE_MESSAGE_ANSWER", nullptr);

    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // Each line holds caption, type number and text, separated by tabs and ended by CRLF. MB_YESNO
    // is 4 and MB_OK is 0, and the CRLF inside the text is written as a literal backslash-n.
    EXPECT_EQ(content.str(), "Cap\t4\tline1\\nline2\r\nCap\t0\tsecond\r\n");
    in.close();
    DeleteFileA(path.c_str());
}
