#pragma once
#include "../VistrelApi.h"
#include "DIB.h"

#include <map>
#include <memory>
#include <string>

// Named bitmaps: a window keeps its skin images decoded and scaled here, and may save them to a
// ".dibcache" file and read them back on the next start (a damaged or foreign file is refused).
class VISTREL_API CDIBCache {
public:
    CDIBCache();
    ~CDIBCache();
    CDIBCache(const CDIBCache&) = delete;
    CDIBCache& operator=(const CDIBCache&) = delete;

    CDIB* Get(LPCSTR lpName) const;
    // Takes ownership; replaces an entry of the same name.
    CDIB* Add(LPCSTR lpName, CDIB* pDIB);
    BOOL Remove(LPCSTR lpName);
    void Flush();
    int GetCount() const;

    BOOL Save(LPCSTR lpPath) const;
    BOOL Load(LPCSTR lpPath);

private:
    std::map<std::string, std::unique_ptr<CDIB>>* m_pEntries;
};
