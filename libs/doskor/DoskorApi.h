#pragma once
// Export decoration of the driver access library.
#if defined(DOSKOR_STATIC) || !defined(_WIN32)
#define DOSKOR_API
#elif defined(DOSKOR_BUILD)
#define DOSKOR_API __declspec(dllexport)
#else
#define DOSKOR_API __declspec(dllimport)
#endif

#include "WinTypes.h"
