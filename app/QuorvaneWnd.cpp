#include "QuorvaneWnd.h"

#include "LocalizationManager.h"
#include "QuorvaneApp.h"
#include "win/MessageBoxSeam.h"

#include <cstdio>

const char* const CQuorvaneWnd::TITLE = "Quorvane ";
const char* const CQuorvaneWnd::CLASS_NAME = "QuorvaneMainWnd";

CQuorvaneWnd::CQuorvaneWnd(CQuorvaneApp* pApp) : m_pApp(pApp) {}

CQuorvaneWnd::~CQuorvaneWnd() { Destroy(); }

BOOL CQuorvaneWnd::Create() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExA(instance, CLASS_NAME, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = WndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = CLASS_NAME;
        if (!RegisterClassExA(&wc))
            return FALSE;
    }
    m_hWnd = CreateWindowExA(0, CLASS_NAME, TITLE, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             CW_USEDEFAULT, CW_USEDEFAULT, 640, 300, nullptr, nullptr, instance, this);
    if (!m_hWnd)
        return FALSE;
    if (m_start.nProfile >= 0)
        ApplyProfile(m_start.nProfile);
    if (!m_start.bQuietStart)
        ShowWindow(m_hWnd, m_start.bMinimized ? SW_SHOWMINNOACTIVE : SW_SHOW);
    if (m_start.nPropertyPage >= 0)
        OnCommand(QV_CMD_PROPERTY_PAGE + m_start.nPropertyPage);
    return TRUE;
}

void CQuorvaneWnd::Destroy() {
    if (m_hWnd) {
        HWND hWnd = m_hWnd;
        m_hWnd = nullptr;
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        DestroyWindow(hWnd);
    }
}

LRESULT CALLBACK CQuorvaneWnd::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // UI thread.
    CQuorvaneWnd* self = reinterpret_cast<CQuorvaneWnd*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<CQuorvaneWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->m_hWnd = hWnd;
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self)
        return DefWindowProcA(hWnd, msg, wParam, lParam);
    return self->OnMessage(msg, wParam, lParam);
}

void CQuorvaneWnd::Note(const std::string& command) {
    m_strLastCommand = command;
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("QUORVANE_COMMAND_LOG", path, sizeof(path));
    if (n > 0 && n < sizeof(path)) {
        CAutoHandle file(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsValid()) {
            std::string line = command + "\r\n";
            DWORD written = 0;
            WriteFile(file.Get(), line.data(), DWORD(line.size()), &written, nullptr);
        }
    }
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CQuorvaneWnd::ApplyProfile(int slot) {
    m_nAppliedProfile = slot;
    Note("profile " + std::to_string(slot));
}

BOOL CQuorvaneWnd::OnCommand(UINT id) {
    if (id == QV_CMD_REFRESH) {
        Note("refresh");
    } else if (id == QV_CMD_HIDE) {
        ShowWindow(m_hWnd, SW_HIDE);
        Note("hide");
    } else if (id == QV_CMD_EXIT) {
        Note("exit");
        PostQuitMessage(0);
    } else if ((id >= QV_CMD_PROFILE && id <= QV_CMD_PROFILE + 9) || id == QV_CMD_PROFILE + 11) {
        ApplyProfile(int(id - QV_CMD_PROFILE));
    } else if (id >= QV_CMD_PROPERTY_PAGE && id < QV_CMD_PROPERTY_PAGE + 100) {
        Note("page " + std::to_string(id - QV_CMD_PROPERTY_PAGE));
    } else {
        return FALSE;
    }
    return TRUE;
}

LRESULT CQuorvaneWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (OnCommand(LOWORD(wParam)))
            return 0;
        break;
    case QV_MSG_TRAY:
        if (lParam == WM_LBUTTONUP) {
            ShowWindow(m_hWnd, SW_RESTORE);
            SetForegroundWindow(m_hWnd);
            Note("restore");
        }
        return 0;
    case QV_MSG_RELOAD_LANGUAGE:
        if (m_pApp)
            m_pApp->ReloadLanguage();
        Note("language");
        return 0;
    case WM_ENDSESSION:
        if (wParam) {
            Note("endsession");
            Destroy();
            if (m_pApp)
                m_pApp->GetHAL().Uninit();
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(m_hWnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    default:
        if (msg == g_uKVOXInstalledMsg && msg) {
            if (m_pApp && m_pApp->ShowMessageID(159, MB_YESNO | MB_ICONQUESTION) == IDYES)
                PostMessageA(m_hWnd, WM_COMMAND, QV_CMD_EXIT, 0);
            return 0;
        }
        if (msg == g_uCorvCmdNotificationMsg && msg) {
            Note("notification");
            return 0;
        }
        if (msg == g_uTaskbarCreatedMsg && msg)
            return 0;
        break;
    }
    return DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

void CQuorvaneWnd::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    SetBkMode(dc, TRANSPARENT);
    std::string text = "Quorvane\n\n";
    if (m_pApp) {
        CQuorvaneHAL& hal = m_pApp->GetHAL();
        int count = hal.GetGpuCount();
        if (!count)
            text += "No GPU found.\n";
        for (int i = 0; i < count; i++)
            text += "GPU" + std::to_string(i + 1) + ": " + hal.GetHardwareString(i, HAL_HWSTRING_IDENTIFIER) + "\n";
        text += "\nSkin: " + m_pApp->GetSkinName() + "\n";
    }
    if (m_nAppliedProfile >= 0)
        text += "Profile: " + std::to_string(m_nAppliedProfile) + "\n";
    if (!m_strLastCommand.empty())
        text += "Last command: " + m_strLastCommand + "\n";
    InflateRect(&rc, -12, -12);
    DrawTextA(dc, text.c_str(), -1, &rc, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    EndPaint(m_hWnd, &ps);
}
