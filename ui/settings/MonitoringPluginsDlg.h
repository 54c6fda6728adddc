#pragma once
// The monitoring plug-ins dialog: one row per DLL in "PlugIns\Monitoring" with its switch, its
// help text and its own setup dialog. OK writes the switches that changed.
#include <windows.h>

#include <string>

// TRUE when something changed (a switch written, or a plug-in's setup confirmed), so that the
// caller lists the offered sources anew.
BOOL ShowMonitoringPluginsDlg(HWND hParent, const std::string& installDir);
