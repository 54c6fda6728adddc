#include "SkinData.h"

#include "Sha256.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// Bounds of the compiled form; a file beyond them is treated as damaged.
const size_t kMaxNameLength = 0xFFFF;
// Images above 64 MiB are rejected; ReadFile gives up at four times this size.
const size_t kMaxImageLength = 64u * 1024 * 1024;

// Case folding covers only ASCII A-Z, so names with other bytes must match byte for byte.
bool IEquals(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Case-insensitive suffix test; CheckReferences uses it to classify parameters by the ending of
// their names.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && IEquals(s.substr(s.size() - n), suffix);
}

// Strips spaces and tabs at both ends but carriage returns only at the end, which removes the CR
// of CRLF source lines.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Reads in 64 KiB chunks and fails once more than 256 MiB has arrived, the same as for an
// unopenable file; a read error also fails.
bool ReadFile(const char* path, std::vector<BYTE>* out) {
    out->clear();
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    BYTE buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        out->insert(out->end(), buf, buf + n);
        if (out->size() > kMaxImageLength * 4) {
            fclose(f);
            return false;
        }
    }
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// If either the write or the close fails, the partial file is removed and false is returned. A
// zero length writes an empty file without calling fwrite.
bool WriteFile(const std::string& path, const void* data, size_t length) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = length == 0 || fwrite(data, 1, length, f) == length;
    ok = (fclose(f) == 0) && ok;
    if (!ok)
        remove(path.c_str());
    return ok;
}

// Writes the value as 32 bits in little-endian order, which Reader::Get32 reads back.
void Put32(std::vector<BYTE>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back((BYTE)(x >> (8 * i)));
}

// The length prefix is 16 bits, little-endian. A longer string is cut to 65535 bytes, the same
// limit ParseSource puts on names.
void PutString16(std::vector<BYTE>& v, const std::string& s) {
    size_t n = s.size() > kMaxNameLength ? kMaxNameLength : s.size();
    v.push_back((BYTE)n);
    v.push_back((BYTE)(n >> 8));
    v.insert(v.end(), s.begin(), s.begin() + n);
}

// Values carry a 32-bit length, so they have no length limit beyond that.
void PutString32(std::vector<BYTE>& v, const std::string& s) {
    Put32(v, (uint32_t)s.size());
    v.insert(v.end(), s.begin(), s.end());
}

// Bounds-checked reader over the payload.
struct Reader {
    const BYTE* p;
    size_t left;
    // Every getter checks left before reading and advances only on success. GetString16 and
    // GetString32 do consume their length prefix even when the string bytes are missing.
    bool Get32(uint32_t* x) {
        if (left < 4)
            return false;
        *x = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
        p += 4;
        left -= 4;
        return true;
    }
    bool GetBytes(size_t n, std::string* s) {
        if (left < n)
            return false;
        s->assign((const char*)p, n);
        p += n;
        left -= n;
        return true;
    }
    // The 16-bit length is read little-endian, matching PutString16.
    bool GetString16(std::string* s) {
        if (left < 2)
            return false;
        size_t n = (size_t)p[0] | (size_t)p[1] << 8;
        p += 2;
        left -= 2;
        return GetBytes(n, s);
    }
    bool GetString32(std::string* s) {
        uint32_t n;
        return Get32(&n) && GetBytes(n, s);
    }
};

// ParseSource trims blanks and strips one pair of enclosing quotes, so values that would lose
// characters are written quoted. Example: a value that itself reads "a", quotes included, is
// written as ""a"" and parses back to "a".
bool NeedsQuotes(const std::string& v) {
    return !v.empty() &&
           (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' || v.front() == '"');
}

// Only PNG is told apart; any other data, including unrecognised data, gets the .bmp extension.
const char* ImageExtension(const std::vector<BYTE>& data) {
    return CSkinData::GetImageType(data.data(), data.size()) == SKIN_IMAGE_PNG ? ".png" : ".bmp";
}

// A value counts as a literal color when it parses as one, is "none" in any case, or is empty.
// Other values are looked up as names by CheckReferences.
bool IsLiteralColor(const std::string& v) {
    DWORD c;
    return SkinParseColor(v.c_str(), &c) || IEquals(v, "none") || v.empty();
}

} // namespace

// ----------------------------------------------------------------------------------------------

const char* CSkinSection::GetParam(const char* key, const char* def) const {
    // Keys match case-insensitively and the first match wins, so a repeated key is read with its
    // first value.
    for (const SKIN_PARAM& p : params)
        if (IEquals(p.name, key))
            return p.value.c_str();
    return def;
}

int CSkinSection::GetIntParam(const char* key, int def) const {
    int v;
    const char* s = GetParam(key, nullptr);
    // Only the first integer of a list is used; a missing or unparsable value gives def.
    return (s && SkinParseInts(s, &v, 1) == 1) ? v : def;
}

// Unlike the lookups, this compares names case-sensitively, and the parameter order matters.
bool CSkinSection::operator==(const CSkinSection& other) const {
    if (name != other.name || params.size() != other.params.size())
        return false;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name != other.params[i].name || params[i].value != other.params[i].value)
            return false;
    return true;
}

// ----------------------------------------------------------------------------------------------

CSkinData::CSkinData() : m_loaded(false), m_compiled(false), m_version(0) {}

// m_detail survives Clear so that Fail can set it afterwards; ParseSource and ReadCompiled reset
// it themselves.
void CSkinData::Clear() {
    sections.clear();
    images.clear();
    m_imageFiles.clear();
    m_loaded = false;
    m_compiled = false;
    m_version = 0;
}

// Every error leaves the object empty and not loaded, so a half-read skin is never visible. The
// result code is passed through so callers can fail in one statement.
int CSkinData::Fail(int result, const std::string& detail) {
    Clear();
    m_detail = detail;
    return result;
}

// Splits lines on LF only (Trim removes a trailing CR). Lines starting with ';' or '#' and blank
// lines are skipped, and a parameter line belongs to the nearest header above it.
int CSkinData::ParseSource(const char* text, size_t length) {
    Clear();
    m_detail.clear();
    size_t pos = 0;
    int lineNo = 0;
    CSkinSection* current = nullptr;
    bool inImages = false;
    bool sawImages = false;
    while (pos < length) {
        size_t end = pos;
        while (end < length && text[end] != '\n')
            ++end;
        std::string line = Trim(std::string(text + pos, end - pos));
        pos = end + 1;
        ++lineNo;
        // A UTF-8 byte order mark at the start of the first line is dropped before that line is
        // examined.
        if (lineNo == 1 && line.size() >= 3 && (BYTE)line[0] == 0xEF && (BYTE)line[1] == 0xBB && (BYTE)line[2] == 0xBF)
            line = line.substr(3);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // A NUL inside a line is an error; a comment or blank line is skipped before this check.
        if (memchr(line.data(), 0, line.size()))
            return Fail(SKIN_ERR_SYNTAX, "line " + std::to_string(lineNo) + ": NUL character");
        std::string where = "line " + std::to_string(lineNo) + ": " + line;
        if (line[0] == '[') {
            // A header needs at least one character between the brackets: "[]" fails here, and "[
            // ]" fails on the empty trimmed name.
            if (line.back() != ']' || line.size() < 3)
                return Fail(SKIN_ERR_SYNTAX, where);
            std::string name = Trim(line.substr(1, line.size() - 2));
            if (name.empty() || name.size() > kMaxNameLength)
                return Fail(SKIN_ERR_SYNTAX, where);
            // At most one [Images] section is allowed. Setting current to null sends the entries
            // that follow to the image list, not to a section.
            if (IEquals(name, "Images")) {
                if (sawImages)
                    return Fail(SKIN_ERR_SYNTAX, where + " (repeated section)");
                inImages = sawImages = true;
                current = nullptr;
                continue;
            }
            // Section names must be unique ignoring case, which matches how FindSection looks them
            // up.
            if (FindSection(name.c_str()))
                return Fail(SKIN_ERR_SYNTAX, where + " (repeated section)");
            inImages = false;
            // current is taken again after each push_back, since the push may move the vector's
            // elements.
            sections.push_back(CSkinSection());
            sections.back().name = name;
            current = &sections.back();
            continue;
        }
        size_t eq = line.find('=');
        // A parameter line needs a non-empty key before '=' and must follow a section header.
        if (eq == std::string::npos || eq == 0 || (!current && !inImages))
            return Fail(SKIN_ERR_SYNTAX, where);
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        // Only one pair of enclosing quotes is removed, and only when the value is at least two
        // characters long.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.empty() || key.size() > kMaxNameLength)
            return Fail(SKIN_ERR_SYNTAX, where);
        if (inImages) {
            // Image names must be unique and need a file. The file name goes into m_imageFiles at
            // the same index as the image, and LoadSource fills in the data later.
            if (FindImage(key.c_str()) || value.empty())
                return Fail(SKIN_ERR_SYNTAX, where);
            images.push_back(SKIN_IMAGE{key, {}});
            m_imageFiles.push_back(value);
        } else {
            current->params.push_back(SKIN_PARAM{key, value});
        }
    }
    m_loaded = true;
    m_compiled = false;
    m_version = VISTREL_SKIN_FORMAT_VERSION;
    // A Global/Format value, when present, must be a positive integer. A missing Format means the
    // current version.
    const char* format = GetHeaderParam("Global", "Format", nullptr);
    int f = 0;
    if (format && (SkinParseInts(format, &f, 1) != 1 || f < 1))
        return Fail(SKIN_ERR_SYNTAX, std::string("Global/Format: ") + format);
    // A different version returns SKIN_OK with the content emptied and m_version set to that
    // version, so callers can tell it apart by the version alone.
    if (format && (DWORD)f != VISTREL_SKIN_FORMAT_VERSION) {
        // A newer skin: recognised, not supported.
        sections.clear();
        images.clear();
        m_imageFiles.clear();
        m_version = (DWORD)f;
        return SKIN_OK;
    }
    // The password never stays in the clear past parsing.
    for (CSkinSection& s : sections)
        if (IEquals(s.name, "Global"))
            for (SKIN_PARAM& p : s.params)
                if (IEquals(p.name, "Password") && !p.value.empty())
                    p.value = HashPassword(p.value);
    return SKIN_OK;
}

// Image paths are resolved relative to the source file's folder. Any missing, oversized or
// unrecognised image fails the whole load.
int CSkinData::LoadSource(const char* path) {
    std::vector<BYTE> text;
    if (!ReadFile(path, &text))
        return Fail(SKIN_ERR_OPEN, path);
    int r = ParseSource((const char*)text.data(), text.size());
    // A parse error, or a skin for which IsSupported is false, returns before any image file is
    // read.
    if (r != SKIN_OK || !IsSupported())
        return r;
    fs::path folder = fs::path(path).parent_path();
    std::vector<std::string> files = m_imageFiles;
    for (size_t i = 0; i < images.size(); ++i) {
        std::string file = files[i];
#ifndef _WIN32
        // Outside Windows, backslashes in image paths become '/' so that sources written on
        // Windows still resolve.
        for (char& c : file)
            if (c == '\\')
                c = '/';
#endif
        std::string full = (folder / file).string();
        std::vector<BYTE> data;
        if (!ReadFile(full.c_str(), &data) || data.size() > kMaxImageLength ||
            GetImageType(data.data(), data.size()) == SKIN_IMAGE_UNKNOWN)
            return Fail(SKIN_ERR_IMAGE, full);
        images[i].data.swap(data);
    }
    return SKIN_OK;
}

// The payload is the section count and then, per section, a 16-bit name, a parameter count and the
// name/value pairs with 32-bit value lengths. Then come the image count and, per image, name, byte
// count and raw bytes. The header words after the magic are little-endian.
std::vector<BYTE> CSkinData::WriteCompiled() const {
    std::vector<BYTE> payload;
    Put32(payload, (uint32_t)sections.size());
    for (const CSkinSection& s : sections) {
        PutString16(payload, s.name);
        Put32(payload, (uint32_t)s.params.size());
        for (const SKIN_PARAM& p : s.params) {
            PutString16(payload, p.name);
            PutString32(payload, p.value);
        }
    }
    Put32(payload, (uint32_t)images.size());
    for (const SKIN_IMAGE& img : images) {
        PutString16(payload, img.name);
        Put32(payload, (uint32_t)img.data.size());
        payload.insert(payload.end(), img.data.begin(), img.data.end());
    }
    const char* magic = VISTREL_SKIN_MAGIC;
    std::vector<BYTE> out(magic, magic + VISTREL_SKIN_MAGIC_LENGTH);
    // A skin that never recorded a version is written as the current format.
    Put32(out, m_version ? m_version : VISTREL_SKIN_FORMAT_VERSION);
    Put32(out, 0); // flags, none defined
    Put32(out, (uint32_t)payload.size());
    Put32(out, Crc32(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

int CSkinData::ReadCompiled(const BYTE* data, size_t length) {
    Clear();
    m_detail.clear();
    // Data shorter than the magic or with another start is reported as a format error rather than
    // as corruption.
    if (!data || length < VISTREL_SKIN_MAGIC_LENGTH || memcmp(data, VISTREL_SKIN_MAGIC, VISTREL_SKIN_MAGIC_LENGTH) != 0)
        return Fail(SKIN_ERR_FORMAT, "not a compiled skin");
    Reader header{data + VISTREL_SKIN_MAGIC_LENGTH, length - VISTREL_SKIN_MAGIC_LENGTH};
    uint32_t version, flags, payloadLength, crc;
    if (!header.Get32(&version) || !header.Get32(&flags) || !header.Get32(&payloadLength) || !header.Get32(&crc))
        return Fail(SKIN_ERR_CORRUPT, "truncated header");
    // Another version is accepted without checking its length or CRC; the object is loaded but
    // empty, with only the version set.
    if (version != VISTREL_SKIN_FORMAT_VERSION) {
        m_loaded = true;
        m_compiled = true;
        m_version = version;
        return SKIN_OK;
    }
    // The declared payload length must equal the bytes after the header exactly, so both truncated
    // and padded files fail before the CRC is computed.
    if (payloadLength != header.left)
        return Fail(SKIN_ERR_CORRUPT, "length mismatch");
    // The CRC covers the payload only, the same bytes WriteCompiled checksummed.
    if (Crc32(header.p, header.left) != crc)
        return Fail(SKIN_ERR_CORRUPT, "checksum mismatch");
    Reader r{header.p, header.left};
    uint32_t count;
    // Each section needs at least 6 bytes, each parameter 6, each image 6: counts beyond what the
    // remaining bytes can hold are damage, not a reason to allocate.
    if (!r.Get32(&count) || count > r.left / 6)
        return Fail(SKIN_ERR_CORRUPT, "section count");
    // The reserve is bounded by the count check above, so a damaged count cannot force a huge
    // allocation.
    sections.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CSkinSection s;
        uint32_t params;
        // Section names must be non-empty and unique ignoring case, the same rules ParseSource
        // enforces.
        if (!r.GetString16(&s.name) || s.name.empty() || !r.Get32(&params) || params > r.left / 6)
            return Fail(SKIN_ERR_CORRUPT, "section");
        if (FindSection(s.name.c_str()))
            return Fail(SKIN_ERR_CORRUPT, "repeated section " + s.name);
        s.params.reserve(params);
        for (uint32_t j = 0; j < params; ++j) {
            SKIN_PARAM p;
            if (!r.GetString16(&p.name) || !r.GetString32(&p.value))
                return Fail(SKIN_ERR_CORRUPT, "parameter of " + s.name);
            s.params.push_back(std::move(p));
        }
        sections.push_back(std::move(s));
    }
    if (!r.Get32(&count) || count > r.left / 6)
        return Fail(SKIN_ERR_CORRUPT, "image count");
    for (uint32_t i = 0; i < count; ++i) {
        SKIN_IMAGE img;
        uint32_t size;
        std::string bytes;
        // The size limit is checked before GetBytes, so an image larger than 64 MiB fails without
        // being copied.
        if (!r.GetString16(&img.name) || img.name.empty() || !r.Get32(&size) || size > kMaxImageLength ||
            !r.GetBytes(size, &bytes))
            return Fail(SKIN_ERR_CORRUPT, "image");
        img.data.assign(bytes.begin(), bytes.end());
        // Each image must be unique by name and recognised as PNG or BMP, as LoadSource requires
        // of image files.
        if (FindImage(img.name.c_str()) || GetImageType(img.data.data(), img.data.size()) == SKIN_IMAGE_UNKNOWN)
            return Fail(SKIN_ERR_CORRUPT, "image " + img.name);
        images.push_back(std::move(img));
    }
    // The payload must be consumed exactly; any bytes left after the last image count as damage.
    if (r.left != 0)
        return Fail(SKIN_ERR_CORRUPT, "trailing data");
    m_loaded = true;
    m_compiled = true;
    m_version = version;
    return SKIN_OK;
}

int CSkinData::LoadCompiled(const char* path) {
    std::vector<BYTE> data;
    if (!ReadFile(path, &data))
        return Fail(SKIN_ERR_OPEN, path);
    return ReadCompiled(data.data(), data.size());
}

// The file is read once here to choose the form. Source files are then read again by LoadSource,
// so image paths resolve against the file's folder.
int CSkinData::Load(const char* path) {
    std::vector<BYTE> data;
    if (!ReadFile(path, &data))
        return Fail(SKIN_ERR_OPEN, path);
    if (data.size() >= VISTREL_SKIN_MAGIC_LENGTH &&
        memcmp(data.data(), VISTREL_SKIN_MAGIC, VISTREL_SKIN_MAGIC_LENGTH) == 0)
        return ReadCompiled(data.data(), data.size());
    // Data without the magic but containing a NUL byte is rejected as not text.
    if (memchr(data.data(), 0, data.size()))
        return Fail(SKIN_ERR_FORMAT, "not a skin file");
    return LoadSource(path);
}

// m_detail is set through const_cast so callers of this const method still get the failing path.
int CSkinData::SaveCompiled(const char* path, bool overwrite) const {
    CSkinData* self = const_cast<CSkinData*>(this);
    std::error_code ec;
    // If fs::exists reports an error, the path counts as absent and the write is attempted.
    if (!overwrite && fs::exists(path, ec)) {
        self->m_detail = path;
        return SKIN_ERR_EXISTS;
    }
    std::vector<BYTE> out = WriteCompiled();
    if (!WriteFile(path, out.data(), out.size())) {
        self->m_detail = path;
        return SKIN_ERR_WRITE;
    }
    return SKIN_OK;
}

std::string CSkinData::WriteSource(const char* imageFolder) const {
    std::string out = "; Quorvane skin source\n";
    for (const CSkinSection& s : sections) {
        out += "\n[" + s.name + "]\n";
        for (const SKIN_PARAM& p : s.params) {
            out += p.name + "=";
            out += NeedsQuotes(p.value) ? "\"" + p.value + "\"" : p.value;
            out += "\n";
        }
    }
    if (!images.empty()) {
        out += "\n[Images]\n";
        std::string folder = imageFolder ? imageFolder : "";
        for (const SKIN_IMAGE& img : images)
            out += img.name + "=" + (folder.empty() ? "" : folder + "/") + img.name + ImageExtension(img.data) + "\n";
    }
    return out;
}

// Writes the source to path and the images into a folder named like path without its extension.
// Example: skin.txt puts its images in a folder named skin next to it.
int CSkinData::Decompile(const char* path, bool overwrite) const {
    CSkinData* self = const_cast<CSkinData*>(this);
    if (!IsSupported()) {
        self->m_detail = "unsupported skin";
        return SKIN_ERR_FORMAT;
    }
    fs::path target(path);
    fs::path folder = target;
    folder.replace_extension();
    std::string folderName = folder.filename().string();
    std::error_code ec;
    std::vector<std::pair<std::string, const SKIN_IMAGE*>> files;
    files.push_back({target.string(), nullptr});
    for (const SKIN_IMAGE& img : images)
        files.push_back({(folder / (img.name + ImageExtension(img.data))).string(), &img});
    // All targets are checked before anything is written, so with overwrite off an existing file
    // stops the run with no partial output.
    if (!overwrite)
        for (auto& f : files)
            if (fs::exists(f.first, ec)) {
                self->m_detail = f.first;
                return SKIN_ERR_EXISTS;
            }
    // The image folder is created only when there are images, and a creation error stops the run
    // before any write.
    if (!images.empty()) {
        fs::create_directories(folder, ec);
        if (ec) {
            self->m_detail = folder.string();
            return SKIN_ERR_WRITE;
        }
    }
    // The source names the folder by its bare name, which LoadSource resolves relative to the
    // source file. files[0] is the source text, marked by its null image pointer.
    std::string text = WriteSource(images.empty() ? "" : folderName.c_str());
    for (auto& f : files) {
        bool ok = f.second ? WriteFile(f.first, f.second->data.data(), f.second->data.size())
                           : WriteFile(f.first, text.data(), text.size());
        if (!ok) {
            self->m_detail = f.first;
            return SKIN_ERR_WRITE;
        }
    }
    return SKIN_OK;
}

// Checks each parameter by its name. Window must name a section of Type Window; Site, when set, a
// Site section; Source an IndicatorSource section. Names ending in Image need an image; Color or
// Bgnd need a literal color, a Colors entry or an image; Font needs a Fonts entry unless the value
// holds a comma. Only the first matching rule applies, and the first bad reference stops the scan.
int CSkinData::CheckReferences() const {
    CSkinData* self = const_cast<CSkinData*>(this);
    auto typeOf = [this](const std::string& name) -> std::string {
        const CSkinSection* s = FindSection(name.c_str());
        return s ? s->GetParam("Type", "") : "";
    };
    const CSkinSection* colors = FindSection("Colors");
    const CSkinSection* fonts = FindSection("Fonts");
    for (const CSkinSection& s : sections) {
        for (const SKIN_PARAM& p : s.params) {
            std::string bad;
            if (IEquals(p.name, "Window") && !IEquals(typeOf(p.value), "Window"))
                bad = p.value;
            else if (IEquals(p.name, "Site") && !p.value.empty() && !IEquals(typeOf(p.value), "Site"))
                bad = p.value;
            else if (IEquals(p.name, "Source") && !IEquals(typeOf(p.value), "IndicatorSource"))
                bad = p.value;
            else if (EndsWithNoCase(p.name, "Image") && !p.value.empty() && !FindImage(p.value.c_str()))
                bad = p.value;
            else if ((EndsWithNoCase(p.name, "Color") || EndsWithNoCase(p.name, "Bgnd")) && !IsLiteralColor(p.value) &&
                     !(colors && colors->GetParam(p.value.c_str())) && !FindImage(p.value.c_str()))
                bad = p.value;
            else if (EndsWithNoCase(p.name, "Font") && p.value.find(',') == std::string::npos &&
                     !(fonts && fonts->GetParam(p.value.c_str())))
                bad = p.value;
            // An empty Window value leaves bad empty, so it is tested separately; m_detail then
            // ends in "=" with nothing after it.
            if (!bad.empty() || (IEquals(p.name, "Window") && p.value.empty())) {
                self->m_detail = s.name + "/" + p.name + "=" + bad;
                return SKIN_ERR_REFERENCE;
            }
        }
    }
    return SKIN_OK;
}

// A null name finds nothing; otherwise the first section whose name matches, ignoring case, is
// returned.
const CSkinSection* CSkinData::FindSection(const char* name) const {
    if (!name)
        return nullptr;
    for (const CSkinSection& s : sections)
        if (IEquals(s.name, name))
            return &s;
    return nullptr;
}

const SKIN_IMAGE* CSkinData::FindImage(const char* name) const {
    if (!name)
        return nullptr;
    for (const SKIN_IMAGE& i : images)
        if (IEquals(i.name, name))
            return &i;
    return nullptr;
}

const char* CSkinData::GetHeaderParam(const char* section, const char* key, const char* def) const {
    const CSkinSection* s = FindSection(section);
    return s ? s->GetParam(key, def) : def;
}

// ----------------------------------------------------------------------------------------------

bool CSkinData::IsHashedPassword(const std::string& value) {
    // "sha256:" + 16 hex salt + ":" + 64 hex digest
    if (value.size() != 7 + 16 + 1 + 64 || value.compare(0, 7, "sha256:") != 0 || value[23] != ':')
        return false;
    // Hex digits are checked from the salt onward, skipping the ':' at index 23; isxdigit also
    // accepts upper case.
    for (size_t i = 7; i < value.size(); ++i)
        if (i != 23 && !isxdigit((unsigned char)value[i]))
            return false;
    return true;
}

// Values that are empty or already hashed are returned unchanged, so hashing twice keeps the first
// hash. The salt is 16 hex digits built from two random_device draws, and the digest covers the
// salt text followed by the password.
std::string CSkinData::HashPassword(const std::string& password) {
    if (IsHashedPassword(password) || password.empty())
        return password;
    std::random_device rd;
    char salt[17];
    snprintf(salt, sizeof(salt), "%08x%08x", (unsigned)rd(), (unsigned)rd());
    std::string input = std::string(salt) + password;
    return "sha256:" + std::string(salt) + ":" + VistrelSha256Hex(input.data(), input.size());
}

// With no stored password, any candidate passes, null included. A stored value not in the hashed
// form is compared as plain text. Otherwise the stored salt is hashed with the candidate and
// compared with the digest after index 24.
BOOL CSkinData::CheckPassword(const char* candidate) const {
    const char* stored = GetHeaderParam("Global", "Password", "");
    if (!stored || !*stored)
        return TRUE;
    if (!candidate)
        return FALSE;
    std::string s(stored);
    if (!IsHashedPassword(s))
        return s == candidate;
    std::string salt = s.substr(7, 16);
    std::string input = salt + candidate;
    return VistrelSha256Hex(input.data(), input.size()) == s.substr(24) ? TRUE : FALSE;
}

// PNG is recognised by its signature and IHDR chunk, with big-endian width and height at offsets
// 16 and 20. BMP needs "BM" and a little-endian signed width and height at offsets 18 and 22.
SKIN_IMAGE_TYPE CSkinData::GetImageType(const BYTE* d, size_t n, int* width, int* height) {
    static const BYTE png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    long w = 0, h = 0;
    SKIN_IMAGE_TYPE type = SKIN_IMAGE_UNKNOWN;
    if (d && n >= 24 && memcmp(d, png, 8) == 0 && memcmp(d + 12, "IHDR", 4) == 0) {
        w = (long)((uint32_t)d[16] << 24 | (uint32_t)d[17] << 16 | (uint32_t)d[18] << 8 | d[19]);
        h = (long)((uint32_t)d[20] << 24 | (uint32_t)d[21] << 16 | (uint32_t)d[22] << 8 | d[23]);
        type = SKIN_IMAGE_PNG;
    } else if (d && n >= 26 && d[0] == 'B' && d[1] == 'M') {
        int32_t bw = (int32_t)((uint32_t)d[18] | (uint32_t)d[19] << 8 | (uint32_t)d[20] << 16 | (uint32_t)d[21] << 24);
        int32_t bh = (int32_t)((uint32_t)d[22] | (uint32_t)d[23] << 8 | (uint32_t)d[24] << 16 | (uint32_t)d[25] << 24);
        w = bw;
        // A negative height is made positive, and INT32_MIN, which has no positive counterpart,
        // becomes 0 and is rejected.
        h = bh == INT32_MIN ? 0 : (bh < 0 ? -bh : bh);
        type = SKIN_IMAGE_BMP;
    }
    // Either dimension outside 1..16384 makes the data unknown; width and height are written only
    // when a type is returned.
    if (type == SKIN_IMAGE_UNKNOWN || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return SKIN_IMAGE_UNKNOWN;
    if (width)
        *width = (int)w;
    if (height)
        *height = (int)h;
    return type;
}

// The lookup table is filled on the first call, and the checksum starts from all ones and is
// inverted at the end.
uint32_t CSkinData::Crc32(const BYTE* data, size_t length) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// ----------------------------------------------------------------------------------------------

BOOL SkinParseColor(const char* text, DWORD* color) {
    // Accepts "#RRGGBB", which is reordered into a COLORREF, or 1 to 6 hex digits ending in h,
    // taken as already in COLORREF order. Example: "#102030" and "302010h" both give 0x302010.
    if (!text)
        return FALSE;
    std::string s = Trim(text);
    auto hexValue = [](const std::string& h, DWORD* v) {
        if (h.empty() || h.size() > 8)
            return false;
        DWORD x = 0;
        for (char c : h) {
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0)
                return false;
            x = x * 16 + (DWORD)d;
        }
        *v = x;
        return true;
    };
    DWORD v;
    if (s.size() == 7 && s[0] == '#' && hexValue(s.substr(1), &v)) {
        // #RRGGBB to COLORREF 0x00BBGGRR
        *color = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
        return TRUE;
    }
    if (s.size() >= 2 && s.size() <= 7 && (s.back() == 'h' || s.back() == 'H') &&
        hexValue(s.substr(0, s.size() - 1), &v)) {
        *color = v & 0xFFFFFF;
        return TRUE;
    }
    return FALSE;
}

// Parses comma-separated integers, decimal or hex with an h suffix, each with an optional '-'.
// Parsing stops at the first bad item and returns how many values were stored. Example: "1, 2, x,
// 4" stores 2 values, and "-7Fh" gives -127.
int SkinParseInts(const char* text, int* values, int maxCount) {
    if (!text)
        return 0;
    int count = 0;
    for (const std::string& item : SkinSplitList(text)) {
        if (count >= maxCount)
            break;
        std::string s = item;
        bool neg = false;
        if (!s.empty() && s[0] == '-') {
            neg = true;
            s = s.substr(1);
        }
        bool hex = !s.empty() && (s.back() == 'h' || s.back() == 'H');
        if (hex)
            s.pop_back();
        // An empty item or more than 10 digits stops parsing, which keeps the int64_t accumulator
        // from overflowing.
        if (s.empty() || s.size() > 10)
            break;
        int64_t v = 0;
        bool ok = true;
        for (char c : s) {
            int d = (c >= '0' && c <= '9')          ? c - '0'
                    : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                    : -1;
            if (d < 0) {
                ok = false;
                break;
            }
            v = v * (hex ? 16 : 10) + d;
        }
        if (!ok)
            break;
        if (neg)
            v = -v;
        // A value outside the int32 range stops parsing as well, rather than wrapping.
        if (v > INT32_MAX || v < INT32_MIN)
            break;
        values[count++] = (int)v;
    }
    return count;
}

// Splits on every comma and trims each item, keeping empty items between commas. Example: "a,,b"
// gives three items.
std::vector<std::string> SkinSplitList(const char* text) {
    std::vector<std::string> out;
    if (!text)
        return out;
    std::string s(text);
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        out.push_back(Trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Only a blank input as a whole gives an empty list, while a single comma gives two empty
    // items.
    if (out.size() == 1 && out[0].empty())
        out.clear();
    return out;
}
