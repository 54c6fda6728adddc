#pragma once
#include "PtrListLite.h"
#include "StringLite.h"
#include "TamblinApi.h"
#include "WinTypes.h"

// Result codes of the scanner (0 is success).
constexpr LONG LEXICALANALYZER_E_CHAR_ALREADY_DEFINED = static_cast<LONG>(0x80040200);
constexpr LONG LEXICALANALYZER_E_NULL = static_cast<LONG>(0x80040201);
constexpr LONG LEXICALANALYZER_E_EMPTY_CHARSET = static_cast<LONG>(0x80040202);
constexpr LONG LEXICALANALYZER_E_INVALID_STATE = static_cast<LONG>(0x80040203);
constexpr LONG LEXICALANALYZER_E_INVALID_CHAR = static_cast<LONG>(0x80040204);
constexpr LONG LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED = static_cast<LONG>(0x80040205);
constexpr LONG LEXICALANALYZER_E_INCOMPLETE_JUMP_TABLE = static_cast<LONG>(0x80040206);
constexpr LONG LEXICALANALYZER_E_UNREACHABLE_STATES = static_cast<LONG>(0x80040207);
constexpr LONG LEXICALANALYZER_E_LEXEME_PENDING = static_cast<LONG>(0x80040208);

// Jump-table entry: bits 0-15 the next state, plus these flags.
constexpr DWORD LEXICALANALYZER_JUMP_NO_CONSUME = 0x10000; // process the same character again
constexpr DWORD LEXICALANALYZER_JUMP_STOP = 0x20000;       // end the analysis successfully here
constexpr DWORD LEXICALANALYZER_JUMP_UNDEFINED = 0xFFFFFFFF;

// Lexeme kinds.
constexpr DWORD LEXEME_KIND_OPERATION = 0;
constexpr DWORD LEXEME_KIND_CONST_INT = 1;
constexpr DWORD LEXEME_KIND_CONST_FLT = 2;
constexpr DWORD LEXEME_KIND_VAR = 3;
constexpr DWORD LEXEME_KIND_FN = 4;

struct LEXEME_DESC {
    DWORD dwKind;
    union {
        DWORD dwValue; // operation: the operator character; variable/function: size of the name with NUL
        LONG nValue;   // integer constant
        FLOAT fValue;  // float constant
    };
    char* lpName;    // variable or function name, owned; null otherwise
    DWORD dwCounter; // '-': 1 when unary; function: number of arguments
    DWORD dwOrder;   // while translating: priority on the operator stack; then the postfix position
};

// A table-driven scanner: every byte of the character set is its own class, the jump table maps
// (state, class) to the next state, and the virtual hooks build the lexemes.
class TAMBLIN_API CLexicalAnalyzer {
public:
    CLexicalAnalyzer();
    CLexicalAnalyzer(const CLexicalAnalyzer&) = delete;
    CLexicalAnalyzer& operator=(const CLexicalAnalyzer&) = delete;

    virtual LONG PreAnalyze() = 0;
    virtual LONG OnStateChange(WORD from, WORD to, char ch) = 0;
    virtual LONG PostAnalyze(WORD lastState, int success) = 0;
    virtual ~CLexicalAnalyzer();

    // Adding characters discards the class numbering and the jump table. Returns
    // LEXICALANALYZER_E_CHAR_ALREADY_DEFINED when a byte was in the set already (the others are
    // still added).
    LONG AppendCharset(char ch);
    LONG AppendCharset(char first, char last);
    LONG AppendCharset(const char* chars);
    void UninitCharset();
    WORD GetCharsetSize();

    LONG InitJumpTable(WORD states);
    LONG AppendJumpTable(WORD from, WORD to, DWORD flags);
    LONG AppendJumpTable(WORD from, WORD to, DWORD flags, char ch);
    LONG AppendJumpTable(WORD from, WORD to, DWORD flags, char first, char last);
    LONG AppendJumpTable(WORD from, WORD to, DWORD flags, const char* chars);
    void UninitJumpTable();
    LONG ValidateJumpTable();

    LONG Analyze(const char* text);

    LONG CreateLexemeDesc(DWORD kind);
    LONG AllocLexemeDescData(DWORD size, const BYTE* data);
    LONG AddUnhandledLexeme();
    LEXEME_DESC* GetUnhandledLexeme() const { return m_pUnhandledLexeme; }
    void DestroyLexemes();
    static void DestroyLexemeDesc(LEXEME_DESC* lexeme);
    LEXEME_DESC* DestroyThisLexeme();

    LEXEME_DESC* GetHeadLexeme();
    LEXEME_DESC* GetTailLexeme();
    LEXEME_DESC* GetNextLexeme();
    LEXEME_DESC* GetPrevLexeme();
    LEXEME_DESC* GetThisLexeme() const;
    LEXEME_DESC* PeekLexeme(LONG offset) const;

    void SetLexemeStr(char ch) { m_lexemeStr = ch; }
    void AppendLexemeStr(char ch) { m_lexemeStr += ch; }
    void ResetLexemeStr() { m_lexemeStr = ""; }
    const char* GetLexemeStr() const { return m_lexemeStr; }

    // The name of a LEXICALANALYZER_E code, "" for any other code.
    static CStringLite GetErrName(LONG code);

protected:
    CPtrListLite m_lexemes;

private:
    LONG AppendCharsetByte(BYTE ch);
    LONG SetJumpEntry(WORD from, WORD to, DWORD flags, BYTE ch);
    LONG CheckJumpTableRow(WORD from) const;

    WORD m_charset[256];
    WORD m_classes;
    bool m_bNumbered;
    DWORD* m_pJumpTable;
    WORD m_states;
    LEXEME_DESC* m_pUnhandledLexeme;
    PTR_LIST_NODE* m_pCursor;
    CStringLite m_lexemeStr;
};
