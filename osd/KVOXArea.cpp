/*
 * Parses and edits the statistics server's shared area through range-checked 32-bit reads and
 * writes. The constructor checks the header once and caches the array offsets, entry sizes and
 * counts. Every accessor then tests m_valid and a version gate, and addresses entries through
 * AppEntry and OSDEntry from those cached values rather than rereading the header. Application
 * queries pick one entry through ChooseForegroundEntry with a per-kind predicate. OSD writes find
 * or claim a slot whose owner field matches OwnerName, then bump the header's frame counter. The
 * kvox helpers turn API codes and legacy flag bits into short names.
 */
#include "osd/KVOXArea.h"

#include <cstring>

namespace kvox {

// Codes beyond the table, such as a large value from a garbled entry, give the empty name, the
// same as code 0.
const char* ApiShortName(DWORD code) {
    static const char* const names[] = {"",      "OGL",   "DD",    "D3D8",     "D3D9",  "D3D9E",
                                        "D3D10", "D3D11", "D3D12", "D3D12AFR", "VULKAN"};
    return code < sizeof(names) / sizeof(names[0]) ? names[code] : "";
}

// Before 2.10 the API was a set of bits; the last match wins.
static const struct {
    DWORD bit;
    DWORD code;
} kLegacyBits[] = {{0x10, 2}, {0x100, 3}, {0x1000, 4}, {0x2000, 5}, {0x100000, 6}, {0x1000000, 7}, {0x10000, 1}};

// When HasApiCodes(v), the masked flags already hold a code. Otherwise each legacy bit is tested
// in table order and the last set one decides: flags with both 0x10 and 0x10000 give code 1's
// name, because that pair comes last.
const char* ApiShortNameFromFlags(DWORD flags, DWORD v) {
    if (HasApiCodes(v))
        return ApiShortName(flags & app::ApiMask);
    const char* name = "";
    for (const auto& b : kLegacyBits)
        if (flags & b.bit)
            name = ApiShortName(b.code);
    return name;
}

// Inverse lookup: the first bit mapped to code, or 0 for codes the table lacks, such as 0 or 8 to
// 10.
DWORD LegacyApiFlag(DWORD code) {
    for (const auto& b : kLegacyBits)
        if (b.code == code)
            return b.bit;
    return 0;
}

} // namespace kvox

using namespace kvox;

namespace {
// Offset + count × size within the area, in 64 bits so that no header value can wrap it.
bool ArrayFits(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t minEntrySize, uint64_t areaSize) {
    // A nonempty array whose entries are smaller than the version's minimum would put field
    // offsets past each entry; an empty array passes whatever its entry size.
    if (count && entrySize < minEntrySize)
        return false;
    // Subtracting only after the offset test cannot underflow. For example, with area 4096 and
    // offset 4000, three entries of 32 bytes need 96 <= 96 and fit, but four do not. A product of
    // two 32-bit values always fits in 64 bits.
    return offset <= areaSize && count * entrySize <= areaSize - offset;
}
} // namespace

CKVOXArea::CKVOXArea(BYTE* area, size_t size, DWORD foregroundProcessId, DWORD tickCount)
    : m_area(area), m_size(area ? size : 0), m_foregroundPid(foregroundProcessId), m_tick(tickCount) {
    // A mapping shorter than the header, or one with another signature, leaves m_valid false, so
    // every accessor returns its empty result.
    if (m_size < hdr::Size || Read(hdr::Signature) != Signature)
        return;
    // Read once: the server may rewrite the header while we work, but our offsets stay checked.
    DWORD v = Read(hdr::Version);
    DWORD appSize = Read(hdr::AppEntrySize), appOffset = Read(hdr::AppArrayOffset), appCount = Read(hdr::AppCount);
    DWORD osdSize = Read(hdr::OSDEntrySize), osdOffset = Read(hdr::OSDArrayOffset), osdCount = Read(hdr::OSDCount);
    // Both arrays are checked against the mapping's real size. Nothing is stored unless both pass,
    // so a failing header leaves every cached field at zero.
    if (!ArrayFits(appOffset, appCount, appSize, MinAppEntrySize(v), m_size) ||
        !ArrayFits(osdOffset, osdCount, osdSize, MinOSDEntrySize(v), m_size))
        return;
    m_version = v;
    m_appOffset = appOffset;
    m_appSize = appSize;
    m_appCount = appCount;
    m_osdOffset = osdOffset;
    m_osdSize = osdSize;
    m_osdCount = osdCount;
    m_valid = true;
}

// Copies through memcpy, so unaligned offsets work. An offset without four bytes left yields 0
// instead of reading out of range, and the test is written as a subtraction so off + 4 cannot
// wrap.
DWORD CKVOXArea::Read(size_t off) const {
    DWORD v = 0;
    if (off <= m_size && m_size - off >= 4)
        memcpy(&v, m_area + off, 4);
    return v;
}

// A write that would not fit entirely inside the area is dropped silently.
void CKVOXArea::Write(size_t off, DWORD value) {
    if (off <= m_size && m_size - off >= 4)
        memcpy(m_area + off, &value, 4);
}

// Called once per changed OSD slot; the unsigned increment wraps from 0xFFFFFFFF to 0.
void CKVOXArea::BumpOSDFrame() {
    Write(hdr::OSDFrame, Read(hdr::OSDFrame) + 1);
}

// The comparison reads the owner field directly without Read's range test, so entry must come from
// OSDEntry with an index below m_osdCount.
bool CKVOXArea::IsOwned(size_t entry) const {
    // The owner is "Quorvane" exactly: the terminator must follow within the field.
    return memcmp(m_area + entry + osd::Owner, OwnerName, strlen(OwnerName) + 1) == 0;
}

// Returns the lowest index whose owner matches, or -1.
long CKVOXArea::FindOwnedSlot() const {
    for (DWORD k = 0; k < m_osdCount; k++)
        if (IsOwned(OSDEntry(k)))
            return (long)k;
    return -1;
}

// The foreground process's entry supplies the value; until it is found, the first used entry that
// has one does. Without a foreground process the first used entry decides.
template <class HasValue> long CKVOXArea::ChooseForegroundEntry(HasValue hasValue) const {
    long chosen = -1;
    for (DWORD k = 0; k < m_appCount; k++) {
        DWORD pid = Read(AppEntry(k) + app::ProcessId);
        if (!pid)
            continue;
        bool foreground = pid == m_foregroundPid;
        // Example with foreground pid 20 and used entries 0 (pid 10, no value), 1 (pid 15, value)
        // and 2 (pid 20). Entry 0 is taken first, then replaced by 1 because 0 has no value, then
        // by 2, which ends the loop. If pid 20 is absent, the first entry with a value wins; if
        // none has one, the last used entry is returned.
        if (foreground || chosen < 0 || !hasValue(AppEntry((DWORD)chosen)))
            chosen = (long)k;
        if (foreground || !m_foregroundPid)
            break;
    }
    return chosen;
}

float CKVOXArea::FramerateValue(size_t e, int kind) const {
    switch (kind) {
    case KVOX_VALUE_FRAMERATE: {
        // A period that ended more than 2000 ms before m_tick reads as 0 frames per second, not as
        // no value.
        DWORD end = Read(e + app::PeriodEndTick);
        if (!end)
            return NoValue;
        // Signed distance: an end tick a little ahead of ours is a fresh period, not a stale one.
        if ((int32_t)(m_tick - end) > 2000)
            return 0.0f;
        // Newer servers store the rate in tenths: 600 reads as 60.0.
        if (HasFrameTime(m_version))
            return Read(e + app::CurrentFramerate) / 10.0f;
        DWORD start = Read(e + app::PeriodStartTick);
        if (end == start)
            return NoValue;
        // Older servers: frames over the period length, e.g. 90 frames between ticks 1000 and 2500
        // give 90 × 1000 / 1500 = 60. The DWORD subtraction survives tick wraparound.
        return (float)((double)Read(e + app::PeriodFrames) * 1000.0 / (double)(DWORD)(end - start));
    }
    case KVOX_VALUE_FRAMERATE_MIN:
    case KVOX_VALUE_FRAMERATE_AVG:
    case KVOX_VALUE_FRAMERATE_MAX:
        if (!HasFrameTime(m_version) || !Read(e + app::StatCount))
            return NoValue;
        // MIN, AVG and MAX are consecutive DWORDs starting at StatMin, in tenths: kind 2 reads
        // StatMin + 4.
        return Read(e + app::StatMin + 4 * (kind - KVOX_VALUE_FRAMERATE_MIN)) / 10.0f;
    case KVOX_VALUE_FRAMERATE_1PERCENT_LOW:
    case KVOX_VALUE_FRAMERATE_01PERCENT_LOW:
        if (!HasLowFramerates(m_version) || !Read(e + app::StatCount))
            return NoValue;
        return Read(e + (kind == KVOX_VALUE_FRAMERATE_1PERCENT_LOW ? app::Low1Percent : app::Low01Percent)) / 10.0f;
    default:
        return NoValue;
    }
}

float CKVOXArea::GetForegroundApplicationValue(int kind) const {
    if (!m_valid || m_version < V2_0)
        return NoValue;
    // The predicate evaluates FramerateValue on each candidate, and the chosen entry is evaluated
    // again for the result.
    long k = ChooseForegroundEntry([&](size_t e) { return FramerateValue(e, kind) != NoValue; });
    return k < 0 ? NoValue : FramerateValue(AppEntry((DWORD)k), kind);
}

float CKVOXArea::GetForegroundApplicationFrameTime() {
    if (!m_valid || !HasFrameTime(m_version))
        return NoValue;
    // Every used entry has a frame-time value (0 when not updated), so the first one or the
    // foreground one is chosen; only the chosen entry's flag is consumed.
    long k = ChooseForegroundEntry([](size_t) { return true; });
    if (k < 0)
        return NoValue;
    size_t e = AppEntry((DWORD)k);
    if (!Read(e + app::FrameTimeUpdated))
        return 0.0f;
    Write(e + app::FrameTimeUpdated, 0);
    // FrameTimeUs is in microseconds: 16667 gives 16.667 ms.
    return Read(e + app::FrameTimeUs) / 1000.0f;
}

std::string CKVOXArea::GetForegroundApplicationAPI() const {
    if (!m_valid || m_version < V2_0)
        return {};
    auto api = [&](size_t e) { return ApiShortNameFromFlags(Read(e + app::Flags), m_version); };
    // An entry has a value when its flags decode to a nonempty name.
    long k = ChooseForegroundEntry([&](size_t e) { return *api(e) != 0; });
    return k < 0 ? std::string() : std::string(api(AppEntry((DWORD)k)));
}

BOOL CKVOXArea::GetApplicationCounter(DWORD processId, DWORD request, DWORD kind, DWORD param, DWORD& value) {
    // Set first so that every FALSE path leaves 0xFFFFFFFF.
    value = 0xFFFFFFFF;
    if (!m_valid || !HasCounters(m_version) || !m_appCount)
        return FALSE;
    DWORD index = 0;
    // A processId that no entry holds leaves index at 0, so entry 0 is queried.
    if (processId) {
        for (DWORD k = 0; k < m_appCount; k++)
            if (Read(AppEntry(k) + app::ProcessId) == processId) {
                index = k;
                break;
            }
    } else {
        DWORD fg = Read(hdr::ForegroundAppIndex);
        // A foreground index beyond the array falls back to entry 0 as well.
        index = fg < m_appCount ? fg : 0;
    }
    size_t e = AppEntry(index);
    if (!Read(e + app::ProcessId))
        return FALSE;
    // The first query on an entry with no request stored writes request and returns FALSE, so a
    // counter can be found only on a later call.
    if (!Read(e + app::CounterRequest)) {
        Write(e + app::CounterRequest, request);
        return FALSE;
    }
    // The table lies inside the entry; records that would reach past it are not read.
    uint64_t recSize = Read(hdr::CounterRecordSize), tableOff = Read(hdr::CounterTableOffset);
    if (recSize < counter::MinRecordSize || tableOff > m_appSize)
        return FALSE;
    // Records are clamped to those that fit in the entry after tableOff. For example, entry size
    // 1024, table at 512 and record size 16 allow 32 records, even if CounterCount says 100.
    uint64_t fit = (m_appSize - tableOff) / recSize;
    uint64_t n = Read(e + app::CounterCount);
    if (n > fit)
        n = fit;
    // The first record matching both kind and param decides.
    for (uint64_t i = 0; i < n; i++) {
        size_t r = e + (size_t)(tableOff + i * recSize);
        if (Read(r + counter::Kind) == kind && Read(r + counter::Param) == param) {
            value = Read(r + counter::Value);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CKVOXArea::IsServerReady(BOOL* trailingWord) const {
    if (trailingWord)
        *trailingWord = FALSE;
    // The ready word is the DWORD right after the last application entry.
    if (!m_valid || !HasReadyWord(m_version))
        return FALSE;
    if (trailingWord)
        *trailingWord = Read(AppEntry(m_appCount)) != 0; // Read() gives 0 past the area's end
    return TRUE;
}

int CKVOXArea::GetApplications(std::vector<KVOXApplicationInfo>* list) const {
    if (list)
        list->clear();
    if (!m_valid || m_version < V2_0)
        return -1;
    int result = 0;
    for (DWORD k = 0; k < m_appCount; k++) {
        size_t e = AppEntry(k);
        DWORD pid = Read(e + app::ProcessId);
        if (!pid)
            continue;
        result = 1;
        // Without a list, the first used entry ends the loop; the result only tells whether one
        // exists.
        if (!list)
            break;
        KVOXApplicationInfo info;
        info.processId = pid;
        const char* path = (const char*)m_area + e + app::Path;
        // strnlen bounds the path to its field, so a path left without a terminator is cut at
        // PathSize.
        info.path.assign(path, strnlen(path, app::PathSize));
        info.flags = Read(e + app::Flags);
        list->push_back(std::move(info));
    }
    return result;
}

BOOL CKVOXArea::PublishOSDText(const char* text) {
    if (!m_valid || m_version < V2_0)
        return FALSE;
    for (DWORD k = 0; k < m_osdCount; k++) {
        size_t e = OSDEntry(k);
        BYTE* owner = m_area + e + osd::Owner;
        // Claiming happens before the ownership test, so the text goes to the lowest slot that is
        // either free or already owned. Zeroing the whole field first supplies the terminator
        // IsOwned requires.
        if (!owner[0]) {
            memset(owner, 0, osd::OwnerSize);
            memcpy(owner, OwnerName, strlen(OwnerName));
        }
        if (!IsOwned(e))
            continue;
        // Cut to the field in every version, not only the newest: the caller's length is a promise
        // we do not need to trust.
        DWORD field = OSDTextSize(m_version);
        // field - 1 leaves room for the terminator: a 256-byte field takes at most 255 characters.
        // A null text writes an empty string and keeps the slot.
        size_t len = text ? strnlen(text, field - 1) : 0;
        BYTE* dst = m_area + e + OSDTextOffset(m_version);
        if (len)
            memcpy(dst, text, len);
        dst[len] = 0;
        BumpOSDFrame();
        return TRUE;
    }
    return FALSE;
}

DWORD CKVOXArea::ReleaseOSDSlots() {
    if (!m_valid || m_version < V2_0)
        return 0;
    DWORD released = 0;
    for (DWORD k = 0; k < m_osdCount; k++) {
        size_t e = OSDEntry(k);
        if (!IsOwned(e))
            continue;
        // Zeroes the whole entry, owner included, so PublishOSDText sees the slot as free again;
        // the frame counter is bumped once per released slot.
        memset(m_area + e, 0, m_osdSize);
        BumpOSDFrame();
        released++;
    }
    return released;
}

DWORD CKVOXArea::PutEmbeddedGraph(DWORD offset, const float* samples, DWORD count, int width, int height, int margin,
                                  float minimum, float maximum, DWORD flags) {
    // A nonzero count with null samples is refused; count 0 writes an object that holds only the
    // header.
    if (!m_valid || !HasEmbeddedObjects(m_version) || (count && !samples))
        return 0;
    // The size is computed in 64 bits: the header plus four bytes per sample. Offset 100 with 10
    // samples needs 100 + HeaderSize + 40 bytes within the object buffer.
    uint64_t objectSize = graph::HeaderSize + 4ull * count;
    if ((uint64_t)offset + objectSize > osd::ObjectBufferSize)
        return 0;
    // No slot is claimed here: without an owned slot nothing is written.
    long k = FindOwnedSlot();
    if (k < 0)
        return 0;
    size_t obj = OSDEntry((DWORD)k) + osd::ObjectBuffer + offset;
    // Floats are stored as their raw bit patterns through memcpy, without Write's range test.
    auto putFloat = [&](size_t off, float f) { memcpy(m_area + off, &f, 4); };
    Write(obj + graph::OffSignature, graph::Signature);
    Write(obj + graph::OffSize, (DWORD)objectSize);
    Write(obj + graph::OffWidth, (DWORD)width);
    Write(obj + graph::OffHeight, (DWORD)height);
    Write(obj + graph::OffMargin, (DWORD)margin);
    Write(obj + graph::OffFlags, flags);
    putFloat(obj + graph::OffMin, minimum);
    putFloat(obj + graph::OffMax, maximum);
    Write(obj + graph::OffCount, count);
    if (count)
        memcpy(m_area + obj + graph::OffSamples, samples, 4ull * count);
    return (DWORD)objectSize;
}
