#pragma once
#include "FormulaLexicalAnalyzer.h"
#include "FormulaTranslatorVariableProvider.h"
#include "PtrListLite.h"
#include "StringLite.h"

// Translates a formula once into postfix order and evaluates it as often as needed over 32-bit
// integers and floats. Operators of equal priority group from the right ('8-3-2' is 7). The float
// 3.4028235e38 (FLT_MAX) is the no-value marker: float arithmetic with it gives it back, and a
// division or remainder by zero produces it.
class TAMBLIN_API CFormulaTranslator : public CFormulaLexicalAnalyzer {
public:
    CFormulaTranslator();
    ~CFormulaTranslator() override;

    // The provider is not owned and must outlive the use of the translator.
    void SetVariableProvider(CFormulaTranslatorVariableProvider* provider) { m_pVariableProvider = provider; }

    // 0 or a negative error code.
    LONG Translate(const char* formula);
    LONG Calc();

    // The result on top of the operand stack; 0 (false) when there is none.
    FLOAT GetFltValue() const;
    LONG GetIntValue() const;
    BOOL IsFltValue() const;
    BOOL IsIntValue() const;

    // The postfix lexemes as text, for diagnostics ("x 2 * 1 -").
    CStringLite Format();

    void DestroyOperandsStack();

private:
    LONG TranslateLexemes(const char* formula);

    CPtrStack m_operandsStack;
    CFormulaTranslatorVariableProvider* m_pVariableProvider;
    LONG m_lTranslateResult; // of the last Translate; Calc repeats a failure
};
