#pragma once
// A page whose controls are not built yet: it shows its title and writes nothing.
#include "SettingsPage.h"

class CPendingSettingsPage : public CSettingsPage {
public:
    CPendingSettingsPage(IQuorvaneSettingsHost& host, const char* title) : CSettingsPage(host), m_title(title) {}
    const char* GetTitle() const override { return m_title; }
    void OnCreate(HWND) override { m_form.AddLabel("These settings are edited in Profiles\\Quorvane.cfg for now."); }

private:
    const char* m_title;
};
