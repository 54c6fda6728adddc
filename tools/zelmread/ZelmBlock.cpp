/*
 * Turns a copied byte image of the monitoring block into a BLOCK, then renders it as a text table
 * or as JSON. Parse reads the fixed little-endian header first, sorts the block by signature into
 * a Status, and checks that the header's counts and sizes fit in the bytes. Only then does it read
 * source and GPU entries. Each field is read by its offset within an entry, and only when it lies
 * inside that entry's declared size, so short entries give empty or zero fields. ToTable and
 * ToJson print entries only for an Ok block, and both route values through the kNoValue check.
 */
#include "ZelmBlock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zelm {

namespace {

// The largest finite float, which the block uses for "no reading". FormatValue prints it as N/A
// and JsonFloat as null.
constexpr float kNoValue = 3.4028235e38f;

// Little-endian whatever the host's byte order: bytes 01 02 00 00 give 0x201. The caller must make
// sure four bytes are there.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A fixed text field of an entry that holds entrySize bytes; fields beyond it read as empty.
std::string Text(const uint8_t* entry, uint32_t entrySize, size_t offset) {
    // The whole field must lie inside the entry. strnlen caps the length at kTextField, so an
    // unterminated field yields at most kTextField characters and nothing past it is read.
    if (offset + kTextField > entrySize)
        return {};
    const char* s = reinterpret_cast<const char*>(entry + offset);
    return std::string(s, strnlen(s, kTextField));
}

uint32_t Field(const uint8_t* entry, uint32_t entrySize, size_t offset) {
    // Fields that do not fit in a smaller entry read as 0.
    return offset + 4 <= entrySize ? U32(entry + offset) : 0;
}

// Only these forms are passed to snprintf as the format, with one double. "%.2f" passes; "%5.1f",
// "%.10f" or "%s" fall back to "%g".
bool IsPlainFloatFormat(const std::string& f) {
    // "%f", "%.Nf" with N of one digit.
    if (f == "%f")
        return true;
    return f.size() == 4 && f[0] == '%' && f[1] == '.' && f[2] >= '0' && f[2] <= '9' && f[3] == 'f';
}

void JsonString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        char buf[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // 8-bit text of the block's code page: bytes above 0x7F taken as their Latin-1 code
            // points, which covers the degree sign.
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void JsonFloat(std::string& out, float v) {
    // JSON has no NaN or Infinity, so those become null just as the marker does.
    if (v == kNoValue || !std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[64];
    // Nine significant digits are enough to reproduce any float exactly.
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    out += buf;
}

} // namespace

// Dead is reported as "closed". A value outside the enum gives "?".
const char* StatusName(Status s) {
    switch (s) {
    case Status::Ok:
        return "ok";
    case Status::Absent:
        return "absent";
    case Status::Dead:
        return "closed";
    case Status::Foreign:
        return "foreign";
    case Status::Malformed:
        return "malformed";
    }
    return "?";
}

BLOCK Parse(const uint8_t* data, size_t size) {
    BLOCK b;
    // A null pointer means there is no block; bytes too short for the header are Malformed.
    if (!data || size < kHeaderSize) {
        b.status = data ? Status::Malformed : Status::Absent;
        return b;
    }
    uint32_t sig = U32(data);
    b.version = U32(data + 4);
    b.headerSize = U32(data + 8);
    b.sourceCount = U32(data + 12);
    b.sourceSize = U32(data + 16);
    b.pollTime = U32(data + 20);
    b.gpuCount = U32(data + 24);
    b.gpuSize = U32(data + 28);
    // The header numbers are already filled in, so dead and foreign blocks still report them. The
    // dead signature is checked before the foreign one.
    if (sig == kDeadSignature) {
        b.status = Status::Dead;
        return b;
    }
    if (sig != kSignature) {
        b.status = Status::Foreign;
        return b;
    }
    // Everything in 64 bits: counts and sizes come from another program.
    uint64_t sources = uint64_t(b.sourceCount) * b.sourceSize;
    // For example, 0xFFFFFFFF entries of 0xFFFFFFFF bytes would wrap in 32 bits and pass the size
    // check.
    uint64_t gpus = uint64_t(b.gpuCount) * b.gpuSize;
    // A header smaller than kHeaderSize would overlap the fixed fields. A zero entry size with a
    // non-zero count is rejected as Malformed, even though the fields would read as empty.
    if (b.headerSize < kHeaderSize || uint64_t(b.headerSize) + sources + gpus > size ||
        (b.sourceCount && b.sourceSize == 0) || (b.gpuCount && b.gpuSize == 0)) {
        b.status = Status::Malformed;
        return b;
    }
    b.status = Status::Ok;
    for (uint32_t i = 0; i < b.sourceCount; i++) {
        // Entries are stepped by the header's sourceSize, so entries larger than the offsets read
        // here are skipped whole and their extra bytes ignored.
        const uint8_t* e = data + b.headerSize + uint64_t(i) * b.sourceSize;
        uint32_t n = b.sourceSize;
        SOURCE_ENTRY s;
        s.name = Text(e, n, 0);
        s.units = Text(e, n, 260);
        s.localizedName = Text(e, n, 520);
        s.localizedUnits = Text(e, n, 780);
        s.format = Text(e, n, 1040);
        // Offsets 1300 and up follow the five 260-byte text fields. The float values are read as
        // raw 32-bit words and then copied bit for bit into floats with memcpy.
        uint32_t v = Field(e, n, 1300), lo = Field(e, n, 1304), hi = Field(e, n, 1308);
        std::memcpy(&s.value, &v, 4);
        std::memcpy(&s.minLimit, &lo, 4);
        std::memcpy(&s.maxLimit, &hi, 4);
        s.flags = Field(e, n, 1312);
        s.gpuIndex = Field(e, n, 1316);
        s.sourceId = Field(e, n, 1320);
        b.sources.push_back(std::move(s));
    }
    // GPU entries start right after the last source entry.
    const uint8_t* gpuBase = data + b.headerSize + sources;
    for (uint32_t i = 0; i < b.gpuCount; i++) {
        const uint8_t* e = gpuBase + uint64_t(i) * b.gpuSize;
        uint32_t n = b.gpuSize;
        GPU_ENTRY g;
        g.identifier = Text(e, n, 0);
        g.family = Text(e, n, 260);
        g.device = Text(e, n, 520);
        g.driver = Text(e, n, 780);
        g.bios = Text(e, n, 1040);
        g.memory = Field(e, n, 1300);
        b.gpus.push_back(std::move(g));
    }
    return b;
}

// An exact comparison: only the marker itself prints as N/A.
std::string FormatValue(const SOURCE_ENTRY& e) {
    if (e.value == kNoValue)
        return "N/A";
    char buf[64];
    if (IsPlainFloatFormat(e.format))
        std::snprintf(buf, sizeof buf, e.format.c_str(), double(e.value));
    else
        std::snprintf(buf, sizeof buf, "%g", double(e.value));
    return buf;
}

std::string ToTable(const BLOCK& b) {
    std::string out;
    char line[1024];
    // The version's high 16 bits are printed before the dot and its low 16 after, so 0x00020005
    // prints as "2.5".
    std::snprintf(line, sizeof line, "block: %s, version %u.%u, poll time %u, %u sources, %u GPUs\n",
                  StatusName(b.status), b.version >> 16, b.version & 0xFFFF, b.pollTime, b.sourceCount, b.gpuCount);
    out += line;
    // Entries are parsed only for Ok blocks, so any other status prints just this header line.
    if (b.status != Status::Ok)
        return out;
    for (size_t i = 0; i < b.gpus.size(); i++) {
        const GPU_ENTRY& g = b.gpus[i];
        // GPUs are numbered from 1 here, while sources are numbered from 0 below.
        std::snprintf(line, sizeof line, "GPU%zu  %s | %s | %s | driver %s | BIOS %s | %u MB\n", i + 1,
                      g.device.c_str(), g.family.c_str(), g.identifier.c_str(), g.driver.c_str(), g.bios.c_str(),
                      g.memory);
        out += line;
    }
    std::snprintf(line, sizeof line, "%-4s %-32s %12s %-6s %9s %9s %5s %3s %4s\n", "#", "source", "value", "units",
                  "min", "max", "flags", "gpu", "id");
    out += line;
    for (size_t i = 0; i < b.sources.size(); i++) {
        const SOURCE_ENTRY& s = b.sources[i];
        // Names are cut to 32 characters and units to 6, so the columns stay aligned. The source
        // ID is shown in hex.
        std::snprintf(line, sizeof line, "%-4zu %-32.32s %12s %-6.6s %9g %9g %5u %3u %4x\n", i, s.name.c_str(),
                      FormatValue(s).c_str(), s.units.c_str(), double(s.minLimit), double(s.maxLimit), s.flags,
                      s.gpuIndex, s.sourceId);
        out += line;
    }
    return out;
}

// The header numbers are always written. "sources" and "gpus" stay empty unless the block is Ok.
std::string ToJson(const BLOCK& b) {
    std::string out = "{\"status\":";
    JsonString(out, StatusName(b.status));
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  ",\"version\":%u,\"headerSize\":%u,\"sourceCount\":%u,\"sourceSize\":%u,\"pollTime\":%u,"
                  "\"gpuCount\":%u,\"gpuSize\":%u,\"sources\":[",
                  b.version, b.headerSize, b.sourceCount, b.sourceSize, b.pollTime, b.gpuCount, b.gpuSize);
    out += buf;
    for (size_t i = 0; i < b.sources.size(); i++) {
        const SOURCE_ENTRY& s = b.sources[i];
        out += i ? ",{" : "{";
        out += "\"name\":";
        JsonString(out, s.name);
        out += ",\"units\":";
        JsonString(out, s.units);
        out += ",\"localizedName\":";
        JsonString(out, s.localizedName);
        out += ",\"localizedUnits\":";
        JsonString(out, s.localizedUnits);
        out += ",\"format\":";
        JsonString(out, s.format);
        out += ",\"value\":";
        JsonFloat(out, s.value);
        out += ",\"min\":";
        JsonFloat(out, s.minLimit);
        out += ",\"max\":";
        JsonFloat(out, s.maxLimit);
        // gpuIndex and sourceId are printed as signed, so 0xFFFFFFFF appears as -1.
        std::snprintf(buf, sizeof buf, ",\"flags\":%u,\"gpuIndex\":%d,\"sourceId\":%d}", s.flags, int32_t(s.gpuIndex),
                      int32_t(s.sourceId));
        out += buf;
    }
    out += "],\"gpus\":[";
    for (size_t i = 0; i < b.gpus.size(); i++) {
        const GPU_ENTRY& g = b.gpus[i];
        out += i ? ",{" : "{";
        out += "\"identifier\":";
        JsonString(out, g.identifier);
        out += ",\"family\":";
        JsonString(out, g.family);
        out += ",\"device\":";
        JsonString(out, g.device);
        out += ",\"driver\":";
        JsonString(out, g.driver);
        out += ",\"bios\":";
        JsonString(out, g.bios);
        std::snprintf(buf, sizeof buf, ",\"memory\":%u}", g.memory);
        out += buf;
    }
    out += "]}\n";
    return out;
}

} // namespace zelm
