/*
 * Runs a table-driven scanner whose setup must follow a fixed order. First the set of accepted
 * bytes is built, then InitJumpTable numbers their classes and allocates one row of entries per
 * state. AppendJumpTable fills the entries, ValidateJumpTable can check them, and then Analyze
 * runs. Analyze walks the text from state 0 and reports each transition to the derived class's
 * hooks, which build lexemes one at a time and append them to a list walked by a cursor. Adding a
 * byte to the set discards the table, because its columns depend on the class numbering.
 */
#include "LexicalAnalyzer.h"

#include <cstring>
#include <vector>

namespace {

// Marks a byte outside the set; class numbers run at most from 0 to 255, so this value never
// collides with one.
const WORD kNoClass = 0xFFFF;
const WORD kUnnumbered = 0; // in the set, class not assigned yet

} // namespace

CLexicalAnalyzer::CLexicalAnalyzer()
    : m_classes(0), m_bNumbered(true), m_pJumpTable(nullptr), m_states(0), m_pUnhandledLexeme(nullptr),
      m_pCursor(nullptr) {
    // Every byte starts outside the set; m_bNumbered is true because there is nothing yet to
    // number.
    for (WORD& entry : m_charset)
        entry = kNoClass;
}

CLexicalAnalyzer::~CLexicalAnalyzer() {
    DestroyLexemes();
    UninitJumpTable();
}

LONG CLexicalAnalyzer::AppendCharsetByte(BYTE ch) {
    if (m_charset[ch] != kNoClass)
        return LEXICALANALYZER_E_CHAR_ALREADY_DEFINED;
    // The byte gets a placeholder class, the numbering is marked stale for GetCharsetSize, and the
    // table built on the old numbering is dropped.
    m_charset[ch] = kUnnumbered;
    m_bNumbered = false;
    UninitJumpTable();
    return 0;
}

LONG CLexicalAnalyzer::AppendCharset(char ch) {
    return AppendCharsetByte(static_cast<BYTE>(ch));
}

LONG CLexicalAnalyzer::AppendCharset(char first, char last) {
    LONG result = 0;
    // The counter is unsigned and wider than a byte, so a range ending at 0xFF still ends; a range
    // with first above last adds nothing.
    for (unsigned ch = static_cast<BYTE>(first); ch <= static_cast<BYTE>(last); ++ch) {
        // A duplicate does not stop the range: the remaining bytes are still added and only the
        // returned code records it.
        if (AppendCharsetByte(static_cast<BYTE>(ch)) < 0)
            result = LEXICALANALYZER_E_CHAR_ALREADY_DEFINED;
    }
    return result;
}

LONG CLexicalAnalyzer::AppendCharset(const char* chars) {
    if (!chars)
        return LEXICALANALYZER_E_NULL;
    LONG result = 0;
    for (; *chars; ++chars) {
        if (AppendCharsetByte(static_cast<BYTE>(*chars)) < 0)
            result = LEXICALANALYZER_E_CHAR_ALREADY_DEFINED;
    }
    return result;
}

void CLexicalAnalyzer::UninitCharset() {
    for (WORD& entry : m_charset)
        entry = kNoClass;
    m_classes = 0;
    m_bNumbered = true;
    UninitJumpTable();
}

WORD CLexicalAnalyzer::GetCharsetSize() {
    // Classes are assigned in byte order: with the set "+" and "0" to "9", "+" (0x2B) gets class 0
    // and the digits get 1 to 10.
    if (!m_bNumbered) {
        m_classes = 0;
        for (WORD& entry : m_charset) {
            if (entry != kNoClass)
                entry = m_classes++;
        }
        m_bNumbered = true;
    }
    return m_classes;
}

LONG CLexicalAnalyzer::InitJumpTable(WORD states) {
    if (!states)
        return LEXICALANALYZER_E_NULL;
    WORD classes = GetCharsetSize();
    if (!classes)
        return LEXICALANALYZER_E_EMPTY_CHARSET;
    // Any previous table is released and every entry starts undefined, so each (state, class) pair
    // must be set before Analyze can pass through it.
    UninitJumpTable();
    size_t size = static_cast<size_t>(states) * classes;
    m_pJumpTable = new DWORD[size];
    for (size_t i = 0; i < size; ++i)
        m_pJumpTable[i] = LEXICALANALYZER_JUMP_UNDEFINED;
    m_states = states;
    return 0;
}

void CLexicalAnalyzer::UninitJumpTable() {
    delete[] m_pJumpTable;
    m_pJumpTable = nullptr;
    m_states = 0;
}

LONG CLexicalAnalyzer::CheckJumpTableRow(WORD from) const {
    if (!m_pJumpTable)
        return LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED;
    if (from >= m_states)
        return LEXICALANALYZER_E_INVALID_STATE;
    return 0;
}

LONG CLexicalAnalyzer::SetJumpEntry(WORD from, WORD to, DWORD flags, BYTE ch) {
    if (m_charset[ch] == kNoClass)
        return LEXICALANALYZER_E_INVALID_CHAR;
    // Reached only after CheckJumpTableRow succeeded, so the table exists and m_classes is the
    // numbering it was built with. An entry for state 3 with NO_CONSUME stores 0x10003.
    m_pJumpTable[static_cast<size_t>(from) * m_classes + m_charset[ch]] = to | flags;
    return 0;
}

LONG CLexicalAnalyzer::AppendJumpTable(WORD from, WORD to, DWORD flags) {
    LONG result = CheckJumpTableRow(from);
    if (result < 0)
        return result;
    // Sets a default for every class of the row; later per-character calls can overwrite single
    // entries.
    for (WORD cls = 0; cls < m_classes; ++cls)
        m_pJumpTable[static_cast<size_t>(from) * m_classes + cls] = to | flags;
    return 0;
}

LONG CLexicalAnalyzer::AppendJumpTable(WORD from, WORD to, DWORD flags, char ch) {
    LONG result = CheckJumpTableRow(from);
    return result < 0 ? result : SetJumpEntry(from, to, flags, static_cast<BYTE>(ch));
}

LONG CLexicalAnalyzer::AppendJumpTable(WORD from, WORD to, DWORD flags, char first, char last) {
    LONG result = CheckJumpTableRow(from);
    // Stops at the first byte outside the set, and earlier bytes of the range keep their new
    // entries.
    for (unsigned ch = static_cast<BYTE>(first); result >= 0 && ch <= static_cast<BYTE>(last); ++ch)
        result = SetJumpEntry(from, to, flags, static_cast<BYTE>(ch));
    return result;
}

LONG CLexicalAnalyzer::AppendJumpTable(WORD from, WORD to, DWORD flags, const char* chars) {
    if (!chars)
        return LEXICALANALYZER_E_NULL;
    LONG result = CheckJumpTableRow(from);
    for (; result >= 0 && *chars; ++chars)
        result = SetJumpEntry(from, to, flags, static_cast<BYTE>(*chars));
    return result;
}

LONG CLexicalAnalyzer::ValidateJumpTable() {
    WORD classes = GetCharsetSize();
    if (!classes)
        return LEXICALANALYZER_E_EMPTY_CHARSET;
    if (!m_pJumpTable)
        return LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED;
    size_t size = static_cast<size_t>(m_states) * classes;
    for (size_t i = 0; i < size; ++i) {
        if (m_pJumpTable[i] == 0x0000FFFF)
            return LEXICALANALYZER_E_INCOMPLETE_JUMP_TABLE;
    }

    // Depth-first marking from state 0 along the next-state fields of defined entries.
    std::vector<bool> reached(m_states, false);
    std::vector<WORD> pending{0};
    reached[0] = true;
    while (!pending.empty()) {
        WORD state = pending.back();
        pending.pop_back();
        for (WORD cls = 0; cls < classes; ++cls) {
            DWORD entry = m_pJumpTable[static_cast<size_t>(state) * classes + cls];
            if (entry == LEXICALANALYZER_JUMP_UNDEFINED)
                continue;
            // Only the low 16 bits name the target, so a STOP entry still counts as reaching its
            // target state.
            WORD next = static_cast<WORD>(entry & 0xFFFF);
            if (next >= m_states)
                return LEXICALANALYZER_E_INVALID_STATE;
            if (!reached[next]) {
                reached[next] = true;
                pending.push_back(next);
            }
        }
    }
    // Every state must be reachable from state 0, where Analyze starts.
    for (bool r : reached) {
        if (!r)
            return LEXICALANALYZER_E_UNREACHABLE_STATES;
    }
    return 0;
}

LONG CLexicalAnalyzer::Analyze(const char* text) {
    // The hook runs first, so its failure takes precedence over the argument checks below.
    LONG result = PreAnalyze();
    if (result < 0)
        return result;
    if (!text)
        return LEXICALANALYZER_E_NULL;
    WORD classes = GetCharsetSize();
    if (!classes)
        return LEXICALANALYZER_E_EMPTY_CHARSET;
    if (!m_pJumpTable)
        return LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED;

    size_t length = strlen(text);
    size_t position = 0;
    WORD state = 0;
    // A run of non-consuming transitions longer than the number of states repeats a state on the
    // same character: the table loops forever on this input.
    DWORD stalled = 0;
    while (position < length) {
        // A byte outside the set, like the bad-state returns below, ends the analysis without
        // PostAnalyze; only a hook failure or the end of the text reaches it.
        WORD cls = m_charset[static_cast<BYTE>(text[position])];
        if (cls == kNoClass)
            return LEXICALANALYZER_E_INVALID_CHAR;
        if (state >= m_states)
            return LEXICALANALYZER_E_INVALID_STATE;
        DWORD entry = m_pJumpTable[static_cast<size_t>(state) * classes + cls];
        if (entry == LEXICALANALYZER_JUMP_UNDEFINED)
            return LEXICALANALYZER_E_INVALID_STATE;
        // A STOP entry returns success at once, without calling OnStateChange or PostAnalyze, and
        // the rest of the text is left unread.
        if (entry & LEXICALANALYZER_JUMP_STOP)
            return 0;
        WORD next = static_cast<WORD>(entry & 0xFFFF);
        // The hook sees the current character on both kinds of transition; a non-consuming one
        // hands the same character to the next state as well.
        result = OnStateChange(state, next, text[position]);
        if (entry & LEXICALANALYZER_JUMP_NO_CONSUME) {
            // With 4 states, the fifth non-consuming step in a row becomes
            // LEXICALANALYZER_E_INVALID_STATE unless the hook already failed; any consuming step
            // resets the count.
            if (++stalled > m_states && result >= 0)
                result = LEXICALANALYZER_E_INVALID_STATE;
        } else {
            ++position;
            stalled = 0;
        }
        // On failure PostAnalyze still runs with success 0 and the state the step came from; its
        // own result is discarded in favour of this error.
        if (result < 0) {
            PostAnalyze(state, 0);
            return result;
        }
        state = next;
    }
    // At the end of the text PostAnalyze gets success 1 and the last state; a positive result from
    // it is reported as 0.
    result = PostAnalyze(state, 1);
    return result < 0 ? result : 0;
}

LONG CLexicalAnalyzer::CreateLexemeDesc(DWORD kind) {
    // Only one lexeme can be under construction: it must be handed to AddUnhandledLexeme, or freed
    // by DestroyLexemes, before the next is created.
    if (m_pUnhandledLexeme)
        return LEXICALANALYZER_E_LEXEME_PENDING;
    // The parentheses zero every field, so lpName starts null, which the delete[] calls in
    // AllocLexemeDescData and DestroyLexemeDesc accept.
    m_pUnhandledLexeme = new LEXEME_DESC();
    m_pUnhandledLexeme->dwKind = kind;
    return 0;
}

LONG CLexicalAnalyzer::AllocLexemeDescData(DWORD size, const BYTE* data) {
    if (!m_pUnhandledLexeme)
        return LEXICALANALYZER_E_NULL;
    // A name set earlier is replaced; dwValue receives size even when data is null and no name is
    // kept.
    delete[] m_pUnhandledLexeme->lpName;
    m_pUnhandledLexeme->lpName = nullptr;
    if (data) {
        m_pUnhandledLexeme->lpName = new char[size];
        memcpy(m_pUnhandledLexeme->lpName, data, size);
    }
    m_pUnhandledLexeme->dwValue = size;
    return 0;
}

LONG CLexicalAnalyzer::AddUnhandledLexeme() {
    if (!m_pUnhandledLexeme)
        return LEXICALANALYZER_E_NULL;
    // The list now owns the descriptor, and the pending slot is cleared so CreateLexemeDesc can
    // start the next one.
    m_lexemes.AddTail(m_pUnhandledLexeme);
    m_pUnhandledLexeme = nullptr;
    return 0;
}

void CLexicalAnalyzer::DestroyLexemeDesc(LEXEME_DESC* lexeme) {
    if (!lexeme)
        return;
    delete[] lexeme->lpName;
    delete lexeme;
}

void CLexicalAnalyzer::DestroyLexemes() {
    for (PTR_LIST_NODE* pos = m_lexemes.GetHead(); pos;)
        DestroyLexemeDesc(static_cast<LEXEME_DESC*>(m_lexemes.GetNext(pos)));
    m_lexemes.RemoveAll();
    DestroyLexemeDesc(m_pUnhandledLexeme);
    m_pUnhandledLexeme = nullptr;
    // The cursor pointed into nodes that are now gone, so it is cleared too.
    m_pCursor = nullptr;
}

LEXEME_DESC* CLexicalAnalyzer::DestroyThisLexeme() {
    if (!m_pCursor)
        return nullptr;
    PTR_LIST_NODE* node = m_pCursor;
    // The cursor moves to the following node before the current one is removed, so the call
    // returns the next lexeme.
    m_pCursor = node->pNext;
    DestroyLexemeDesc(static_cast<LEXEME_DESC*>(node->pData));
    m_lexemes.RemoveAt(node);
    return GetThisLexeme();
}

LEXEME_DESC* CLexicalAnalyzer::GetHeadLexeme() {
    m_pCursor = m_lexemes.GetHead();
    return GetThisLexeme();
}

LEXEME_DESC* CLexicalAnalyzer::GetTailLexeme() {
    m_pCursor = m_lexemes.GetTail();
    return GetThisLexeme();
}

LEXEME_DESC* CLexicalAnalyzer::GetNextLexeme() {
    // A null cursor stays null, so once past either end the stepping calls keep the cursor null
    // until GetHeadLexeme or GetTailLexeme resets it.
    if (m_pCursor)
        m_pCursor = m_pCursor->pNext;
    return GetThisLexeme();
}

LEXEME_DESC* CLexicalAnalyzer::GetPrevLexeme() {
    if (m_pCursor)
        m_pCursor = m_pCursor->pPrev;
    return GetThisLexeme();
}

LEXEME_DESC* CLexicalAnalyzer::GetThisLexeme() const {
    return static_cast<LEXEME_DESC*>(m_lexemes.GetAt(m_pCursor));
}

LEXEME_DESC* CLexicalAnalyzer::PeekLexeme(LONG offset) const {
    PTR_LIST_NODE* node = m_pCursor;
    // Follows pNext for a positive offset and pPrev for a negative one without moving the cursor:
    // offset 2 looks two lexemes ahead.
    for (; node && offset > 0; --offset)
        node = node->pNext;
    for (; node && offset < 0; ++offset)
        node = node->pPrev;
    return static_cast<LEXEME_DESC*>(m_lexemes.GetAt(node));
}

CStringLite CLexicalAnalyzer::GetErrName(LONG code) {
    static const char* const names[] = {
        "LEXICALANALYZER_E_CHAR_ALREADY_DEFINED",  "LEXICALANALYZER_E_NULL",
        "LEXICALANALYZER_E_EMPTY_CHARSET",         "LEXICALANALYZER_E_INVALID_STATE",
        "LEXICALANALYZER_E_INVALID_CHAR",          "LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED",
        "LEXICALANALYZER_E_INCOMPLETE_JUMP_TABLE", "LEXICALANALYZER_E_UNREACHABLE_STATES",
    };
    // The unsigned subtraction turns a code below the first into a huge index, which fails the
    // bound test just as a code past the table does; 0x80040203 gives index 3.
    DWORD index = static_cast<DWORD>(code) - 0x80040200u;
    return index < sizeof(names) / sizeof(names[0]) ? CStringLite(names[index]) : CStringLite("");
}
