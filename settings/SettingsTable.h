#pragma once
// Every key of the settings file pair with its type and default, declared once. The code reads
// settings through these entries (GetSetting*(QvSetting::...)), and a test checks that the shipped
// Quorvane.cfg carries exactly these keys and values, so a default changed here cannot drift from
// the file users see. Keys named at run time ("Source <name>" sections, "OSDLayout<N>" beyond the
// default layout, plug-in switches, fan curve records) are not entries: Settings.h reads them by
// section and key.
//
// X(id, section, key, type, default)        shipped Quorvane.cfg holds the default
// S(id, section, key, type, default, shipped) the shipped file holds another value on purpose
// Types: Str text, Int unsigned ("%u"), SInt signed ("%d"), Hex ("%08Xh").
#define QV_SETTINGS_TABLE(X, S)                                                                                        \
    /* start-up */                                                                                                     \
    X(DpiAware, "Settings", "DpiAware", Int, "0")                                                                      \
    X(GdiPlus, "Settings", "GdiPlus", Int, "1")                                                                        \
    X(Language, "Settings", "Language", Str, "")                                                                       \
    X(LocalizationDebugFlags, "Settings", "LocalizationDebugFlags", Int, "0")                                          \
    X(HAL, "Settings", "HAL", Int, "1")                                                                                \
    X(HALErrorReporting, "Settings", "HALErrorReporting", Int, "1")                                                    \
    X(Driver, "Settings", "Driver", Int, "1")                                                                          \
    X(ScaleFactor, "Settings", "ScaleFactor", Int, "100")                                                              \
    X(ScalingMode, "Settings", "ScalingMode", Int, "1")                                                                \
    X(AsyncScaling, "Settings", "AsyncScaling", Int, "1")                                                              \
    /* an empty skin name would cost a "skin failed" warning at the first start */                                     \
    S(Skin, "Settings", "Skin", Str, "", "default.usf")                                                                \
    X(DefaultSkin, "Settings", "DefaultSkin", Str, "default.usf")                                                      \
    X(StartupViaTaskScheduler, "Settings", "StartupViaTaskScheduler", Int, "0")                                        \
    X(LayeredWindowMode, "Settings", "LayeredWindowMode", Int, "0")                                                    \
    X(LayeredWindowAlpha, "Settings", "LayeredWindowAlpha", Int, "255")                                                \
    /* model database overlay number: 0 = Quorvane.oem, N = Quorvane.oemN */                                           \
    X(OEM, "Settings", "OEM", Int, "0")                                                                                \
    /* main window */                                                                                                  \
    X(WindowX, "Settings", "WindowX", SInt, "-1")                                                                      \
    X(WindowY, "Settings", "WindowY", SInt, "-1")                                                                      \
    X(FirstRun, "Settings", "FirstRun", Int, "1")                                                                      \
    X(FirstUserDefineClick, "Settings", "FirstUserDefineClick", Int, "1")                                              \
    X(FirstServerRun, "Settings", "FirstServerRun", Int, "1")                                                          \
    X(StartMinimized, "Settings", "StartMinimized", Int, "1")                                                          \
    X(StartWithWindows, "Settings", "StartWithWindows", Int, "1")                                                      \
    X(StartupDelay, "Settings", "StartupDelay", Int, "0")                                                              \
    X(LockProfiles, "Settings", "LockProfiles", Int, "0")                                                              \
    X(ShowHints, "Settings", "ShowHints", Int, "1")                                                                    \
    X(ShowTooltips, "Settings", "ShowTooltips", Int, "1")                                                              \
    X(AllowCaptureVoltageDefaults, "Settings", "AllowCaptureVoltageDefaults", Int, "0")                                \
    X(RememberSettings, "Settings", "RememberSettings", Int, "1")                                                      \
    X(AllowSwapping, "Settings", "AllowSwapping", Int, "1")                                                            \
    X(PauseInSuspendedMode, "Settings", "PauseInSuspendedMode", Int, "1")                                              \
    X(RestoreAfterSuspendedMode, "Settings", "RestoreAfterSuspendedMode", Int, "1")                                    \
    X(CurrentGpu, "Settings", "CurrentGpu", Int, "0")                                                                  \
    X(CurrentGpuPage, "Settings", "CurrentGpuPage", Int, "0")                                                          \
    X(CurrentFan, "Settings", "CurrentFan", Int, "0")                                                                  \
    X(FanSync, "Settings", "FanSync", Int, "1")                                                                        \
    X(Sync, "Settings", "Sync", Int, "1")                                                                              \
    X(Link, "Settings", "Link", Int, "1")                                                                              \
    X(LinkThermal, "Settings", "LinkThermal", Int, "1")                                                                \
    X(UnlockVoltageControl, "Settings", "UnlockVoltageControl", Int, "0")                                              \
    X(UnlockVoltageMonitoring, "Settings", "UnlockVoltageMonitoring", Int, "0")                                        \
    X(ForceConstantVoltage, "Settings", "ForceConstantVoltage", Int, "0")                                              \
    X(SendToTrayOnClose, "Settings", "SendToTrayOnClose", Int, "0")                                                    \
    X(SingleTrayIconMode, "Settings", "SingleTrayIconMode", Int, "0")                                                  \
    X(FanSpeedReadbackDelay, "Settings", "FanSpeedReadbackDelay", Int, "0")                                            \
    X(ShowProfiles, "Settings", "ShowProfiles", Int, "0")                                                              \
    X(ShowMonitoring, "Settings", "ShowMonitoring", Int, "1")                                                          \
    X(ShowFramerate, "Settings", "ShowFramerate", Int, "0")                                                            \
    X(ShowAdditionalPanel, "Settings", "ShowAdditionalPanel", Int, "0")                                                \
    X(Fahrenheit, "Settings", "Fahrenheit", Int, "0")                                                                  \
    X(Time24, "Settings", "Time24", Int, "1")                                                                          \
    X(IndicatorSSAA, "Settings", "IndicatorSSAA", Int, "1")                                                            \
    X(LostDeviceNotification, "Settings", "LostDeviceNotification", Int, "1")                                          \
    X(ProfileContents, "Settings", "ProfileContents", Int, "1")                                                        \
    X(TimerRes, "Settings", "TimerRes", Int, "10")                                                                     \
    X(EnableAnimatedIndicators, "Settings", "EnableAnimatedIndicators", Int, "1")                                      \
    X(DpiAwareIcons, "Settings", "DpiAwareIcons", Int, "1")                                                            \
    X(TrayIconFont, "Settings", "TrayIconFont", Str, "")                                                               \
    X(UnlockAutomaticProfilesManagement, "Settings", "UnlockAutomaticProfilesManagement", Int, "0")                    \
    X(Profile2D, "Settings", "Profile2D", SInt, "-1")                                                                  \
    X(Profile3D, "Settings", "Profile3D", SInt, "-1")                                                                  \
    /* per-application profiles: milliseconds an application must stay gone before the state from */                   \
    /* before its rule comes back. The rules are section [ApplicationProfiles] of the user file, */                    \
    /* numbered from 0 in order (the first rule that matches wins, the first gap ends the list): */                    \
    /* "Application<N>" file name or full path, '?' one character; "Slot<N>" 0..9 (default 1); */                      \
    /* "GPU<N>" GPU index or -1 for all (default -1). tuning/AppProfileRules reads and writes them. */                 \
    X(ApplicationProfileGracePeriod, "Settings", "ApplicationProfileGracePeriod", Int, "3000")                         \
    X(ExternalClockTestPath, "Settings", "ExternalClockTestPath", Str, "")                                             \
    X(ExternalClockTestParam, "Settings", "ExternalClockTestParam", Str, "")                                           \
    /* monitoring and log */                                                                                           \
    X(HwPollPeriod, "Settings", "HwPollPeriod", Int, "1000")                                                           \
    X(MinHwPollPeriod, "Settings", "MinHwPollPeriod", Int, "100")                                                      \
    X(PauseMonitoring, "Settings", "PauseMonitoring", Int, "0")                                                        \
    X(EnableSharedMemory, "Settings", "EnableSharedMemory", Int, "3")                                                  \
    /* sources list and cycle; a history size of 0 keeps an hour at the poll period, */                                \
    /* 60 to 7200 samples per source */                                                                                \
    X(HwPollInterleave, "Settings", "HwPollInterleave", Int, "0")                                                      \
    X(MonitoringDataBufferSize, "Settings", "MonitoringDataBufferSize", Int, "0")                                      \
    X(Sources, "Settings", "Sources", Str, "")                                                                         \
    X(ShowPerformanceProfilerStatus, "Settings", "ShowPerformanceProfilerStatus", Int, "0")                            \
    X(ShowPerformanceProfilerPanel, "Settings", "ShowPerformanceProfilerPanel", Int, "0")                              \
    X(EnableLog, "Settings", "EnableLog", Int, "0")                                                                    \
    X(RecreateLog, "Settings", "RecreateLog", Int, "1")                                                                \
    X(LogLimit, "Settings", "LogLimit", Int, "0")                                                                      \
    X(LogPath, "Settings", "LogPath", Str, "%ABDir%\\HardwareMonitoring.hml")                                          \
    X(DontStopLoggingOnWriteFailure, "Settings", "DontStopLoggingOnWriteFailure", Int, "0")                            \
    /* the metrics endpoint for Prometheus; off, and only on this machine's loopback address, */                       \
    /* unless the user chooses otherwise */                                                                            \
    X(MetricsEndpoint, "Settings", "MetricsEndpoint", Int, "0")                                                        \
    X(MetricsEndpointAddress, "Settings", "MetricsEndpointAddress", Str, "127.0.0.1")                                  \
    X(MetricsEndpointPort, "Settings", "MetricsEndpointPort", Int, "9183")                                             \
    X(AttachMonitoringWindow, "Settings", "AttachMonitoringWindow", Int, "1")                                          \
    X(HideMonitoring, "Settings", "HideMonitoring", Int, "0")                                                          \
    X(MonitoringWindowOnTop, "Settings", "MonitoringWindowOnTop", Int, "1")                                            \
    X(MonitoringWindowX, "Settings", "MonitoringWindowX", SInt, "-1")                                                  \
    X(MonitoringWindowY, "Settings", "MonitoringWindowY", SInt, "-1")                                                  \
    X(MonitoringWindowW, "Settings", "MonitoringWindowW", SInt, "-1")                                                  \
    X(MonitoringWindowH, "Settings", "MonitoringWindowH", SInt, "-1")                                                  \
    /* graph sizes (-1: 102 high, 153 wide, 306 wide with statistics, 80 high on the LCD), */                          \
    /* columns (0 means 1) and the LCD graph font */                                                                   \
    X(MinMonitoringGraphHeight, "Settings", "MinMonitoringGraphHeight", SInt, "-1")                                    \
    X(MinMonitoringGraphWidth, "Settings", "MinMonitoringGraphWidth", SInt, "-1")                                      \
    X(MinMonitoringGraphWidthWithStat, "Settings", "MinMonitoringGraphWidthWithStat", SInt, "-1")                      \
    X(MinMonitoringGraphHeightLCD, "Settings", "MinMonitoringGraphHeightLCD", SInt, "-1")                              \
    X(MonitoringGraphColumns, "Settings", "MonitoringGraphColumns", Int, "1")                                          \
    X(LCDGraphFontSize, "Settings", "LCDGraphFontSize", Int, "10")                                                     \
    /* monitoring sources: the spike filter */                                                                         \
    X(DataFilteringThreshold, "Settings", "DataFilteringThreshold", Int, "10")                                         \
    X(DataFilteringMode, "Settings", "DataFilteringMode", Int, "0")                                                    \
    X(OSDLayout, "Settings", "OSDLayout", Int, "0")                                                                    \
    X(ShowOSDTime, "Settings", "ShowOSDTime", Int, "0")                                                                \
    X(CaptureOSD, "Settings", "CaptureOSD", Int, "1")                                                                  \
    /* OSD graphs, and the default OSD layout (section OSDLayout0) */                                                  \
    X(OSDGraphWidth, "Settings", "OSDGraphWidth", SInt, "0")                                                           \
    X(OSDGraphWidthEmbedded, "Settings", "OSDGraphWidthEmbedded", SInt, "0")                                           \
    X(OSDGraphHeight, "Settings", "OSDGraphHeight", SInt, "0")                                                         \
    X(OSDGraphMargin, "Settings", "OSDGraphMargin", Int, "0")                                                          \
    X(OSDGraphStyle, "Settings", "OSDGraphStyle", Int, "0")                                                            \
    X(OSDGraphLabel, "Settings", "OSDGraphLabel", Int, "0")                                                            \
    X(OSDLayout0Desc, "OSDLayout0", "Desc", Str, "Default")                                                            \
    X(OSDLayout0FormatHeader, "OSDLayout0", "FormatHeader", Str,                                                       \
      "<C0=FF9A00><C1=FFFFFF><C2=FF3030><C3=B0B0B0><S0=-50><S1=65><A0=4><A1=-3>")                                      \
    X(OSDLayout0GroupColorTag, "OSDLayout0", "GroupColorTag", Str, "<C0>")                                             \
    X(OSDLayout0ValueColorTag, "OSDLayout0", "ValueColorTag", Str, "<C1>")                                             \
    X(OSDLayout0AlarmColorTag, "OSDLayout0", "AlarmColorTag", Str, "<C2>")                                             \
    X(OSDLayout0UnitsColorTag, "OSDLayout0", "UnitsColorTag", Str, "<C3>")                                             \
    X(OSDLayout0GraphColorTag, "OSDLayout0", "GraphColorTag", Str, "<C0>")                                             \
    X(OSDLayout0IndexSizeTag, "OSDLayout0", "IndexSizeTag", Str, "<S0>")                                               \
    X(OSDLayout0UnitsSizeTag, "OSDLayout0", "UnitsSizeTag", Str, "<S1>")                                               \
    X(OSDLayout0GraphSizeTag, "OSDLayout0", "GraphSizeTag", Str, "<S1>")                                               \
    X(OSDLayout0ValueAlignmentTag, "OSDLayout0", "ValueAlignmentTag", Str, "<A0>")                                     \
    X(OSDLayout0UnitsAlignmentTag, "OSDLayout0", "UnitsAlignmentTag", Str, "<A1>")                                     \
    X(OSDLayout0GroupNameSeparator, "OSDLayout0", "GroupNameSeparator", Str, "\\t")                                    \
    X(OSDLayout0GroupDataSeparator, "OSDLayout0", "GroupDataSeparator", Str, "\\t")                                    \
    X(OSDLayout0GraphWidth, "OSDLayout0", "GraphWidth", Str, "-24")                                                    \
    X(OSDLayout0GraphWidthEmbedded, "OSDLayout0", "GraphWidthEmbedded", Str, "-10")                                    \
    X(OSDLayout0GraphHeight, "OSDLayout0", "GraphHeight", Str, "-3")                                                   \
    X(OSDLayout0GraphMargin, "OSDLayout0", "GraphMargin", Str, "1")                                                    \
    X(OSDLayout0GraphStyle, "OSDLayout0", "GraphStyle", Str, "1")                                                      \
    X(OSDLayout0GraphPlacement, "OSDLayout0", "GraphPlacement", Str, "1")                                              \
    /* capture */                                                                                                      \
    X(ScreenCaptureFormat, "Settings", "ScreenCaptureFormat", Str, "bmp")                                              \
    X(ScreenCaptureFolder, "Settings", "ScreenCaptureFolder", Str, "")                                                 \
    X(ScreenCaptureQuality, "Settings", "ScreenCaptureQuality", Int, "100")                                            \
    X(VideoCaptureFolder, "Settings", "VideoCaptureFolder", Str, "")                                                   \
    X(VideoCaptureFormat, "Settings", "VideoCaptureFormat", Str, "MJPG")                                               \
    X(VideoCaptureQuality, "Settings", "VideoCaptureQuality", Int, "75")                                               \
    X(VideoCaptureFramerate, "Settings", "VideoCaptureFramerate", Int, "30")                                           \
    X(VideoCaptureFramesize, "Settings", "VideoCaptureFramesize", Int, "1")                                            \
    X(VideoCaptureThreads, "Settings", "VideoCaptureThreads", Hex, "FFFFFFFFh")                                        \
    X(AudioCaptureFlags, "Settings", "AudioCaptureFlags", Int, "3")                                                    \
    X(VideoCaptureFlagsEx, "Settings", "VideoCaptureFlagsEx", Int, "1")                                                \
    X(AudioCaptureFlags2, "Settings", "AudioCaptureFlags2", Int, "0")                                                  \
    X(VideoCaptureContainer, "Settings", "VideoCaptureContainer", Str, "avi")                                          \
    X(VideoPrerecordSizeLimit, "Settings", "VideoPrerecordSizeLimit", Int, "0")                                        \
    X(VideoPrerecordTimeLimit, "Settings", "VideoPrerecordTimeLimit", Int, "0")                                        \
    X(AutoPrerecord, "Settings", "AutoPrerecord", Int, "0")                                                            \
    /* video capture page: extra frame sizes ("label,hex code,..."), hidden formats, and the   */                      \
    /* encoders the VFW and external plug-in formats need (empty: not configured)              */                      \
    X(VideoCaptureCustomFramesizes, "Settings", "VideoCaptureCustomFramesizes", Str, "")                               \
    X(VideoCaptureShowHiddenFormats, "Settings", "VideoCaptureShowHiddenFormats", Int, "0")                            \
    X(VideoCaptureVFWCompressor, "Settings", "VideoCaptureVFWCompressor", Str, "")                                     \
    X(VideoCaptureExternalPlugin, "Settings", "VideoCaptureExternalPlugin", Str, "")                                   \
    X(BenchmarkPath, "Settings", "BenchmarkPath", Str, "%ABDir%\\Benchmark.txt")                                       \
    X(AppendBenchmark, "Settings", "AppendBenchmark", Int, "1")                                                        \
    /* hotkeys */                                                                                                      \
    X(Profile1Hotkey, "Settings", "Profile1Hotkey", Hex, "0")                                                          \
    X(Profile2Hotkey, "Settings", "Profile2Hotkey", Hex, "0")                                                          \
    X(Profile3Hotkey, "Settings", "Profile3Hotkey", Hex, "0")                                                          \
    X(Profile4Hotkey, "Settings", "Profile4Hotkey", Hex, "0")                                                          \
    X(Profile5Hotkey, "Settings", "Profile5Hotkey", Hex, "0")                                                          \
    X(Profile6Hotkey, "Settings", "Profile6Hotkey", Hex, "0")                                                          \
    X(Profile7Hotkey, "Settings", "Profile7Hotkey", Hex, "0")                                                          \
    X(Profile8Hotkey, "Settings", "Profile8Hotkey", Hex, "0")                                                          \
    X(Profile9Hotkey, "Settings", "Profile9Hotkey", Hex, "0")                                                          \
    X(Profile0Hotkey, "Settings", "Profile0Hotkey", Hex, "0")                                                          \
    X(OSDToggleHotkey, "Settings", "OSDToggleHotkey", Hex, "0")                                                        \
    X(OSDOnHotkey, "Settings", "OSDOnHotkey", Hex, "0")                                                                \
    X(OSDOffHotkey, "Settings", "OSDOffHotkey", Hex, "0")                                                              \
    X(OSDServerBlockHotkey, "Settings", "OSDServerBlockHotkey", Hex, "0")                                              \
    X(LimiterToggleHotkey, "Settings", "LimiterToggleHotkey", Hex, "0")                                                \
    X(LimiterOnHotkey, "Settings", "LimiterOnHotkey", Hex, "0")                                                        \
    X(LimiterOffHotkey, "Settings", "LimiterOffHotkey", Hex, "0")                                                      \
    X(ScreenCaptureHotkey, "Settings", "ScreenCaptureHotkey", Hex, "0")                                                \
    X(VideoCaptureHotkey, "Settings", "VideoCaptureHotkey", Hex, "0")                                                  \
    X(VideoPrerecordHotkey, "Settings", "VideoPrerecordHotkey", Hex, "0")                                              \
    X(PTTHotkey, "Settings", "PTTHotkey", Hex, "0")                                                                    \
    X(PTT2Hotkey, "Settings", "PTT2Hotkey", Hex, "0")                                                                  \
    X(BeginRecordHotkey, "Settings", "BeginRecordHotkey", Hex, "0")                                                    \
    X(EndRecordHotkey, "Settings", "EndRecordHotkey", Hex, "0")                                                        \
    X(BeginLoggingHotkey, "Settings", "BeginLoggingHotkey", Hex, "0")                                                  \
    X(EndLoggingHotkey, "Settings", "EndLoggingHotkey", Hex, "0")                                                      \
    X(ClearHistoryHotkey, "Settings", "ClearHistoryHotkey", Hex, "0")                                                  \
    /* software fan curve; the curve records themselves have no default */                                             \
    X(SwAutoFanControl, "Settings", "SwAutoFanControl", Int, "0")                                                      \
    X(SwAutoFanControlFlags, "Settings", "SwAutoFanControlFlags", Int, "0")                                            \
    X(SwAutoFanControlPeriod, "Settings", "SwAutoFanControlPeriod", Int, "5000")                                       \
    /* LCD */                                                                                                          \
    X(LCDFont, "Settings", "LCDFont", Str, "")                                                                         \
    X(LCDOriginX, "Settings", "LCDOriginX", SInt, "0")                                                                 \
    X(LCDOriginY, "Settings", "LCDOriginY", SInt, "0")                                                                 \
    X(LCDAPI, "Settings", "LCDAPI", Int, "0")                                                                          \
    X(LCDGraph, "Settings", "LCDGraph", Int, "0")                                                                      \
    X(LCDTextInvert, "Settings", "LCDTextInvert", Int, "0")                                                            \
    X(LCDConnectRetryCount, "Settings", "LCDConnectRetryCount", Int, "0")                                              \
    X(LCDScrollTimerPeriod, "Settings", "LCDScrollTimerPeriod", Int, "30")                                             \
    X(HandshakePeriod, "Settings", "HandshakePeriod", Int, "0")                                                        \
    /* voltage-frequency editor */                                                                                     \
    X(VFWindowX, "Settings", "VFWindowX", SInt, "-1")                                                                  \
    X(VFWindowY, "Settings", "VFWindowY", SInt, "-1")                                                                  \
    X(VFWindowW, "Settings", "VFWindowW", SInt, "-1")                                                                  \
    X(VFWindowH, "Settings", "VFWindowH", SInt, "-1")                                                                  \
    X(VFWindowOnTop, "Settings", "VFWindowOnTop", Int, "1")                                                            \
    X(VFCurveEditorMinFrequency, "Settings", "VFCurveEditorMinFrequency", Int, "1000")                                 \
    X(VFCurveEditorMaxFrequency, "Settings", "VFCurveEditorMaxFrequency", Int, "3000")                                 \
    X(VFCurveEditorMinVoltage, "Settings", "VFCurveEditorMinVoltage", Int, "800")                                      \
    X(VFCurveEditorMaxVoltage, "Settings", "VFCurveEditorMaxVoltage", Int, "1200")                                     \
    X(VFCurveEditorNodeSize, "Settings", "VFCurveEditorNodeSize", Int, "3")                                            \
    /* update checking */                                                                                              \
    X(LastUpdateCheck, "Settings", "LastUpdateCheck", Hex, "0")                                                        \
    X(UpdateCheckingPeriod, "Settings", "UpdateCheckingPeriod", Int, "0")                                              \
    X(UpdateCheckingAllowBetas, "Settings", "UpdateCheckingAllowBetas", Int, "0")                                      \
    X(ProxyUsername, "Settings", "ProxyUsername", Str, "")                                                             \
    X(ProxyPassword, "Settings", "ProxyPassword", Str, "")                                                             \
    /* LCD emulator window */                                                                                          \
    X(LCDEmulatorWindowX, "Settings", "LCDEmulatorWindowX", SInt, "-1")                                                \
    X(LCDEmulatorWindowY, "Settings", "LCDEmulatorWindowY", SInt, "-1")                                                \
    /* program-wide low-level hardware access */                                                                       \
    X(LowLevelInterface, "Settings", "LowLevelInterface", Int, "1")                                                    \
    X(I2CCache, "Settings", "I2CCache", Int, "1")                                                                      \
    X(PCIAccessMode, "Settings", "PCIAccessMode", Int, "0")                                                            \
    X(PCIBusFilter, "Settings", "PCIBusFilter", Str, "")                                                               \
    X(MMIOUserMode, "Settings", "MMIOUserMode", Int, "1")                                                              \
    X(MMIOPageSize, "Settings", "MMIOPageSize", Int, "0")                                                              \
    /* vendor layers */                                                                                                \
    /* the shipped emulation files need both vendor layers */                                                          \
    S(NVAPIHALEnable, "NVAPIHAL", "Enable", Int, "0", "1")                                                             \
    X(NVAPIClockDomainIdWorkaround, "NVAPIHAL", "ClockDomainIdWorkaround", SInt, "-1")                                 \
    X(NVAPIGenericMemoryUsageMonitoring, "NVAPIHAL", "GenericMemoryUsageMonitoring", Int, "1")                         \
    X(NVAPIUnifiedMemoryUsageMonitoring, "NVAPIHAL", "UnifiedMemoryUsageMonitoring", Int, "0")                         \
    X(NVAPIUnifiedActivityMonitoring, "NVAPIHAL", "UnifiedActivityMonitoring", Int, "0")                               \
    X(NVAPINormalizedTotalPowerMonitoring, "NVAPIHAL", "NormalizedTotalPowerMonitoring", Int, "1")                     \
    X(NVAPIEffectiveClockMonitoring, "NVAPIHAL", "EffectiveClockMonitoring", Int, "0")                                 \
    X(NVAPIPS20RelVoltageControl, "NVAPIHAL", "PS20RelVoltageControl", Int, "1")                                       \
    X(NVAPILegacyOCScanner, "NVAPIHAL", "LegacyOCScanner", Int, "0")                                                   \
    S(ATIADLHALEnable, "ATIADLHAL", "Enable", Int, "0", "1")                                                           \
    X(ATIADLUnofficialOverclockingMode, "ATIADLHAL", "UnofficialOverclockingMode", Int, "0")                           \
    X(ATIADLUnofficialOverclockingEULA, "ATIADLHAL", "UnofficialOverclockingEULA", Str, "")                            \
    X(ATIADLUnofficialOverclockingDrvReset, "ATIADLHAL", "UnofficialOverclockingDrvReset", Int, "0")                   \
    X(ATIADLAccessibilityCheckingPeriod, "ATIADLHAL", "AccessibilityCheckingPeriod", Int, "0")                         \
    X(ATIADLUnifiedMemoryUsageMonitoring, "ATIADLHAL", "UnifiedMemoryUsageMonitoring", Int, "0")                       \
    X(ATIADLActivityMonitoringDelay, "ATIADLHAL", "ActivityMonitoringDelay", Int, "5")                                 \
    X(ATIADLActivityMonitoringSlidingWindow, "ATIADLHAL", "ActivityMonitoringSlidingWindow", Int, "4")                 \
    X(ATIADLOverdriveVersionOverride, "ATIADLHAL", "OverdriveVersionOverride", Int, "0")                               \
    X(ATIADLUnifiedActivityMonitoring, "ATIADLHAL", "UnifiedActivityMonitoring", Int, "0")                             \
    X(ATIADLLegacyVersionDetection, "ATIADLHAL", "LegacyVersionDetection", Int, "0")                                   \
    X(ATIADLForceMaxPerf, "ATIADLHAL", "ForceMaxPerf", Int, "0")                                                       \
    X(ATIADLEraseStartupSettings, "ATIADLHAL", "EraseStartupSettings", Int, "1")                                       \
    X(ATIADLODNToOD5FanControlFallback, "ATIADLHAL", "ODNToOD5FanControlFallback", Int, "1")                           \
    X(ATIADLODNClockControl, "ATIADLHAL", "ODNClockControl", Int, "1")                                                 \
    X(ATIADLODNX2UnofficialOverclocking, "ATIADLHAL", "ODNX2UnofficialOverclocking", Int, "0")                         \
    X(ATIADLZeroRPMOverride, "ATIADLHAL", "ZeroRPMOverride", Int, "1")                                                 \
    X(ATIADLTuningControlOverride, "ATIADLHAL", "TuningControlOverride", Int, "1")                                     \
    X(IGCLHALEnable, "IGCLHAL", "Enable", Int, "0")                                                                    \
    X(UnifiedHALEnable, "UnifiedHAL", "Enable", Int, "0")                                                              \
    X(UnifiedGpuUsageNodeMask, "UnifiedHAL", "GpuUsageNodeMask", Hex, "0")                                             \
    X(UnifiedVidUsageNodeMask, "UnifiedHAL", "VidUsageNodeMask", Hex, "0")                                             \
    /* CPU */                                                                                                          \
    X(CPUHALIntel, "CPUHAL", "Intel", Int, "0")                                                                        \
    X(CPUHALAMD, "CPUHAL", "AMD", Int, "0")                                                                            \
    X(CPUHALUseOCMailbox, "CPUHAL", "UseOCMailbox", Int, "0")                                                          \
    X(CPUHALTjmaxOverride, "CPUHAL", "TjmaxOverride", Int, "0")                                                        \
    X(CPUHALPackageTemperatureMonitoring, "CPUHAL", "PackageTemperatureMonitoring", Int, "0")                          \
    X(CPUHALSleepOnClockCalc, "CPUHAL", "SleepOnClockCalc", Int, "0")                                                  \
    X(CPUHALAsyncClockCalc, "CPUHAL", "AsyncClockCalc", Int, "0")                                                      \
    /* monitoring plug-ins (one more key per DLL file name, 1 when enabled) */                                         \
    X(MonitoringEnablePlugins, "Monitoring", "EnablePlugins", Int, "1")                                                \
    /* settings window: a page is shown unless its key is 0 */                                                         \
    X(ShowGeneralTab, "Properties", "ShowGeneralTab", Int, "1")                                                        \
    X(ShowFanTab, "Properties", "ShowFanTab", Int, "1")                                                                \
    X(ShowMonitoringTab, "Properties", "ShowMonitoringTab", Int, "1")                                                  \
    X(ShowOnScreenDisplayTab, "Properties", "ShowOnScreenDisplayTab", Int, "1")                                        \
    X(ShowBenchmarkTab, "Properties", "ShowBenchmarkTab", Int, "1")                                                    \
    X(ShowScreenCaptureTab, "Properties", "ShowScreenCaptureTab", Int, "1")                                            \
    X(ShowVideoCaptureTab, "Properties", "ShowVideoCaptureTab", Int, "1")                                              \
    X(ShowProfilesTab, "Properties", "ShowProfilesTab", Int, "1")                                                      \
    X(ShowUserInterfaceTab, "Properties", "ShowUserInterfaceTab", Int, "1")                                            \
    X(ShowApplicationProfilesTab, "Properties", "ShowApplicationProfilesTab", Int, "1")
