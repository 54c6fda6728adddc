#pragma once
// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out; the order matters.
// clang-format off
#include <windows.h>
#include <objidl.h>
#include <ole2.h>
#include <gdiplus.h>
// clang-format on
