/*
 * Tests CTextFile, which reads lines from an open file or from an in-memory line cache and answers
 * INI-style section and key lookups. Precache fills the line cache from a string or from the open
 * file, and PrecacheSections builds a section cache from the current lines. While the section
 * cache exists, it alone answers section lookups. Otherwise the line cache serves if present, else
 * the open file. Open drops the line cache, and DestroyCache and DestroySectionsCache fall back to
 * the next source.
 */
#include "TextFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Walks the list with GetFirst and GetNext until null, collecting each name.
Strings Names(CMultiString list) {
    Strings out;
    for (const char* s = list.GetFirst(); s; s = list.GetNext())
        out.push_back(s);
    return out;
}

// The text starts as "untouched" so a lookup that writes nothing can be told apart from one that
// writes an empty string. The helper expects ReadSection to report success on every call, a
// missing section included.
std::string Section(CTextFile& file, const char* name) {
    CStringLite text("untouched");
    EXPECT_TRUE(file.ReadSection(name, text));
    return static_cast<const char*>(text);
}

// A file in the temporary folder, removed afterwards. Written in binary so the bytes are exact.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        // The name joins the object's address with a process-wide counter so temp files do not
        // collide. Binary mode keeps "\r\n" as written.
        static std::atomic<int> serial{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("qv_textfile_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "_" + std::to_string(serial++) +
                  ".txt");
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TempFile() {
        // Removal errors go into an error_code, so the destructor does not throw.
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// The text holds a comment and a key before any header, an indented header with a comment, and
// keys that differ only in case. It also has a value with a second '=', a line without '=', an
// empty section, an unclosed "[Fan2" that still names a section, and a "[]" line.
const char kConfig[] = "; leading comment\n"
                       "top=level\n"
                       "  [Fan] ; comment\n"
                       "Name = Alpha ; first\n"
                       "name=Beta\n"
                       "\n"
                       "Curve=1=2\n"
                       "no equals here\n"
                       "[Empty]\n"
                       "[Fan2\n"
                       "Speed=40\n"
                       "[]\n"
                       "Speed=50\n";

} // namespace

TEST(TextFile, HeadersCommentsAndSections) {
    CTextFile file;
    file.Precache(kConfig);
    // '[]' is not a header, so its line belongs to the section before it.
    EXPECT_EQ(Names(file.EnumSections()), (Strings{"Fan", "Empty", "Fan2"}));
    // Names match without case. Each line comes back with its comment stripped and a newline
    // added. The blank line was already dropped when the string was precached.
    EXPECT_EQ(Section(file, "fan"), "Name = Alpha\nname=Beta\nCurve=1=2\nno equals here\n");
    EXPECT_EQ(Section(file, "Fan2"), "Speed=40\n[]\nSpeed=50\n");
    EXPECT_EQ(Section(file, "Empty"), "");
    EXPECT_EQ(Section(file, "Missing"), "");
    EXPECT_EQ(Section(file, "Fa"), ""); // names match at their full length
}

TEST(TextFile, ReadSectionParam) {
    CTextFile file;
    file.Precache(kConfig);
    struct Case {
        const char *section, *key;
        bool found;
        const char* value;
    } cases[] = {
        {"Fan", "NAME", true, "Alpha"}, // first match, comment removed, trimmed
        {"FAN", "curve", true, "1"},    // the value ends at a second '='
        {"Fan", "no equals here", false, nullptr},
        {"Fan", "top", false, nullptr}, // lines before the first header belong to no section
        {"Empty", "Name", false, nullptr},
        {"Fan2", "Speed", true, "40"},
        {"Missing", "Speed", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        CStringLite value("keep");
        // On a miss, the reference form leaves value as it was ("keep"), while the form taking a
        // default returns that default.
        EXPECT_EQ(file.ReadSectionParam(c.section, c.key, value), c.found ? TRUE : FALSE);
        EXPECT_STREQ(value, c.found ? c.value : "keep");
        EXPECT_STREQ(file.ReadSectionParam(c.section, c.key, "dflt"), c.found ? c.value : "dflt");
    }
}

// The section cache is built in one pass; it must hold what a rescan per section would give,
// including for headers that a comment cuts short and names that differ only in case.
TEST(TextFile, SectionCacheAgreesWithTheRescan) {
    // The texts repeat a name in another case, cut a header with ';', put text after a header, and
    // include "[]" and an unclosed header. The last text names one section three times in a row.
    const char* texts[] = {
        "[A]\nx=1\n[B]\n\n y = 2 ; c\n[a]\nx=2\n",
        "lead=0\n[A;B]\nk=1\n  [C] tail\nk=2\n[]\nk=3\n[D\nk=4\n",
        "[S]\n[s]\n[S]\nlast=1\n",
    };
    for (const char* text : texts) {
        CTextFile plain, cached;
        plain.Precache(text);
        cached.Precache(text);
        cached.PrecacheSections();
        Strings names = Names(plain.EnumSections());
        // "missing" is added so an absent name is compared too: the cached lookup leaves fromCache
        // empty, matching the rescan's empty result.
        names.push_back("missing");
        for (const std::string& name : names) {
            CStringLite fromCache; // a cache miss leaves the text as passed
            cached.ReadSection(name.c_str(), fromCache);
            EXPECT_EQ(static_cast<const char*>(fromCache), Section(plain, name.c_str())) << text << " / " << name;
        }
    }
}

TEST(TextFile, LaterOccurrenceOfASectionWins) {
    CTextFile file;
    file.Precache("[A]\nx=1\ny=1\n[B]\nz=0\n[a]\nx=2\n");
    // EnumSections lists each header as written, so "A" and "a" both appear. Lookups match without
    // case and the later "[a]" wins, so "A" yields only "x=2" and y from the first block is lost.
    EXPECT_EQ(Names(file.EnumSections()), (Strings{"A", "B", "a"}));
    EXPECT_EQ(Section(file, "a"), "x=2\n");
    CStringLite value;
    EXPECT_FALSE(file.ReadSectionParam("A", "y", value));

    // The section cache holds the same texts, duplicates included, and answers alone.
    file.PrecacheSections();
    // Replacing the line cache after PrecacheSections shows the section cache does not look at it:
    // "A" keeps the old text and "Other" misses.
    file.Precache("[Other]\n");
    EXPECT_EQ(Section(file, "A"), "x=2\n");
    EXPECT_STREQ(file.ReadSectionParam("b", "Z", "-"), "0");
    EXPECT_EQ(Section(file, "Other"), "untouched"); // a cache miss leaves the text alone
    file.DestroySectionsCache();
    // Once the section cache is gone, lookups use the new line cache, where only "Other" exists
    // and it is empty.
    EXPECT_EQ(Section(file, "Other"), "");
    EXPECT_EQ(Section(file, "A"), "");
}

TEST(TextFile, PrecacheFromMemorySplitsAtCrAndLfAndDropsEmptyLines) {
    CTextFile file;
    // From memory, CR and LF both end a line and empty lines are skipped, so this text yields two
    // lines. The last line needs no terminator.
    file.Precache("a=1\r\n\r\nb=2");
    CStringLite line;
    Strings lines;
    while (file.ReadString(line))
        lines.push_back(static_cast<const char*>(line));
    EXPECT_EQ(lines, (Strings{"a=1", "b=2"}));
    // At the end, ReadString returns FALSE and leaves line empty; Home rewinds to the first line.
    EXPECT_STREQ(line, "");
    file.Home();
    EXPECT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "a=1");

    // A null text leaves an empty cache: no lines and no sections.
    file.Precache(nullptr);
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(Names(file.EnumSections()).empty());
}

TEST(TextFile, StripComments) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"  key = v ; c", "key = v"},           {";all", ""}, {"\t x\r\n", "x"}, {"a;b;c", "a"},
        {"# not a comment", "# not a comment"},
    };
    for (const Case& c : cases) {
        CStringLite line(c.in);
        // StripComments cuts at the first ';' and trims whitespace at both ends, and '#' starts no
        // comment.
        EXPECT_TRUE(CTextFile::StripComments(line));
        EXPECT_STREQ(line, c.out) << c.in;
    }
}

TEST(TextFile, ReadsLinesOfAnyLengthFromAFile) {
    // Lines of 126, 127 and 300 chars with LF and CR LF endings must come back whole. Reading the
    // file directly keeps the empty line.
    const std::string len126(126, 'a'), len127(127, 'b'), len300(300, 'c');
    TempFile temp(len126 + "\n" + len127 + "\n\n" + len300 + "\r\nlast");
    CTextFile file;
    ASSERT_TRUE(file.Open(temp.Path().c_str()));
    Strings lines;
    CStringLite line;
    while (file.ReadString(line))
        lines.push_back(static_cast<const char*>(line));
    EXPECT_EQ(lines, (Strings{len126, len127, "", len300, "last"}));

    // Precache keeps empty lines of a file; the cache then serves reading.
    file.Precache();
    lines.clear();
    while (file.ReadString(line))
        lines.push_back(static_cast<const char*>(line));
    // Five lines, so the empty one survived precaching from the file.
    EXPECT_EQ(lines.size(), 5u);
}

TEST(TextFile, SectionsFromAFileAndSwitchingBetweenCacheAndFile) {
    TempFile temp("[Main]\r\nKey=FromFile\r\n\r\nOther=2\r\n");
    CTextFile file;
    file.Precache("[Main]\nKey=FromMemory\n");
    ASSERT_TRUE(file.Open(temp.Path().c_str())); // drops the line cache
    EXPECT_STREQ(file.ReadSectionParam("main", "key", ""), "FromFile");
    // Section text read from the file drops the CR, keeps the empty line as "\n" and ends each
    // line with LF.
    EXPECT_EQ(Section(file, "Main"), "Key=FromFile\n\nOther=2\n");

    file.Precache("[Main]\nKey=FromMemory\n");
    EXPECT_STREQ(file.ReadSectionParam("Main", "Key", ""), "FromMemory");
    // With the line cache gone, lookups fall back to the file, which is still open.
    file.DestroyCache();
    EXPECT_STREQ(file.ReadSectionParam("Main", "Key", ""), "FromFile");

    // After Close there is no source left: the default comes back and ReadString fails. Open also
    // fails for a missing path and for null.
    file.Close();
    EXPECT_STREQ(file.ReadSectionParam("Main", "Key", "none"), "none");
    CStringLite line;
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_FALSE(file.Open((temp.Path() + ".missing").c_str()));
    EXPECT_FALSE(file.Open(nullptr));
}

namespace {

// A derived lookup must be used by ReadSectionParam and PrecacheSections.
class CFixedSectionFile : public CTextFile {
public:
    // Returns "Key=<section>" for any name and counts its calls, so the test can see whether the
    // base class routes lookups through it.
    BOOL ReadSection(const char* section, CStringLite& text) override {
        ++calls;
        text = CStringLite("Key=") + section;
        return TRUE;
    }
    int calls = 0;
};

} // namespace

TEST(TextFile, SectionLookupGoesThroughTheVirtualTable) {
    CFixedSectionFile file;
    EXPECT_STREQ(file.ReadSectionParam("Anything", "key", ""), "Anything");
    file.Precache("[One]\n[Two]\n");
    file.PrecacheSections();
    // One call from ReadSectionParam plus one for each of the two sections in PrecacheSections
    // make 3. A call through a CTextFile& still yields the override's text.
    EXPECT_EQ(file.calls, 3);
    CTextFile& base = file;
    EXPECT_STREQ(base.ReadSectionParam("Two", "Key", ""), "Two");
}
