/*
 * Tests the RAII owners of Windows handles: each frees what it holds on Reset or destruction, and
 * gives up ownership on Release. IsSocket and IsMapped probe whether a socket or view is still
 * alive after the owner acts.
 */
#include "win/WinSocketHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool IsSocket(SOCKET s) {
    int type = 0, length = sizeof(type);
    // getsockopt fails on a closed socket, so success means it is still open.
    return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0;
}

bool IsMapped(const void* p) {
    MEMORY_BASIC_INFORMATION mbi;
    // A released region reports MEM_FREE, so an unmapped view reads false.
    return VirtualQuery(p, &mbi, sizeof(mbi)) == sizeof(mbi) && mbi.State != MEM_FREE;
}

} // namespace

TEST(WinHandles, SocketClosedByItsOwnerUnlessReleased) {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET first = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET second = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET kept = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    {
        CAutoSocket owner(first);
        EXPECT_TRUE(owner.IsValid());
        owner.Reset(second); // closes the first
        EXPECT_FALSE(IsSocket(first));
        EXPECT_TRUE(IsSocket(second));
        CAutoSocket handedOver(kept);
        // Release returns the socket and empties the owner, so the end of the scope does not close
        // kept. The caller closes it instead.
        EXPECT_EQ(handedOver.Release(), kept);
        EXPECT_FALSE(handedOver.IsValid());
    }
    EXPECT_FALSE(IsSocket(second));
    EXPECT_TRUE(IsSocket(kept));
    closesocket(kept);
    CAutoSocket empty;
    EXPECT_FALSE(empty.IsValid());
    WSACleanup();
}

TEST(WinHandles, WritableViewUnmappedByItsOwner) {
    // A 4096-byte pagefile-backed section. Two views of it let a write through one show in the
    // other.
    CAutoHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    ASSERT_TRUE(mapping.IsValid());
    BYTE* first = static_cast<BYTE*>(MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    BYTE* second = static_cast<BYTE*>(MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(first && second);
    {
        CAutoWritableView view(first);
        view.Get()[10] = 0x42; // writable through the owner
        EXPECT_EQ(second[10], 0x42);
        // Reset unmaps the view it held before taking the new one.
        view.Reset(second);
        EXPECT_FALSE(IsMapped(first));
        EXPECT_TRUE(IsMapped(second));
    }
    EXPECT_FALSE(IsMapped(second));
}

TEST(WinHandles, ModuleReleasedStaysLoaded) {
    const char* name = "msimg32.dll";
    // Needs a library no one has loaded, so that one free drops the load count to zero and unloads
    // it.
    ASSERT_EQ(GetModuleHandleA(name), nullptr) << "the test needs a library nobody else loaded";
    {
        CAutoModule module(LoadLibraryA(name));
        ASSERT_TRUE(module.IsValid());
    }
    // The owner's destruction freed the only load.
    EXPECT_EQ(GetModuleHandleA(name), nullptr);
    HMODULE kept;
    {
        CAutoModule module(LoadLibraryA(name));
        // The released load stays; FreeLibrary below balances it.
        kept = module.Release();
        EXPECT_FALSE(module.IsValid());
    }
    EXPECT_EQ(GetModuleHandleA(name), kept);
    FreeLibrary(kept);
}

TEST(WinHandles, DataBlobFromTheCryptoCallsRoundTrips) {
    std::string secret = "proxy secret";
    DATA_BLOB in = {DWORD(secret.size()), reinterpret_cast<BYTE*>(secret.data())};
    CAutoDataBlob sealed;
    // Receive passes the owner's blob as the out parameter, so the owner frees what the call
    // allocates.
    ASSERT_TRUE(CryptProtectData(&in, L"test", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, sealed.Receive()));
    ASSERT_NE(sealed.Get().pbData, nullptr);
    // A plain struct copy sharing pbData; sealed still owns and frees the buffer.
    DATA_BLOB copy = sealed.Get();
    CAutoDataBlob opened;
    ASSERT_TRUE(
        CryptUnprotectData(&copy, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, opened.Receive()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(opened.Get().pbData), opened.Get().cbData), secret);
    // Reset frees the data and zeroes both fields.
    opened.Reset();
    EXPECT_EQ(opened.Get().pbData, nullptr);
    EXPECT_EQ(opened.Get().cbData, 0u);
}

TEST(WinHandles, VariantReceiveClearsWhatItHeld) {
    CAutoVariant text(L"held");
    ASSERT_EQ(text.Get().vt, VT_BSTR);
    EXPECT_EQ(std::wstring(text.Get().bstrVal), L"held");
    // Receive clears the held BSTR and hands back an empty VARIANT to fill. What is written there
    // shows through Get.
    VARIANT* out = text.Receive();
    EXPECT_EQ(out->vt, VT_EMPTY);
    out->vt = VT_I4;
    out->lVal = 7;
    EXPECT_EQ(text.Get().lVal, 7);
    // The LONG constructor stores a VT_I4 value.
    CAutoVariant number(LONG(-3));
    EXPECT_EQ(number.Get().vt, VT_I4);
    EXPECT_EQ(number.Get().lVal, -3);
}
