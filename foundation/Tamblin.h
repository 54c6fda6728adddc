#pragma once
// The whole public API of the foundation library.
#include "TamblinApi.h"
#include "WinTypes.h"

#include "CRC32.h"
#include "FormulaLexicalAnalyzer.h"
#include "FormulaTranslator.h"
#include "FormulaTranslatorVariableProvider.h"
#include "Hex.h"
#include "LexicalAnalyzer.h"
#include "MultiString.h"
#include "PtrListLite.h"
#include "StringLite.h"
#include "TextFile.h"
#include "TokenString.h"

#ifdef _WIN32
#include "win/FileVersion.h"
#include "win/Log.h"
#include "win/MessageBoxSeam.h"
#include "win/NamedSharedBlock.h"
#include "win/OSVersion.h"
#include "win/RegValue.h"
#include "win/TaskSchedulerInterface.h"
#include "win/WOW64.h"
#include "win/WinHandles.h"
#include "win/WindowClass.h"
// win/WinSocketHandle.h stays apart: it brings Winsock to whoever includes it.
#endif
