#pragma once
// Export decoration of the hardware abstraction library: exported from Pelhar.dll, imported by
// its users, nothing in the portable static build.
#if defined(PELHAR_STATIC) || !defined(_WIN32)
#define PELHAR_API
#elif defined(PELHAR_BUILD)
#define PELHAR_API __declspec(dllexport)
#else
#define PELHAR_API __declspec(dllimport)
#endif

#include "WinTypes.h"

// The no-value marker of every float reading (the largest float).
#define HAL_NO_VALUE 3.4028235e38f
// The no-value marker of DWORD usage readings.
#define HAL_NO_DWORD_VALUE 0xFFFFFFFFu
