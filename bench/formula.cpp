// Translate (once per formula change) and Calc (every monitoring period per source).
#include "FormulaTranslator.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

class CBenchProvider : public CFormulaTranslatorVariableProvider {
public:
    // Names starting with 'y' give the float 37.5, and any other name gives its first character's
    // code as an integer, so "x" reads 120. Every lookup reports success.
    int GetVariableValue(const char* name, FORMULATRANSLATOR_VALUE_DESC* value) override {
        if (name[0] == 'y') {
            value->dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
            value->fValue = 37.5f;
        } else {
            value->dwType = FORMULATRANSLATOR_VALUE_TYPE_INT;
            value->nValue = static_cast<LONG>(name[0]);
        }
        return 1;
    }
};

// 20 operators over 20 variables.
const char kLong[] = "a+b*c-d/e+f*g-h%i+j^2-k*l+m/n-o*p+q-r*s+t";
// The four indices match DenseRange(0, 3) below, so each formula gets its own Translate and Calc
// run.
const char* const kFormulas[] = {"x*1.8+32", "(x-32)*5/9", "max(x,y)/2", kLong};

void BM_Translate(benchmark::State& state) {
    const char* formula = kFormulas[state.range(0)];
    CFormulaTranslator translator;
    for (auto _ : state)
        benchmark::DoNotOptimize(translator.Translate(formula));
    state.SetLabel(formula);
}

void BM_Calc(benchmark::State& state) {
    const char* formula = kFormulas[state.range(0)];
    CBenchProvider provider;
    CFormulaTranslator translator;
    translator.SetVariableProvider(&provider);
    // Translated and evaluated once before timing, so a formula that fails is skipped and the loop
    // measures only Calc and reading the result.
    if (translator.Translate(formula) < 0 || translator.Calc() < 0) {
        state.SkipWithError("formula does not evaluate");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(translator.Calc());
        benchmark::DoNotOptimize(translator.GetFltValue());
    }
    state.SetLabel(formula);
}

} // namespace

BENCHMARK(BM_Translate)->DenseRange(0, 3);
BENCHMARK(BM_Calc)->DenseRange(0, 3);
