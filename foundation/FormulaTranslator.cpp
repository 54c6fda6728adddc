/*
 * Compiles a formula into postfix order and evaluates it. Translate runs the lexical analysis,
 * then a shunting-yard pass that uses dwOrder twice: while an operator waits on the stack it holds
 * its priority, and once emitted it holds its output position; brackets and commas are then
 * deleted and the list sorted by dwOrder into postfix. Calc walks that list with a stack of
 * heap-allocated values, resolving names through m_pVariableProvider, and leaves the result on top
 * for the Get and Is accessors. Integer arithmetic wraps at 32 bits, and division by zero yields
 * the float FLT_MAX, which float operations carry along.
 */
#include "FormulaTranslator.h"

#include "NoCase.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Result of a division or remainder by zero; float operations return it again whenever an operand
// equals it.
const FLOAT kNoValue = FLT_MAX;
const LONG kIntMin = static_cast<LONG>(0x80000000);

using VALUE = FORMULATRANSLATOR_VALUE_DESC;

// Priorities of the operator stack; -1 for an operation without one.
const DWORD kPriorityOpen = 0; // '(' and function names

// Unary minus ranks above '^', so -2^2 evaluates as (-2)^2 = 4.
int Priority(const LEXEME_DESC* lexeme) {
    switch (lexeme->dwValue) {
    case ')':
        return 1;
    case '+':
        return 2;
    case '-':
        return lexeme->dwCounter ? 5 : 2;
    case '*':
    case '/':
    case '%':
        return 3;
    case '^':
        return 4;
    default:
        return -1;
    }
}

// Truncation toward zero; values outside the 32-bit range (and NaN) give -2147483648, as the
// processor's conversion does, instead of undefined behaviour.
LONG TruncToInt(FLOAT f) {
    // E.g. 3.9 gives 3, -3.9 gives -3, and 3e9 or NaN gives -2147483648.
    if (f >= -2147483648.0f && f < 2147483648.0f)
        return static_cast<LONG>(f);
    return kIntMin;
}

bool IsInt(const VALUE& v) {
    // Anything not tagged float counts as an integer.
    return v.dwType != FORMULATRANSLATOR_VALUE_TYPE_FLT;
}
FLOAT AsFlt(const VALUE& v) {
    return IsInt(v) ? static_cast<FLOAT>(v.nValue) : v.fValue;
}

VALUE MakeInt(LONG n) {
    VALUE v;
    v.dwType = FORMULATRANSLATOR_VALUE_TYPE_INT;
    v.nValue = n;
    return v;
}

VALUE MakeFlt(FLOAT f) {
    VALUE v;
    v.dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
    v.fValue = f;
    return v;
}

LONG WrapInt(uint32_t u) {
    return static_cast<LONG>(u);
}

bool CalcBinary(DWORD op, const VALUE& a, const VALUE& b, VALUE& result) {
    if (IsInt(a) && IsInt(b)) {
        // Sums, differences and products are formed in unsigned 32 bits and reinterpreted, so
        // 2147483647 + 1 gives -2147483648 without signed overflow.
        uint32_t ua = static_cast<uint32_t>(a.nValue), ub = static_cast<uint32_t>(b.nValue);
        switch (op) {
        case '+':
            result = MakeInt(WrapInt(ua + ub));
            return true;
        case '-':
            result = MakeInt(WrapInt(ua - ub));
            return true;
        case '*':
            result = MakeInt(WrapInt(ua * ub));
            return true;
        case '/':
            // An integer division by zero switches the result to the float FLT_MAX instead of
            // failing; 7 / 2 truncates to 3.
            if (!b.nValue)
                result = MakeFlt(kNoValue);
            else if (a.nValue == kIntMin && b.nValue == -1)
                result = MakeInt(kIntMin); // the quotient wraps like the other operations
            else
                result = MakeInt(a.nValue / b.nValue);
            return true;
        case '%':
            // A divisor of -1 always leaves remainder 0 without evaluating -2147483648 % -1, which
            // can trap on common processors.
            if (!b.nValue)
                result = MakeFlt(kNoValue);
            else if (b.nValue == -1)
                result = MakeInt(0);
            else
                result = MakeInt(a.nValue % b.nValue);
            return true;
        case '^':
            // Integer powers go through powf and are truncated: 2^-1 gives 0 and 2^31 gives
            // -2147483648.
            result = MakeInt(TruncToInt(powf(static_cast<FLOAT>(a.nValue), static_cast<FLOAT>(b.nValue))));
            return true;
        }
        return false;
    }

    // Any float operand makes the whole operation float, e.g. 1 + 0.5 is 1.5.
    FLOAT fa = AsFlt(a), fb = AsFlt(b);
    bool noValue = fa == kNoValue || fb == kNoValue;
    switch (op) {
    case '+':
        result = MakeFlt(noValue ? kNoValue : fa + fb);
        return true;
    case '-':
        result = MakeFlt(noValue ? kNoValue : fa - fb);
        return true;
    case '*':
        result = MakeFlt(noValue ? kNoValue : fa * fb);
        return true;
    case '/':
        result = MakeFlt(noValue || fb == 0 ? kNoValue : fa / fb);
        return true;
    case '%': {
        // Float remainders truncate both sides first and return a float: 7.9 % 2.5 is 7 % 2 = 1.0,
        // and a divisor such as 0.5 that truncates to 0 yields FLT_MAX.
        LONG ia = TruncToInt(fa), ib = TruncToInt(fb);
        if (noValue || fb == 0 || !ib)
            result = MakeFlt(kNoValue);
        else
            result = MakeFlt(static_cast<FLOAT>(ib == -1 ? 0 : ia % ib));
        return true;
    }
    case '^':
        result = MakeFlt(noValue ? kNoValue : powf(fa, fb));
        return true;
    }
    return false;
}

// Integer negation wraps like the binary operations, so -(-2147483648) stays -2147483648; FLT_MAX
// stays FLT_MAX.
VALUE Negate(const VALUE& a) {
    if (IsInt(a))
        return MakeInt(WrapInt(0u - static_cast<uint32_t>(a.nValue)));
    return MakeFlt(a.fValue == kNoValue ? kNoValue : -a.fValue);
}

enum FUNCTION { FN_MIN, FN_MAX, FN_INT, FN_FLT, FN_CEIL, FN_FLOOR, FN_ROUND };

struct FUNCTION_DESC {
    const char* name;
    DWORD operands;
    FUNCTION function;
};

// Names are matched without regard to case, and operands is the exact argument count Calc
// requires.
const FUNCTION_DESC kFunctions[] = {
    {"min", 2, FN_MIN},   {"max", 2, FN_MAX},     {"int", 1, FN_INT},     {"flt", 1, FN_FLT},
    {"ceil", 1, FN_CEIL}, {"floor", 1, FN_FLOOR}, {"round", 1, FN_ROUND},
};

const FUNCTION_DESC* FindFunction(const char* name) {
    if (!name)
        return nullptr;
    for (const FUNCTION_DESC& desc : kFunctions) {
        if (!StrCompareNoCase(desc.name, name))
            return &desc;
    }
    return nullptr;
}

VALUE CalcFunction(FUNCTION function, const VALUE& a, const VALUE& b) {
    switch (function) {
    case FN_MIN:
        if (IsInt(a) && IsInt(b))
            return MakeInt(a.nValue < b.nValue ? a.nValue : b.nValue);
        // Mixed or float arguments compare as floats and give a float; no FLT_MAX check is made,
        // so max(1, 1/0) gives FLT_MAX.
        return MakeFlt(AsFlt(a) < AsFlt(b) ? AsFlt(a) : AsFlt(b));
    case FN_MAX:
        if (IsInt(a) && IsInt(b))
            return MakeInt(a.nValue > b.nValue ? a.nValue : b.nValue);
        return MakeFlt(AsFlt(a) > AsFlt(b) ? AsFlt(a) : AsFlt(b));
    case FN_INT:
        // Integer arguments pass through int, ceil, floor and round unchanged.
        return IsInt(a) ? a : MakeInt(TruncToInt(a.fValue));
    case FN_FLT:
        return MakeFlt(AsFlt(a));
    case FN_CEIL:
        return IsInt(a) ? a : MakeInt(TruncToInt(ceilf(a.fValue)));
    case FN_FLOOR:
        return IsInt(a) ? a : MakeInt(TruncToInt(floorf(a.fValue)));
    // E.g. round(2.5) is 3 and round(-2.5) is -3.
    case FN_ROUND:
        // Halves round away from zero.
        return IsInt(a) ? a : MakeInt(TruncToInt(a.fValue < 0 ? a.fValue - 0.5f : a.fValue + 0.5f));
    }
    return a;
}

// Orders lexemes by ascending dwOrder for the postfix sort.
int CompareOrder(PTR_LIST_NODE* a, PTR_LIST_NODE* b) {
    DWORD orderA = static_cast<LEXEME_DESC*>(a->pData)->dwOrder;
    DWORD orderB = static_cast<LEXEME_DESC*>(b->pData)->dwOrder;
    return orderA > orderB ? 1 : (orderA < orderB ? -1 : 0);
}

} // namespace

CFormulaTranslator::CFormulaTranslator() : m_pVariableProvider(nullptr), m_lTranslateResult(0) {}

CFormulaTranslator::~CFormulaTranslator() {
    DestroyOperandsStack();
}

void CFormulaTranslator::DestroyOperandsStack() {
    // Each operand was allocated by Calc's push and is freed here as the stack empties.
    while (void* operand = m_operandsStack.Pop())
        delete static_cast<VALUE*>(operand);
}

LONG CFormulaTranslator::Translate(const char* formula) {
    m_lTranslateResult = TranslateLexemes(formula);
    return m_lTranslateResult;
}

LONG CFormulaTranslator::TranslateLexemes(const char* formula) {
    // Values from an earlier Calc are dropped, so the accessors read 0 until Calc runs again.
    DestroyOperandsStack();
    LONG result = Analyze(formula);
    if (result < 0)
        return result;

    // The operator stack holds lexemes of the list; it owns nothing.
    CPtrStack operators;
    DWORD counter = 0;
    auto top = [&operators]() { return static_cast<LEXEME_DESC*>(operators.Peek()); };
    auto pop = [&operators]() { return static_cast<LEXEME_DESC*>(operators.Pop()); };

    LEXEME_DESC* prev = nullptr;
    for (LEXEME_DESC* lexeme = GetHeadLexeme(); lexeme; prev = lexeme, lexeme = GetNextLexeme()) {
        if (IsConstLexeme(lexeme) || IsVarLexeme(lexeme)) {
            // Operands go straight to the output and take the next position.
            lexeme->dwOrder = counter++;
        } else if (IsFnLexeme(lexeme)) {
            // A function waits at priority 0 like '(', so no operator pops it, and its own '(' is
            // not pushed.
            lexeme->dwOrder = kPriorityOpen;
            operators.Push(lexeme);
        } else if (IsOperationCommaLexeme(lexeme)) {
            while (top() && !IsFnLexeme(top()))
                pop()->dwOrder = counter++;
            if (!top())
                return FORMULATRANSLATOR_E_UNCLOSED_BRACKET;
            // Each comma adds one argument to the innermost function; a comma with no function on
            // the stack returns FORMULATRANSLATOR_E_UNCLOSED_BRACKET.
            top()->dwCounter++;
        } else if (IsOperationOpenBracketLexeme(lexeme)) {
            if (operators.IsEmpty() || !IsFnLexeme(prev)) {
                lexeme->dwOrder = kPriorityOpen;
                operators.Push(lexeme);
            } else {
                // The count starts at 0 for an empty call and at 1 otherwise, and commas add the
                // rest, so min(1,2) ends with 2.
                prev->dwCounter = IsOperationCloseBracketLexeme(PeekLexeme(1)) ? 0 : 1;
            }
        } else if (IsOperationCloseBracketLexeme(lexeme)) {
            for (;;) {
                // Pops down to the matching '(', which is discarded, or to the function, which is
                // emitted after its arguments: min(1,2) becomes 1 2 min.
                LEXEME_DESC* popped = pop();
                if (!popped)
                    return FORMULATRANSLATOR_E_UNEXPECTED_CLOSE_BRACKET;
                if (IsOperationOpenBracketLexeme(popped))
                    break;
                popped->dwOrder = counter++;
                if (IsFnLexeme(popped))
                    break;
            }
        } else {
            int priority = Priority(lexeme);
            if (priority < 0)
                return FORMULATRANSLATOR_E_INVALID_OPERATION;
            // Only strictly higher priorities are popped, so equal ones group from the right.
            while (top() && top()->dwOrder > static_cast<DWORD>(priority))
                pop()->dwOrder = counter++;
            lexeme->dwOrder = static_cast<DWORD>(priority);
            operators.Push(lexeme);
        }
    }
    // An unmatched '(' or function left at the end is an error; the remaining operators are
    // emitted from the top of the stack down.
    while (LEXEME_DESC* popped = pop()) {
        if (IsOperationOpenBracketLexeme(popped) || IsFnLexeme(popped))
            return FORMULATRANSLATOR_E_UNCLOSED_BRACKET;
        popped->dwOrder = counter++;
    }

    // Brackets and commas carry no value in postfix and are deleted before the sort.
    for (LEXEME_DESC* lexeme = GetHeadLexeme(); lexeme;) {
        if (IsOperationBracketLexeme(lexeme) || IsOperationCommaLexeme(lexeme))
            lexeme = DestroyThisLexeme();
        else
            lexeme = GetNextLexeme();
    }
    m_lexemes.Sort(1, CompareOrder);
    return 0;
}

LONG CFormulaTranslator::Calc() {
    DestroyOperandsStack();
    // A failed translation leaves no usable formula; do not report success over it.
    if (m_lTranslateResult < 0)
        return m_lTranslateResult;

    // Operands live on the heap; pop copies one out and frees it, and fails on an empty stack.
    auto push = [this](const VALUE& v) { m_operandsStack.Push(new VALUE(v)); };
    auto pop = [this](VALUE& v) {
        VALUE* operand = static_cast<VALUE*>(m_operandsStack.Pop());
        if (!operand)
            return false;
        v = *operand;
        delete operand;
        return true;
    };

    for (PTR_LIST_NODE* pos = m_lexemes.GetHead(); pos;) {
        const LEXEME_DESC* lexeme = static_cast<const LEXEME_DESC*>(m_lexemes.GetNext(pos));
        VALUE a, b;
        switch (lexeme->dwKind) {
        case LEXEME_KIND_CONST_INT:
            push(MakeInt(lexeme->nValue));
            break;
        case LEXEME_KIND_CONST_FLT:
            push(MakeFlt(lexeme->fValue));
            break;
        case LEXEME_KIND_VAR: {
            VALUE v = MakeInt(0);
            // A name is an error unless a provider is set and resolves it; the provider fills in
            // either an integer or a float value.
            if (!m_pVariableProvider || !lexeme->lpName || !m_pVariableProvider->GetVariableValue(lexeme->lpName, &v))
                return FORMULATRANSLATOR_E_UNRESOLVED_VARIABLE;
            push(v);
            break;
        }
        case LEXEME_KIND_FN: {
            const FUNCTION_DESC* function = FindFunction(lexeme->lpName);
            if (!function)
                return FORMULATRANSLATOR_E_UNDEFINED_FUNCTION;
            // The translated argument count must equal the function's fixed count: min(1) gives
            // FORMULATRANSLATOR_E_MISSING_OPERAND and int(1,2) gives
            // FORMULATRANSLATOR_E_TOO_MANY_ARGUMENTS.
            if (lexeme->dwCounter > function->operands)
                return FORMULATRANSLATOR_E_TOO_MANY_ARGUMENTS;
            if (lexeme->dwCounter < function->operands)
                return FORMULATRANSLATOR_E_MISSING_OPERAND;
            b = MakeInt(0);
            // For two-operand functions the second argument is on top, so b is popped before a.
            if (function->operands == 2 && !pop(b))
                return FORMULATRANSLATOR_E_MISSING_OPERAND;
            if (!pop(a))
                return FORMULATRANSLATOR_E_MISSING_OPERAND;
            push(CalcFunction(function->function, a, b));
            break;
        }
        case LEXEME_KIND_OPERATION:
            // A dwCounter set on '-' by the analyzer marks it unary, taking one operand.
            if (lexeme->dwValue == '-' && lexeme->dwCounter) {
                if (!pop(a))
                    return FORMULATRANSLATOR_E_MISSING_OPERAND;
                push(Negate(a));
            } else {
                if (!pop(b) || !pop(a))
                    return FORMULATRANSLATOR_E_MISSING_OPERAND;
                VALUE result;
                if (!CalcBinary(lexeme->dwValue, a, b, result))
                    return FORMULATRANSLATOR_E_INVALID_OPERATION;
                push(result);
            }
            break;
        default:
            return FORMULATRANSLATOR_E_INVALID_OPERATION;
        }
    }
    // More than one value left means operands with no operator between them, as in "1 2"; with no
    // value left at all, Calc still returns 0 and the accessors give 0.
    PTR_LIST_NODE* head = m_operandsStack.GetHead();
    if (head && head->pNext)
        return FORMULATRANSLATOR_E_EXTRA_OPERAND;
    return 0;
}

FLOAT CFormulaTranslator::GetFltValue() const {
    const VALUE* top = static_cast<const VALUE*>(m_operandsStack.Peek());
    return top ? AsFlt(*top) : 0.0f;
}

LONG CFormulaTranslator::GetIntValue() const {
    const VALUE* top = static_cast<const VALUE*>(m_operandsStack.Peek());
    if (!top)
        return 0;
    // A float result is truncated toward zero, so FLT_MAX from a division by zero reads as
    // -2147483648.
    return IsInt(*top) ? top->nValue : TruncToInt(top->fValue);
}

BOOL CFormulaTranslator::IsFltValue() const {
    const VALUE* top = static_cast<const VALUE*>(m_operandsStack.Peek());
    return top && !IsInt(*top);
}

BOOL CFormulaTranslator::IsIntValue() const {
    const VALUE* top = static_cast<const VALUE*>(m_operandsStack.Peek());
    return top && IsInt(*top);
}

// Renders the postfix list as text: min(1,2)*-3 gives "1 2 min@2 3 -@1 *", showing unary minus and
// each function's argument count.
CStringLite CFormulaTranslator::Format() {
    std::string text;
    char buffer[80]; // "%f" of the largest float is 46 characters
    for (PTR_LIST_NODE* pos = m_lexemes.GetHead(); pos;) {
        const LEXEME_DESC* lexeme = static_cast<const LEXEME_DESC*>(m_lexemes.GetNext(pos));
        const char* name = lexeme->lpName ? lexeme->lpName : "";
        if (!text.empty())
            text += ' ';
        switch (lexeme->dwKind) {
        case LEXEME_KIND_OPERATION:
            if (lexeme->dwCounter)
                snprintf(buffer, sizeof(buffer), "%c@%d", static_cast<char>(lexeme->dwValue),
                         static_cast<int>(lexeme->dwCounter));
            else
                snprintf(buffer, sizeof(buffer), "%c", static_cast<char>(lexeme->dwValue));
            text += buffer;
            break;
        case LEXEME_KIND_CONST_INT:
            snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(lexeme->nValue));
            text += buffer;
            break;
        case LEXEME_KIND_CONST_FLT:
            snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(lexeme->fValue));
            text += buffer;
            break;
        case LEXEME_KIND_FN:
            snprintf(buffer, sizeof(buffer), "@%d", static_cast<int>(lexeme->dwCounter));
            text += name;
            text += buffer;
            break;
        default:
            text += name;
            break;
        }
    }
    return CStringLite(text.c_str());
}
