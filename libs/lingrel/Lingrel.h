#pragma once
// Lingrel: localization of the program's texts, dialogs and menus.
#include "LocalizationManager.h"
