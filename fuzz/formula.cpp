// Translate then Calc of arbitrary formulas with a provider that knows a few names (one of them
// without a value). Calc must be repeatable and every result readable.
#include "FormulaTranslator.h"

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Knows four names and returns 0 for any other, so formulas also reach the unknown-variable path.
class CFuzzProvider : public CFormulaTranslatorVariableProvider {
public:
    int GetVariableValue(const char* name, FORMULATRANSLATOR_VALUE_DESC* value) override {
        if (!strcmp(name, "x")) {
            value->dwType = FORMULATRANSLATOR_VALUE_TYPE_INT;
            // The most negative 32-bit int, written as -2147483647 - 1 because 2147483648 does not
            // fit an int literal.
            value->nValue = -2147483647 - 1;
        } else if (!strcmp(name, "y")) {
            value->dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
            value->fValue = 2.5f;
        } else if (!strcmp(name, "none")) {
            value->dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
            // "none" is known but reports FLT_MAX as its value.
            value->fValue = FLT_MAX;
        } else if (!strcmp(name, "GPU temp")) {
            value->dwType = FORMULATRANSLATOR_VALUE_TYPE_INT;
            value->nValue = 65;
        } else {
            return 0;
        }
        return 1;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string formula(reinterpret_cast<const char*>(data), size);
    CFuzzProvider provider;
    CFormulaTranslator translator;
    translator.SetVariableProvider(&provider);
    LONG translated = translator.Translate(formula.c_str());
    CStringLite postfix = translator.Format();
    LONG first = translator.Calc();
    FLOAT flt = translator.GetFltValue();
    LONG integer = translator.GetIntValue();
    BOOL isFlt = translator.IsFltValue();
    // A failed translation must make Calc return the same negative code, not evaluate anything.
    if (translated < 0 && first != translated)
        abort();
    LONG second = translator.Calc();
    // A second Calc over the same translation must repeat the result code, the value type and the
    // integer value.
    if (second != first || translator.IsFltValue() != isFlt || translator.GetIntValue() != integer)
        abort();
    FLOAT again = translator.GetFltValue();
    // The floats are compared bytewise because a NaN never equals itself under ==, so a NaN that
    // repeats exactly would otherwise abort; memcmp also tells -0 from +0.
    if (memcmp(&again, &flt, sizeof(flt)) != 0)
        abort();
    translator.DestroyOperandsStack();
    (void)postfix;
    return 0;
}
