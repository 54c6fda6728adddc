#include "Skin.h"

#include <cstring>

// Shared by every CSkin, since EnableGdiPlus and IsGdiPlusEnabled are static.
static BOOL g_bGdiPlus = TRUE;

const char* SKIN_CONTROL_DESC::GetParam(const char* key, const char* def) const {
    return pSection ? pSection->GetParam(key, def) : def;
}

int SKIN_CONTROL_DESC::GetIntParam(const char* key, int def) const {
    return pSection ? pSection->GetIntParam(key, def) : def;
}

CSkin::CSkin() : m_hWnd(NULL), m_fingerprint(0) {}

CSkin::~CSkin() {
    Uninit();
}

void CSkin::SetPath(LPCSTR lpPath) {
    m_path = lpPath ? lpPath : "";
}

LPCSTR CSkin::GetPath() const {
    return m_path.c_str();
}

void CSkin::SetWnd(HWND hWnd) {
    m_hWnd = hWnd;
}

HWND CSkin::GetWnd() const {
    return m_hWnd;
}

std::string CSkin::ResolvePath(LPCSTR lpFile) const {
    std::string file = lpFile ? lpFile : "";
    // A drive letter or a leading slash or backslash means absolute, and such names are returned
    // as given. For example, path "C:\App\Skins" with "dark.usf" gives "C:\App\Skins\dark.usf".
    bool absolute = (file.size() > 1 && file[1] == ':') || (!file.empty() && (file[0] == '\\' || file[0] == '/'));
    if (absolute || m_path.empty())
        return file;
    std::string path = m_path;
    // A separator is added only when m_path lacks one, so "C:\Skins" and "C:\Skins\" both yield a
    // single separator.
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + file;
}

BOOL CSkin::Load(LPCSTR lpFile) {
    m_error.clear();
    std::string path = ResolvePath(lpFile);
    CSkinData data;
    int r = data.Load(path.c_str());
    if (r != SKIN_OK) {
        // The detail is copied only for open and image failures; other codes leave m_error empty.
        if (r == SKIN_ERR_IMAGE || r == SKIN_ERR_OPEN)
            m_error = data.GetErrorDetail();
        return FALSE;
    }
    // Swapped in only after a successful parse, so a failed Load keeps the previous skin, file
    // name and fingerprint.
    m_data = std::move(data);
    m_fileName = path;
    // Each image's name and then its bytes are appended in order, so renaming an image changes the
    // CRC as well as editing its data.
    std::vector<BYTE> all;
    for (const SKIN_IMAGE& img : m_data.images) {
        all.insert(all.end(), img.name.begin(), img.name.end());
        all.insert(all.end(), img.data.begin(), img.data.end());
    }
    m_fingerprint = CSkinData::Crc32(all.data(), all.size());
    return TRUE;
}

BOOL CSkin::IsSupportedFormat() const {
    return m_data.IsSupported();
}

BOOL CSkin::IsLoaded() const {
    return m_data.IsLoaded();
}

LPCSTR CSkin::GetFileName() const {
    return m_fileName.c_str();
}

void CSkin::Uninit() {
    m_data.Clear();
    m_fileName.clear();
    m_fingerprint = 0;
}

BOOL CSkin::LoadImage(LPCSTR lpName, CDIB* pDIB) const {
    const SKIN_IMAGE* img = m_data.FindImage(lpName);
    return img && pDIB && pDIB->LoadImageFromMemory(img->data.data(), (DWORD)img->data.size());
}

BOOL CSkin::Compile(LPCSTR lpFile, DWORD dwMode) {
    m_error.clear();
    std::string source = ResolvePath(lpFile);
    size_t slash = source.find_last_of("\\/");
    size_t dot = source.find_last_of('.');
    // A dot before the last separator belongs to a folder, so "C:\my.skins\dark" has no extension
    // and becomes "dark.uxf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        source += ".uxf";
    else if (_stricmp(source.c_str() + dot, ".usf") == 0) // "compile default.usf" means its source
        source = source.substr(0, dot) + ".uxf";
    std::string target = source.substr(0, source.find_last_of('.')) + ".usf";
    CSkinData data;
    int r = data.LoadSource(source.c_str());
    // Each step runs only while r is still SKIN_OK, so the first failure decides the error and
    // later steps are skipped.
    if (r == SKIN_OK && !data.IsSupported())
        r = SKIN_ERR_FORMAT;
    if (r == SKIN_OK && (dwMode & SKIN_COMPILE_STRICT))
        r = data.CheckReferences();
    if (r == SKIN_OK)
        r = data.SaveCompiled(target.c_str(), (dwMode & SKIN_COMPILE_OVERWRITE) != 0);
    if (r != SKIN_OK) {
        m_error = data.GetErrorDetail();
        return FALSE;
    }
    return TRUE;
}

BOOL CSkin::Decompile(DWORD dwFlags) {
    m_error.clear();
    if (!m_data.IsSupported() || m_fileName.empty())
        return FALSE;
    std::string target = m_fileName;
    size_t slash = target.find_last_of("\\/");
    size_t dot = target.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        target.resize(dot);
    target += ".uxf";
    // A loaded "dark.usf" maps to "dark.uxf". A loaded source "dark.uxf" maps onto itself, which
    // is refused unless overwriting is asked for.
    if (target == m_fileName && !(dwFlags & SKIN_DECOMPILE_OVERWRITE))
        return FALSE;
    int r = m_data.Decompile(target.c_str(), (dwFlags & SKIN_DECOMPILE_OVERWRITE) != 0);
    if (r != SKIN_OK) {
        m_error = m_data.GetErrorDetail();
        return FALSE;
    }
    return TRUE;
}

LPCSTR CSkin::GetAdditionalError() const {
    return m_error.c_str();
}

BOOL CSkin::CheckPassword(LPCSTR lpPassword) const {
    return m_data.CheckPassword(lpPassword);
}

DWORD CSkin::GetControlType(LPCSTR t) {
    static const struct {
        const char* name;
        DWORD type;
    } types[] = {{"Window", SKIN_CONTROL_WINDOW},       {"Slider", SKIN_CONTROL_SLIDER},
                 {"Text", SKIN_CONTROL_TEXT},           {"Button", SKIN_CONTROL_BUTTON},
                 {"Indicator", SKIN_CONTROL_INDICATOR}, {"IndicatorSource", SKIN_CONTROL_INDICATOR_SOURCE},
                 {"Site", SKIN_CONTROL_SITE},           {"Placeholder", SKIN_CONTROL_PLACEHOLDER},
                 {"Image", SKIN_CONTROL_IMAGE}};
    // Names compare case-insensitively; null or unlisted names give SKIN_CONTROL_UNKNOWN.
    if (!t)
        return SKIN_CONTROL_UNKNOWN;
    for (auto& e : types)
        if (_stricmp(e.name, t) == 0)
            return e.type;
    return SKIN_CONTROL_UNKNOWN;
}

BOOL CSkin::ReadControlDesc(LPCSTR lpName, SKIN_CONTROL_DESC* pDesc) const {
    if (!pDesc || !m_data.IsSupported())
        return FALSE;
    const CSkinSection* s = m_data.FindSection(lpName);
    if (!s)
        return FALSE;
    DWORD type = GetControlType(s->GetParam("Type", ""));
    if (type == SKIN_CONTROL_UNKNOWN)
        return FALSE;
    pDesc->lpName = s->name.c_str();
    pDesc->lpWindow = s->GetParam("Window", "");
    pDesc->lpSite = s->GetParam("Site", "");
    pDesc->dwType = type;
    pDesc->pSection = s;
    int v[4] = {0, 0, 0, 0};
    // Windows give only Size, read into width and height with left and top at 0. Controls give
    // Rect as left, top, width, height.
    if (type == SKIN_CONTROL_WINDOW)
        SkinParseInts(s->GetParam("Size", ""), v + 2, 2);
    else
        SkinParseInts(s->GetParam("Rect", ""), v, 4);
    pDesc->rcSkin.left = v[0];
    pDesc->rcSkin.top = v[1];
    // A missing or negative size clamps to zero: "Rect=10,20,-5,30" gives left 10 and right 10.
    pDesc->rcSkin.right = v[0] + (v[2] > 0 ? v[2] : 0);
    pDesc->rcSkin.bottom = v[1] + (v[3] > 0 ? v[3] : 0);
    return TRUE;
}

LPCSTR CSkin::ReadHeaderSectionParam(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault) const {
    return m_data.GetHeaderParam(lpSection, lpKey, lpDefault);
}

std::vector<const char*> CSkin::GetWindowControls(LPCSTR lpWindow) const {
    std::vector<const char*> names;
    if (!m_data.IsSupported() || !lpWindow)
        return names;
    for (const CSkinSection& s : m_data.sections) {
        const char* w = s.GetParam("Window", nullptr);
        // Window sections themselves are excluded; order follows the stored section order.
        if (w && _stricmp(w, lpWindow) == 0 && GetControlType(s.GetParam("Type", "")) != SKIN_CONTROL_WINDOW)
            names.push_back(s.name.c_str());
    }
    return names;
}

COLORREF CSkin::GetColor(LPCSTR lpValue, COLORREF crDefault) const {
    if (!lpValue || !*lpValue)
        return crDefault;
    if (_stricmp(lpValue, "none") == 0)
        return CLR_NONE;
    DWORD c;
    if (SkinParseColor(lpValue, &c))
        return c;
    // Named colours may refer to other names; a short chain only.
    const char* v = lpValue;
    // Each lookup reads the previous value as a name: "Accent"→"Blue"→"#0000FF" takes two steps.
    // After four lookups without a colour, or when a name is missing, crDefault is returned.
    for (int depth = 0; depth < 4; ++depth) {
        v = m_data.GetHeaderParam("Colors", v, nullptr);
        if (!v)
            break;
        if (SkinParseColor(v, &c))
            return c;
    }
    return crDefault;
}

const CSkinData& CSkin::GetData() const {
    return m_data;
}

void CSkin::EnableGdiPlus(BOOL bEnable) {
    g_bGdiPlus = bEnable;
}

BOOL CSkin::IsGdiPlusEnabled() {
    return g_bGdiPlus;
}
