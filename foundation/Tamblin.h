#pragma once
// The whole public API of the foundation library.
#include "TamblinApi.h"
#include "WinTypes.h"

#include "FormulaLexicalAnalyzer.h"
#include "FormulaTranslator.h"
#include "FormulaTranslatorVariableProvider.h"
#include "LexicalAnalyzer.h"
#include "MultiString.h"
#include "PtrListLite.h"
#include "StringLite.h"
#include "TextFile.h"
#include "TokenString.h"

#ifdef _WIN32
#include "win/MessageBoxSeam.h"
#endif
