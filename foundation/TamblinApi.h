#pragma once
// Export decoration of the foundation library: exported from Tamblin.dll, imported by its users,
// nothing in the portable static build.
#if defined(TAMBLIN_STATIC) || !defined(_WIN32)
#define TAMBLIN_API
#elif defined(TAMBLIN_BUILD)
#define TAMBLIN_API __declspec(dllexport)
#else
#define TAMBLIN_API __declspec(dllimport)
#endif
