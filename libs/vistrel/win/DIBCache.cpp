/*
 * Keeps named images, each owned by the cache, in a map sorted by name, and writes them all to one
 * binary file or reads them back. Get and Add return raw pointers that stay valid until that entry
 * is replaced, removed or flushed, or the cache is destroyed. Saving skips invalid images. Loading
 * parses the whole file into a separate map and merges it only when every entry checks out and the
 * file ends exactly after the last one.
 */
#include "DIBCache.h"

#include "WholeFile.h"

#include <cstring>
#include <vector>

// File layout: magic, version, entry count, then per entry the name (16-bit length), width,
// height, depth, pixel byte count and the top-down pixels.
static const char kMagic[8] = {'Q', 'V', 'D', 'I', 'B', 'C', 0x1A, 0};
static const DWORD kVersion = 1;

typedef std::map<std::string, std::unique_ptr<CDIB>> Entries;

CDIBCache::CDIBCache() : m_pEntries(new Entries) {}

CDIBCache::~CDIBCache() {
    delete m_pEntries;
}

CDIB* CDIBCache::Get(LPCSTR lpName) const {
    if (!lpName)
        return NULL;
    auto it = m_pEntries->find(lpName);
    return it == m_pEntries->end() ? NULL : it->second.get();
}

// The cache takes ownership; adding under a name already present deletes the image stored there.
CDIB* CDIBCache::Add(LPCSTR lpName, CDIB* pDIB) {
    if (!lpName || !pDIB)
        return NULL;
    (*m_pEntries)[lpName].reset(pDIB);
    return pDIB;
}

BOOL CDIBCache::Remove(LPCSTR lpName) {
    return lpName && m_pEntries->erase(lpName) > 0;
}

void CDIBCache::Flush() {
    m_pEntries->clear();
}

int CDIBCache::GetCount() const {
    return (int)m_pEntries->size();
}

BOOL CDIBCache::Save(LPCSTR lpPath) const {
    if (!lpPath)
        return FALSE;
    std::vector<BYTE> out(kMagic, kMagic + 8);
    // Numbers are written little-endian one byte at a time, so the file layout does not depend on
    // the host.
    auto put32 = [&out](DWORD v) {
        for (int i = 0; i < 4; ++i)
            out.push_back((BYTE)(v >> (8 * i)));
    };
    put32(kVersion);
    // Invalid images are left out of the count, so it matches the records actually written.
    DWORD count = 0;
    for (auto& e : *m_pEntries)
        count += e.second->IsValid() ? 1 : 0;
    put32(count);
    for (auto& e : *m_pEntries) {
        const CDIB* d = e.second.get();
        if (!d->IsValid())
            continue;
        // The name length is a 16-bit field, so names longer than 65535 bytes are cut to that
        // length.
        size_t n = e.first.size() > 0xFFFF ? 0xFFFF : e.first.size();
        out.push_back((BYTE)n);
        out.push_back((BYTE)(n >> 8));
        out.insert(out.end(), e.first.begin(), e.first.begin() + n);
        put32((DWORD)d->GetWidth());
        put32((DWORD)d->GetHeight());
        put32((DWORD)d->GetDepth());
        put32(d->GetSizeB());
        out.insert(out.end(), d->GetImage(), d->GetImage() + d->GetSizeB());
    }
    return WriteWholeFile(lpPath, out.data(), (DWORD)out.size());
}

BOOL CDIBCache::Load(LPCSTR lpPath) {
    if (!lpPath)
        return FALSE;
    CAutoHandle h(CreateFileA(lpPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
    if (!h.IsValid())
        return FALSE;
    LARGE_INTEGER size;
    // 16 bytes are needed for the magic, version and count, so anything smaller cannot be a cache
    // file.
    if (!GetFileSizeEx(h.Get(), &size) || size.QuadPart > 512 * 1024 * 1024 || size.QuadPart < 16)
        return FALSE;
    std::vector<BYTE> data((size_t)size.QuadPart);
    DWORD read = 0;
    if (!ReadFile(h.Get(), data.data(), (DWORD)data.size(), &read, NULL) || read != data.size())
        return FALSE;
    if (memcmp(data.data(), kMagic, 8) != 0)
        return FALSE;
    size_t pos = 8;
    auto get32 = [&](DWORD* v) {
        if (data.size() - pos < 4)
            return false;
        *v = (DWORD)data[pos] | (DWORD)data[pos + 1] << 8 | (DWORD)data[pos + 2] << 16 | (DWORD)data[pos + 3] << 24;
        pos += 4;
        return true;
    };
    DWORD version, count;
    // Each entry needs at least 18 bytes: 2 for the name length and 16 for four numbers. A count
    // above the remaining bytes divided by 18 is rejected before the loop starts.
    if (!get32(&version) || version != kVersion || !get32(&count) || count > (data.size() - pos) / 18)
        return FALSE;
    Entries loaded;
    for (DWORD i = 0; i < count; ++i) {
        if (data.size() - pos < 2)
            return FALSE;
        size_t n = (size_t)data[pos] | (size_t)data[pos + 1] << 8;
        pos += 2;
        if (data.size() - pos < n)
            return FALSE;
        std::string name((const char*)data.data() + pos, n);
        pos += n;
        DWORD w, hgt, depth, bytes;
        if (!get32(&w) || !get32(&hgt) || !get32(&depth) || !get32(&bytes))
            return FALSE;
        std::unique_ptr<CDIB> dib(new CDIB);
        // Create accepts only depths of 8, 24 and 32, and the stored byte count must equal that
        // image's stride times height.
        if (w == 0 || hgt == 0 || w > 16384 || hgt > 16384 || !dib->Create((int)w, (int)hgt, (int)depth) ||
            bytes != dib->GetSizeB() || data.size() - pos < bytes)
            return FALSE;
        memcpy(dib->GetImage(), data.data() + pos, bytes);
        pos += bytes;
        loaded[name] = std::move(dib);
    }
    if (pos != data.size())
        return FALSE;
    // Loaded names replace entries of the same name, and entries not in the file stay.
    for (auto& e : loaded)
        (*m_pEntries)[e.first] = std::move(e.second);
    return TRUE;
}
