#pragma once
// Fields the screen and video capture pages share: the capture folder with its picker and check,
// and an editable list of file formats bound to a text setting.
#include "ui/settings/SettingsForm.h"

#include <string>
#include <vector>

namespace capturefields {
// Shows the folder picker with prompt; TRUE with the chosen folder.
BOOL BrowseForFolder(HWND hOwner, const char* prompt, std::string& folder);
// "" for an acceptable folder (empty means the default folder), else the reason.
std::string CheckFolder(const std::string& folder);
// A label and an editable combo box with suggestions on the form's current row.
HWND AddEditableCombo(CSettingsForm& form, int id, const char* label, const std::vector<std::string>& items,
                      int widthDu);
} // namespace capturefields
