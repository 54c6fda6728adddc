/*
 * Tests CLexicalAnalyzer, a table-driven scanner. AppendCharset defines the accepted characters,
 * InitJumpTable sizes a table of states, and AppendJumpTable fills its entries. Analyze walks the
 * text, calling PreAnalyze once, OnStateChange for each transition, and PostAnalyze at the end of
 * the text or after a hook error. A stop entry ends the scan early, and a no-consume entry moves
 * to its state while keeping the current character. The analyzer also keeps a list of lexemes with
 * a cursor and one pending lexeme under construction, and CFormulaLexicalAnalyzer comes with a
 * preset table that sorts formula text into operation, function, variable and constant lexemes.
 */
#include "LexicalAnalyzer.h"
#include "FormulaLexicalAnalyzer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records every hook call as text, so a test sees exactly what the scanner drove.
class CRecordingAnalyzer : public CLexicalAnalyzer {
public:
    LONG PreAnalyze() override {
        log += "pre;";
        return 0;
    }
    LONG OnStateChange(WORD from, WORD to, char ch) override {
        log += std::to_string(from) + ">" + std::to_string(to) + ":" + ch + ";";
        // A '!' makes the hook fail with -7, which Analyze must return unchanged.
        return ch == '!' ? -7 : 0;
    }
    LONG PostAnalyze(WORD lastState, int success) override {
        log += "post" + std::to_string(lastState) + "," + std::to_string(success) + ";";
        return 0;
    }
    std::string log;
};

// Two states over "ab!.": 'a' moves to state 1, anything in state 1 returns to 0 without being
// consumed, '.' stops.
void Configure(CRecordingAnalyzer& a) {
    // The charset comes first, since InitJumpTable fails on an empty charset.
    ASSERT_EQ(a.AppendCharset("ab!."), 0);
    ASSERT_EQ(a.InitJumpTable(2), 0);
    // An entry without a character covers every character of its state; the entries for 'a' and
    // '.' that follow replace it for those characters.
    a.AppendJumpTable(0, 0, 0);
    a.AppendJumpTable(0, 1, 0, 'a');
    a.AppendJumpTable(0, 0, LEXICALANALYZER_JUMP_STOP, '.');
    a.AppendJumpTable(1, 0, LEXICALANALYZER_JUMP_NO_CONSUME);
}

} // namespace

TEST(LexicalAnalyzer, ScanDrivesTheHooks) {
    CRecordingAnalyzer a;
    Configure(a);
    EXPECT_EQ(a.ValidateJumpTable(), 0);
    EXPECT_EQ(a.Analyze("ab"), 0);
    // Trace: 'a' takes 0 to 1. In state 1, 'b' returns to 0 without being consumed, so it is read
    // again as 0 to 0. At the end, PostAnalyze gets state 0 and success 1.
    EXPECT_EQ(a.log, "pre;0>1:a;1>0:b;0>0:b;post0,1;");

    a.log.clear();
    EXPECT_EQ(a.Analyze("b.a"), 0); // the stop entry ends without PostAnalyze
    // Nothing is logged for '.', and the 'a' after it is never read.
    EXPECT_EQ(a.log, "pre;0>0:b;");

    a.log.clear();
    EXPECT_EQ(a.Analyze("a!b"), -7); // a hook error ends the scan with PostAnalyze(state, 0)
    // PostAnalyze receives state 1, the state before the failed transition.
    EXPECT_EQ(a.log, "pre;0>1:a;1>0:!;post1,0;");

    a.log.clear();
    // 'x' is outside the charset: the scan fails with no hook call for it, and PostAnalyze is
    // skipped.
    EXPECT_EQ(a.Analyze("bx"), LEXICALANALYZER_E_INVALID_CHAR);
    EXPECT_EQ(a.log, "pre;0>0:b;");
    EXPECT_EQ(a.Analyze(nullptr), LEXICALANALYZER_E_NULL);
    EXPECT_EQ(a.Analyze(""), 0);
}

TEST(LexicalAnalyzer, TableErrors) {
    CRecordingAnalyzer a;
    EXPECT_EQ(a.InitJumpTable(2), LEXICALANALYZER_E_EMPTY_CHARSET);
    EXPECT_EQ(a.ValidateJumpTable(), LEXICALANALYZER_E_EMPTY_CHARSET);
    EXPECT_EQ(a.Analyze("a"), LEXICALANALYZER_E_EMPTY_CHARSET);
    EXPECT_EQ(a.AppendCharset(nullptr), LEXICALANALYZER_E_NULL);
    // The range form adds 'a' through 'c', three characters.
    a.AppendCharset('a', 'c');
    EXPECT_EQ(a.GetCharsetSize(), 3);
    EXPECT_EQ(a.AppendCharset("cd"), LEXICALANALYZER_E_CHAR_ALREADY_DEFINED);
    EXPECT_EQ(a.GetCharsetSize(), 4); // 'd' was still added
    // Zero states is rejected and leaves no table, so validation and scans report the table as
    // uninitialized.
    EXPECT_EQ(a.InitJumpTable(0), LEXICALANALYZER_E_NULL);
    EXPECT_EQ(a.ValidateJumpTable(), LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED);
    EXPECT_EQ(a.Analyze("a"), LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED);

    ASSERT_EQ(a.InitJumpTable(3), 0);
    // Three states are numbered 0 to 2, and 'z' is not in the charset.
    EXPECT_EQ(a.AppendJumpTable(3, 0, 0), LEXICALANALYZER_E_INVALID_STATE);
    EXPECT_EQ(a.AppendJumpTable(0, 0, 0, 'z'), LEXICALANALYZER_E_INVALID_CHAR);
    a.AppendJumpTable(0, 1, 0);
    a.AppendJumpTable(1, 0, 0);
    // No transition leads to state 2 yet.
    EXPECT_EQ(a.ValidateJumpTable(), LEXICALANALYZER_E_UNREACHABLE_STATES);
    a.AppendJumpTable(1, 2, 0, 'b');
    EXPECT_EQ(a.ValidateJumpTable(), 0); // undefined entries (state 2) are allowed
    EXPECT_EQ(a.Analyze("ab"), 0);
    // 'b' leads to state 2, which has no entry for 'c', so the scan fails there.
    EXPECT_EQ(a.Analyze("abc"), LEXICALANALYZER_E_INVALID_STATE);
    a.AppendJumpTable(2, 0xFFFF, 0, 'a');
    EXPECT_EQ(a.ValidateJumpTable(), LEXICALANALYZER_E_INCOMPLETE_JUMP_TABLE);

    // Adding a character renumbers the classes and drops the table.
    a.AppendCharset('0');
    EXPECT_EQ(a.Analyze("a"), LEXICALANALYZER_E_JUMP_TABLE_NOT_INITIALIZED);
    a.UninitCharset();
    EXPECT_EQ(a.GetCharsetSize(), 0);
}

TEST(LexicalAnalyzer, NonConsumingLoopIsAnErrorNotAHang) {
    CRecordingAnalyzer a;
    a.AppendCharset('a');
    ASSERT_EQ(a.InitJumpTable(2), 0);
    // States 0 and 1 hand 'a' back and forth without consuming it; Analyze must detect this and
    // fail instead of looping.
    a.AppendJumpTable(0, 1, LEXICALANALYZER_JUMP_NO_CONSUME);
    a.AppendJumpTable(1, 0, LEXICALANALYZER_JUMP_NO_CONSUME);
    EXPECT_EQ(a.Analyze("a"), LEXICALANALYZER_E_INVALID_STATE);
}

TEST(LexicalAnalyzer, LexemeListAndCursor) {
    CRecordingAnalyzer a;
    EXPECT_EQ(a.GetHeadLexeme(), nullptr);
    // With no pending lexeme there is nothing to add.
    EXPECT_EQ(a.AddUnhandledLexeme(), LEXICALANALYZER_E_NULL);
    for (DWORD kind = 0; kind < 4; ++kind) {
        ASSERT_EQ(a.CreateLexemeDesc(kind), 0);
        EXPECT_EQ(a.CreateLexemeDesc(9), LEXICALANALYZER_E_LEXEME_PENDING);
        const char name[] = "nm";
        ASSERT_EQ(a.AllocLexemeDescData(sizeof(name), reinterpret_cast<const BYTE*>(name)), 0);
        // The pending lexeme records the data size: 3 bytes for "nm" and its zero.
        EXPECT_EQ(a.GetUnhandledLexeme()->dwValue, 3u);
        ASSERT_EQ(a.AddUnhandledLexeme(), 0);
        EXPECT_EQ(a.GetUnhandledLexeme(), nullptr);
    }
    EXPECT_EQ(a.GetHeadLexeme()->dwKind, 0u);
    EXPECT_STREQ(a.GetHeadLexeme()->lpName, "nm");
    EXPECT_EQ(a.PeekLexeme(2)->dwKind, 2u);
    EXPECT_EQ(a.PeekLexeme(4), nullptr);
    EXPECT_EQ(a.PeekLexeme(-1), nullptr);
    EXPECT_EQ(a.GetNextLexeme()->dwKind, 1u);
    // Destroying the cursor's lexeme, kind 1, returns the next one, kind 2, and makes it current;
    // the previous one is then kind 0, so kind 1 was unlinked.
    EXPECT_EQ(a.DestroyThisLexeme()->dwKind, 2u); // the cursor moves on
    EXPECT_EQ(a.GetPrevLexeme()->dwKind, 0u);
    EXPECT_EQ(a.GetTailLexeme()->dwKind, 3u);
    // Destroying the tail returns null because no lexeme follows it.
    EXPECT_EQ(a.DestroyThisLexeme(), nullptr);
    EXPECT_EQ(a.GetNextLexeme(), nullptr);
    EXPECT_EQ(a.GetTailLexeme()->dwKind, 2u);
    a.CreateLexemeDesc(5); // an open lexeme is freed with the list
    a.DestroyLexemes();
    EXPECT_EQ(a.GetHeadLexeme(), nullptr);
    EXPECT_EQ(a.GetUnhandledLexeme(), nullptr);
}

TEST(LexicalAnalyzer, ErrorNames) {
    EXPECT_STREQ(CLexicalAnalyzer::GetErrName(LEXICALANALYZER_E_CHAR_ALREADY_DEFINED),
                 "LEXICALANALYZER_E_CHAR_ALREADY_DEFINED");
    EXPECT_STREQ(CLexicalAnalyzer::GetErrName(LEXICALANALYZER_E_INVALID_CHAR), "LEXICALANALYZER_E_INVALID_CHAR");
    EXPECT_STREQ(CLexicalAnalyzer::GetErrName(LEXICALANALYZER_E_UNREACHABLE_STATES),
                 "LEXICALANALYZER_E_UNREACHABLE_STATES");
    // LEXEME_PENDING, 0 and -1 give an empty string rather than a name.
    EXPECT_STREQ(CLexicalAnalyzer::GetErrName(LEXICALANALYZER_E_LEXEME_PENDING), "");
    EXPECT_STREQ(CLexicalAnalyzer::GetErrName(0), "");
    EXPECT_STREQ(CLexicalAnalyzer::GetErrName(-1), "");
}

TEST(FormulaLexicalAnalyzer, TableIsValidAndLexemesAreClassified) {
    CFormulaLexicalAnalyzer a;
    EXPECT_EQ(a.ValidateJumpTable(), 0);
    // The leading minus carries counter 1, marking it unary, while the later minus has 0. A name
    // followed by '(' becomes a function, and quotes are dropped from "a b". 1e5 splits into the
    // integer 1 and the variable e5, so exponent notation is not read.
    ASSERT_EQ(a.Analyze("-f(x, 2.5) - \"a b\"*1e5"), 0);
    struct Expected {
        DWORD kind;
        const char* text; // operator character or name
        DWORD counter;
    } expected[] = {
        {LEXEME_KIND_OPERATION, "-", 1},     {LEXEME_KIND_FN, "f", 0},
        {LEXEME_KIND_OPERATION, "(", 0},     {LEXEME_KIND_VAR, "x", 0},
        {LEXEME_KIND_OPERATION, ",", 0},     {LEXEME_KIND_CONST_FLT, nullptr, 0},
        {LEXEME_KIND_OPERATION, ")", 0},     {LEXEME_KIND_OPERATION, "-", 0},
        {LEXEME_KIND_VAR, "a b", 0},         {LEXEME_KIND_OPERATION, "*", 0},
        {LEXEME_KIND_CONST_INT, nullptr, 0}, {LEXEME_KIND_VAR, "e5", 0},
    };
    LEXEME_DESC* lexeme = a.GetHeadLexeme();
    for (const Expected& e : expected) {
        ASSERT_NE(lexeme, nullptr);
        EXPECT_EQ(lexeme->dwKind, e.kind);
        EXPECT_EQ(lexeme->dwCounter, e.counter);
        if (e.kind == LEXEME_KIND_OPERATION) {
            // Operation lexemes hold their character in dwValue rather than a name.
            EXPECT_EQ(lexeme->dwValue, static_cast<DWORD>(e.text[0]));
        } else if (e.text) {
            EXPECT_STREQ(lexeme->lpName, e.text);
        }
        lexeme = a.GetNextLexeme();
    }
    EXPECT_EQ(lexeme, nullptr);
    LEXEME_DESC* head = a.GetHeadLexeme();
    EXPECT_TRUE(CFormulaLexicalAnalyzer::IsOperationLexeme(head));
    EXPECT_FALSE(CFormulaLexicalAnalyzer::IsConstLexeme(head));
    EXPECT_TRUE(CFormulaLexicalAnalyzer::IsConstFltLexeme(a.PeekLexeme(5)));
    EXPECT_EQ(a.PeekLexeme(5)->fValue, 2.5f);
    // Index 10 is the integer constant split from 1e5.
    EXPECT_EQ(a.PeekLexeme(10)->nValue, 1);
    EXPECT_FALSE(CFormulaLexicalAnalyzer::IsVarLexeme(nullptr));
    EXPECT_FALSE(CFormulaLexicalAnalyzer::IsOperationCommaLexeme(nullptr));
}
