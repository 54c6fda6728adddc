#pragma once
#include "PelharApi.h"

#include <cstddef>
#include <string>
#include <vector>

// The voltage-frequency curve record exchanged with CHAL, stored in profiles (hex encoded) and
// published in the control shared memory. Fixed layout, 3228 bytes, little-endian.
//
// A point pairs a voltage (mV) with the card's stock frequency at that voltage (MHz) and the
// user's frequency offset (MHz, signed). The card runs a point at fFrequency + fFrequencyOffset.
// The two tuple tables shift the whole curve by a frequency offset once the relative power
// (power tuples) or the temperature (thermal tuples) reaches a threshold.

#define VF_CURVE_MAX_POINTS 256
#define VF_CURVE_MAX_TUPLES 4

// dwFlags
#define VF_CURVE_FLAG_OFFSET_CONTROL 0x00000001  // points carry frequency offsets
#define VF_CURVE_FLAG_PSTATE_CORE 0x00000002     // per-P-state core curve (editor mode 4)
#define VF_CURVE_FLAG_VOLTAGE_OFFSETS 0x00000004 // points carry voltage offsets (reserved)

// dwTupleFlags
#define VF_CURVE_TUPLES_POWER 0x00000001
#define VF_CURVE_TUPLES_THERMAL 0x00000002

#pragma pack(push, 4)
typedef struct VOLTAGE_FREQUENCY_CURVE_POINT {
    float fVoltage;         // mV
    float fFrequency;       // MHz, stock
    float fFrequencyOffset; // MHz, signed
} VOLTAGE_FREQUENCY_CURVE_POINT;

typedef struct VOLTAGE_FREQUENCY_CURVE_TUPLE {
    float fThreshold;       // percent of the power limit, or degrees Celsius
    DWORD dwFlags;          // bit 0: enabled
    float fFrequencyOffset; // MHz, signed, applied to every point beyond the threshold
    DWORD dwHysteresis;     // percent or degrees below the threshold before the offset is lifted
} VOLTAGE_FREQUENCY_CURVE_TUPLE;

typedef struct VOLTAGE_FREQUENCY_CURVE_DESC {
    DWORD dwFlags;                                                    // 0
    DWORD dwPointCount;                                               // 4: non-zero marks a valid record
    DWORD dwLockedPoint;                                              // 8: point index + 1, 0 = none
    DWORD dwReserved;                                                 // 12
    VOLTAGE_FREQUENCY_CURVE_POINT points[VF_CURVE_MAX_POINTS];        // 16
    DWORD dwTupleFlags;                                               // 3088
    DWORD dwPowerTupleCount;                                          // 3092
    VOLTAGE_FREQUENCY_CURVE_TUPLE powerTuples[VF_CURVE_MAX_TUPLES];   // 3096
    DWORD dwThermalTupleCount;                                        // 3160
    VOLTAGE_FREQUENCY_CURVE_TUPLE thermalTuples[VF_CURVE_MAX_TUPLES]; // 3164
} VOLTAGE_FREQUENCY_CURVE_DESC;
#pragma pack(pop)

static_assert(sizeof(VOLTAGE_FREQUENCY_CURVE_POINT) == 12, "curve point is 12 bytes");
static_assert(sizeof(VOLTAGE_FREQUENCY_CURVE_TUPLE) == 16, "curve tuple is 16 bytes");
static_assert(sizeof(VOLTAGE_FREQUENCY_CURVE_DESC) == 3228, "curve record is 3228 bytes");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwPointCount) == 4, "stored profiles test this field");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, points) == 16, "points follow the header");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwTupleFlags) == 3088, "field after points");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwPowerTupleCount) == 3092, "first table");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwThermalTupleCount) == 3160, "second table");

// One point of an edited curve: stock voltage and frequency with the user's offsets.
class PELHAR_API CVoltageFrequencyCurveNode {
public:
    float GetVoltage() const { return m_fVoltage; }
    float GetFrequency() const { return m_fFrequency; }
    float GetFrequencyOffset() const { return m_fFrequencyOffset; }
    float GetVoltageOffset() const { return m_fVoltageOffset; }
    // What the card runs at this point: stock frequency plus offset.
    float GetEffectiveFrequency() const { return m_fFrequency + m_fFrequencyOffset; }
    float GetEffectiveVoltage() const { return m_fVoltage + m_fVoltageOffset; }
    void SetFrequencyOffset(float f) { m_fFrequencyOffset = f; }
    void SetVoltageOffset(float f) { m_fVoltageOffset = f; }
    BOOL IsSelected() const { return m_bSelected; }
    void Select(BOOL bSelect) { m_bSelected = bSelect; }

private:
    friend class CVoltageFrequencyCurve;
    float m_fVoltage = 0, m_fFrequency = 0, m_fFrequencyOffset = 0, m_fVoltageOffset = 0;
    BOOL m_bSelected = FALSE;
};

// Editor modes: what the nodes and the tuple tables show.
#define VF_CURVE_MODE_OFFSETS 0
#define VF_CURVE_MODE_POWER 1
#define VF_CURVE_MODE_THERMAL 2
#define VF_CURVE_MODE_PSTATE_CORE 4

// The curve record as an object. The static members are queries over a record used by the
// program (profiles, control shared memory, editor feed); an instance is the curve being edited,
// with its selection, node lock and undo history.
class PELHAR_API CVoltageFrequencyCurve {
public:
    CVoltageFrequencyCurve();
    ~CVoltageFrequencyCurve();

    // Takes a valid record (zero, curve unchanged, otherwise); selection and history are cleared.
    BOOL Import(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    BOOL Export(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) const;
    BOOL IsInitialized() const { return !m_nodes.empty(); }
    int GetNodeCount() const { return (int)m_nodes.size(); }
    CVoltageFrequencyCurveNode* GetNode(int nIndex);
    const CVoltageFrequencyCurveNode* GetNode(int nIndex) const;
    DWORD GetFlags() const { return m_desc.dwFlags; }
    const VOLTAGE_FREQUENCY_CURVE_DESC& GetDesc() const { return m_desc; }

    // Identity of the card the curve came from (thermal dumps are filed under it). The GUID string
    // names the stock curve, so dumps of one card with one firmware land in one folder.
    void SetHardwareString(LPCSTR lpText) { m_strHardware = lpText ? lpText : ""; }
    void SetDriverString(LPCSTR lpText) { m_strDriver = lpText ? lpText : ""; }
    LPCSTR GetHardwareString() const { return m_strHardware.c_str(); }
    LPCSTR GetDriverString() const { return m_strDriver.c_str(); }
    std::string GetGuidString() const;
    // Temperature of the card when the curve was read (HAL_NO_VALUE: unknown).
    void SetTemperature(float f) { m_fTemperature = f; }
    float GetTemperature() const { return m_fTemperature; }

    // Lowest and highest effective frequency (MHz) and voltage (mV); zero without nodes.
    BOOL GetRange(float& fMinFrequency, float& fMaxFrequency, float& fMinVoltage, float& fMaxVoltage) const;
    // Index of the node nearest to a voltage (-1 without nodes).
    int FindNode(float fVoltage) const;

    // Selection.
    void ClearSelection();
    void SelectNode(int nIndex, BOOL bAdd);
    void SelectRange(int nFrom, int nTo);
    int GetSelectedCount() const;
    int GetFirstSelected() const;

    // Node lock: the card holds the locked point's voltage (-1: none).
    int GetLockIndex() const { return m_nLock; }
    void SetLockIndex(int nIndex) { m_nLock = nIndex >= 0 && nIndex < GetNodeCount() ? nIndex : -1; }

    // Offsets are limited to a range (MHz) the card accepts.
    void SetOffsetRange(float fMin, float fMax) {
        m_fOffsetMin = fMin;
        m_fOffsetMax = fMax;
    }
    // Moves every selected node by fDelta MHz (clamped to the offset range); zero when nothing moved.
    BOOL OffsetSelected(float fDelta);
    // Sets one node's offset so that it runs at fFrequency MHz (clamped).
    BOOL SetNodeFrequency(int nIndex, float fFrequency);
    // Caps every node above nIndex at that node's effective frequency. Zero for a bad index.
    BOOL Flatten(int nIndex);
    void ResetOffsets();
    void ResetPowerTuples();
    void ResetThermalTuples();

    // Undo history: every saved state; the first is the imported curve.
    void SaveUndoState();
    BOOL Undo();
    BOOL Redo();
    int GetUndoCount() const { return m_nUndoPos; } // steps back to the imported state
    int GetRedoCount() const { return (int)m_undo.size() - 1 - m_nUndoPos; }

    // The ".vfc" text: a header line, then "voltage,frequency,offset" per node.
    std::string FormatVfc() const;

    // Non-zero when the record is usable: point count 1..256, voltages ascending and positive,
    // stock frequencies positive, tuple counts at most 4.
    static BOOL IsValid(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    // Non-zero when every point carries the same frequency offset and no tuple is enabled, so the
    // curve is just a core clock offset. An invalid or empty record counts as fixed (offset 0).
    static BOOL IsFixedFrequencyOffset(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    // The offset of the highest point in kHz (the offset the card runs under full load).
    static LONG GetFrequencyOffset(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    // Sets every point's offset to the same value (kHz) and disables the tuples.
    static void SetFixedFrequencyOffset(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc, LONG nOffsetKHz);
    // Non-zero when the power (thermal) tuple table has an enabled entry.
    static BOOL IsPower(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    static BOOL IsThermal(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    // Effective frequency of a point (MHz) at the given relative power (%) and temperature (C),
    // tuples included.
    static float GetEffectiveFrequency(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc, DWORD dwPoint, float fRelPower,
                                       float fTemperature);

private:
    void SyncDesc();

    VOLTAGE_FREQUENCY_CURVE_DESC m_desc;
    std::vector<CVoltageFrequencyCurveNode> m_nodes;
    std::vector<VOLTAGE_FREQUENCY_CURVE_DESC> m_undo;
    int m_nUndoPos = 0;
    int m_nLock = -1;
    float m_fOffsetMin = -1000.0f, m_fOffsetMax = 1000.0f;
    float m_fTemperature = HAL_NO_VALUE;
    std::string m_strHardware, m_strDriver;
};
