// CHotkeyEmulator owns at most one CHotkeyEmulatorThread. Its worker sets up a buffered
// DirectInput keyboard device, waits on the stop and data events, and passes each buffered key
// event through CHotkeyKeyState to OnHotkeyReport, which posts it to the window. A failed set-up
// is retried, and a lost device sends the worker back to set-up. The thread is created suspended,
// then resumed, and Stop waits until it has left.
#define DIRECTINPUT_VERSION 0x0800
#include "hotkeys/win/HotkeyEmulator.h"

#include "win/WinHandles.h"

#include <dinput.h>

#include <string>

namespace {

typedef HRESULT(WINAPI* DIRECTINPUT8CREATE)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);

constexpr DWORD kBufferEvents = 256;
constexpr DWORD kSetUpRetryMs = 1000;

} // namespace

CHotkeyEmulatorThread::CHotkeyEmulatorThread(HWND window) : m_window(window) {}

CHotkeyEmulatorThread::~CHotkeyEmulatorThread() {
    Stop();
}

BOOL CHotkeyEmulatorThread::Create() {
    m_stop.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    m_exited.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    m_data.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!m_stop.IsValid() || !m_exited.IsValid() || !m_data.IsValid())
        return FALSE;
    // The worker uses this object, so the object must outlive the thread; Stop, which the
    // destructor also runs, waits for it.
    m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr));
    if (!m_thread.IsValid())
        return FALSE;
    SetThreadPriority(m_thread.Get(), THREAD_PRIORITY_NORMAL);
    return TRUE;
}

void CHotkeyEmulatorThread::Resume() {
    if (m_thread.IsValid())
        ResumeThread(m_thread.Get());
}

void CHotkeyEmulatorThread::Stop() {
    if (!m_thread.IsValid() || !m_stop.IsValid())
        return;
    SetEvent(m_stop.Get());
    // A worker still suspended (Create without Resume) would never see the event.
    while ((int)ResumeThread(m_thread.Get()) > 1) {
    }
    // The higher priority helps the worker reach the stop event; the wait needs both the exited
    // event and the thread handle.
    SetThreadPriority(m_thread.Get(), THREAD_PRIORITY_HIGHEST);
    HANDLE both[] = {m_exited.Get(), m_thread.Get()};
    WaitForMultipleObjects(2, both, TRUE, INFINITE);
}

DWORD WINAPI CHotkeyEmulatorThread::ThreadProc(LPVOID param) {
    auto* self = static_cast<CHotkeyEmulatorThread*>(param);
    self->Run();
    SetEvent(self->m_exited.Get());
    return 0;
}

void CHotkeyEmulatorThread::Run() {
    bool setUpNeeded = true;
    for (;;) {
        while (setUpNeeded) {
            BOOL ok = SetUp();
            if (ok)
                m_acquired = true;
            // Retry once a second until it works or we are told to stop.
            if (WaitForSingleObject(m_stop.Get(), ok ? 0 : kSetUpRetryMs) == WAIT_OBJECT_0) {
                Release();
                return;
            }
            // After a success the zero timeout only polled stop; after a failure it was the
            // one-second pause before the next try.
            setUpNeeded = !ok;
        }
        HANDLE waits[] = {m_stop.Get(), m_data.Get()};
        DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        // A lost or unacquired device sends the next pass back to SetUp.
        setUpNeeded = !ReadEvents();
        ResetEvent(m_data.Get());
    }
    Release();
}

BOOL CHotkeyEmulatorThread::SetUp() {
    // Other processes that use DirectInput initialise one at a time under this name.
    CAutoHandle mutex(CreateMutexA(nullptr, FALSE, "Global\\Access_DirectInput"));
    CMutexLock lock(mutex.Get());

    char dir[MAX_PATH];
    // n is 0 on failure, or the needed size when dir is too short, and both cases are refused.
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    if (!n || n >= sizeof dir)
        return FALSE;
    std::string path = std::string(dir) + "\\dinput8.dll";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return FALSE;

    Release();
    // Loaded by full path from the system folder, never from the search path.
    m_dinput.Reset(LoadLibraryA(path.c_str()));
    auto create = m_dinput.IsValid() ? reinterpret_cast<DIRECTINPUT8CREATE>(reinterpret_cast<void*>(
                                           GetProcAddress(m_dinput.Get(), "DirectInput8Create")))
                                     : nullptr;
    // Each step runs only if the one before succeeded; background, non-exclusive mode reads keys
    // while another window has the focus, without taking them from it.
    bool ok = create &&
              SUCCEEDED(create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                               reinterpret_cast<LPVOID*>(&m_pDI), nullptr)) &&
              SUCCEEDED(m_pDI->CreateDevice(GUID_SysKeyboard, &m_pDevice, nullptr)) &&
              SUCCEEDED(m_pDevice->SetDataFormat(&c_dfDIKeyboard)) &&
              SUCCEEDED(m_pDevice->SetCooperativeLevel(m_window, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE));
    if (ok) {
        DIPROPDWORD buffer = {};
        buffer.diph.dwSize = sizeof buffer;
        buffer.diph.dwHeaderSize = sizeof buffer.diph;
        buffer.diph.dwHow = DIPH_DEVICE;
        buffer.dwData = kBufferEvents;
        // m_data becomes the device's notification event that Run waits on; Acquire comes after
        // the buffer size and the event are set.
        ok = SUCCEEDED(m_pDevice->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph)) &&
             SUCCEEDED(m_pDevice->SetEventNotification(m_data.Get())) && SUCCEEDED(m_pDevice->Acquire());
    }
    if (!ok)
        Release();
    return ok;
}

void CHotkeyEmulatorThread::Release() {
    if (m_pDevice) {
        m_pDevice->Unacquire();
        m_pDevice->SetEventNotification(nullptr);
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    if (m_pDI) {
        m_pDI->Release();
        m_pDI = nullptr;
    }
    m_dinput.Reset();
}

bool CHotkeyEmulatorThread::ReadEvents() {
    if (!m_pDevice)
        return false;
    for (;;) {
        DIDEVICEOBJECTDATA event;
        // One event per call until count comes back 0; other failures end the read as if nothing
        // were left.
        DWORD count = 1;
        HRESULT hr = m_pDevice->GetDeviceData(sizeof event, &event, &count, 0);
        if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED)
            return false;
        if (FAILED(hr) || count == 0)
            return true;
        // The low byte of the offset is the table offset of HotkeyKeyTable; bit 0x80 of the data
        // is set while the key is down.
        ProcessKeyEvent(event.dwOfs & 0xFF, (event.dwData & 0x80) != 0);
    }
}

void CHotkeyEmulatorThread::OnHotkeyReport(DWORD report) {
    // Posted, not called: the actions run on the window's thread, in the order reported.
    PostMessageA(m_window, QV_MSG_HOTKEY_REPORT, (WPARAM)report, 0);
}

BOOL CHotkeyEmulator::Start(void* window) {
    Stop();
    auto thread = std::make_unique<CHotkeyEmulatorThread>(static_cast<HWND>(window));
    // On failure the new object is destroyed and m_pThread stays empty, so IsRunning reports
    // false.
    if (!thread->Create())
        return FALSE;
    thread->Resume();
    m_pThread = std::move(thread);
    return TRUE;
}

void CHotkeyEmulator::Stop() {
    if (!m_pThread)
        return;
    m_pThread->Stop();
    m_pThread.reset();
}

void CHotkeyEmulator::ResetKeyState() {
    if (m_pThread)
        m_pThread->ResetKeyState();
}

std::string QvHotkeyKeyText(DWORD code) {
    return QvHotkeyComposeText(code, [](UINT vk, bool extended) {
        LONG scan = (LONG)MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
        char name[64] = {};
        // The scan code goes in bits 16-23 and bit 24 marks an extended key, as GetKeyNameTextA
        // expects; a failure gives an empty name.
        if (GetKeyNameTextA((scan << 16) | (extended ? 1L << 24 : 0), name, sizeof name) <= 0)
            return std::string();
        return std::string(name);
    });
}
