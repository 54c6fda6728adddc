#include "core/SkinData.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// VISTREL_DEFAULT_SKIN_DIR comes from the build. kDefaultSource is the shipped default skin that
// several tests load.
const std::string kSkinDir = VISTREL_DEFAULT_SKIN_DIR;
const std::string kDefaultSource = kSkinDir + "/default.uxf";

// A temporary folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // The name combines a counter with clock(). Nothing is removed first, so if a folder with
        // that name already exists, create_directories simply reuses it.
        static int n = 0;
        m_path =
            fs::temp_directory_path() / ("vistrel_test_" + std::to_string(++n) + "_" + std::to_string((long)clock()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Returns a plain string, so tests can write dir / "file" straight into file APIs.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is opened in binary mode and truncates the file, then closes at the end
    // of the statement.
    std::ofstream(path, std::ios::binary) << text;
}

// Smallest valid PNG header the loader accepts (signature and IHDR with a 2x3 image).
std::string TinyPng() {
    const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D',
                                 'R',  0,   0,   0,   2,    0,    0,    0,    3, 8, 6, 0,  0,   0};
    return std::string((const char*)png, sizeof(png));
}

// The Caption is quoted with a blank at each end so round-trip tests can check that quoting keeps
// those blanks. BUTTON_OK is the last section, so any text appended to this string lands in it.
const char* kSmallSkin = "[Global]\nName=Small\n\n[WND_TEST]\nType=Window\nSize=200,100\nCaption=\" padded \"\n\n"
                         "[BUTTON_OK]\nType=Button\nWindow=WND_TEST\nRect=10,10,60,24\nText=OK\n";

// Uses EXPECT rather than ASSERT: a parse failure is recorded with the error detail, yet the skin
// is still returned and the test goes on.
CSkinData ParseOk(const std::string& text) {
    CSkinData skin;
    EXPECT_EQ(SKIN_OK, skin.ParseSource(text.data(), text.size())) << skin.GetErrorDetail();
    return skin;
}

} // namespace

// The names the main window binds for the emulated GPUs: the default skin must carry them all.
TEST(DefaultSkin, CarriesEveryControlTheMainWindowBinds) {
    CSkinData skin;
    ASSERT_EQ(SKIN_OK, skin.LoadSource(kDefaultSource.c_str())) << skin.GetErrorDetail();
    ASSERT_TRUE(skin.IsSupported());
    EXPECT_EQ(SKIN_OK, skin.CheckReferences()) << skin.GetErrorDetail();
    std::vector<std::string> names = {"WND_MAIN",
                                      "WND_MAIN.Placeholders",
                                      "PLACEHOLDER_MON_WND",
                                      "BUTTON_APPLY",
                                      "BUTTON_LINK",
                                      "BUTTON_LINK_THERMAL",
                                      "BUTTON_PRIORITIZE",
                                      "BUTTON_SYNC",
                                      "BUTTON_FAN_SYNC",
                                      "BUTTON_FAN_AUTO",
                                      "BUTTON_SAVE",
                                      "BUTTON_STARTUP",
                                      "BUTTON_DEFAULTS",
                                      "BUTTON_LOCK",
                                      "BUTTON_GPU_PAGE",
                                      "BUTTON_CLOSE",
                                      "BUTTON_MIN",
                                      "IND_LINK",
                                      "IND_SAVE",
                                      "INDICATOR_SRC_LINK",
                                      "INDICATOR_SRC_SAVE",
                                      "TEXT_DEVICE",
                                      "TEXT_DRIVER",
                                      "TEXT_VERSION",
                                      "SITE_GPU",
                                      "SITE_VOLTAGE",
                                      "SITE_THERMAL",
                                      "SITE_MONITORING",
                                      "SITE_PROFILES"};
    // Each name gives a slider and a text control, e.g. SLIDER_CORE_CLK and TEXT_CORE_CLK.
    for (const char* s : {"CORE_CLK", "SHADER_CLK", "MEM_CLK", "CORE_VOLTAGE", "MEMORY_VOLTAGE", "AUX_VOLTAGE",
                          "AUX2_VOLTAGE", "POWER_LIMIT", "THERMAL_LIMIT", "FAN_SPEED"}) {
        names.push_back(std::string("SLIDER_") + s);
        names.push_back(std::string("TEXT_") + s);
    }
    // Buttons and sync indicators are numbered 1 to 8, but GPU texts run 0 to 7. For example, i=1
    // adds BUTTON_GPU1 and TEXT_GPU0.
    for (int i = 1; i <= 8; ++i) {
        names.push_back("BUTTON_GPU" + std::to_string(i));
        names.push_back("IND_SYNC_GPU" + std::to_string(i));
        names.push_back("INDICATOR_SRC_SYNC_GPU" + std::to_string(i));
        names.push_back("TEXT_GPU" + std::to_string(i - 1));
    }
    for (int i = 0; i <= 9; ++i)
        names.push_back("BUTTON_PROFILE" + std::to_string(i));
    for (int i = 1; i <= 4; ++i)
        names.push_back("BUTTON_FAN" + std::to_string(i));
    // Streaming n names the missing section in the failure message.
    for (const std::string& n : names)
        EXPECT_NE(nullptr, skin.FindSection(n.c_str())) << n;
    // Controls of the main window say so; the placeholder's parameters are the panel colours.
    EXPECT_STREQ("WND_MAIN", skin.FindSection("SLIDER_CORE_CLK")->GetParam("Window"));
    EXPECT_STREQ("Slider", skin.FindSection("SLIDER_CORE_CLK")->GetParam("Type"));
    // The expected caption keeps its trailing blank.
    EXPECT_STREQ("Quorvane ", skin.GetHeaderParam("WND_MAIN", "Caption", ""));
    EXPECT_STREQ("Graph,GraphText", skin.GetHeaderParam("WND_MAIN.Placeholders", "PLACEHOLDER_MON_WND", ""));
}

TEST(SkinFormat, CompileThenLoadGivesTheSameDescriptions) {
    CSkinData source;
    ASSERT_EQ(SKIN_OK, source.LoadSource(kDefaultSource.c_str()));
    ASSERT_EQ(5u, source.images.size()); // logo, three button icons, the LCD font
    std::vector<BYTE> compiled = source.WriteCompiled();
    CSkinData loaded;
    ASSERT_EQ(SKIN_OK, loaded.ReadCompiled(compiled.data(), compiled.size()));
    EXPECT_TRUE(loaded.IsCompiled());
    EXPECT_TRUE(loaded == source);
    // strchr finds the first comma, so only the text after it is compared. For a value like
    // "Face,16,700", only "16,700" is checked.
    EXPECT_STREQ("16,700", strchr(loaded.GetHeaderParam("Fonts", "Title", ""), ',') + 1);

    // The same through files, with Load telling the forms apart by content.
    TempDir dir;
    std::string usf = dir / "copy.uxf"; // misleading extension on purpose
    ASSERT_EQ(SKIN_OK, source.SaveCompiled(usf.c_str(), false));
    // With the overwrite flag false, a second save to an existing path must refuse with
    // SKIN_ERR_EXISTS.
    EXPECT_EQ(SKIN_ERR_EXISTS, source.SaveCompiled(usf.c_str(), false));
    CSkinData fromFile;
    // Load is given a compiled file with a source-style extension, so it must detect the form from
    // the bytes.
    ASSERT_EQ(SKIN_OK, fromFile.Load(usf.c_str()));
    EXPECT_TRUE(fromFile == source);
}

TEST(SkinFormat, DecompileThenCompileRoundTrips) {
    CSkinData source;
    ASSERT_EQ(SKIN_OK, source.LoadSource(kDefaultSource.c_str()));
    TempDir dir;
    std::string out = dir / "skin.uxf";
    ASSERT_EQ(SKIN_OK, source.Decompile(out.c_str(), false)) << source.GetErrorDetail();
    EXPECT_TRUE(fs::exists(dir / "skin/Logo.png"));
    EXPECT_EQ(SKIN_ERR_EXISTS, source.Decompile(out.c_str(), false));
    EXPECT_EQ(SKIN_OK, source.Decompile(out.c_str(), true));

    CSkinData again;
    ASSERT_EQ(SKIN_OK, again.LoadSource(out.c_str())) << again.GetErrorDetail();
    EXPECT_TRUE(again == source);
    // Byte-identical compiled output is a stricter check than == on the parsed data.
    EXPECT_EQ(source.WriteCompiled(), again.WriteCompiled());
    // Values with blanks at either end survive through quoting.
    CSkinData small = ParseOk(kSmallSkin);
    std::string text = small.WriteSource("");
    CSkinData back = ParseOk(text);
    EXPECT_STREQ(" padded ", back.GetHeaderParam("WND_TEST", "Caption", ""));
    EXPECT_TRUE(back == small);
}

TEST(SkinFormat, DamagedCompiledFilesAreRefused) {
    CSkinData small = ParseOk(kSmallSkin);
    std::vector<BYTE> good = small.WriteCompiled();
    CSkinData skin;
    // Every truncation fails cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        int r = skin.ReadCompiled(good.data(), n);
        ASSERT_NE(SKIN_OK, r) << "prefix " << n;
        EXPECT_FALSE(skin.IsLoaded());
    }
    struct Case {
        const char* what;
        size_t offset; // byte to change (beyond the length: append)
        BYTE value;
        int expected;
    } cases[] = {
        {"foreign magic", 0, 'X', SKIN_ERR_FORMAT},
        {"flipped payload byte", VISTREL_SKIN_HEADER_LENGTH + 5, 0x5A, SKIN_ERR_CORRUPT},
        {"payload length", 16, 0x01, SKIN_ERR_CORRUPT},
        {"checksum", 20, 0x00, SKIN_ERR_CORRUPT},
        {"trailing garbage", good.size(), 0x00, SKIN_ERR_CORRUPT},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bad = good;
        // An offset at or past the end appends the value instead of changing a byte.
        if (c.offset >= bad.size())
            bad.push_back(c.value);
        else
            bad[c.offset] = bad[c.offset] == c.value ? (BYTE)~c.value : c.value;
        EXPECT_EQ(c.expected, skin.ReadCompiled(bad.data(), bad.size())) << c.what;
        EXPECT_FALSE(skin.IsLoaded()) << c.what;
    }
    // Text without the magic and a null buffer of length zero both count as format errors, not as
    // damaged skins.
    const char garbage[] = "this is not a skin at all \x01\x02\x03";
    EXPECT_EQ(SKIN_ERR_FORMAT, skin.ReadCompiled((const BYTE*)garbage, sizeof(garbage)));
    EXPECT_EQ(SKIN_ERR_FORMAT, skin.ReadCompiled(nullptr, 0));

    // A checksum-correct payload whose counts lie is damage, not an allocation request.
    std::vector<BYTE> lying(good.begin(), good.begin() + VISTREL_SKIN_HEADER_LENGTH);
    std::vector<BYTE> payload = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    uint32_t crc = CSkinData::Crc32(payload.data(), payload.size());
    // Writes payload length into bytes 16 to 19 and the CRC into bytes 20 to 23, low byte first.
    // These are the same offsets the "payload length" and "checksum" cases alter.
    for (int i = 0; i < 4; ++i) {
        lying[16 + i] = (BYTE)(payload.size() >> (8 * i));
        lying[20 + i] = (BYTE)(crc >> (8 * i));
    }
    lying.insert(lying.end(), payload.begin(), payload.end());
    EXPECT_EQ(SKIN_ERR_CORRUPT, skin.ReadCompiled(lying.data(), lying.size()));
}

TEST(SkinFormat, OtherFormatVersionsAreRecognisedButUnsupported) {
    std::vector<BYTE> data = ParseOk(kSmallSkin).WriteCompiled();
    // The file still reads with SKIN_OK and counts as loaded, but as unsupported: its sections are
    // not exposed, so FindSection returns null.
    data[8] = 2; // format version 2
    CSkinData skin;
    ASSERT_EQ(SKIN_OK, skin.ReadCompiled(data.data(), data.size()));
    EXPECT_TRUE(skin.IsLoaded());
    EXPECT_FALSE(skin.IsSupported());
    EXPECT_EQ(2u, skin.GetFormatVersion());
    EXPECT_EQ(nullptr, skin.FindSection("WND_TEST"));

    // Skips kSmallSkin's leading "[Global]\n" by pointer arithmetic and puts a header carrying
    // Format=7 in front of the rest.
    std::string newer = std::string("[Global]\nFormat=7\n") + (kSmallSkin + strlen("[Global]\n"));
    ASSERT_EQ(SKIN_OK, skin.ParseSource(newer.data(), newer.size()));
    EXPECT_FALSE(skin.IsSupported());
    EXPECT_EQ(7u, skin.GetFormatVersion());
}

TEST(SkinFormat, SourceSyntaxErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"Name=x\n", "line 1"},
        {"[A]\nKey\n", "line 2"},
        {"[A]\n=value\n", "line 2"},
        {"[A]\n[A]\n", "line 2"},
        {"[A\nKey=1\n", "line 1"},
        {"[]\n", "line 1"},
        {"[Images]\nA=a.png\n[Images]\n", "line 3"},
        {"[Global]\nFormat=zero\n", "Format"},
    };
    for (const Case& c : cases) {
        CSkinData skin;
        EXPECT_EQ(SKIN_ERR_SYNTAX, skin.ParseSource(c.text, strlen(c.text))) << c.text;
        EXPECT_NE(std::string::npos, skin.GetErrorDetail().find(c.line)) << c.text << " -> " << skin.GetErrorDetail();
        EXPECT_FALSE(skin.IsLoaded());
    }
    // Comments, blank lines, CRLF and a byte order mark are fine; keys are case-insensitive.
    const char* ok = "\xEF\xBB\xBF; comment\r\n\r\n# another\r\n[Sec]\r\n Key = Value with = sign \r\n";
    CSkinData skin = ParseOk(ok);
    EXPECT_STREQ("Value with = sign", skin.GetHeaderParam("SEC", "key", ""));
}

// A lone CR ends a line like LF and CR LF. It used to stay inside the line: a quoted value
// ending in CR was written back unquoted, and the reparse trimmed the CR away.
TEST(SkinFormat, LoneCrEndsALineSoSourcesRoundTrip) {
    // "\r\r" yields an empty line, so both texts parse to identical sections with two parameters.
    CSkinData mac = ParseOk("[Sec]\rKey=1\r\rName=\" two \"\r");
    CSkinData lf = ParseOk("[Sec]\nKey=1\n\nName=\" two \"\n");
    EXPECT_TRUE(mac.sections == lf.sections);
    ASSERT_EQ(1u, mac.sections.size());
    EXPECT_EQ(2u, mac.sections[0].params.size());

    struct Case {
        const char* text;
        int result;
        const char* detail; // failures: the line named
    } cases[] = {
        {"[W]\r\nCaption=\"Quorvane \r\"\r\n", SKIN_ERR_SYNTAX, "line 3"},
        {"[W]\r\nRange=-200,200\r[Glo=200,100\r\n", SKIN_ERR_SYNTAX, "line 3"},
        {"[W]\r\nRange=-200,200\rMax=\" 1 \r\n\r\rLast=\"\"\n", SKIN_OK, nullptr},
        {"[W]\r\r\n\rKey=\r\rb=\"\"\"\r", SKIN_OK, nullptr},
    };
    for (const Case& c : cases) {
        CSkinData skin;
        int r = skin.ParseSource(c.text, strlen(c.text));
        EXPECT_EQ(c.result, r) << c.text;
        if (r != SKIN_OK) {
            EXPECT_NE(std::string::npos, skin.GetErrorDetail().find(c.detail)) << skin.GetErrorDetail();
            continue;
        }
        // After parsing, no name or value may keep a CR.
        for (const CSkinSection& s : skin.sections)
            for (const SKIN_PARAM& p : s.params)
                EXPECT_EQ(std::string::npos, (p.name + p.value).find('\r')) << c.text;
        // Writing the source and parsing it again must reproduce the same sections.
        std::string text = skin.WriteSource("");
        CSkinData back = ParseOk(text);
        EXPECT_TRUE(back.sections == skin.sections) << text;
    }
}

TEST(SkinFormat, ImagesMustExistAndBePngOrBmp) {
    TempDir dir;
    // text.png has a PNG name but not PNG content, so the content check, not the extension, must
    // reject it.
    WriteText(dir / "ok.png", TinyPng());
    WriteText(dir / "text.png", "not an image at all, just text");
    std::string base = std::string(kSmallSkin) + "\n[Images]\n";
    struct Case {
        const char* entry;
        int expected;
        const char* detail;
    } cases[] = {
        {"Ok=ok.png", SKIN_OK, ""},
        {"Missing=missing.png", SKIN_ERR_IMAGE, "missing.png"},
        {"Text=text.png", SKIN_ERR_IMAGE, "text.png"},
    };
    for (const Case& c : cases) {
        // skin.uxf is rewritten for each case in the same folder as the images. "ok.png" is found
        // there, so image names resolve next to the skin file.
        WriteText(dir / "skin.uxf", base + c.entry + "\n");
        CSkinData skin;
        EXPECT_EQ(c.expected, skin.LoadSource((dir / "skin.uxf").c_str())) << c.entry;
        // The OK case passes "", which find always locates at position 0, so its detail check
        // always passes.
        EXPECT_NE(std::string::npos, skin.GetErrorDetail().find(c.detail)) << c.entry;
    }
    int w = 0, h = 0;
    std::string png = TinyPng();
    EXPECT_EQ(SKIN_IMAGE_PNG, CSkinData::GetImageType((const BYTE*)png.data(), png.size(), &w, &h));
    EXPECT_EQ(2, w);
    EXPECT_EQ(3, h);
    BYTE bmp[26] = {'B', 'M'};
    bmp[18] = 4;
    bmp[22] = 0xFB, bmp[23] = 0xFF, bmp[24] = 0xFF, bmp[25] = 0xFF; // height -5: top-down
    EXPECT_EQ(SKIN_IMAGE_BMP, CSkinData::GetImageType(bmp, sizeof(bmp), &w, &h));
    EXPECT_EQ(4, w);
    EXPECT_EQ(5, h);
    // Setting bmp[18] back to 0 makes the same header unrecognised.
    bmp[18] = 0;
    EXPECT_EQ(SKIN_IMAGE_UNKNOWN, CSkinData::GetImageType(bmp, sizeof(bmp)));
}

TEST(SkinFormat, StrictCheckFindsUnknownReferences) {
    struct Case {
        const char* extra;
        const char* name;
    } cases[] = {
        {"Site=SITE_NOWHERE\n", "SITE_NOWHERE"}, {"Image=NoImage\n", "NoImage"},
        {"Color=NoColor\n", "NoColor"},          {"Font=NoFont\n", "NoFont"},
        {"Source=NoSource\n", "NoSource"},
    };
    for (const Case& c : cases) {
        CSkinData skin = ParseOk(std::string(kSmallSkin) + c.extra);
        EXPECT_EQ(SKIN_ERR_REFERENCE, skin.CheckReferences()) << c.extra;
        EXPECT_NE(std::string::npos, skin.GetErrorDetail().find(c.name));
    }
    // Window= must name a window section. BUTTON_OK exists but is a button, so the reference
    // fails.
    CSkinData wrongWindow = ParseOk(std::string(kSmallSkin) + "\n[TEXT_X]\nType=Text\nWindow=BUTTON_OK\n");
    EXPECT_EQ(SKIN_ERR_REFERENCE, wrongWindow.CheckReferences());
    // A literal colour and a font spec are not references, and an unused [Colors] entry is
    // allowed.
    CSkinData fine = ParseOk(std::string(kSmallSkin) + "Color=#102030\nFont=Arial,12\n\n[Colors]\nX=#000000\n");
    EXPECT_EQ(SKIN_OK, fine.CheckReferences()) << fine.GetErrorDetail();
}

TEST(SkinPassword, IsStoredHashedAndChecked) {
    CSkinData skin = ParseOk(std::string("[Global]\nPassword=s3cret\n") + (kSmallSkin + strlen("[Global]\n")));
    std::string stored = skin.GetHeaderParam("Global", "Password", "");
    // The stored value is the hashed form, not the plaintext.
    EXPECT_TRUE(CSkinData::IsHashedPassword(stored)) << stored;
    std::vector<BYTE> compiled = skin.WriteCompiled();
    std::string bytes(compiled.begin(), compiled.end());
    // The plaintext must not appear anywhere in the compiled bytes.
    EXPECT_EQ(std::string::npos, bytes.find("s3cret"));
    EXPECT_TRUE(skin.CheckPassword("s3cret"));
    EXPECT_FALSE(skin.CheckPassword("S3cret"));
    EXPECT_FALSE(skin.CheckPassword(""));
    EXPECT_FALSE(skin.CheckPassword(nullptr));

    // Decompiling and compiling again keeps the same hash, and the password still opens it.
    CSkinData again = ParseOk(skin.WriteSource(""));
    EXPECT_EQ(stored, again.GetHeaderParam("Global", "Password", ""));
    EXPECT_TRUE(again.CheckPassword("s3cret"));

    // A skin with no Password key, or an empty one, accepts any input, including nullptr.
    EXPECT_TRUE(ParseOk(kSmallSkin).CheckPassword(nullptr));
    EXPECT_TRUE(ParseOk("[Global]\nPassword=\n").CheckPassword("anything"));
}

TEST(SkinValues, ColoursAndIntegerLists) {
    struct ColorCase {
        const char* text;
        BOOL ok;
        DWORD color;
    } colors[] = {
        {"#FF0000", TRUE, 0x0000FF}, {"#102030", TRUE, 0x302010},
        {"800000h", TRUE, 0x800000}, {" FFFFFFh ", TRUE, 0xFFFFFF},
        {"#12345", FALSE, 0},        {"#GG0000", FALSE, 0},
        {"123456", FALSE, 0},        {"", FALSE, 0},
        {"1234567h", FALSE, 0},
    };
    for (const ColorCase& c : colors) {
        // The sentinel shows that a failed parse leaves the output untouched.
        DWORD v = 0xDEADBEEF;
        EXPECT_EQ(c.ok, SkinParseColor(c.text, &v)) << c.text;
        EXPECT_EQ(c.ok ? c.color : 0xDEADBEEF, v) << c.text;
    }
    int v[4] = {};
    // Blanks around commas are allowed, and a trailing h marks hex, so 1Fh gives 31.
    EXPECT_EQ(4, SkinParseInts("10, -20 ,1Fh,0", v, 4));
    EXPECT_EQ(-20, v[1]);
    EXPECT_EQ(31, v[2]);
    // The return value is the count parsed before the first bad value, is capped at the given
    // maximum, and is 0 when the number overflows or the string is empty.
    EXPECT_EQ(2, SkinParseInts("1,2,x,4", v, 4)); // stops at the first bad value
    EXPECT_EQ(1, SkinParseInts("1,2", v, 1));
    EXPECT_EQ(0, SkinParseInts("99999999999", v, 4));
    EXPECT_EQ(0, SkinParseInts("", v, 4));
}
