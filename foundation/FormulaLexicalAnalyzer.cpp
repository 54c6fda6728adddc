/*
 * Splits formula text into a list of typed lexemes for CFormulaTranslator. Init fills the base
 * analyzer's character set and state jump table, and each transition is reported to OnStateChange,
 * which opens a lexeme when leaving kStateBetween, appends characters while inside one and hands
 * it to CloseLexeme on the way back. CloseLexeme turns the collected text into an operation
 * character, an integer, a float or a stored name. PostAnalyze closes the last lexeme and then
 * marks unary minus signs and function names across the finished list.
 */
#include "FormulaLexicalAnalyzer.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum : WORD {
    kStateBetween = 0,
    kStateOperation = 1,
    kStateInteger = 2,
    kStateAfterPoint = 3,
    kStateFraction = 4,
    kStateName = 5,
    kStateQuotedName = 6,
    kStates = 7,
};

const LONG kMalformedNumber = -1;
const char kOperations[] = "+-*/%()^,";

// Decimal digits with an optional trailing '.', as "%d" reads them; beyond the signed 32-bit range
// the constant is malformed rather than silently wrapped.
bool ScanInt(const char* text, LONG& value) {
    // An integer lexeme arrives here as digits, or as digits and a '.' when the formula ends right
    // after the point: "12." at the end reads as 12.
    long long accumulated = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        accumulated = accumulated * 10 + (*p - '0');
        // Overflow is caught digit by digit, so "2147483648" fails on its last digit.
        if (accumulated > 0x7FFFFFFF)
            return false;
    }
    if (p == text)
        return false;
    value = static_cast<LONG>(accumulated);
    return true;
}

// Digits around one '.'. The runtime's conversion follows the C locale's decimal point, which a
// program may have changed; the formula always uses '.'.
bool ScanFlt(const char* text, FLOAT& value) {
    // Text without any digit, such as a lone ".", is malformed before strtof is tried.
    if (!strpbrk(text, "0123456789"))
        return false;
    std::string local(text);
    const char* point = localeconv()->decimal_point;
    // Only a one-character point other than '.' is substituted: under a ',' locale "1.5" becomes
    // "1,5" before strtof, and any character strtof leaves unread makes the constant malformed.
    if (point && point[0] && point[0] != '.' && !point[1]) {
        for (char& c : local) {
            if (c == '.')
                c = point[0];
        }
    }
    char* end = nullptr;
    value = strtof(local.c_str(), &end);
    return end && !*end;
}

} // namespace

CFormulaLexicalAnalyzer::CFormulaLexicalAnalyzer() {
    Init();
}

void CFormulaLexicalAnalyzer::Init() {
    UninitCharset();
    AppendCharset(" \t\"");
    AppendCharset(kOperations);
    AppendCharset('.');
    AppendCharset('0', '9');
    AppendCharset('a', 'z');
    AppendCharset('A', 'Z');
    InitJumpTable(kStates);

    // From kStateBetween, blanks are skipped and the first character of a token picks its state.
    AppendJumpTable(kStateBetween, kStateBetween, 0, " \t");
    AppendJumpTable(kStateBetween, kStateInteger, 0, '0', '9');
    AppendJumpTable(kStateBetween, kStateAfterPoint, 0, '.');
    AppendJumpTable(kStateBetween, kStateOperation, 0, kOperations);
    AppendJumpTable(kStateBetween, kStateName, 0, 'a', 'z');
    AppendJumpTable(kStateBetween, kStateName, 0, 'A', 'Z');
    AppendJumpTable(kStateBetween, kStateQuotedName, 0, '"');

    // LEXICALANALYZER_JUMP_NO_CONSUME leaves the current character to be read again from
    // kStateBetween, which keeps each operation one character long and splits "2t" into the
    // integer 2 and the name t.
    AppendJumpTable(kStateOperation, kStateBetween, LEXICALANALYZER_JUMP_NO_CONSUME);

    AppendJumpTable(kStateInteger, kStateBetween, LEXICALANALYZER_JUMP_NO_CONSUME);
    AppendJumpTable(kStateInteger, kStateInteger, 0, '0', '9');
    AppendJumpTable(kStateInteger, kStateAfterPoint, 0, '.');

    // So "1. + 2" is rejected, while "1.5" moves on to kStateFraction.
    AppendJumpTable(kStateAfterPoint, kStateBetween, 0); // the action reports the malformed number
    AppendJumpTable(kStateAfterPoint, kStateFraction, 0, '0', '9');

    AppendJumpTable(kStateFraction, kStateBetween, LEXICALANALYZER_JUMP_NO_CONSUME);
    AppendJumpTable(kStateFraction, kStateFraction, 0, '0', '9');

    AppendJumpTable(kStateName, kStateBetween, LEXICALANALYZER_JUMP_NO_CONSUME);
    AppendJumpTable(kStateName, kStateName, 0, 'a', 'z');
    AppendJumpTable(kStateName, kStateName, 0, 'A', 'Z');
    AppendJumpTable(kStateName, kStateName, 0, '0', '9');

    // Any other character inside quotes stays undefined and fails the scan.
    AppendJumpTable(kStateQuotedName, kStateQuotedName, 0, 'a', 'z');
    AppendJumpTable(kStateQuotedName, kStateQuotedName, 0, 'A', 'Z');
    AppendJumpTable(kStateQuotedName, kStateQuotedName, 0, '0', '9');
    AppendJumpTable(kStateQuotedName, kStateQuotedName, 0, " \t");
    AppendJumpTable(kStateQuotedName, kStateBetween, 0, '"');
}

LONG CFormulaLexicalAnalyzer::PreAnalyze() {
    DestroyLexemes();
    ResetLexemeStr();
    return 0;
}

LONG CFormulaLexicalAnalyzer::OnStateChange(WORD from, WORD to, char ch) {
    LONG result = 0;
    switch (from) {
    case kStateBetween:
        switch (to) {
        case kStateBetween:
            ResetLexemeStr();
            return 0;
        case kStateOperation:
            result = CreateLexemeDesc(LEXEME_KIND_OPERATION);
            SetLexemeStr(ch);
            return result;
        case kStateInteger:
            result = CreateLexemeDesc(LEXEME_KIND_CONST_INT);
            SetLexemeStr(ch);
            return result;
        case kStateAfterPoint:
            // A number that starts with '.' is a float from the outset; one that starts with a
            // digit stays an integer until a digit follows its point.
            result = CreateLexemeDesc(LEXEME_KIND_CONST_FLT);
            SetLexemeStr('.');
            return result;
        case kStateName:
            result = CreateLexemeDesc(LEXEME_KIND_VAR);
            SetLexemeStr(ch);
            return result;
        case kStateQuotedName:
            // Neither quote is stored: the opening one is dropped here and the closing one closes
            // the lexeme without being appended, so a quoted name keeps only its letters, digits
            // and inner blanks.
            result = CreateLexemeDesc(LEXEME_KIND_VAR);
            ResetLexemeStr();
            return result;
        }
        return 0;
    case kStateAfterPoint:
        // A digit after the point turns the open lexeme into a float, as in "1.5"; anything else
        // makes "1." malformed.
        if (to != kStateFraction)
            return kMalformedNumber;
        if (LEXEME_DESC* lexeme = GetUnhandledLexeme())
            lexeme->dwKind = LEXEME_KIND_CONST_FLT;
        AppendLexemeStr(ch);
        return 0;
    default:
        // Returning to kStateBetween closes the lexeme; any other transition extends it.
        if (to == kStateBetween)
            return CloseLexeme();
        AppendLexemeStr(ch);
        return 0;
    }
}

LONG CFormulaLexicalAnalyzer::CloseLexeme() {
    // Operations store their character in dwValue, constants their parsed value, and names a copy
    // of the text with its terminator.
    LEXEME_DESC* lexeme = GetUnhandledLexeme();
    if (!lexeme)
        return FORMULALEXICALANALYZER_E_NO_LEXEME;
    const char* text = GetLexemeStr();
    switch (lexeme->dwKind) {
    case LEXEME_KIND_OPERATION: {
        char op;
        if (sscanf(text, " %c", &op) != 1)
            return kMalformedNumber;
        lexeme->dwValue = static_cast<BYTE>(op);
        break;
    }
    case LEXEME_KIND_CONST_INT:
        if (!ScanInt(text, lexeme->nValue))
            return kMalformedNumber;
        break;
    case LEXEME_KIND_CONST_FLT:
        if (!ScanFlt(text, lexeme->fValue))
            return kMalformedNumber;
        break;
    default:
        AllocLexemeDescData(static_cast<DWORD>(strlen(text) + 1), reinterpret_cast<const BYTE*>(text));
        break;
    }
    return AddUnhandledLexeme();
}

LONG CFormulaLexicalAnalyzer::PostAnalyze(WORD lastState, int success) {
    // A failed scan discards every lexeme so the translator never sees a partial list.
    if (!success) {
        DestroyLexemes();
        return 0;
    }
    // A quote still open at the end is an error even though its name lexeme is pending.
    if (lastState == kStateQuotedName)
        return FORMULATRANSLATOR_E_UNTERMINATED_NAME;
    if (GetUnhandledLexeme()) {
        LONG result = CloseLexeme();
        if (result < 0)
            return result;
    }

    // A '-' at the start or after an operation other than ')' is unary; a name directly followed
    // by '(' is a function call.
    const LEXEME_DESC* prev = nullptr;
    for (PTR_LIST_NODE* pos = m_lexemes.GetHead(); pos;) {
        PTR_LIST_NODE* node = pos;
        LEXEME_DESC* lexeme = static_cast<LEXEME_DESC*>(m_lexemes.GetNext(pos));
        // E.g. "-1", "2*-1" and "(-1)" mark the '-' unary with dwCounter 1, while ")-1" and "2-1"
        // leave it binary.
        if (IsOperationLexeme(lexeme, '-') &&
            (!prev || (IsOperationLexeme(prev) && !IsOperationCloseBracketLexeme(prev))))
            lexeme->dwCounter = 1;
        // A name directly followed by '(' becomes LEXEME_KIND_FN, as min in "min(1,2)"; any other
        // name stays a variable.
        if (IsVarLexeme(lexeme) && node->pNext &&
            IsOperationOpenBracketLexeme(static_cast<LEXEME_DESC*>(node->pNext->pData)))
            lexeme->dwKind = LEXEME_KIND_FN;
        prev = lexeme;
    }
    return 0;
}

bool CFormulaLexicalAnalyzer::IsOperationLexeme(const LEXEME_DESC* lexeme, char op) {
    return lexeme && lexeme->dwKind == LEXEME_KIND_OPERATION && (!op || lexeme->dwValue == static_cast<BYTE>(op));
}
