// General: start-up, hardware access, shared memory and update checking.
#include "ui/settings/SettingsPage.h"

#include "update/win/ProxyCredentials.h"

namespace {

// The IDs are grouped by section, with 101, 110, 130, 140 and 150 each starting a section.
enum {
    IDC_START_WITH_WINDOWS = 101,
    IDC_VIA_TASK_SCHEDULER,
    IDC_START_MINIMIZED,
    IDC_STARTUP_DELAY,
    IDC_HAL_ERROR_REPORTING = 110,
    IDC_DRIVER,
    IDC_LOW_LEVEL_INTERFACE,
    IDC_UNLOCK_VOLTAGE_CONTROL,
    IDC_UNLOCK_VOLTAGE_MONITORING,
    IDC_FORCE_CONSTANT_VOLTAGE,
    IDC_UNOFFICIAL_OVERCLOCKING,
    IDC_SHARED_MEMORY_MONITORING = 130,
    IDC_SHARED_MEMORY_CONTROL,
    IDC_UPDATE_PERIOD = 140,
    IDC_UPDATE_BETAS,
    IDC_PROXY_USER,
    IDC_PROXY_PASSWORD,
    IDC_CHECK_NOW,
    IDC_METRICS_ENABLE = 150,
    IDC_METRICS_ADDRESS,
    IDC_METRICS_PORT,
    IDC_METRICS_STATUS,
};

// The endpoint binds numeric addresses (and "localhost"): catch what cannot be one before it is
// stored, so a typo is refused here rather than as a bind error later.
std::string CheckMetricsAddress(const std::string& text) {
    if (text.empty())
        return "Enter an address, e.g. 127.0.0.1.";
    if (text == "localhost")
        return std::string();
    if (text.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos)
        return "Enter a numeric address (127.0.0.1, 0.0.0.0 or ::1).";
    return std::string();
}

class CGeneralPage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "General"; }

    void OnCreate(HWND) override {
        m_form.SetColumn(7, 168, 70);
        m_form.Heading("Start-up");
        m_form.AddCheck(IDC_START_WITH_WINDOWS, "Start with &Windows");
        m_form.AddCheck(IDC_VIA_TASK_SCHEDULER, "Start through the &Task Scheduler");
        m_form.AddCheck(IDC_START_MINIMIZED, "Start &minimized");
        m_form.AddEdit(IDC_STARTUP_DELAY, "Start-up delay", 40, ES_NUMBER, "ms");
        m_form.AddErrorRow(IDC_STARTUP_DELAY);
        // Start with Windows is not bound to a setting. It shows what the host reports as
        // registered, and that value is also the baseline Apply compares against.
        m_startWithWindows = m_host.IsStartWithWindows();
        m_viaTaskScheduler = GetSettingInt(QvSetting::StartupViaTaskScheduler) != 0;
        m_form.SetChecked(IDC_START_WITH_WINDOWS, m_startWithWindows);
        m_form.SetChecked(IDC_VIA_TASK_SCHEDULER, m_viaTaskScheduler);
        m_form.BindCheck(IDC_START_MINIMIZED, QvSetting::StartMinimized, QV_SETTINGS_CHANGED_GENERAL);
        // The start-up delay is limited to 0 to 300000 ms.
        m_form.BindInt(IDC_STARTUP_DELAY, QvSetting::StartupDelay, QV_SETTINGS_CHANGED_GENERAL, 0, 300000);

        m_form.Heading("Hardware access");
        m_form.AddCheck(IDC_HAL_ERROR_REPORTING, "Report hardware &errors");
        m_form.AddCheck(IDC_DRIVER, "Use the low-level dri&ver");
        m_form.AddCheck(IDC_LOW_LEVEL_INTERFACE, "Low-level &hardware interface");
        m_form.AddCheck(IDC_UNLOCK_VOLTAGE_CONTROL, "Unlock voltage &control");
        m_form.AddCheck(IDC_UNLOCK_VOLTAGE_MONITORING, "Unlock voltage monitor&ing");
        m_form.AddCheck(IDC_FORCE_CONSTANT_VOLTAGE, "&Force constant voltage");
        m_form.AddCombo(IDC_UNOFFICIAL_OVERCLOCKING, "Unofficial OC", {"Off", "On", "On, without power states"}, 95);
        m_form.AddLabel("Hardware access changes apply at the next start.", 18);
        // The model database may still disable what is unlocked here, per card.
        m_form.BindCheck(IDC_HAL_ERROR_REPORTING, QvSetting::HALErrorReporting, QV_SETTINGS_CHANGED_RESTART);
        m_form.BindCheck(IDC_DRIVER, QvSetting::Driver, QV_SETTINGS_CHANGED_RESTART);
        m_form.BindCheck(IDC_LOW_LEVEL_INTERFACE, QvSetting::LowLevelInterface, QV_SETTINGS_CHANGED_RESTART);
        m_form.BindCheck(IDC_UNLOCK_VOLTAGE_CONTROL, QvSetting::UnlockVoltageControl, QV_SETTINGS_CHANGED_RESTART);
        m_form.BindCheck(IDC_UNLOCK_VOLTAGE_MONITORING, QvSetting::UnlockVoltageMonitoring,
                         QV_SETTINGS_CHANGED_RESTART);
        m_form.BindCheck(IDC_FORCE_CONSTANT_VOLTAGE, QvSetting::ForceConstantVoltage, QV_SETTINGS_CHANGED_RESTART);
        m_form.BindChoice(IDC_UNOFFICIAL_OVERCLOCKING, QvSetting::ATIADLUnofficialOverclockingMode,
                          QV_SETTINGS_CHANGED_RESTART, {0, 1, 2});

        m_form.SetColumn(185, 168, 70);
        m_form.Heading("Shared memory");
        m_form.AddCheck(IDC_SHARED_MEMORY_MONITORING, "&Publish monitoring data to other programs");
        m_form.AddCheck(IDC_SHARED_MEMORY_CONTROL, "Let other programs control the &GPUs");
        m_form.BindCheck(IDC_SHARED_MEMORY_MONITORING, QvSetting::EnableSharedMemory, QV_SETTINGS_CHANGED_GENERAL, 1);
        // Both boxes are bound to the same setting and are told apart by their last argument, 1
        // and 2.
        m_form.BindCheck(IDC_SHARED_MEMORY_CONTROL, QvSetting::EnableSharedMemory, QV_SETTINGS_CHANGED_GENERAL, 2);

        m_form.Heading("Updates");
        m_form.AddCombo(IDC_UPDATE_PERIOD, "Check for updates",
                        {"Never", "At every start", "Daily", "Weekly", "Monthly"}, 90);
        m_form.AddCheck(IDC_UPDATE_BETAS, "Offer &beta versions");
        m_form.AddEdit(IDC_PROXY_USER, "Proxy user name", 90);
        m_form.AddEdit(IDC_PROXY_PASSWORD, "Proxy password", 90, ES_PASSWORD);
        m_form.AddButton(IDC_CHECK_NOW, "Check &now", 60);
        m_form.BindChoice(IDC_UPDATE_PERIOD, QvSetting::UpdateCheckingPeriod, QV_SETTINGS_CHANGED_UPDATE,
                          {0, 1, 2, 3, 4});
        m_form.BindCheck(IDC_UPDATE_BETAS, QvSetting::UpdateCheckingAllowBetas, QV_SETTINGS_CHANGED_UPDATE);
        m_form.BindText(IDC_PROXY_USER, QvSetting::ProxyUsername, QV_SETTINGS_CHANGED_UPDATE);
        // The password is not bound. It is read once and kept, so that Apply stores it only when
        // it has been edited.
        m_storedPassword = GetProxyPassword();
        m_form.SetText(IDC_PROXY_PASSWORD, m_storedPassword);

        m_form.Heading("Metrics for Prometheus");
        m_form.AddCheck(IDC_METRICS_ENABLE, "Serve monitoring values over &HTTP");
        m_form.AddEdit(IDC_METRICS_ADDRESS, "Address", 90);
        m_form.AddErrorRow(IDC_METRICS_ADDRESS);
        m_form.AddEdit(IDC_METRICS_PORT, "Port", 40);
        m_form.AddErrorRow(IDC_METRICS_PORT);
        std::string status = m_host.GetMetricsEndpointStatus();
        // An empty status from the host shows the "Off" hint instead.
        m_form.AddLabel(status.empty() ? "Off. Any address but 127.0.0.1 opens it to the network." : status.c_str(),
                        18);
        m_form.BindCheck(IDC_METRICS_ENABLE, QvSetting::MetricsEndpoint, QV_SETTINGS_CHANGED_METRICS);
        m_form.BindText(IDC_METRICS_ADDRESS, QvSetting::MetricsEndpointAddress, QV_SETTINGS_CHANGED_METRICS,
                        CheckMetricsAddress);
        // The port must lie between 1 and 65535.
        m_form.BindInt(IDC_METRICS_PORT, QvSetting::MetricsEndpointPort, QV_SETTINGS_CHANGED_METRICS, 1, 65535);
    }

    void OnCommand(WORD id, WORD code, HWND) override {
        if (id == IDC_CHECK_NOW && code == BN_CLICKED)
            m_host.CheckForUpdatesNow(GetParent(GetHwnd()));
    }

    // Bound fields apply first. Start-up registration and the proxy password follow, and each adds
    // its change flag only when it was actually stored.
    DWORD Apply() override {
        DWORD changed = m_form.Apply();
        BOOL start = m_form.IsChecked(IDC_START_WITH_WINDOWS);
        BOOL via = m_form.IsChecked(IDC_VIA_TASK_SCHEDULER);
        // Switching the form of a registration moves it, so a change of either box registers again.
        if (start != m_startWithWindows || (start && via != m_viaTaskScheduler)) {
            if (m_host.SetStartWithWindows(start, via)) {
                SetSettingInt(QvSetting::StartWithWindows, start ? 1 : 0);
                m_startWithWindows = start;
                changed |= QV_SETTINGS_CHANGED_GENERAL;
            } else {
                // Show what is registered, not what was asked for.
                m_form.SetChecked(IDC_START_WITH_WINDOWS, m_startWithWindows = m_host.IsStartWithWindows());
            }
        }
        // The task scheduler choice is stored whenever it differs from the baseline, and the
        // baseline moves only when storing succeeds.
        if (via != m_viaTaskScheduler && SetSettingInt(QvSetting::StartupViaTaskScheduler, via ? 1 : 0)) {
            m_viaTaskScheduler = via;
            changed |= QV_SETTINGS_CHANGED_GENERAL;
        }
        std::string password = m_form.GetText(IDC_PROXY_PASSWORD);
        // An unchanged or unstorable password leaves the baseline, and the change flag, as they
        // were.
        if (password != m_storedPassword && SetProxyPassword(password.c_str())) {
            m_storedPassword = password;
            changed |= QV_SETTINGS_CHANGED_UPDATE;
        }
        return changed;
    }

    void OnDestroy() override {
        // The clear text lives no longer than the page.
        m_storedPassword.assign(m_storedPassword.size(), '\0');
    }

private:
    BOOL m_startWithWindows = FALSE;
    BOOL m_viaTaskScheduler = FALSE;
    std::string m_storedPassword;
};

} // namespace

std::unique_ptr<CSettingsPage> CreateGeneralPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CGeneralPage>(host);
}
