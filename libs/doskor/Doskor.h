#pragma once
// Driver access: PCI configuration space, model-specific registers and port I/O.
// No kernel driver is shipped: every access is answered from the emulation registered here
// (the hardware abstraction library registers its emulated GPUs' PCI functions), and anything
// not emulated fails cleanly: reads give all ones (PCI, ports) or failure (MSR), writes fail.
#include "DoskorApi.h"

// A PCI function: bus number, and the slot word: device in bits 0-4, function in bits 5-7.
typedef struct PCI_DEVICE_LOCATION {
    DWORD dwBus;
    DWORD dwSlot;
} PCI_DEVICE_LOCATION;

inline PCI_DEVICE_LOCATION MakePciLocation(DWORD dwBus, DWORD dwDevice, DWORD dwFunction) {
    PCI_DEVICE_LOCATION loc = {dwBus, (dwDevice & 0x1F) | ((dwFunction & 7) << 5)};
    return loc;
}

typedef struct MSR_INFO {
    DWORD dwIndex;
    DWORD dwLow;
    DWORD dwHigh;
} MSR_INFO;

// PCI configuration space of one function (256 bytes).
class DOSKOR_API CPCIBusManager {
public:
    CPCIBusManager() = default;
    BYTE GetBusDataBYTE(PCI_DEVICE_LOCATION location, DWORD dwOffset);
    WORD GetBusDataWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset);
    DWORD GetBusDataDWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset);
    BOOL SetBusDataBYTE(PCI_DEVICE_LOCATION location, DWORD dwOffset, BYTE nValue);
    BOOL SetBusDataWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset, WORD nValue);
    BOOL SetBusDataDWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset, DWORD dwValue);
    // Non-zero when a function answers at the location.
    BOOL IsDevicePresent(PCI_DEVICE_LOCATION location);
    // Access mode (0 automatic); kept for the program's setting, every mode reads the emulation.
    static void SetPCIAccessMode(DWORD dwMode);
    static DWORD GetPCIAccessMode();
};

// The driver object: port I/O and MSRs. One process-wide instance (GetDoskorDriver).
class DOSKOR_API CDoskorDriver {
public:
    // Prepares the emulation-backed access; always succeeds (there is no driver to load).
    BOOL Init();
    void Uninit();
    BOOL IsInitialized() const;
    // Removes the driver service (tool mode "/u"); nothing is installed, so this only succeeds.
    BOOL Unload();

    // MSRs: no CPU MSR is emulated, so reads fail (zero, halves untouched) unless registered.
    BOOL ReadMSR(MSR_INFO* lpInfo);
    BOOL WriteMSR(MSR_INFO* lpInfo);

    // Port I/O. 0xCF8/0xCFC (PCI configuration mechanism 1) reach the emulated PCI functions;
    // other ports read all ones and writes fail (zero).
    BYTE inport(WORD nPort);
    WORD inportw(WORD nPort);
    DWORD inportd(WORD nPort);
    BOOL outport(WORD nPort, BYTE nValue);
    BOOL outportw(WORD nPort, WORD nValue);
    BOOL outportd(WORD nPort, DWORD dwValue);

private:
    BOOL m_bInitialized = FALSE;
    DWORD m_dwConfigAddress = 0;
};

DOSKOR_API CDoskorDriver& GetDoskorDriver();

// Emulation registry (used by the hardware abstraction library and tests).
class DOSKOR_API CDoskorEmulation {
public:
    // Registers (or replaces) a PCI function with its 256-byte configuration image; writes to it
    // are kept except to the identification dwords (offsets 0, 8 and 0x2C), which are read-only
    // (a write that reaches only those fails).
    static void AddPciFunction(PCI_DEVICE_LOCATION location, const BYTE* lpConfig);
    static void RemovePciFunction(PCI_DEVICE_LOCATION location);
    static void RemoveAllPciFunctions();
    static int GetPciFunctionCount();
    // Registers an MSR with its value (tests; nothing registers CPU MSRs otherwise).
    static void SetMSR(DWORD dwIndex, DWORD dwLow, DWORD dwHigh, BOOL bWritable);
    static void RemoveAllMSRs();
};
