#include "QuorvaneHAL.h"

BOOL CQuorvaneHAL::Init(DWORD, BOOL, BOOL) {
    m_nInitCount++;
    return GetGpuCount() > 0;
}

BOOL CQuorvaneHAL::SelectGpu(int index) {
    if (index < 0 || index >= GetGpuCount())
        return FALSE;
    m_nSelectedGpu = index;
    return TRUE;
}
