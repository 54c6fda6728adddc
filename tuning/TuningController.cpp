/*
 * Implements the main window's tuning controller. It reads and writes the window settings, tracks
 * the selected GPU, page and fan, edits pending values in the window's context m_ctx, and routes
 * profile slots, keys, private commands and power events. User actions change m_ctx or the
 * selection fields, m_tuner derives linked values and applies them, and RefreshControls tells the
 * window to redraw. Hardware is reached through m_hal and everything else through m_services, with
 * the controller itself serving as the tuner's apply host. OnCreate and SelectGpu refill the
 * context from the hardware and mark it applied after each GPU selection.
 */
#include "tuning/TuningController.h"

#include <cstdio>

namespace {
// Formats a single int into a 64-byte buffer; snprintf truncates longer output, and the result is
// returned as a string.
std::string Text(const char* fmt, int n) {
    char buf[64];
    snprintf(buf, sizeof buf, fmt, n);
    return buf;
}
} // namespace

// ---- settings --------------------------------------------------------------------------------

void CQuorvaneTuningController::LoadSettings() {
    // Each setting falls back to its default when absent, and any non-zero value counts as TRUE.
    QUORVANE_TUNING_STATE& s = m_tuner.State();
    s.link = m_services.GetSettingInt("Link", 1) != 0;
    s.linkThermal = m_services.GetSettingInt("LinkThermal", 1) != 0;
    s.sync = m_services.GetSettingInt("Sync", 1) != 0;
    m_fanSync = m_services.GetSettingInt("FanSync", 1) != 0;
    // CurrentGpu is not range-checked here; OnCreate clamps it once the GPU count is known.
    m_currentGpu = m_services.GetSettingInt("CurrentGpu", 0);
    // Only two pages exist, so any non-zero stored page becomes 1.
    m_gpuPage = m_services.GetSettingInt("CurrentGpuPage", 0) ? 1 : 0;
    m_currentFan = m_services.GetSettingInt("CurrentFan", 0);
    m_slots.SetLocked(m_services.GetSettingInt("LockProfiles", 0) != 0);
    m_profileContents = m_services.GetSettingInt("ProfileContents", 1);
    m_rememberSettings = m_services.GetSettingInt("RememberSettings", 1) != 0;
    m_restoreAfterSuspend = m_services.GetSettingInt("RestoreAfterSuspendedMode", 1) != 0;
    m_pauseInSuspend = m_services.GetSettingInt("PauseInSuspendedMode", 1) != 0;
    // Only the fixed maximum is checked here; Refill later narrows the fan to the context's actual
    // fan count.
    if (m_currentFan < 0 || m_currentFan >= QV_MAX_FANS)
        m_currentFan = 0;
}

void CQuorvaneTuningController::ReloadProfileOptions() {
    // Re-reads only the options the settings window edits; link, sync and selection state are left
    // alone.
    bool locked = m_services.GetSettingInt("LockProfiles", 0) != 0;
    // SetLocked is called only when the stored value differs from the current lock.
    if (locked != m_slots.IsLocked())
        m_slots.SetLocked(locked);
    m_profileContents = m_services.GetSettingInt("ProfileContents", 1);
    m_rememberSettings = m_services.GetSettingInt("RememberSettings", 1) != 0;
    m_restoreAfterSuspend = m_services.GetSettingInt("RestoreAfterSuspendedMode", 1) != 0;
    m_pauseInSuspend = m_services.GetSettingInt("PauseInSuspendedMode", 1) != 0;
}

void CQuorvaneTuningController::SaveSettings(BOOL withStartup) {
    const QUORVANE_TUNING_STATE& s = m_tuner.State();
    m_services.SetSettingInt("Link", s.link ? 1 : 0);
    m_services.SetSettingInt("LinkThermal", s.linkThermal ? 1 : 0);
    m_services.SetSettingInt("Sync", s.sync ? 1 : 0);
    m_services.SetSettingInt("FanSync", m_fanSync ? 1 : 0);
    m_services.SetSettingInt("CurrentGpu", m_currentGpu);
    m_services.SetSettingInt("CurrentGpuPage", m_gpuPage);
    m_services.SetSettingInt("CurrentFan", m_currentFan);
    m_services.SetSettingInt("LockProfiles", m_slots.IsLocked() ? 1 : 0);
    m_services.SetSettingInt("ProfileContents", m_profileContents);
    // Without withStartup, only the window settings are written and the "Startup" section is left
    // untouched.
    if (!withStartup)
        return;
    // The clear argument distinguishes the cases: SAVE writes "Startup" with clear FALSE, CLEAR
    // rewrites it with clear TRUE, and KEEP writes nothing.
    switch (QvStartupSectionAction(m_slots.IsLocked(), m_rememberSettings)) {
    case QV_STARTUP_SAVE:
        m_services.SaveProfileAllGpus("Startup", FALSE);
        break;
    case QV_STARTUP_CLEAR:
        m_services.SaveProfileAllGpus("Startup", TRUE);
        break;
    case QV_STARTUP_KEEP:
        break;
    }
}

// ---- creation --------------------------------------------------------------------------------

void CQuorvaneTuningController::OnCreate(const QUORVANE_WND_START& start) {
    // Settings come first because the sync state and the remembered GPU are needed by the next
    // steps.
    LoadSettings();
    // Multi-GPU control is set before the first fill, so the library already acts in the stored
    // sync mode.
    m_hal.EnableMultiGpuControl(m_tuner.State().sync);
    int count = m_hal.GetGpuCount();
    if (m_currentGpu < 0 || m_currentGpu >= count)
        m_currentGpu = 0;
    // With no GPU, nothing is selected in the library, but Refill still runs on whatever it
    // reports.
    if (count > 0)
        m_hal.SelectGpu(m_currentGpu);
    Refill();
    // A quiet start waits "StartupDelay" milliseconds (default 0) before capturing defaults.
    if (start.quietStart)
        m_services.Sleep((DWORD)m_services.GetSettingInt("StartupDelay", 0));
    if (start.quietStart || start.captureDefaultsRequested)
        m_services.CaptureDefaults();
    // A command-line slot wins and is applied. Otherwise "Startup" is loaded and applied only when
    // Ctrl is not held and settings are remembered.
    if (start.profileSlot >= 0)
        LoadSlot(start.profileSlot, TRUE);
    else if (!m_services.IsCtrlHeld() && m_rememberSettings)
        m_services.LoadProfileAllGpus("Startup", TRUE);
    m_services.RefreshControls();
}

void CQuorvaneTuningController::Refill() {
    // Refilling and then marking applied makes the pending values match what was just read from
    // the hardware.
    m_tuner.FillContextFromHardware(m_ctx);
    CQuorvaneTuner::MarkApplied(m_ctx);
    // For example, a remembered fan 2 on a GPU with one fan becomes 0.
    if (m_currentFan >= m_ctx.nFanCount)
        m_currentFan = 0;
}

// ---- GPU and fan selection -------------------------------------------------------------------

void CQuorvaneTuningController::SelectGpu(int index, BOOL republish) {
    int count = m_hal.GetGpuCount();
    // An out-of-range index falls back to GPU 0, and m_currentGpu is stored even when no GPU
    // exists.
    if (index < 0 || index >= count)
        index = 0;
    if (count > 0)
        m_hal.SelectGpu(index);
    m_currentGpu = index;
    // The page follows the index only when the GPUs span more than one page; otherwise the
    // previous page is kept.
    if (count > QV_GPUS_PER_PAGE)
        m_gpuPage = index / QV_GPUS_PER_PAGE;
    Refill();
    m_services.RefreshControls();
    // The private refresh command republishes; the refresh key passes FALSE.
    if (republish)
        m_services.RepublishSharedMemory();
}

void CQuorvaneTuningController::SetGpuPage(int page) {
    // A non-zero page is kept as 1 only when there are more GPUs than one page holds.
    m_gpuPage = page && m_hal.GetGpuCount() > QV_GPUS_PER_PAGE ? 1 : 0;
    m_services.RefreshControls();
}

QUORVANE_GPU_BUTTONS CQuorvaneTuningController::GpuButtons() {
    int count = m_hal.GetGpuCount();
    // HasSimilarGpus is asked only with at least two GPUs; the lambda lets the layout query each
    // index on demand.
    const bool hasSimilar = count >= 2 && m_hal.HasSimilarGpus();
    return QvLayoutGpuButtons(count, m_currentGpu, m_gpuPage, m_tuner.State().sync != 0, hasSimilar,
                              [this](int i) { return m_hal.IsSimilarGpu(i) != 0; });
}

void CQuorvaneTuningController::SelectFan(int fan) {
    if (fan < 0 || fan >= m_ctx.nFanCount)
        fan = 0;
    m_currentFan = fan;
    m_services.RefreshControls();
}

void CQuorvaneTuningController::SetFanSync(BOOL sync) {
    m_fanSync = sync;
    if (sync) {
        // One slider drives every fan: the others take the selected fan's setting.
        for (int i = 0; i < m_ctx.nFanCount; i++) {
            // Each fan gets the selected fan's auto flag and speed, clamped to its own range; a
            // selected speed of 70 on a fan limited to 0..60 becomes 60.
            m_ctx.fans[i].bAutoPending = m_ctx.fans[m_currentFan].bAutoPending;
            m_ctx.fans[i].nPending = QvClamp(m_ctx.fans[m_currentFan].nPending, m_ctx.fans[i].nMin, m_ctx.fans[i].nMax);
        }
    }
    m_services.RefreshControls();
}

void CQuorvaneTuningController::OnFanSpeedChanged(LONG speed) {
    for (int i = 0; i < m_ctx.nFanCount; i++) {
        // Without fan sync, only the selected fan changes. Choosing a speed also turns that fan's
        // automatic mode off.
        if (i != m_currentFan && !m_fanSync)
            continue;
        m_ctx.fans[i].nPending = QvClamp(speed, m_ctx.fans[i].nMin, m_ctx.fans[i].nMax);
        m_ctx.fans[i].bAutoPending = FALSE;
    }
}

void CQuorvaneTuningController::SetFanAuto(BOOL automatic) {
    // The same selected-or-synced rule as in OnFanSpeedChanged decides which fans take the auto
    // flag.
    for (int i = 0; i < m_ctx.nFanCount; i++)
        if (i == m_currentFan || m_fanSync)
            m_ctx.fans[i].bAutoPending = automatic;
    m_services.RefreshControls();
}

// ---- controls and links ----------------------------------------------------------------------

void CQuorvaneTuningController::OnControlChanged(QUORVANE_CONTROL_ID id, LONG value) {
    m_tuner.OnControlChanged(m_ctx, id, value);
}

void CQuorvaneTuningController::SetLink(BOOL link) {
    m_tuner.SetLink(m_ctx, link);
    m_services.RefreshControls();
}

void CQuorvaneTuningController::SetLinkThermal(BOOL link) {
    m_tuner.SetLinkThermal(m_ctx, link);
    m_services.RefreshControls();
}

void CQuorvaneTuningController::SetSync(BOOL sync) {
    m_tuner.SetSync(sync);
    m_services.RefreshControls();
}

void CQuorvaneTuningController::SetThermalPrioritize(BOOL prioritize) {
    // Ignored when the hardware does not support thermal prioritisation, so the pending value
    // stays as it was.
    if (m_ctx.thermalPrioritize.bSupported)
        m_ctx.thermalPrioritize.nPending = prioritize;
}

void CQuorvaneTuningController::Apply() {
    ApplyWithSave(TRUE);
}

void CQuorvaneTuningController::ApplyWithSave(BOOL save) {
    // Nothing is applied without a GPU.
    if (m_hal.GetGpuCount() <= 0)
        return;
    // The controller passes itself as the apply host; the save flag marks a direct apply, and its
    // SaveWindowSettings runs SaveSettings(TRUE).
    m_tuner.ApplyContext(m_ctx, *this, save ? QV_APPLY_SAVE_SETTINGS : 0);
}

void CQuorvaneTuningController::Defaults() {
    if (m_hal.GetGpuCount() <= 0)
        return;
    CQuorvaneTuner::SetDefaults(m_ctx);
    m_services.RefreshControls();
}

// ---- profiles --------------------------------------------------------------------------------

void CQuorvaneTuningController::OnLimitsLoaded(CQuorvaneContext& ctx) {
    // A loaded thermal limit gives way to the one linked to the loaded power limit.
    if (CQuorvaneTuner::IsThermalLinked(ctx, m_tuner.State().linkThermal))
        m_tuner.OnControlChanged(ctx, QV_CONTROL_POWER_LIMIT, QvControl(ctx, QV_CONTROL_POWER_LIMIT).nPending);
}

void CQuorvaneTuningController::OnProfileLoaded(CQuorvaneContext& ctx, BOOL apply) {
    // The force flag is set for every load, including temporary contexts of other GPUs.
    m_tuner.State().forceApplyProfile = TRUE;
    // Only the window's own context is shown, so redrawing is skipped for the others.
    if (&ctx == &m_ctx)
        m_services.RefreshControls();
    // An apply after a load never carries the save flag, so window settings and "Startup" are not
    // written.
    if (apply && m_hal.GetGpuCount() > 0)
        m_tuner.ApplyContext(ctx, *this, 0);
}

void CQuorvaneTuningController::LoadSlot(int slot, BOOL apply) {
    // Slot 11 maps to "LowPowerProfile"; every other slot is named by QvProfileSectionName.
    std::string section = slot == QV_LOW_POWER_SLOT ? "LowPowerProfile" : QvProfileSectionName(slot);
    m_slots.SetCurrentSlot(slot);
    m_services.LoadProfileAllGpus(section.c_str(), apply);
    m_services.RefreshControls();
}

void CQuorvaneTuningController::SaveSlot(int slot) {
    // A locked slot set or a missing GPU makes saving do nothing, including the notification.
    if (m_slots.IsLocked() || m_hal.GetGpuCount() <= 0)
        return;
    // A contents mask with nothing to store empties the slot.
    BOOL clear = (m_profileContents & 3) == 0;
    m_services.SaveProfileSlot(slot, clear);
    // For example, saving slot 3 shows "Profile 3 saved", or "Profile 3 deleted" when the contents
    // mask cleared it.
    m_services.Notify(Text(clear ? "Profile %d deleted" : "Profile %d saved", slot));
    m_services.RefreshControls();
}

void CQuorvaneTuningController::OnSaveButton() {
    m_slots.OnSaveButton();
    m_services.RefreshControls();
}

void CQuorvaneTuningController::CancelSave() {
    m_slots.CancelSave();
    m_services.RefreshControls();
}

void CQuorvaneTuningController::OnSlotButton(int slot) {
    if (m_hal.GetGpuCount() <= 0)
        return;
    if (!m_slots.IsSaveMode() && !m_services.IsSlotSaved(slot))
        return; // an empty slot is only a save target
    // The slot state decides between saving and loading; a load from a slot button does not apply.
    if (m_slots.OnSlotButton(slot) == QV_SLOT_SAVE)
        SaveSlot(slot);
    else
        LoadSlot(slot, FALSE);
}

void CQuorvaneTuningController::ToggleLock() {
    if (m_hal.GetGpuCount() <= 0)
        return;
    m_slots.SetLocked(!m_slots.IsLocked());
    // The lock is written to the settings at once instead of waiting for SaveSettings.
    m_services.SetSettingInt("LockProfiles", m_slots.IsLocked() ? 1 : 0);
    m_services.RefreshControls();
}

void CQuorvaneTuningController::ProfileButtons(QUORVANE_BUTTON_STATE slots[QV_PROFILE_SLOTS],
                                               QUORVANE_BUTTON_STATE& save, QUORVANE_BUTTON_STATE& startup,
                                               QUORVANE_BUTTON_STATE& lock) {
    m_slots.Layout(
        m_hal.GetGpuCount(), [this](int slot) { return m_services.IsSlotSaved(slot) != 0; }, slots, save, startup,
        lock);
}

// ---- keyboard, commands, power ---------------------------------------------------------------

bool CQuorvaneTuningController::OnKey(UINT vk, bool ctrl, bool alt, bool shift) {
    // The decoder fills slot for the load and save keys.
    int slot = -1;
    switch (QvDecodeMainWndKey(vk, ctrl, alt, shift, m_tenSlots, slot)) {
    case QV_KEY_NONE:
        return false;
    case QV_KEY_LOAD_SLOT:
        // The key counts as handled even when no GPU exists or the slot is empty and nothing
        // loads.
        if (m_hal.GetGpuCount() > 0 && m_services.IsSlotSaved(slot)) {
            LoadSlot(slot, FALSE);
            m_services.Notify(Text("Profile %d loaded", slot));
        }
        return true;
    case QV_KEY_SAVE_SLOT:
        // Leaving save mode first keeps the slot buttons consistent; SaveSlot may still skip when
        // profiles are locked.
        m_slots.CancelSave();
        SaveSlot(slot);
        return true;
    case QV_KEY_CANCEL_SAVE:
        // Outside save mode the key is not consumed, so the window can handle it elsewhere.
        if (!m_slots.IsSaveMode())
            return false;
        CancelSave();
        return true;
    case QV_KEY_AUTO_PROFILES:
        m_services.ReevaluateAutoProfiles();
        return true;
    case QV_KEY_DEFAULTS:
        Defaults();
        return true;
    case QV_KEY_EXTERNAL_APP:
        m_services.OpenDialog(QV_DIALOG_EXTERNAL_APP, 0);
        return true;
    case QV_KEY_VF_EDITOR:
        m_services.OpenDialog(QV_DIALOG_VF_EDITOR, 0);
        return true;
    case QV_KEY_NEXT_FAN:
        // Wraps around: with 3 fans, fan 2 goes to 0. Under fan sync there is only one slider, so
        // the key does nothing.
        if (!m_fanSync && m_ctx.nFanCount > 0)
            SelectFan((m_currentFan + 1) % m_ctx.nFanCount);
        return true;
    case QV_KEY_INFO:
        m_services.OpenDialog(QV_DIALOG_INFO, 0);
        return true;
    case QV_KEY_TOGGLE_LOCK:
        ToggleLock();
        return true;
    case QV_KEY_SETTINGS:
        m_services.OpenDialog(QV_DIALOG_SETTINGS, 0);
        return true;
    case QV_KEY_CAPTURE_VOLTAGE_DEFAULTS:
        // The capture runs only when both settings are non-zero, and the notice appears only when
        // the capture succeeds.
        if (m_services.GetSettingInt("UnlockVoltageControl", 0) &&
            m_services.GetSettingInt("AllowCaptureVoltageDefaults", 0) && m_services.CaptureGpuVoltageDefaults())
            m_services.Notify("Voltage defaults captured");
        return true;
    case QV_KEY_REFRESH:
        // Re-selecting the current GPU re-reads the hardware without republishing shared memory.
        SelectGpu(m_currentGpu, FALSE);
        return true;
    }
    return false;
}

bool CQuorvaneTuningController::OnCommand(UINT id) {
    if (id == QV_WND_CMD_REFRESH) {
        SelectGpu(m_currentGpu, TRUE);
        return true;
    }
    if (id == QV_WND_CMD_HIDE) {
        m_services.ShowWindow(FALSE);
        return true;
    }
    // Accepts slots 0..9 and the low-power slot 11; slot 10 is not a command.
    if ((id >= QV_WND_CMD_PROFILE && id <= QV_WND_CMD_PROFILE + 9) || id == QV_WND_CMD_PROFILE + QV_LOW_POWER_SLOT) {
        // Recorded as the current slot even without a GPU: the loader then finds nothing to set.
        LoadSlot((int)(id - QV_WND_CMD_PROFILE), TRUE);
        return true;
    }
    // Any of 100 ids opens the settings dialog, with the offset passed as the page.
    if (id >= QV_WND_CMD_PROPERTY_PAGE && id < QV_WND_CMD_PROPERTY_PAGE + 100) {
        m_services.OpenDialog(QV_DIALOG_SETTINGS, (int)(id - QV_WND_CMD_PROPERTY_PAGE));
        return true;
    }
    return false;
}

void CQuorvaneTuningController::OnPowerBroadcast(UINT event) {
    switch (event) {
    case QV_PBT_APMQUERYSUSPEND:
    case QV_PBT_APMSUSPEND:
        // The query and the actual suspend both save the current state, so it is stored even if
        // only one notice arrives.
        if (m_restoreAfterSuspend && m_hal.GetGpuCount() > 0)
            m_services.SaveProfileAllGpus("PreSuspendedMode", FALSE);
        if (event == QV_PBT_APMSUSPEND && m_pauseInSuspend)
            m_suspendedTimerWasRunning = m_services.StopMonitoringTimer() || m_suspendedTimerWasRunning;
        break;
    case QV_PBT_APMRESUMESUSPEND:
    case QV_PBT_APMRESUMEAUTOMATIC:
        // Both resume notices may arrive; the first one consumes the section.
        if (m_restoreAfterSuspend && m_hal.GetGpuCount() > 0) {
            // The section is cleared only after a successful load, so a later resume notice finds
            // nothing to reapply.
            if (m_services.LoadProfileAllGpus("PreSuspendedMode", TRUE))
                m_services.SaveProfileAllGpus("PreSuspendedMode", TRUE);
        }
        // Resetting the flag before restarting means the timer is restarted only once across both
        // resume notices.
        if (m_suspendedTimerWasRunning) {
            m_suspendedTimerWasRunning = FALSE;
            m_services.StartMonitoringTimer();
        }
        break;
    default:
        break;
    }
}
