/*
 * Tests CFormulaTranslator: Translate turns an infix formula into postfix form, which Format
 * shows, and Calc evaluates it, asking the variable provider for each name on every Calc. A result
 * is either an integer or a float; integer division truncates, and operators of equal priority
 * group from the right. Division or modulo by zero yields FLT_MAX, which then passes through
 * further arithmetic as a no-value marker. Errors come back as negative codes from Translate, from
 * the lexical analyzer it uses, or from Calc when a variable cannot be resolved, and a failed
 * Translate makes the next Calc fail the same way.
 */
#include "FormulaTranslator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <string>

namespace {

// FLT_MAX is the no-value result, produced here by a zero divisor and by a provider with no
// reading.
const float kNoValue = FLT_MAX;

class CMapProvider : public CFormulaTranslatorVariableProvider {
public:
    int GetVariableValue(const char* name, FORMULATRANSLATOR_VALUE_DESC* value) override {
        ++calls;
        auto it = values.find(name);
        // Returning 0 for an unknown name makes Calc fail with
        // FORMULATRANSLATOR_E_UNRESOLVED_VARIABLE.
        if (it == values.end())
            return 0;
        *value = it->second;
        return 1;
    }
    static FORMULATRANSLATOR_VALUE_DESC Int(LONG n) {
        FORMULATRANSLATOR_VALUE_DESC v{};
        v.dwType = FORMULATRANSLATOR_VALUE_TYPE_INT;
        v.nValue = n;
        return v;
    }
    static FORMULATRANSLATOR_VALUE_DESC Flt(float f) {
        FORMULATRANSLATOR_VALUE_DESC v{};
        v.dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
        v.fValue = f;
        return v;
    }
    std::map<std::string, FORMULATRANSLATOR_VALUE_DESC> values;
    int calls = 0;
};

struct Result {
    LONG code;
    bool isFlt;
    float flt;
    LONG integer;
};

Result Evaluate(const char* formula, CFormulaTranslatorVariableProvider* provider = nullptr) {
    CFormulaTranslator translator;
    translator.SetVariableProvider(provider);
    LONG code = translator.Translate(formula);
    // Calc runs only after a successful Translate, so a parse error reaches the caller as is; the
    // value accessors are read either way.
    if (code >= 0)
        code = translator.Calc();
    return {code, translator.IsFltValue() != 0, translator.GetFltValue(), translator.GetIntValue()};
}

uint32_t Bits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

} // namespace

TEST(FormulaTranslator, IntegerResults) {
    // By right grouping, 8/4/2 is 8/(4/2) = 4 and 2^3^2 is 2^9 = 512. 2^-1 gives 0 in integers.
    // -7/2 = -3 truncates toward zero and -7%3 = -1 takes the sign of the dividend. round moves
    // halves away from zero, so -2.5 gives -3. A trailing dot, as in 1., still reads as an
    // integer.
    struct Case {
        const char* formula;
        LONG value;
    } cases[] = {
        {"8-3-2", 7}, // equal priorities group from the right
        {"8/4/2", 4},
        {"2^3^2", 512},
        {"2*(3+4)", 14},
        {"2*3+4", 10},
        {"2+3*4", 14},
        {"-2^2", 4}, // the unary minus binds tighter than ^
        {"2^-1", 0},
        {"2*-3", -6},
        {"--3", 3},
        {"1--3", 4},
        {"7/2", 3},
        {"-7/2", -3},
        {"-7%3", -1},
        {"max(2,5)", 5},
        {"MIN(1,2)", 1},
        {"Max(min(4, 9), 3)", 4},
        {"floor(2.7)", 2},
        {"ceil(2.1)", 3},
        {"ceil(-2.7)", -2},
        {"int(3.9)", 3},
        {"int(-3.9)", -3},
        {"round(-2.5)", -3},
        {"round(2.5)", 3},
        {"round(2.4)", 2},
        {"round(7)", 7},
        {"1.", 1},
        {"2147483647+1", static_cast<LONG>(0x80000000)}, // wraps
        {"  \t42 ", 42},
        {"", 0}, // an empty formula reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Result r = Evaluate(c.formula);
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.isFlt);
        EXPECT_EQ(r.integer, c.value);
        // An integer result can also be read through GetFltValue, converted to float.
        EXPECT_EQ(r.flt, static_cast<float>(c.value));
    }
}

TEST(FormulaTranslator, FloatResultsAndTheNoValueMarker) {
    // 7.5%2 gives 1.0, not 1.5, and 5%0.5 hits the zero-divisor case, so % works on operands
    // truncated to integers while the result stays float. The marker survives *0 and ^0. max keeps
    // it and min drops it, since FLT_MAX is larger than any reading.
    struct Case {
        const char* formula;
        float value;
    } cases[] = {
        {"7/2.0", 3.5f},       {".5", 0.5f},
        {"min(3, 2.5)", 2.5f}, {"flt(3)/2", 1.5f},
        {"-.5", -0.5f},        {"7.5%2", 1.0f},
        {"2.0^3", 8.0f},       {"1/0", kNoValue},
        {"7%0", kNoValue},     {"1.5/0", kNoValue},
        {"5%0.5", kNoValue},   {"1/0+1", kNoValue},
        {"1/0*0", kNoValue},   {"-(1/0)", kNoValue},
        {"(1/0)^0", kNoValue}, {"max(1/0, 2)", kNoValue},
        {"min(1/0, 2)", 2.0f}, {"int(1/0)", static_cast<float>(static_cast<LONG>(0x80000000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Result r = Evaluate(c.formula);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.flt, c.value);
    }
    Result r = Evaluate("1/0");
    EXPECT_TRUE(r.isFlt);
    // Comparing the bits proves the result is exactly FLT_MAX, 0x7F7FFFFF, and not infinity.
    EXPECT_EQ(Bits(r.flt), 0x7F7FFFFFu);
    // GetIntValue converts a float result, 3.5 giving 3.
    EXPECT_EQ(Evaluate("7/2.0").integer, 3);
    EXPECT_EQ(Evaluate("-7/2.0").integer, -3); // truncated toward zero
}

TEST(FormulaTranslator, VariablesComeFromTheProviderOnEveryCalc) {
    CMapProvider provider;
    provider.values["x"] = CMapProvider::Int(10);
    provider.values["y"] = CMapProvider::Flt(3.0f);
    provider.values["GPU temp 1"] = CMapProvider::Int(60);

    CFormulaTranslator translator;
    // Translate needs no provider because names are resolved only when Calc runs: x = 10 gives
    // 10*1.8+32 = 50, and x = 100 later gives 212.
    ASSERT_EQ(translator.Translate("x*1.8+32"), 0);
    EXPECT_EQ(translator.Calc(), FORMULATRANSLATOR_E_UNRESOLVED_VARIABLE); // no provider yet
    translator.SetVariableProvider(&provider);
    ASSERT_EQ(translator.Calc(), 0);
    EXPECT_TRUE(translator.IsFltValue());
    EXPECT_EQ(translator.GetFltValue(), 50.0f);
    provider.values["x"] = CMapProvider::Int(100);
    ASSERT_EQ(translator.Calc(), 0);
    EXPECT_EQ(translator.GetFltValue(), 212.0f);
    provider.values.erase("x");
    EXPECT_EQ(translator.Calc(), FORMULATRANSLATOR_E_UNRESOLVED_VARIABLE);

    // A quoted name may contain blanks: 60 - 3.0 = 57. int(y) turns the float 3 into an integer,
    // so the product 6 is an integer result.
    ASSERT_EQ(translator.Translate("\"GPU temp 1\" - y"), 0);
    ASSERT_EQ(translator.Calc(), 0);
    EXPECT_EQ(translator.GetFltValue(), 57.0f);
    EXPECT_EQ(Evaluate("max(y, 2)", &provider).flt, 3.0f);
    Result viaInt = Evaluate("int(y)*2", &provider);
    EXPECT_FALSE(viaInt.isFlt);
    EXPECT_EQ(viaInt.integer, 6);

    provider.values["x"] = CMapProvider::Flt(kNoValue); // a source without a reading
    EXPECT_EQ(Evaluate("x*1.8+32", &provider).flt, kNoValue);
    EXPECT_EQ(Evaluate("(x-32)*5/9", &provider).flt, kNoValue);
}

TEST(FormulaTranslator, Errors) {
    CMapProvider provider;
    provider.values["x"] = CMapProvider::Int(1);
    // Commas are accepted only between function arguments; outside a call, even inside brackets,
    // they report an unclosed bracket. There is no unary plus, min and max need two arguments, int
    // takes one, and the malformed numbers report the generic -1.
    struct Case {
        const char* formula;
        LONG code;
    } cases[] = {
        {"(1+2", FORMULATRANSLATOR_E_UNCLOSED_BRACKET},
        {"max(1,2", FORMULATRANSLATOR_E_UNCLOSED_BRACKET},
        {"1,2", FORMULATRANSLATOR_E_UNCLOSED_BRACKET},
        {"(1,2)", FORMULATRANSLATOR_E_UNCLOSED_BRACKET},
        {"1+2)", FORMULATRANSLATOR_E_UNEXPECTED_CLOSE_BRACKET},
        {")", FORMULATRANSLATOR_E_UNEXPECTED_CLOSE_BRACKET},
        {"1 2", FORMULATRANSLATOR_E_EXTRA_OPERAND},
        {"max(1,2)3", FORMULATRANSLATOR_E_EXTRA_OPERAND},
        {"+5", FORMULATRANSLATOR_E_MISSING_OPERAND},
        {"1+", FORMULATRANSLATOR_E_MISSING_OPERAND},
        {"-", FORMULATRANSLATOR_E_MISSING_OPERAND},
        {"min(1)", FORMULATRANSLATOR_E_MISSING_OPERAND},
        {"max()", FORMULATRANSLATOR_E_MISSING_OPERAND},
        {"max(,)", FORMULATRANSLATOR_E_MISSING_OPERAND},
        {"int(1,2)", FORMULATRANSLATOR_E_TOO_MANY_ARGUMENTS},
        {"foo(1)", FORMULATRANSLATOR_E_UNDEFINED_FUNCTION},
        {"\"min\"(1,2)", 0}, // a quoted name followed by '(' is a function too
        {"y+1", FORMULATRANSLATOR_E_UNRESOLVED_VARIABLE},
        {"\"x", FORMULATRANSLATOR_E_UNTERMINATED_NAME},
        {"\"x-1\"", LEXICALANALYZER_E_INVALID_STATE}, // quoted names hold letters, digits, blanks
        {"x_1", LEXICALANALYZER_E_INVALID_CHAR},
        {"1#", LEXICALANALYZER_E_INVALID_CHAR},
        {"1.+2", -1},
        {".", -1},
        {"1..2", -1},
        {"2147483648", -1}, // beyond the signed 32-bit range
        {"2147483647", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Evaluate(c.formula, &provider).code, c.code);
    }
}

TEST(FormulaTranslator, CalcAfterAFailedTranslateFails) {
    CFormulaTranslator translator;
    ASSERT_EQ(translator.Translate("1+1"), 0);
    ASSERT_EQ(translator.Calc(), 0);
    // The failed Translate discards the previous formula: Calc repeats the error, and neither
    // value type is set until a new Translate succeeds.
    EXPECT_EQ(translator.Translate("x_1"), LEXICALANALYZER_E_INVALID_CHAR);
    EXPECT_EQ(translator.Calc(), LEXICALANALYZER_E_INVALID_CHAR);
    EXPECT_FALSE(translator.IsIntValue());
    EXPECT_FALSE(translator.IsFltValue());
    EXPECT_EQ(translator.GetIntValue(), 0);
    ASSERT_EQ(translator.Translate("2*3"), 0);
    ASSERT_EQ(translator.Calc(), 0);
    EXPECT_EQ(translator.GetIntValue(), 6);
}

TEST(FormulaTranslator, FormatShowsThePostfixOrder) {
    // Postfix tokens are separated by blanks. A unary minus is written -@1 and a function call as
    // name@count, float constants appear with six decimals, and quoted names lose their quotes.
    // -x^2 puts the negation before the power, matching -2^2 = 4.
    struct Case {
        const char *formula, *postfix;
    } cases[] = {
        {"x*2-1", "x 2 * 1 -"},
        {"8-3-2", "8 3 2 - -"},
        {"-x^2", "x -@1 2 ^"},
        {"max(a, b*2)/2", "a b 2 * max@2 2 /"},
        {"round(.5)", "0.500000 round@1"},
        {"\"a b\"+1", "a b 1 +"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CFormulaTranslator translator;
        ASSERT_EQ(translator.Translate(c.formula), 0) << c.formula;
        EXPECT_STREQ(translator.Format(), c.postfix) << c.formula;
    }
}
