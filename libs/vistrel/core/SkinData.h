#pragma once
#include "../VistrelApi.h"
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A skin in memory: named sections of ordered key=value parameters plus named images (the raw
// PNG or BMP file bytes). Two files hold it:
// - the text source ".uxf": INI-like sections; section [Images] maps image names to files
//   relative to the source's folder; ';' starts a comment line;
// - the compiled ".usf": magic, format version, payload length and CRC-32, then the sections and
//   the embedded images. Every length is checked against the bytes that remain, so a truncated,
//   damaged or foreign file is refused without reading outside the buffer.
// A compiled file of another format version (or a source whose "Global"/"Format" is newer than
// this engine) is recognised but not supported: it loads as an empty skin whose IsSupported()
// is FALSE.

#define VISTREL_SKIN_FORMAT_VERSION 1u
#define VISTREL_SKIN_MAGIC "QVSKIN\x1A"
#define VISTREL_SKIN_MAGIC_LENGTH 8u // includes the terminating NUL
#define VISTREL_SKIN_HEADER_LENGTH 24u

// Results of the skin file operations (SKIN_OK is zero; everything else is a failure).
enum SKIN_RESULT {
    SKIN_OK = 0,
    SKIN_ERR_OPEN,      // file could not be read (detail: the path)
    SKIN_ERR_FORMAT,    // not a skin file
    SKIN_ERR_CORRUPT,   // truncated or damaged compiled file
    SKIN_ERR_SYNTAX,    // source text error (detail: line number and text)
    SKIN_ERR_IMAGE,     // image missing or not PNG/BMP (detail: the image file)
    SKIN_ERR_REFERENCE, // strict compile: unknown window, site, colour, font or image (detail: name)
    SKIN_ERR_EXISTS,    // output exists and overwriting was not asked for (detail: the path)
    SKIN_ERR_WRITE,     // output could not be written (detail: the path)
};

// Compile mode bits (CSkin::Compile): overwrite an existing compiled file; check every reference
// of the skin (strict). Decompile flag: overwrite existing source files.
#define SKIN_COMPILE_OVERWRITE 0x1u
#define SKIN_COMPILE_STRICT 0x2u
#define SKIN_DECOMPILE_OVERWRITE 0x1u

struct SKIN_PARAM {
    std::string name;
    std::string value;
};

class VISTREL_API CSkinSection {
public:
    std::string name;
    std::vector<SKIN_PARAM> params;

    // Keys compare case-insensitively; the first match wins. Returns the default when absent.
    const char* GetParam(const char* key, const char* def = nullptr) const;
    int GetIntParam(const char* key, int def) const;
    bool operator==(const CSkinSection& other) const;
};

enum SKIN_IMAGE_TYPE { SKIN_IMAGE_UNKNOWN = 0, SKIN_IMAGE_BMP, SKIN_IMAGE_PNG };

struct SKIN_IMAGE {
    std::string name;
    std::vector<BYTE> data;
    bool operator==(const SKIN_IMAGE& other) const { return name == other.name && data == other.data; }
};

class VISTREL_API CSkinData {
public:
    CSkinData();

    void Clear();

    // Parses source text. Image entries are recorded with their file names but not read (see
    // LoadSource). Returns a SKIN_RESULT.
    int ParseSource(const char* text, size_t length);
    // Reads a ".uxf" file and the images it names.
    int LoadSource(const char* path);
    // Reads a compiled image from memory or from a file.
    int ReadCompiled(const BYTE* data, size_t length);
    int LoadCompiled(const char* path);
    // Loads either form, chosen by content (the compiled magic) rather than by extension.
    int Load(const char* path);

    std::vector<BYTE> WriteCompiled() const;
    int SaveCompiled(const char* path, bool overwrite) const;
    // The source text; [Images] points at imageFolder + "/" + name + extension.
    std::string WriteSource(const char* imageFolder) const;
    // Writes path (a ".uxf") and the images into a folder named after it (path without extension).
    int Decompile(const char* path, bool overwrite) const;
    // Checks that every window, site, source, colour, font and image a section names exists.
    int CheckReferences() const;

    const CSkinSection* FindSection(const char* name) const;
    const SKIN_IMAGE* FindImage(const char* name) const;
    // The header parameter, or the default.
    const char* GetHeaderParam(const char* section, const char* key, const char* def) const;

    BOOL IsLoaded() const { return m_loaded; }
    BOOL IsSupported() const { return m_loaded && m_version == VISTREL_SKIN_FORMAT_VERSION; }
    BOOL IsCompiled() const { return m_compiled; }
    DWORD GetFormatVersion() const { return m_version; }
    // What the last failure concerned: a path, an image file, a line, a name.
    const std::string& GetErrorDetail() const { return m_detail; }

    // Skin passwords are stored as a salted SHA-256 ("sha256:" salt ":" digest, hexadecimal), never
    // in the clear. HashPassword keeps an already hashed value as it is.
    static std::string HashPassword(const std::string& password);
    static bool IsHashedPassword(const std::string& value);
    // TRUE when the skin has no "Global"/"Password" or when the candidate matches it.
    BOOL CheckPassword(const char* candidate) const;

    static SKIN_IMAGE_TYPE GetImageType(const BYTE* data, size_t length, int* width = nullptr, int* height = nullptr);
    static uint32_t Crc32(const BYTE* data, size_t length);

    bool operator==(const CSkinData& other) const {
        return m_version == other.m_version && sections == other.sections && images == other.images;
    }

    std::vector<CSkinSection> sections;
    std::vector<SKIN_IMAGE> images;

private:
    int Fail(int result, const std::string& detail);

    bool m_loaded;
    bool m_compiled;
    DWORD m_version;
    std::string m_detail;
    std::vector<std::string> m_imageFiles; // source only: file of each image, parallel to images
};

// Value helpers shared by the engine and the program.
// Colours: "#RRGGBB" (web order) or a hexadecimal COLORREF with a trailing "h" ("800000h" is
// blue); returns FALSE and leaves *color untouched for anything else.
VISTREL_API BOOL SkinParseColor(const char* text, DWORD* color);
// Integer lists separated by ','; returns the number of values parsed (at most maxCount). A value
// is decimal with optional '-' or hexadecimal with a trailing 'h'.
VISTREL_API int SkinParseInts(const char* text, int* values, int maxCount);
// Splits on ',' and trims blanks around each item.
VISTREL_API std::vector<std::string> SkinSplitList(const char* text);
