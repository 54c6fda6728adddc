/*
 * Implements emulator file loading and saving by handing the work to CGpuEmulatorFile. Also
 * implements the vendor layers' emulator ownership and GPU enumeration: Enumerate loads the
 * emulator file, then creates one implementation per emulated GPU through the virtual CreateGpu.
 */
#include "VendorLayers.h"
#include "HALImplementation.h"

BOOL CGpuEmulator::Load(LPCSTR lpPath) {
    m_path = lpPath ? lpPath : "";
    // Cleared first so that a successful load leaves no stale error from an earlier call.
    m_lastError.clear();
    return CGpuEmulatorFile::Load(lpPath, m_gpus, &m_lastError);
}

BOOL CGpuEmulator::Save(LPCSTR lpPath, const std::vector<const CGpuEmulation*>& gpus) const {
    return CGpuEmulatorFile::Save(lpPath, gpus);
}

CHALVendorLayer::~CHALVendorLayer() {
    delete m_lpEmulator;
}

void CHALVendorLayer::SetEmulator(CGpuEmulator* lpEmulator) {
    if (lpEmulator == m_lpEmulator)
        return;
    // The equality check above keeps a pointer that is set again from being deleted while still
    // held.
    delete m_lpEmulator;
    m_lpEmulator = lpEmulator;
}

void CHALVendorLayer::Enumerate(BOOL bEmulator, LPCSTR lpPath, std::vector<CHALImplementation*>& gpus) {
    // No vendor driver interface exists in this library: only emulated GPUs are found.
    if (!bEmulator || !m_lpEmulator || !lpPath)
        return;
    // Enumerate goes on whatever Load returns and creates one GPU per entry GetGpus then holds;
    // new objects are appended, so entries already in gpus are kept.
    m_lpEmulator->Load(lpPath);
    for (const CGpuEmulation& g : m_lpEmulator->GetGpus())
        gpus.push_back(CreateGpu(g));
}

CHALImplementation* CHALVendorLayer::CreateGpu(const CGpuEmulation& emulation) {
    // The caller of Enumerate owns this object; the layer pointer stored in it is not owned.
    return new CHALImplementation(this, emulation);
}

CHALImplementation* CNVAPIWrapper::CreateGpu(const CGpuEmulation& emulation) {
    return new CHALImplementationNVAPI(this, emulation);
}

CHALImplementation* CATIADLWrapper::CreateGpu(const CGpuEmulation& emulation) {
    return new CHALImplementationATIADL(this, emulation);
}
