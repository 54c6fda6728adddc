#pragma once
// The Winsock member of the WinHandles.h family, apart from it so that code without sockets
// neither sees Winsock nor depends on the order of <winsock2.h> and <windows.h>. Users link
// ws2_32.
#include <winsock2.h>

#include "WinHandles.h"

// A socket from socket() or accept(), closed with closesocket.
class CAutoSocket {
public:
    explicit CAutoSocket(SOCKET s = INVALID_SOCKET) : m_s(s) {}
    ~CAutoSocket() { Reset(); }
    CAutoSocket(const CAutoSocket&) = delete;
    CAutoSocket& operator=(const CAutoSocket&) = delete;
    bool IsValid() const { return m_s != INVALID_SOCKET; }
    SOCKET Get() const { return m_s; }
    void Reset(SOCKET s = INVALID_SOCKET) {
        if (m_s != INVALID_SOCKET)
            closesocket(m_s);
        m_s = s;
    }
    // Gives up ownership, for a socket handed to another owner.
    SOCKET Release() {
        SOCKET s = m_s;
        m_s = INVALID_SOCKET;
        return s;
    }

private:
    SOCKET m_s;
};
