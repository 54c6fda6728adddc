#pragma once
// The whole public API of the foundation library.
#include "TamblinApi.h"
#include "WinTypes.h"

#include "CRC32.h"
#include "MultiString.h"
#include "PtrListLite.h"
#include "StringLite.h"
#include "TokenString.h"

#ifdef _WIN32
#include "win/MessageBoxSeam.h"
#endif
