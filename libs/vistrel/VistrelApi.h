#pragma once
// Export decoration of the skin engine: exported from Vistrel.dll, imported by its users, nothing
// in the portable static core of the host build.
#if defined(VISTREL_STATIC) || !defined(_WIN32)
#define VISTREL_API
#elif defined(VISTREL_BUILD)
#define VISTREL_API __declspec(dllexport)
#else
#define VISTREL_API __declspec(dllimport)
#endif
