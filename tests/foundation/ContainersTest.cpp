/*
 * Exercises three small containers. CMultiString holds NUL-terminated strings ended by an extra
 * NUL, and walks them with one internal cursor that GetFirst resets and GetNext advances; Filter
 * builds a new list from include and exclude patterns. CTokenString splits its own copy of the
 * input: strtokex returns empty tokens and reports the separator that ended each one, while strtok
 * skips runs of separators. CPtrListLite is a doubly linked list of data pointers whose GetNext
 * and GetPrev return the data and move the position argument, and CPtrStack is a last-in,
 * first-out stack of pointers.
 */
#include "MultiString.h"
#include "PtrListLite.h"
#include "TokenString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// GetFirst restarts the list's shared cursor, so calling this also moves any iteration the caller
// had in progress.
std::vector<std::string> Elements(CMultiString& list) {
    std::vector<std::string> out;
    for (const char* s = list.GetFirst(); s; s = list.GetNext())
        out.push_back(s);
    return out;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(MultiString, InitIterateAndSize) {
    const char raw[] = "a\0b\0"; // the literal adds the final NUL
    // The size counts every byte through the final NUL: 'a', 0, 'b', 0, 0 gives 5, a lone NUL
    // gives 1 and a null pointer gives 0.
    EXPECT_EQ(CMultiString::GetSize(raw), 5);
    EXPECT_EQ(CMultiString::GetSize(nullptr), 0);
    EXPECT_EQ(CMultiString::GetSize(""), 1);

    CMultiString list(raw);
    EXPECT_EQ(Elements(list), (Strings{"a", "b"}));
    EXPECT_EQ(list.GetNext(), nullptr);
    list.Uninit();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetFirst(), nullptr);

    // A buffer holding only the final NUL is not empty, yet it has no first element, so IsEmpty
    // stays false while a buffer is held even with no strings in it.
    CMultiString onlyNul("");
    EXPECT_FALSE(onlyNul.IsEmpty());
    EXPECT_EQ(onlyNul.GetFirst(), nullptr);

    CMultiString none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetNext(), nullptr);
}

TEST(MultiString, AppendKeepsCursorAndEmptyElementEndsTheList) {
    CMultiString list;
    list.Append("one");
    // The single element "one" takes 4 bytes, plus the closing NUL of the list, 5 in all.
    EXPECT_EQ(CMultiString::GetSize(list.GetBuffer()), 5);
    EXPECT_STREQ(list.GetFirst(), "one");
    list.AppendMulti("two\0three\0");
    // The cursor kept its offset: iteration continues with the appended elements.
    EXPECT_STREQ(list.GetNext(), "two");
    EXPECT_STREQ(list.GetNext(), "three");
    EXPECT_EQ(list.GetNext(), nullptr);

    // An empty element puts a NUL right after the previous one's, which reads as the end of the
    // list, so "hidden" is stored but iteration never reaches it.
    list.Append("");
    list.Append("hidden");
    EXPECT_EQ(Elements(list), (Strings{"one", "two", "three"}));

    list.Init("solo");
    EXPECT_EQ(Elements(list), (Strings{"solo"}));

    CMultiString copy(list), assigned;
    assigned = list;
    // Self-assignment must leave the contents intact.
    assigned = assigned;
    EXPECT_EQ(Elements(copy), (Strings{"solo"}));
    EXPECT_EQ(Elements(assigned), (Strings{"solo"}));

    list.InitMulti(list.GetBuffer()); // from its own buffer
    EXPECT_EQ(Elements(list), (Strings{"solo"}));
}

TEST(MultiString, Filter) {
    CMultiString list("Fan1\0FanSpeed2\0Temp\0");
    CMultiString include("Fan\0"), exclude("FanSpeed\0");
    // Both Fan1 and FanSpeed2 match the include pattern "Fan", and FanSpeed2 also matches the
    // exclude pattern, which wins; Temp matches no include pattern and is dropped.
    CMultiString kept = list.Filter(&include, &exclude);
    EXPECT_EQ(Elements(kept), (Strings{"Fan1"}));

    // A null include list keeps everything that is not excluded.
    CMultiString all = list.Filter(nullptr, &exclude);
    EXPECT_EQ(Elements(all), (Strings{"Fan1", "Temp"}));
    // With the lists swapped, FanSpeed2 is the only include match and "Fan" excludes it, so no
    // element remains.
    CMultiString nothing = list.Filter(&exclude, &include);
    EXPECT_TRUE(nothing.IsEmpty());
}

TEST(TokenString, EmptyTokensAndSeparators) {
    CTokenString t;
    const char* text = "x=1\r\n\r\ny=2";
    Strings tokens;
    std::string separators;
    // Each character of the set is a separator on its own, so "\r\n\r\n" yields three empty tokens
    // between x=1 and y=2. GetSeparator gives the character that ended the token and 0 for the
    // last one, recorded here as '0'.
    for (char* tok = t.strtokex(text, "\r\n"); tok; tok = t.strtokex(nullptr, "\r\n")) {
        tokens.push_back(tok);
        separators.push_back(t.GetSeparator() ? t.GetSeparator() : '0');
    }
    EXPECT_EQ(tokens, (Strings{"x=1", "", "", "", "y=2"}));
    EXPECT_EQ(separators, "\r\n\r\n0");

    tokens.clear();
    // strtok treats a run of separators as one and never returns an empty token; after the last
    // token GetSeparator is 0.
    for (char* tok = t.strtok(text, "\r\n"); tok; tok = t.strtok(nullptr, "\r\n"))
        tokens.push_back(tok);
    EXPECT_EQ(tokens, (Strings{"x=1", "y=2"}));
    EXPECT_EQ(t.GetSeparator(), 0);

    tokens.clear();
    // A trailing separator produces a final empty token, and an empty input gives one empty token
    // and then null.
    for (char* tok = t.strtokex("a,,b,", ","); tok; tok = t.strtokex(nullptr, ","))
        tokens.push_back(tok);
    EXPECT_EQ(tokens, (Strings{"a", "", "b", ""}));

    EXPECT_STREQ(t.strtokex("", ","), "");
    EXPECT_EQ(t.strtokex(nullptr, ","), nullptr);
    // With strtok, input made only of separators gives no token at all.
    EXPECT_EQ(t.strtok(",,,", ","), nullptr);

    // Separators may change between calls; tokens point into the object's own copy.
    std::string source = "k=v;w";
    char* key = t.strtokex(source.c_str(), "=");
    source[0] = 'Z';
    EXPECT_STREQ(key, "k");
    EXPECT_EQ(t.GetSeparator(), '=');
    // The '=' set found "k"; switching to ";" reads "v" up to ';' and then "w" to the end.
    EXPECT_STREQ(t.strtokex(nullptr, ";"), "v");
    EXPECT_STREQ(t.strtokex(nullptr, ";"), "w");
}

namespace {

int CompareInts(PTR_LIST_NODE* a, PTR_LIST_NODE* b) {
    // Returns a negative, zero or positive value from the difference of the two pointed-to ints;
    // the small test values cannot overflow.
    return *static_cast<int*>(a->pData) - *static_cast<int*>(b->pData);
}

std::vector<int> Values(const CPtrListLite& list) {
    std::vector<int> out;
    for (PTR_LIST_NODE* pos = list.GetHead(); pos;)
        out.push_back(*static_cast<int*>(list.GetNext(pos)));
    return out;
}

} // namespace

TEST(PtrListLite, AddFindRemove) {
    int v[4] = {0, 1, 2, 3};
    CPtrListLite list;
    EXPECT_TRUE(list.IsEmpty());
    PTR_LIST_NODE* one = list.AddTail(&v[1]);
    list.AddTail(&v[2]);
    list.AddHead(&v[0]);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Find(&v[1]), one);
    EXPECT_EQ(list.Find(&v[3]), nullptr);
    // Find with an unsigned long looks up by zero-based index. After AddHead the order is 0, 1, 2,
    // so index 1 is the node holding v[1] and index 3 is past the end.
    EXPECT_EQ(list.Find(1ul), one);
    EXPECT_EQ(list.Find(3ul), nullptr);
    EXPECT_EQ(list.GetAt(nullptr), nullptr);

    PTR_LIST_NODE* pos = list.GetTail();
    // GetPrev returns the data at the tail and moves pos back to the middle node.
    EXPECT_EQ(list.GetPrev(pos), &v[2]);
    EXPECT_EQ(pos, one);
    PTR_LIST_NODE* none = nullptr;
    EXPECT_EQ(list.GetNext(none), nullptr);

    list.RemoveAt(list.GetHead());
    list.RemoveAt(list.GetTail());
    EXPECT_EQ(list.GetHead(), one);
    EXPECT_EQ(list.GetTail(), one);
    list.RemoveAt(one);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);

    CPtrListLite two;
    two.AddTail(&v[0]);
    two.AddTail(&v[1]);
    EXPECT_EQ(two.Find(2ul), nullptr);
    // Swapping exchanges the data of the head and its neighbour, turning 0, 1 into 1, 0.
    two.SwapWithNext(two.GetHead());
    two.SwapWithNext(two.GetTail()); // nothing at the tail
    two.SwapWithPrev(two.GetHead()); // nothing at the head
    EXPECT_EQ(Values(two), (std::vector<int>{1, 0}));
    two.RemoveAll();
    EXPECT_TRUE(two.IsEmpty());
}

TEST(PtrListLite, SortMovesPointersNotNodes) {
    int v[] = {5, 3, 9, 1, 3, 7};
    CPtrListLite list;
    std::vector<PTR_LIST_NODE*> nodes;
    for (int& x : v)
        nodes.push_back(list.AddTail(&x));

    // Sort with 1 orders ascending and with 0 descending. The same head and tail nodes remain, so
    // the data pointers move between nodes and positions held by callers stay valid.
    list.Sort(1, CompareInts);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 3, 5, 7, 9}));
    EXPECT_EQ(list.GetHead(), nodes.front());
    EXPECT_EQ(list.GetTail(), nodes.back());

    list.Sort(0, CompareInts);
    EXPECT_EQ(Values(list), (std::vector<int>{9, 7, 5, 3, 3, 1}));

    CPtrListLite empty;
    empty.Sort(1, CompareInts);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PtrStack, PushPopPeek) {
    int a = 1, b = 2;
    CPtrStack stack;
    // Pop and Peek on an empty stack return null.
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Peek(), nullptr);
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_EQ(stack.Peek(), &b);
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_TRUE(stack.IsEmpty());
}
