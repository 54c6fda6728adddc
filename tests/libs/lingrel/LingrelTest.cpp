/*
 * Tests the localization manager. It covers the built-in English table looked up by number, and a
 * pack at Localization/<name>/Language.lng that overrides strings, dialog texts and menu texts,
 * with English as the fallback. It also covers refusing names that leave the folder, the debug
 * numbering, translated resource files, the comparison report and format signatures. Each test
 * writes its pack into a fresh TempInstallation.
 */
#include "Lingrel.h"
#include "LingrelPack.h"

#include <gtest/gtest.h>

namespace {

// The C escape \\n puts a backslash and n into the file, which the manager must turn into a
// newline. Entry 95 drops its %s, so it is reported as a format mismatch. Entry 9999 has no
// English text, so it is reported as unknown. The leading spaces of 1001 must survive.
const char* const GERMAN = "; test pack\r\n"
                           "[Strings]\r\n"
                           "4=Skin %s konnte nicht geladen werden!\r\n"
                           "11=Zeile eins\\nZeile zwei\r\n"
                           "95=Skin erfolgreich kompiliert!\r\n" // lost its %s
                           "9999=Unbekannt\r\n"
                           "[Dialog 102]\r\n"
                           "Caption=Einstellungen\r\n"
                           "1001=  Lüfter\r\n"
                           "[Menu 200]\r\n"
                           "1001=Beenden\r\n";

} // namespace

TEST(Lingrel, EnglishTextsByNumber) {
    CLocalizationManager m;
    // An empty language and folder leave English only.
    ASSERT_TRUE(m.Init("", "", 0));
    EXPECT_EQ(m.LoadStringA(4), "Failed to load %s skin!");
    EXPECT_EQ(m.LoadStringA(176), "Reason: failed to load %s");
    EXPECT_EQ(m.LoadStringA(14), "Failed to initialize main window!");
    EXPECT_EQ(m.LoadStringA(5), ""); // no such number
    unsigned int count = 0;
    const LOCALIZED_STRING_DESC* table = GetEnglishStrings(&count);
    // The check is strict, so a duplicate number fails it as well. With fewer than two entries
    // nothing is checked.
    for (unsigned int i = 1; i < count; i++)
        EXPECT_LT(table[i - 1].id, table[i].id) << "table must stay sorted for the lookup";
}

TEST(Lingrel, PackOverridesAndFallsBackToEnglish) {
    TempInstallation inst;
    inst.Write("Localization/Deutsch/Language.lng", GERMAN);
    CLocalizationManager m;
    ASSERT_TRUE(m.Init("Deutsch", inst.Localization().c_str(), 0));
    EXPECT_EQ(m.GetLanguage(), "Deutsch");
    EXPECT_EQ(m.LoadStringA(4), "Skin %s konnte nicht geladen werden!");
    EXPECT_EQ(m.LoadStringA(11), "Zeile eins\nZeile zwei");
    EXPECT_EQ(m.LoadStringA(14), "Failed to initialize main window!");
    EXPECT_EQ(m.GetDialogText(102, "Caption"), "Einstellungen");
    EXPECT_EQ(m.GetDialogText(102, "1001"), "  Lüfter");
    EXPECT_EQ(m.GetMenuText(200, 1001), "Beenden");
    EXPECT_EQ(m.GetMenuText(200, 1002), "");

    // Re-initialising with English drops the pack.
    ASSERT_TRUE(m.Init("English", inst.Localization().c_str(), 0));
    EXPECT_EQ(m.LoadStringA(4), "Failed to load %s skin!");
}

TEST(Lingrel, MissingOrUnsafePackKeepsEnglish) {
    TempInstallation inst;
    inst.Write("Secret/Language.lng", "[Strings]\n4=leaked\n");
    CLocalizationManager m;
    // Each name is either absent or carries path parts. "../Secret" would reach the planted file
    // that says "leaked" if it were accepted. After each failed Init, English must still be in
    // effect.
    for (const char* name : {"Klingon", "../Secret", "..", "a/b", "a\\b", "C:x"}) {
        EXPECT_FALSE(m.Init(name, inst.Localization().c_str(), 0)) << name;
        EXPECT_EQ(m.LoadStringA(4), "Failed to load %s skin!") << name;
        EXPECT_FALSE(m.IsLanguageAvailable(name)) << name;
    }
    EXPECT_TRUE(m.IsLanguageAvailable("english"));
}

TEST(Lingrel, DebugFlagShowsNumbers) {
    CLocalizationManager m;
    m.Init("", "", CLocalizationManager::DEBUG_SHOW_NUMBERS);
    EXPECT_EQ(m.LoadStringA(14), "[14] Failed to initialize main window!");
}

TEST(Lingrel, ResourceFilePathPrefersTranslatedCopy) {
    TempInstallation inst;
    inst.Write("Localization/Deutsch/Language.lng", GERMAN);
    inst.Write("Localization/Deutsch/Messages/Intro.txt", "Hallo");
    inst.Write("Messages/Intro.txt", "Hello");
    inst.Write("Messages/Other.txt", "Other");
    CLocalizationManager m;
    std::string intro = inst.Path("Messages/Intro.txt"), other = inst.Path("Messages/Other.txt");

    // With no language set, the path comes back unchanged.
    m.Init("", inst.Localization().c_str(), 0);
    EXPECT_EQ(m.GetResourceFilePath(intro.c_str()), intro);

    // Only a file that has a copy in the language folder is redirected. A path outside the
    // installation is returned as given.
    m.Init("Deutsch", inst.Localization().c_str(), 0);
    EXPECT_EQ(m.GetResourceFilePath(intro.c_str()), inst.Path("Localization/Deutsch/Messages/Intro.txt"));
    EXPECT_EQ(m.GetResourceFilePath(other.c_str()), other);
    EXPECT_EQ(m.GetResourceFilePath("elsewhere.txt"), "elsewhere.txt");
}

TEST(Lingrel, CompareReportsMissingUnknownAndFormatMismatches) {
    TempInstallation inst;
    inst.Write("Localization/Deutsch/Language.lng", GERMAN);
    CLocalizationManager m;
    m.Init("", inst.Localization().c_str(), 0);
    std::string report;
    unsigned int count = 0;
    GetEnglishStrings(&count);
    // 3 of the English texts are translated, one of them with a lost "%s"; one number is unknown.
    EXPECT_EQ(m.Compare("Deutsch", report), int(count - 3) + 1 + 1);
    EXPECT_NE(report.find("Format\t95\n"), std::string::npos);
    EXPECT_NE(report.find("Unknown\t9999\n"), std::string::npos);
    EXPECT_NE(report.find("Missing\t1\n"), std::string::npos);
    EXPECT_EQ(report.find("Missing\t4\n"), std::string::npos);
    // A pack that does not exist makes the comparison return -1.
    EXPECT_EQ(m.Compare("Klingon", report), -1);
}

TEST(Lingrel, FormatSignature) {
    // Each conversion is kept with its flags and width and followed by one space, and %% is
    // dropped. So a string holding only %% yields an empty signature.
    EXPECT_EQ(CLocalizationManager::GetFormatSignature("a %s b %04x %% c %-16s"), "%s %04x %-16s ");
    EXPECT_EQ(CLocalizationManager::GetFormatSignature("100%% done"), "");
}
