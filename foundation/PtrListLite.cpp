/*
 * Keeps a doubly linked list of heap-allocated nodes, each carrying one caller pointer. Adding,
 * removing and swapping only rewire head, tail and neighbour links; what pData points to is never
 * touched. Callers walk the list by holding a node and passing it to GetNext or GetPrev, which
 * return its data and step the position. Sort and the swaps move data between nodes rather than
 * moving nodes, so a kept position may afterwards hold a different pointer.
 */
#include "PtrListLite.h"

#include <utility>

CPtrListLite::CPtrListLite() : m_lpHead(nullptr), m_lpTail(nullptr) {}

CPtrListLite::~CPtrListLite() {
    RemoveAll();
}

PTR_LIST_NODE* CPtrListLite::AddHead(void* p) {
    PTR_LIST_NODE* node = new PTR_LIST_NODE{nullptr, m_lpHead, p};
    if (m_lpHead)
        m_lpHead->pPrev = node;
    else
        m_lpTail = node;
    m_lpHead = node;
    return node;
}

PTR_LIST_NODE* CPtrListLite::AddTail(void* p) {
    PTR_LIST_NODE* node = new PTR_LIST_NODE{m_lpTail, nullptr, p};
    if (m_lpTail)
        m_lpTail->pNext = node;
    else
        m_lpHead = node;
    m_lpTail = node;
    return node;
}

void* CPtrListLite::GetNext(PTR_LIST_NODE*& pos) const {
    if (!pos)
        return nullptr;
    void* data = pos->pData;
    pos = pos->pNext;
    return data;
}

void* CPtrListLite::GetPrev(PTR_LIST_NODE*& pos) const {
    if (!pos)
        return nullptr;
    void* data = pos->pData;
    pos = pos->pPrev;
    return data;
}

PTR_LIST_NODE* CPtrListLite::Find(void* p) const {
    for (PTR_LIST_NODE* node = m_lpHead; node; node = node->pNext) {
        if (node->pData == p)
            return node;
    }
    return nullptr;
}

// Zero-based: on a three-element list Find(2) returns the tail, and Find(3) runs off the end and
// returns null.
PTR_LIST_NODE* CPtrListLite::Find(unsigned long index) const {
    PTR_LIST_NODE* node = m_lpHead;
    while (node && index--)
        node = node->pNext;
    return node;
}

// Walks every node, so the cost grows with the list.
int CPtrListLite::GetCount() const {
    int count = 0;
    for (PTR_LIST_NODE* node = m_lpHead; node; node = node->pNext)
        count++;
    return count;
}

// The node must belong to this list. Unlinking the head or the tail moves m_lpHead or m_lpTail to
// its neighbour.
void CPtrListLite::RemoveAt(PTR_LIST_NODE* node) {
    if (!node)
        return;
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_lpHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_lpTail = node->pPrev;
    delete node;
}

void CPtrListLite::RemoveAll() {
    PTR_LIST_NODE* node = m_lpHead;
    while (node) {
        PTR_LIST_NODE* next = node->pNext;
        delete node;
        node = next;
    }
    m_lpHead = m_lpTail = nullptr;
}

void CPtrListLite::SwapWithNext(PTR_LIST_NODE* node) {
    if (node && node->pNext)
        std::swap(node->pData, node->pNext->pData);
}

void CPtrListLite::SwapWithPrev(PTR_LIST_NODE* node) {
    if (node && node->pPrev)
        std::swap(node->pData, node->pPrev->pData);
}

// In ascending order, each outer pass bubbles the largest remaining pointer up to boundary, which
// then steps back one node. With compare a-b, [3,1,2] becomes [1,3,2] and then [1,2,3] in the
// first pass. Descending order walks from the tail and moves the greater item toward the head.
void CPtrListLite::Sort(int ascending, int (*compare)(PTR_LIST_NODE*, PTR_LIST_NODE*)) {
    if (!compare)
        return;
    if (ascending) {
        for (PTR_LIST_NODE* boundary = m_lpTail; boundary; boundary = boundary->pPrev) {
            for (PTR_LIST_NODE* node = m_lpHead; node && node != boundary; node = node->pNext) {
                if (compare(node, node->pNext) > 0)
                    SwapWithNext(node);
            }
        }
    } else {
        for (PTR_LIST_NODE* boundary = m_lpHead; boundary; boundary = boundary->pNext) {
            for (PTR_LIST_NODE* node = m_lpTail; node && node != boundary; node = node->pPrev) {
                if (compare(node, node->pPrev) > 0)
                    SwapWithPrev(node);
            }
        }
    }
}

// Returns null on an empty stack, which a caller cannot tell apart from a pushed null.
void* CPtrStack::Pop() {
    if (!m_lpHead)
        return nullptr;
    void* data = m_lpHead->pData;
    RemoveAt(m_lpHead);
    return data;
}
