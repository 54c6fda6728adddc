#include "HALImplementation.h"

#include <atomic>

CHALImplementation::CHALImplementation(CHALVendorLayer* lpLayer, const CGpuEmulation& emulation)
    : m_lpLayer(lpLayer), m_emulation(emulation) {}

CHALImplementation::~CHALImplementation() = default;

LPCSTR CHALImplementation::GetHardwareString(DWORD dwForm) const {
  return dwForm ? m_emulation.Desc().identifier.c_str() : m_emulation.Desc().shortId.c_str();
}

BOOL CHALImplementation::GetLocation(BYTE* lpLocation) const {
  if (!lpLocation)
    return FALSE;
  lpLocation[0] = (BYTE)m_emulation.Desc().dwBus;
  lpLocation[1] = (BYTE)m_emulation.Desc().dwDevice;
  lpLocation[2] = (BYTE)m_emulation.Desc().dwFunction;
  return TRUE;
}

namespace {
std::atomic<DWORD> g_gpuUsageNodeMask{0};
std::atomic<DWORD> g_vidUsageNodeMask{0};
} // namespace

void CHALImplementationUnified::SetGpuUsageNodeMask(DWORD dwMask) { g_gpuUsageNodeMask = dwMask; }
DWORD CHALImplementationUnified::GetGpuUsageNodeMask() { return g_gpuUsageNodeMask; }
void CHALImplementationUnified::SetVidUsageNodeMask(DWORD dwMask) { g_vidUsageNodeMask = dwMask; }
DWORD CHALImplementationUnified::GetVidUsageNodeMask() { return g_vidUsageNodeMask; }
