// The "Fan" page: the software fan control page of the curves subsystem hosted in the settings
// window. It checks the curve when the page is left or applied (a refused curve keeps the window
// open with the user's curve) and hands the settings to the running fan control on apply.
#include "ui/settings/SettingsPage.h"

#include "curves/win/QuorvaneCurves.h"

namespace {

class CFanPage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    ~CFanPage() override { Detach(); }
    const char* GetTitle() const override { return "Fan"; }

    void OnCreate(HWND hPage) override {
        m_pCurves = m_host.GetCurves();
        if (!m_pCurves) {
            m_form.AddLabel("Fan control is not available.");
            return;
        }
        // One editor of the fan settings at a time: the stand-alone window would apply its own copy
        // over what this page applies.
        m_pCurves->CloseFanWindow();
        m_pProps.reset(new CQuorvaneFanProperties(m_pCurves->Host(), m_pCurves->Hal()));
        RECT rc;
        GetClientRect(hPage, &rc);
        if (!m_pProps->Create(hPage, m_form.Du(4), m_form.DuY(2), rc.bottom - m_form.DuY(4))) {
            m_pProps.reset();
            m_form.AddLabel("The fan curve editor could not be created.");
            return;
        }
        RECT props;
        GetWindowRect(m_pProps->GetHwnd(), &props);
        int x = (rc.right - (props.right - props.left)) / 2;
        SetWindowPos(m_pProps->GetHwnd(), nullptr, x > 0 ? x : 0, m_form.DuY(2), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_pProps->Load(m_pCurves->Settings());
        m_pCurves->SetHostedFanPage(m_pProps.get());
        m_pCurves->OnRefresh();
    }

    BOOL Validate() override {
        // Leaving the page checks the curve as applying does; what passed is taken over on apply.
        if (!m_pProps || !m_pProps->IsModified())
            return TRUE;
        m_bPending = m_pProps->Apply(m_pending);
        return m_bPending;
    }

    DWORD Apply() override {
        if (!m_bPending)
            return 0;
        m_bPending = FALSE;
        m_pCurves->TakeOver(m_pending);
        return QV_SETTINGS_CHANGED_FAN;
    }

    void OnDestroy() override { Detach(); }

private:
    void Detach() {
        if (m_pCurves)
            m_pCurves->SetHostedFanPage(nullptr);
        m_pProps.reset();
    }

    CQuorvaneCurves* m_pCurves = nullptr;
    std::unique_ptr<CQuorvaneFanProperties> m_pProps;
    QUORVANE_FAN_CONTROL_SETTINGS m_pending;
    BOOL m_bPending = FALSE;
};

} // namespace

std::unique_ptr<CSettingsPage> CreateFanPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CFanPage>(host);
}
