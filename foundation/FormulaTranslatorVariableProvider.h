#pragma once
#include "TamblinApi.h"
#include "WinTypes.h"

constexpr DWORD FORMULATRANSLATOR_VALUE_TYPE_INT = 0;
constexpr DWORD FORMULATRANSLATOR_VALUE_TYPE_FLT = 1;

// One operand of a formula: a signed 32-bit integer or a single-precision float.
struct FORMULATRANSLATOR_VALUE_DESC {
    DWORD dwType;
    union {
        LONG nValue;
        FLOAT fValue;
        DWORD dwValue;
    };
};

// Resolves the names used in a formula. Called on every CFormulaTranslator::Calc.
class TAMBLIN_API CFormulaTranslatorVariableProvider {
public:
    // Nonzero after filling value's type and value; zero when the name is unknown or has no value
    // now.
    virtual int GetVariableValue(const char* name, FORMULATRANSLATOR_VALUE_DESC* value) = 0;
    virtual ~CFormulaTranslatorVariableProvider() {}
};
