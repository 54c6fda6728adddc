/*
 * Checks that localization swaps window and menu texts for entries from a language file. A [Dialog
 * N] section supplies the dialog caption and child texts keyed by control ID. A [Menu N] section
 * supplies item texts keyed by command ID, including items inside a submenu. Controls and items
 * with no entry keep their text.
 */
#include "../LingrelPack.h"
#include "Lingrel.h"

#include <gtest/gtest.h>

TEST(LingrelWindows, LocalizesDialogAndMenuTexts) {
    TempInstallation inst;
    // Dialog 102 has a caption and control 1001, and menu 200 has command 1001; IDs 1002 and 1003
    // have no entry, so their texts must stay as created.
    inst.Write("Localization/Deutsch/Language.lng",
               "[Dialog 102]\nCaption=Einstellungen\n1001=Lüfter\n[Menu 200]\n1001=Beenden\n");
    CLocalizationManager m;
    ASSERT_TRUE(m.Init("Deutsch", inst.Localization().c_str(), 0));

    HWND dlg = CreateWindowExA(0, "STATIC", "Settings", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(dlg);
    // A child window's control ID is passed in the HMENU argument; 1001 has an entry, 1002 has
    // none.
    HWND fan = CreateWindowExA(0, "STATIC", "Fan", WS_CHILD, 0, 0, 50, 20, dlg, HMENU(1001), nullptr, nullptr);
    HWND keep = CreateWindowExA(0, "STATIC", "Keep", WS_CHILD, 0, 20, 50, 20, dlg, HMENU(1002), nullptr, nullptr);
    m.LocalizeDialog(dlg, 102);
    char text[64];
    GetWindowTextA(dlg, text, sizeof(text));
    EXPECT_STREQ(text, "Einstellungen");
    GetWindowTextA(fan, text, sizeof(text));
    EXPECT_STREQ(text, "Lüfter");
    GetWindowTextA(keep, text, sizeof(text));
    EXPECT_STREQ(text, "Keep");
    // Destroying the parent dialog also destroys its child windows.
    DestroyWindow(dlg);

    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 1001, "Exit");
    // Exit sits inside a submenu, so the check below shows LocalizeMenu reaches items in popups
    // too.
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "File");
    AppendMenuA(menu, MF_STRING, 1003, "Help");
    m.LocalizeMenu(menu, 200);
    GetMenuStringA(sub, 1001, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Beenden");
    GetMenuStringA(menu, 1003, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Help");
    DestroyMenu(menu);
}
