#pragma once
#include "PelharApi.h"

// A temperature-to-fan-speed curve for software automatic fan control, and its 256-byte record
// (stored in settings as hex). Nodes are (temperature in C, fan speed in percent) with strictly
// ascending temperatures; step mode holds each node's speed up to the next node instead of
// interpolating.

#define FAN_SPEED_CURVE_MAX_NODES 31
#define FAN_SPEED_CURVE_FLAG_STEP_MODE 0x00000001

#pragma pack(push, 4)
typedef struct FAN_SPEED_CURVE_NODE_DESC {
    float fTemperature;
    float fFanSpeed;
} FAN_SPEED_CURVE_NODE_DESC;

typedef struct FAN_SPEED_CURVE_DESC {
    DWORD dwFlags;
    DWORD dwNodeCount;
    FAN_SPEED_CURVE_NODE_DESC nodes[FAN_SPEED_CURVE_MAX_NODES];
} FAN_SPEED_CURVE_DESC;
#pragma pack(pop)
static_assert(sizeof(FAN_SPEED_CURVE_DESC) == 256, "fan curve record is 256 bytes");

class PELHAR_API CFanSpeedCurveNode {
public:
    CFanSpeedCurveNode(float fTemperature = 0.0f, float fFanSpeed = 0.0f)
        : m_fTemperature(fTemperature), m_fFanSpeed(fFanSpeed) {}
    float GetTemperature() const { return m_fTemperature; }
    float GetFanSpeed() const { return m_fFanSpeed; }
    void SetTemperature(float f) { m_fTemperature = f; }
    void SetFanSpeed(float f) { m_fFanSpeed = f; }

private:
    float m_fTemperature;
    float m_fFanSpeed;
};

// Position handle of the node walk (GetHeadPosition/GetNext): null after the last node.
typedef void* FAN_CURVE_POSITION;

class PELHAR_API CFanSpeedCurve {
public:
    CFanSpeedCurve();
    virtual ~CFanSpeedCurve();

    // Copies another curve (a null source empties this one). Returns non-zero when initialised.
    BOOL Init(const CFanSpeedCurve* lpSource);
    void Uninit();
    // Non-zero when the curve holds at least one node.
    BOOL IsInitialized() const;

    // Appends a node; fails (zero) when full, out of range (temperature -50..150, speed 0..100) or
    // not above the previous node's temperature.
    BOOL AddNode(float fTemperature, float fFanSpeed);
    int GetNodeCount() const;
    int GetMaxNodes() const { return FAN_SPEED_CURVE_MAX_NODES; }
    const CFanSpeedCurveNode* GetNode(int nIndex) const;
    FAN_CURVE_POSITION GetHeadPosition() const;
    const CFanSpeedCurveNode* GetNext(FAN_CURVE_POSITION& pos) const;

    void SetStepMode(int nStepMode) { m_nStepMode = nStepMode ? 1 : 0; }
    int GetStepMode() const { return m_nStepMode; }

    // Record exchange. Import validates the whole record and leaves the curve unchanged (returning
    // zero) when it is not a valid curve.
    BOOL Import(const FAN_SPEED_CURVE_DESC* lpDesc);
    BOOL Export(FAN_SPEED_CURVE_DESC* lpDesc) const;

    // Editing (the curve editor window). SetNode moves a node, keeping it strictly between its
    // neighbours' temperatures (by at least 1 C) and inside the node range; InsertNode places a
    // node in temperature order and returns its index (-1 when full or the temperature is taken);
    // RemoveNode keeps at least one node.
    BOOL SetNode(int nIndex, float fTemperature, float fFanSpeed);
    int InsertNode(float fTemperature, float fFanSpeed);
    BOOL RemoveNode(int nIndex);

    // Fan speed (percent) for a temperature: the first node's speed below it, the last node's above.
    float Calc(float fTemperature) const;

private:
    CFanSpeedCurveNode m_nodes[FAN_SPEED_CURVE_MAX_NODES];
    int m_nNodeCount;
    int m_nStepMode;
};
