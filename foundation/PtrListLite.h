#pragma once
#include "TamblinApi.h"

struct PTR_LIST_NODE {
    PTR_LIST_NODE* pPrev;
    PTR_LIST_NODE* pNext;
    void* pData; // never owned by the list
};

// A doubly linked list of untyped pointers. The list owns its nodes, never what they point to;
// nodes are the positions callers keep.
class TAMBLIN_API CPtrListLite {
public:
    CPtrListLite();
    CPtrListLite(const CPtrListLite&) = delete;
    CPtrListLite& operator=(const CPtrListLite&) = delete;
    virtual ~CPtrListLite();

    PTR_LIST_NODE* AddHead(void* p);
    PTR_LIST_NODE* AddTail(void* p);
    PTR_LIST_NODE* GetHead() const { return m_lpHead; }
    PTR_LIST_NODE* GetTail() const { return m_lpTail; }
    void* GetNext(PTR_LIST_NODE*& pos) const;
    void* GetPrev(PTR_LIST_NODE*& pos) const;
    void* GetAt(PTR_LIST_NODE* node) const { return node ? node->pData : nullptr; }
    PTR_LIST_NODE* Find(void* p) const;
    PTR_LIST_NODE* Find(unsigned long index) const;
    int GetCount() const;
    bool IsEmpty() const { return m_lpHead == nullptr; }
    void RemoveAt(PTR_LIST_NODE* node);
    void RemoveAll();
    void SwapWithNext(PTR_LIST_NODE* node);
    void SwapWithPrev(PTR_LIST_NODE* node);
    // Bubble sort of the stored pointers; compare > 0 when the first belongs after the second.
    void Sort(int ascending, int (*compare)(PTR_LIST_NODE*, PTR_LIST_NODE*));

protected:
    PTR_LIST_NODE* m_lpHead;
    PTR_LIST_NODE* m_lpTail;
};

// A stack on the list: the head is the top.
class TAMBLIN_API CPtrStack : public CPtrListLite {
public:
    void Push(void* p) { AddHead(p); }
    void* Pop();
    void* Peek() const { return GetAt(m_lpHead); }
};
