#pragma once
#include "LexicalAnalyzer.h"

// Result codes of the formula scanner and translator (0 is success). A malformed number ("." not
// followed by a digit, a constant that does not scan) is -1.
constexpr LONG FORMULALEXICALANALYZER_E_NO_LEXEME = static_cast<LONG>(0x80040300);
constexpr LONG FORMULATRANSLATOR_E_INVALID_OPERATION = static_cast<LONG>(0x80040400);
constexpr LONG FORMULATRANSLATOR_E_UNEXPECTED_CLOSE_BRACKET = static_cast<LONG>(0x80040401);
constexpr LONG FORMULATRANSLATOR_E_UNCLOSED_BRACKET = static_cast<LONG>(0x80040402);
constexpr LONG FORMULATRANSLATOR_E_UNRESOLVED_VARIABLE = static_cast<LONG>(0x80040403);
constexpr LONG FORMULATRANSLATOR_E_MISSING_OPERAND = static_cast<LONG>(0x80040404);
constexpr LONG FORMULATRANSLATOR_E_EXTRA_OPERAND = static_cast<LONG>(0x80040405);
constexpr LONG FORMULATRANSLATOR_E_UNTERMINATED_NAME = static_cast<LONG>(0x80040406);
constexpr LONG FORMULATRANSLATOR_E_UNDEFINED_FUNCTION = static_cast<LONG>(0x80040407);
constexpr LONG FORMULATRANSLATOR_E_TOO_MANY_ARGUMENTS = static_cast<LONG>(0x80040408);

// The scanner configured for formulas: decimal integers, floats with a '.', names of letters and
// digits, quoted names that may hold spaces, the operators + - * / % ^ and brackets and commas.
class TAMBLIN_API CFormulaLexicalAnalyzer : public CLexicalAnalyzer {
public:
    CFormulaLexicalAnalyzer();

    void Init();

    LONG PreAnalyze() override;
    LONG OnStateChange(WORD from, WORD to, char ch) override;
    LONG PostAnalyze(WORD lastState, int success) override;

    static bool IsOperationLexeme(const LEXEME_DESC* lexeme, char op = 0);
    static bool IsOperationOpenBracketLexeme(const LEXEME_DESC* lexeme) { return IsOperationLexeme(lexeme, '('); }
    static bool IsOperationCloseBracketLexeme(const LEXEME_DESC* lexeme) { return IsOperationLexeme(lexeme, ')'); }
    static bool IsOperationBracketLexeme(const LEXEME_DESC* lexeme) {
        return IsOperationOpenBracketLexeme(lexeme) || IsOperationCloseBracketLexeme(lexeme);
    }
    static bool IsOperationCommaLexeme(const LEXEME_DESC* lexeme) { return IsOperationLexeme(lexeme, ','); }
    static bool IsConstIntLexeme(const LEXEME_DESC* lexeme) {
        return lexeme && lexeme->dwKind == LEXEME_KIND_CONST_INT;
    }
    static bool IsConstFltLexeme(const LEXEME_DESC* lexeme) {
        return lexeme && lexeme->dwKind == LEXEME_KIND_CONST_FLT;
    }
    static bool IsConstLexeme(const LEXEME_DESC* lexeme) {
        return IsConstIntLexeme(lexeme) || IsConstFltLexeme(lexeme);
    }
    static bool IsVarLexeme(const LEXEME_DESC* lexeme) { return lexeme && lexeme->dwKind == LEXEME_KIND_VAR; }
    static bool IsFnLexeme(const LEXEME_DESC* lexeme) { return lexeme && lexeme->dwKind == LEXEME_KIND_FN; }

private:
    LONG CloseLexeme();
};
