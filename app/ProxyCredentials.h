#pragma once
// The update check's proxy password, read and written only through these two calls so that the
// way it is stored can change in one place. The clear text is never logged or shown.
#include <windows.h>

#include <string>

// The clear text; "" when none is set.
std::string GetProxyPassword();
// Stores the password; "" (or null) removes the value. FALSE when the write failed, in which case
// the previous value is left as it was.
BOOL SetProxyPassword(const char* password);
