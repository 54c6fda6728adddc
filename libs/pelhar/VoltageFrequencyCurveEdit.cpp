/*
 * Keeps an editable voltage/frequency curve: Import validates a VOLTAGE_FREQUENCY_CURVE_DESC and
 * unpacks its points into m_nodes, edits work on the nodes, and SyncDesc packs them back into
 * m_desc for Export. Selection flags on the nodes let offset edits act on several points at once,
 * and frequencies are always changed through a per-node offset clamped to
 * m_fOffsetMin..m_fOffsetMax. Undo history is a list of whole descriptors: callers call
 * SaveUndoState after each edit, and Undo/Redo step m_nUndoPos through it. GetGuidString hashes
 * node values and the hardware string into a GUID-shaped text, and FormatVfc writes the nodes as
 * CSV lines.
 */
#include "VoltageFrequencyCurve.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Long edit sessions stay bounded: the oldest steps go first.
const size_t kMaxUndoStates = 256;

// Returns lo for any v below lo before testing hi, so a range with lo above hi yields lo.
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Byte-wise FNV-1a step: xor each byte into h, then multiply; h carries in so calls can be chained
// over several buffers.
DWORD Fnv1a(const void* data, size_t n, DWORD h) {
    const BYTE* p = (const BYTE*)data;
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 16777619u;
    return h;
}
} // namespace

CVoltageFrequencyCurve::CVoltageFrequencyCurve() {
    memset(&m_desc, 0, sizeof m_desc);
}
CVoltageFrequencyCurve::~CVoltageFrequencyCurve() = default;

BOOL CVoltageFrequencyCurve::Import(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    if (!IsValid(lpDesc))
        return FALSE;
    m_desc = *lpDesc;
    m_nodes.assign(lpDesc->dwPointCount, CVoltageFrequencyCurveNode());
    for (DWORD i = 0; i < lpDesc->dwPointCount; i++) {
        m_nodes[i].m_fVoltage = lpDesc->points[i].fVoltage;
        m_nodes[i].m_fFrequency = lpDesc->points[i].fFrequency;
        m_nodes[i].m_fFrequencyOffset = lpDesc->points[i].fFrequencyOffset;
    }
    // The descriptor stores the locked point 1-based with 0 for none; e.g. dwLockedPoint 3 with 10
    // points gives m_nLock 2, while 0 or any value above dwPointCount gives -1.
    m_nLock =
        lpDesc->dwLockedPoint && lpDesc->dwLockedPoint <= lpDesc->dwPointCount ? (int)lpDesc->dwLockedPoint - 1 : -1;
    // A fresh import starts a new history whose only state is the imported curve.
    m_undo.clear();
    m_nUndoPos = 0;
    SaveUndoState();
    return TRUE;
}

void CVoltageFrequencyCurve::SyncDesc() {
    m_desc.dwPointCount = (DWORD)m_nodes.size();
    for (size_t i = 0; i < m_nodes.size(); i++) {
        m_desc.points[i].fVoltage = m_nodes[i].m_fVoltage;
        m_desc.points[i].fFrequency = m_nodes[i].m_fFrequency;
        m_desc.points[i].fFrequencyOffset = m_nodes[i].m_fFrequencyOffset;
    }
    // Back to the descriptor's 1-based form: m_nLock 2 is stored as 3, -1 as 0.
    m_desc.dwLockedPoint = m_nLock >= 0 ? (DWORD)m_nLock + 1 : 0;
}

BOOL CVoltageFrequencyCurve::Export(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) const {
    if (!lpDesc || m_nodes.empty())
        return FALSE;
    // The nodes are the live data; m_desc is refreshed from them before it is copied out.
    const_cast<CVoltageFrequencyCurve*>(this)->SyncDesc();
    *lpDesc = m_desc;
    return TRUE;
}

CVoltageFrequencyCurveNode* CVoltageFrequencyCurve::GetNode(int nIndex) {
    return nIndex >= 0 && nIndex < GetNodeCount() ? &m_nodes[(size_t)nIndex] : nullptr;
}
const CVoltageFrequencyCurveNode* CVoltageFrequencyCurve::GetNode(int nIndex) const {
    return nIndex >= 0 && nIndex < GetNodeCount() ? &m_nodes[(size_t)nIndex] : nullptr;
}

std::string CVoltageFrequencyCurve::GetGuidString() const {
    // Two running hashes, a over voltages and b over frequencies, start from different seeds so
    // the two streams do not collapse into the same value.
    DWORD a = 2166136261u, b = 0x811C9DC5u ^ 0x5BD1E995u;
    for (const CVoltageFrequencyCurveNode& n : m_nodes) {
        a = Fnv1a(&n.m_fVoltage, sizeof(float), a);
        b = Fnv1a(&n.m_fFrequency, sizeof(float), b);
    }
    // Mixes the hardware string into a ^ b, so the same curve on different hardware yields
    // different text.
    DWORD c = Fnv1a(m_strHardware.data(), m_strHardware.size(), a ^ b);
    char text[48];
    // Fields are cut from a, b, c and a ^ c, and the last four hex digits hold the node count
    // modulo 65536.
    snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%08X%04X}", (unsigned)a, (unsigned)(b >> 16),
             (unsigned)(b & 0xFFFF), (unsigned)(c >> 16), (unsigned)(a ^ c), (unsigned)(m_nodes.size() & 0xFFFF));
    return text;
}

BOOL CVoltageFrequencyCurve::GetRange(float& fMinF, float& fMaxF, float& fMinV, float& fMaxV) const {
    if (m_nodes.empty())
        return FALSE;
    // Seeded from the first node so the min/max loop needs no sentinel values; effective values
    // are used, so offsets are included.
    fMinF = fMaxF = m_nodes[0].GetEffectiveFrequency();
    fMinV = fMaxV = m_nodes[0].GetEffectiveVoltage();
    for (const CVoltageFrequencyCurveNode& n : m_nodes) {
        fMinF = std::fmin(fMinF, n.GetEffectiveFrequency());
        fMaxF = std::fmax(fMaxF, n.GetEffectiveFrequency());
        fMinV = std::fmin(fMinV, n.GetEffectiveVoltage());
        fMaxV = std::fmax(fMaxV, n.GetEffectiveVoltage());
    }
    return TRUE;
}

// Nearest node by effective voltage; the strict < keeps the lower index on a tie, and an empty
// curve returns -1.
int CVoltageFrequencyCurve::FindNode(float fVoltage) const {
    int best = -1;
    float dist = 0;
    for (int i = 0; i < GetNodeCount(); i++) {
        float d = std::fabs(m_nodes[(size_t)i].GetEffectiveVoltage() - fVoltage);
        if (best < 0 || d < dist) {
            best = i;
            dist = d;
        }
    }
    return best;
}

void CVoltageFrequencyCurve::ClearSelection() {
    for (CVoltageFrequencyCurveNode& n : m_nodes)
        n.m_bSelected = FALSE;
}

void CVoltageFrequencyCurve::SelectNode(int nIndex, BOOL bAdd) {
    if (!bAdd)
        ClearSelection();
    if (CVoltageFrequencyCurveNode* n = GetNode(nIndex))
        n->m_bSelected = bAdd ? !n->m_bSelected : TRUE;
}

void CVoltageFrequencyCurve::SelectRange(int nFrom, int nTo) {
    if (nFrom > nTo)
        std::swap(nFrom, nTo);
    ClearSelection();
    // Order and bounds are normalised: SelectRange(5, 2) on 4 nodes selects nodes 2 and 3.
    for (int i = nFrom < 0 ? 0 : nFrom; i <= nTo && i < GetNodeCount(); i++)
        m_nodes[(size_t)i].m_bSelected = TRUE;
}

int CVoltageFrequencyCurve::GetSelectedCount() const {
    int n = 0;
    for (const CVoltageFrequencyCurveNode& node : m_nodes)
        n += node.m_bSelected ? 1 : 0;
    return n;
}

int CVoltageFrequencyCurve::GetFirstSelected() const {
    for (int i = 0; i < GetNodeCount(); i++)
        if (m_nodes[(size_t)i].m_bSelected)
            return i;
    return -1;
}

BOOL CVoltageFrequencyCurve::OffsetSelected(float fDelta) {
    BOOL moved = FALSE;
    for (CVoltageFrequencyCurveNode& n : m_nodes) {
        if (!n.m_bSelected)
            continue;
        // Each node clamps on its own; e.g. offset 140 with max 150 and delta 20 becomes 150.
        // Repeating the call leaves it at 150, and the method returns FALSE when no node moved.
        float o = Clamp(n.m_fFrequencyOffset + fDelta, m_fOffsetMin, m_fOffsetMax);
        moved = moved || o != n.m_fFrequencyOffset;
        n.m_fFrequencyOffset = o;
    }
    return moved;
}

BOOL CVoltageFrequencyCurve::SetNodeFrequency(int nIndex, float fFrequency) {
    CVoltageFrequencyCurveNode* n = GetNode(nIndex);
    if (!n || !std::isfinite(fFrequency))
        return FALSE;
    // Turns an absolute target into an offset over the base frequency: base 1800 and target 1950
    // give offset 150 before clamping. NaN and infinite targets are rejected above.
    n->m_fFrequencyOffset = Clamp(fFrequency - n->m_fFrequency, m_fOffsetMin, m_fOffsetMax);
    return TRUE;
}

BOOL CVoltageFrequencyCurve::Flatten(int nIndex) {
    const CVoltageFrequencyCurveNode* top = GetNode(nIndex);
    if (!top)
        return FALSE;
    float cap = top->GetEffectiveFrequency();
    // Only nodes after nIndex that exceed the cap are lowered. The offset clamp can leave a node
    // above the cap when m_fOffsetMin stops it.
    for (size_t i = (size_t)nIndex + 1; i < m_nodes.size(); i++) {
        CVoltageFrequencyCurveNode& n = m_nodes[i];
        if (n.GetEffectiveFrequency() > cap)
            n.m_fFrequencyOffset = Clamp(cap - n.m_fFrequency, m_fOffsetMin, m_fOffsetMax);
    }
    return TRUE;
}

void CVoltageFrequencyCurve::ResetOffsets() {
    for (CVoltageFrequencyCurveNode& n : m_nodes)
        n.m_fFrequencyOffset = n.m_fVoltageOffset = 0.0f;
}

void CVoltageFrequencyCurve::ResetPowerTuples() {
    for (VOLTAGE_FREQUENCY_CURVE_TUPLE& t : m_desc.powerTuples)
        t = VOLTAGE_FREQUENCY_CURVE_TUPLE();
    m_desc.dwPowerTupleCount = 0;
    // Clears this tuple kind's flag bit and leaves the other flags untouched.
    m_desc.dwTupleFlags &= ~(DWORD)VF_CURVE_TUPLES_POWER;
}

void CVoltageFrequencyCurve::ResetThermalTuples() {
    for (VOLTAGE_FREQUENCY_CURVE_TUPLE& t : m_desc.thermalTuples)
        t = VOLTAGE_FREQUENCY_CURVE_TUPLE();
    m_desc.dwThermalTupleCount = 0;
    m_desc.dwTupleFlags &= ~(DWORD)VF_CURVE_TUPLES_THERMAL;
}

void CVoltageFrequencyCurve::SaveUndoState() {
    if (m_nodes.empty())
        return;
    SyncDesc();
    if (!m_undo.empty()) {
        // Drops every redo state past the current position, so a new edit after Undo discards the
        // undone branch.
        m_undo.resize((size_t)m_nUndoPos + 1);
        // Byte-wise comparison of whole descriptors: a save with no change adds no step.
        if (memcmp(&m_undo.back(), &m_desc, sizeof m_desc) == 0)
            return; // nothing changed since the last step
    }
    m_undo.push_back(m_desc);
    // Past kMaxUndoStates the oldest state is removed, and the position then points at the new
    // last entry.
    if (m_undo.size() > kMaxUndoStates)
        m_undo.erase(m_undo.begin());
    m_nUndoPos = (int)m_undo.size() - 1;
}

BOOL CVoltageFrequencyCurve::Undo() {
    if (m_nUndoPos <= 0)
        return FALSE;
    m_nUndoPos--;
    VOLTAGE_FREQUENCY_CURVE_DESC d = m_undo[(size_t)m_nUndoPos];
    m_desc = d;
    // Only the frequency offsets and the locked point are restored into the nodes, and only for
    // indices present in both the node list and the saved state.
    for (size_t i = 0; i < m_nodes.size() && i < d.dwPointCount; i++)
        m_nodes[i].m_fFrequencyOffset = d.points[i].fFrequencyOffset;
    m_nLock = d.dwLockedPoint ? (int)d.dwLockedPoint - 1 : -1;
    return TRUE;
}

BOOL CVoltageFrequencyCurve::Redo() {
    // GetRedoCount counts states after m_nUndoPos; there must be one to move forward to.
    if (GetRedoCount() <= 0)
        return FALSE;
    m_nUndoPos++;
    const VOLTAGE_FREQUENCY_CURVE_DESC& d = m_undo[(size_t)m_nUndoPos];
    m_desc = d;
    for (size_t i = 0; i < m_nodes.size() && i < d.dwPointCount; i++)
        m_nodes[i].m_fFrequencyOffset = d.points[i].fFrequencyOffset;
    m_nLock = d.dwLockedPoint ? (int)d.dwLockedPoint - 1 : -1;
    return TRUE;
}

std::string CVoltageFrequencyCurve::FormatVfc() const {
    std::string out = "; voltage (mV), frequency (MHz), offset (MHz)\r\n";
    char line[96];
    for (const CVoltageFrequencyCurveNode& n : m_nodes) {
        // One CRLF line per node, with each value rounded to a whole number by %.0f.
        snprintf(line, sizeof line, "%.0f,%.0f,%.0f\r\n", n.m_fVoltage, n.m_fFrequency, n.m_fFrequencyOffset);
        out += line;
    }
    return out;
}
