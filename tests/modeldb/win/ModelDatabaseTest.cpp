/*
 * Checks the model database loader against the shipped database and a small handwritten one. It
 * covers opening plain or scrambled files and refusing damaged ones, choosing card sections by
 * similarity and priority, and falling back from the chosen sections to their subsections, then
 * "Global", then the caller's default. Files go into a temporary installation folder and are
 * opened with an optional overlay whose sections are merged in. Values are then read through
 * SelectModel followed by the GetModel* calls. The scramble helper applies the same transform the
 * loader undoes, so tests can make scrambled content with the build's seed or with another one.
 */
#include <gtest/gtest.h>

#include <string>

#include "modeldb/DatScramble.h"
#include "modeldb/ModelDatabase.h"
#include "tests/support/TempInstallDir.h"

namespace {

const char* const kNvidia = "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1";
const char* const kAmd = "VEN_1002&DEV_73BF&SUBSYS_0E3A1002&REV_C1";
// A card of the test database below.
const char* const kTestGpu = "VEN_10DE&DEV_2684&SUBSYS_16F310DE&REV_A1";

// Reads the plain database from the source tree in 4096-byte chunks; a missing file yields an
// empty string rather than an error.
std::string ShippedPlain() {
    std::string data;
    FILE* f = fopen((std::string(QV_TEST_SOURCE_DIR) + "/data/Quorvane.dat").c_str(), "rb");
    if (!f)
        return data;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.append(buffer, n);
    fclose(f);
    return data;
}

// Takes the data by value and scrambles the copy in place; with any seed but the build's, the
// loader cannot unscramble the bytes back to a marker.
std::string Scrambled(std::string data, uint32_t seed = QV_DAT_SCRAMBLE_SEED) {
    QvScrambleBytes(reinterpret_cast<unsigned char*>(data.data()), data.size(), seed);
    return data;
}

const char* const kTestDatabase = ";DAT test\n"
                                  "[Global]\nA=global\nD=global\nLimit=125%\nBad=12x\n"
                                  "[VEN_????&DEV_????&SUBSYS_????????&REV_??]\nA=any\nB=any\n"
                                  "[VEN_10DE&DEV_????&SUBSYS_????????&REV_??]\nA=vendor\n"
                                  "[VEN_10DE&DEV_2684&SUBSYS_????????&REV_??]\nSubsection=SUB\nA=device\n"
                                  "[SUB]\nA=sub\nC=sub\n"
                                  "[VEN_10DE&DEV_27??&SUBSYS_????????&REV_??]\nPriority=1\nA=priority\n"
                                  "[VEN_1002&DEV_????&SUBSYS_????????&REV_??]\nA=amd\n";

} // namespace

TEST(ModelDatabase, ShippedDatabaseOpensScrambledAndPlain) {
    std::string plain = ShippedPlain();
    // An empty string from ShippedPlain makes compare differ from zero, so the test stops here
    // instead of testing nothing.
    ASSERT_EQ(plain.compare(0, 4, ";DAT"), 0);
    CTempInstallDir dir;
    dir.Write("Quorvane.dat", plain);
    CQuorvaneDATFile plainFile;
    // The overlay path names a file that was never written, and the open still succeeds.
    EXPECT_TRUE(plainFile.Open(dir.File("Quorvane.dat").c_str(), dir.File("Quorvane.oem").c_str()));

    // The build's scrambled copy in the installation folder.
    CQuorvaneDATFile db;
    // nullptr asks for no overlay at all.
    ASSERT_TRUE(db.Open((std::string(QV_TEST_DIST_DIR) + "/Quorvane.dat").c_str(), nullptr));
    EXPECT_EQ(db.GetModelString("ProductVersion", ""), "1.0.0");
    EXPECT_EQ(db.GetModelString("Password", "x"), "");

    // Offset clocks and limits of the NVIDIA-like card come from its section and subsection.
    db.SelectModel(kNvidia);
    // The database entry wins over the percentage default: 75% of base 0 would be 0, which is what
    // the AMD-like card gets below.
    EXPECT_EQ(db.GetModelInt("CoreClockBoostMin", "75%", 0), -1000000);
    EXPECT_EQ(db.GetModelInt("MemoryClockBoostMax", "125%", 0), 3000000);
    EXPECT_EQ(db.GetModelInt("PowerLimitMin", "0"), -200);
    EXPECT_EQ(db.GetModelInt("FanSpeedMin", "25"), 30);
    EXPECT_EQ(db.GetModelString("VDDCDesc", ""), "NVVDD");
    // 125% of 1003000 is 1253750.
    EXPECT_EQ(db.GetModelInt("CoreClkMax", "125%", 1003000), 1253750); // from "Global"
    std::string value;
    EXPECT_TRUE(db.GetSectionValue("NVAPIHAL", "Enable", value));
    EXPECT_EQ(value, "1");

    db.SelectModel(kAmd);
    EXPECT_EQ(db.GetModelInt("CoreClkMax", "125%", 2000000), 3000000);
    // 1500000 equals 75% of the 2000000 base.
    EXPECT_EQ(db.GetModelInt("MemClkMin", "75%", 2000000), 1500000);
    EXPECT_EQ(db.GetModelInt("CoreVoltageMin", "75%", 1100), 700);
    EXPECT_EQ(db.GetModelInt("FanSpeedMin", "25"), 20);
    EXPECT_EQ(db.GetModelInt("CoreClockBoostMin", "75%", 0), 0);

    // An unknown card gets the "Global" defaults.
    db.SelectModel("VEN_8086&DEV_56A0&SUBSYS_10208086&REV_08");
    // No card section matches, so the list is empty and values come from "Global" or the caller's
    // default.
    EXPECT_TRUE(db.GetModelList().empty());
    EXPECT_EQ(db.GetModelInt("CoreVoltageMin", "0", 1000), 750);
    EXPECT_EQ(db.GetModelInt("FanSpeedMin", "0"), 25);
}

TEST(ModelDatabase, CorruptOrWronglyScrambledDatabaseIsRefused) {
    std::string plain = ShippedPlain();
    CTempInstallDir dir;
    std::string edited = plain;
    // Flips one bit in the middle, so the content differs from the shipped file while its ";DAT"
    // marker at the start stays intact.
    edited[edited.size() / 2] ^= 1;

    // Each case writes one file and opens it without an overlay; the shipped name must carry the
    // shipped content, plain or scrambled, while a name outside that check needs only the ";DAT"
    // marker after optional unscrambling.
    struct Case {
        const char* name;
        std::string content;
        bool opens;
    } cases[] = {
        {"Quorvane.dat", Scrambled(plain), true},
        {"QUORVANE.DAT", plain, true},
        {"Quorvane.dat", edited, false}, // the shipped name with other content
        {"Quorvane.dat", Scrambled(edited), false},
        {"Custom.dat", edited, true},                         // a name the table does not list
        {"Custom.dat", Scrambled(plain, 0x12345678u), false}, // no marker after unscrambling
        {"Custom.dat", ";OEM\n[Global]\n", false},            // an overlay is no database
        {"Custom.dat", "", false},
        {"Custom.dat", ";DA", false},
    };
    for (const Case& c : cases) {
        dir.Write(c.name, c.content);
        CQuorvaneDATFile db;
        // BOOL is turned into bool so any nonzero TRUE matches; the name and size identify a
        // failing case.
        EXPECT_EQ(db.Open(dir.File(c.name).c_str(), nullptr) != FALSE, c.opens) << c.name << " " << c.content.size();
        EXPECT_EQ(db.IsOpen() != FALSE, c.opens);
        // Removed so no later case with the same name finds this content.
        DeleteFileA(dir.File(c.name).c_str());
    }
    CQuorvaneDATFile db;
    EXPECT_FALSE(db.Open(dir.File("Missing.dat").c_str(), nullptr));
    // After a failed open the object answers with the caller's default.
    EXPECT_EQ(db.GetModelString("ProductVersion", "none"), "none");
}

TEST(ModelDatabase, ScramblingTwiceGivesTheOriginalBytes) {
    std::string plain = ShippedPlain();
    // The scramble is its own inverse: applied twice with the same seed it restores the input,
    // while applied once it changes it.
    std::string twice = Scrambled(Scrambled(plain));
    EXPECT_EQ(twice, plain);
    EXPECT_NE(Scrambled(plain), plain);

    CTempInstallDir dir;
    dir.Write("Quorvane.dat", plain);
    std::string path = dir.File("Quorvane.dat");
    EXPECT_TRUE(CQuorvaneDATFile::UnscrambleFile(path.c_str())); // already plain: left alone
    EXPECT_EQ(dir.Read("Quorvane.dat"), plain);
    EXPECT_TRUE(CQuorvaneDATFile::ScrambleFile(path.c_str()));
    std::string scrambled = dir.Read("Quorvane.dat");
    // Scrambling the file in place gives the same bytes as the in-memory helper with the build's
    // seed.
    EXPECT_EQ(scrambled, Scrambled(plain));
    EXPECT_TRUE(CQuorvaneDATFile::ScrambleFile(path.c_str())); // already scrambled: left alone
    EXPECT_EQ(dir.Read("Quorvane.dat"), scrambled);
    CQuorvaneDATFile db;
    // The scrambled file opens directly, without unscrambling it first.
    EXPECT_TRUE(db.Open(path.c_str(), nullptr));
    EXPECT_TRUE(CQuorvaneDATFile::UnscrambleFile(path.c_str()));
    EXPECT_EQ(dir.Read("Quorvane.dat"), plain);
    EXPECT_FALSE(CQuorvaneDATFile::ScrambleFile(dir.File("Missing.dat").c_str()));
}

TEST(ModelDatabase, SelectionBySimilarityPriorityAndSubsections) {
    CTempInstallDir dir;
    dir.Write("Test.dat", kTestDatabase);
    CQuorvaneDATFile db;
    ASSERT_TRUE(db.Open(dir.File("Test.dat").c_str(), nullptr));

    // Nothing selected yet: the all-wildcard section over "Global" over the default.
    EXPECT_EQ(db.GetModelString("A", "dflt"), "any");
    // D appears only in "Global", and E appears nowhere.
    EXPECT_EQ(db.GetModelString("D", "dflt"), "global");
    EXPECT_EQ(db.GetModelString("E", "dflt"), "dflt");

    // models is the number of matching card sections; subsections and "Global" are not counted.
    struct Case {
        const char* gpu;
        const char* a;
        const char* b;
        const char* c;
        size_t models;
    } cases[] = {
        // The most similar section wins; its subsection supplies what it does not set itself.
        {"VEN_10DE&DEV_2684&SUBSYS_16F310DE&REV_A1", "device", "any", "sub", 3},
        {"ven_10de&dev_2684&subsys_16f310de&rev_a1", "device", "any", "sub", 3},
        {"VEN_10DE&DEV_1C82&SUBSYS_00000000&REV_A1", "vendor", "any", "", 2},
        // Priority 1 beats the more similar priority-0 sections.
        {"VEN_10DE&DEV_2704&SUBSYS_00000000&REV_A1", "priority", "any", "", 3},
        {"VEN_1002&DEV_744C&SUBSYS_0E3B1002&REV_C8", "amd", "any", "", 2},
        // No specific section: the all-wildcard one.
        {"VEN_8086&DEV_56A0&SUBSYS_10208086&REV_08", "any", "any", "", 1},
        // A string of another shape matches nothing: "Global", then the all-wildcard section.
        {"VEN_10DE", "any", "any", "", 0},
    };
    for (const Case& c : cases) {
        db.SelectModel(c.gpu);
        // GetSelectedModel returns the string as given, lowercase included, and the lowercase
        // string selects the same sections as the uppercase one, so matching ignores case.
        EXPECT_EQ(db.GetSelectedModel(), c.gpu);
        EXPECT_EQ(db.GetModelList().size(), c.models) << c.gpu;
        EXPECT_EQ(db.GetModelString("A", "dflt"), c.a) << c.gpu;
        EXPECT_EQ(db.GetModelString("B", "dflt"), c.b) << c.gpu;
        EXPECT_EQ(db.GetModelString("C", ""), c.c) << c.gpu;
        // No card section sets D, so every card reads it from "Global".
        EXPECT_EQ(db.GetModelString("D", "dflt"), "global");
    }

    db.SelectModel(kTestGpu);
    const std::vector<DAT_MODEL_DESC>& models = db.GetModelList();
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0].name, "VEN_????&DEV_????&SUBSYS_????????&REV_??");
    EXPECT_EQ(models[2].name, "VEN_10DE&DEV_2684&SUBSYS_????????&REV_??");
    EXPECT_EQ(models[2].subsection, "SUB");
    // The expected 30 over 40 is the count of fixed characters against all characters in the
    // device section's name; the all-wildcard name has fewer fixed characters than the vendor one
    // and is expected to score lower.
    EXPECT_FLOAT_EQ(models[2].fSimilarity, 30.0f / 40.0f);
    EXPECT_LT(models[0].fSimilarity, models[1].fSimilarity);

    // Integers: percentages of the base, and fallbacks for text that does not parse.
    EXPECT_EQ(db.GetModelInt("Limit", "0", 1003000), 1253750);
    // "12x" does not parse, so the default text "7" is parsed instead.
    EXPECT_EQ(db.GetModelInt("Bad", "7"), 7);
    // A trailing h marks hexadecimal: 1F is 31.
    EXPECT_EQ(db.GetModelInt("Missing", "1Fh"), 31);
    // Default text that does not parse gives 0.
    EXPECT_EQ(db.GetModelInt("Missing", "junk"), 0);
}

TEST(ModelDatabase, Overlays) {
    CTempInstallDir dir;
    dir.Write("Test.dat", kTestDatabase);
    // The overlay begins with its own ";OEM" marker and adds a board section whose SUBSYS has four
    // fixed characters, making it more specific than the device section.
    dir.Write("Quorvane.oem", ";OEM vendor additions\n[Global]\nD=oem\n"
                              "[VEN_10DE&DEV_2684&SUBSYS_16F3????&REV_??]\nA=board\n"
                              "[SUB]\nC=oem-sub\n");
    CQuorvaneDATFile db;
    ASSERT_TRUE(db.Open(dir.File("Test.dat").c_str(), dir.File("Quorvane.oem").c_str()));
    db.SelectModel(kTestGpu);
    // The board section also matches the card, raising the count from three to four.
    EXPECT_EQ(db.GetModelList().size(), 4u);
    // The board name has 34 fixed characters against the device section's 30, so it is the most
    // similar section and supplies A.
    EXPECT_EQ(db.GetModelString("A", ""), "board");
    EXPECT_EQ(db.GetModelString("D", ""), "oem");
    EXPECT_EQ(db.GetModelString("C", ""), "oem-sub"); // the overlay's section replaces the database's

    // A scrambled overlay loads; one without its marker, or a database as overlay, is refused.
    std::string overlay = dir.Read("Quorvane.oem");
    dir.Write("Quorvane.oem1", Scrambled(overlay));
    // GetOverlayPath with index 1 names Quorvane.oem1 in the folder, the file just written.
    EXPECT_TRUE(db.Open(dir.File("Test.dat").c_str(), CQuorvaneDATFile::GetOverlayPath(dir.Path().c_str(), 1).c_str()));
    dir.Write("Quorvane.oem2", kTestDatabase);
    EXPECT_FALSE(db.Open(dir.File("Test.dat").c_str(), dir.File("Quorvane.oem2").c_str()));
    dir.Write("Quorvane.oem2", Scrambled(overlay, 1));
    EXPECT_FALSE(db.Open(dir.File("Test.dat").c_str(), dir.File("Quorvane.oem2").c_str()));
    // A missing overlay is no error.
    EXPECT_TRUE(db.Open(dir.File("Test.dat").c_str(), dir.File("Quorvane.oem9").c_str()));

    // At start-up the "OEM" setting picks the overlay.
    dir.Write("Quorvane.dat", kTestDatabase); // not the shipped name's content: refused
    EXPECT_FALSE(db.OpenInstalled());
    DeleteFileA(dir.File("Quorvane.dat").c_str());
    dir.Write("Quorvane.dat", ShippedPlain());
    dir.Write("Quorvane.oem", ";OEM\n[Global]\nProductVersion=0.0.0\n");
    EXPECT_TRUE(db.OpenInstalled());
    EXPECT_EQ(db.GetModelString("ProductVersion", ""), "0.0.0");
    // The OEM setting 1 makes OpenInstalled load Quorvane.oem1 as its overlay.
    SetSettingInt(QvSetting::OEM, 1);
    EXPECT_TRUE(db.OpenInstalled());
    EXPECT_EQ(db.GetModelString("D", ""), "oem"); // from Quorvane.oem1
    // Its "Global" replaces the database's whole: a section is read from its last occurrence.
    EXPECT_EQ(db.GetModelString("ProductVersion", "none"), "none");
    SetSettingInt(QvSetting::OEM, 2);
    EXPECT_FALSE(db.OpenInstalled()); // Quorvane.oem2 is not an overlay

    // Index 0 gives the bare extension, and index 3 is appended to it.
    EXPECT_EQ(CQuorvaneDATFile::GetOverlayPath("C:\\Q", 0), "C:\\Q\\Quorvane.oem");
    EXPECT_EQ(CQuorvaneDATFile::GetOverlayPath("C:\\Q", 3), "C:\\Q\\Quorvane.oem3");
}
