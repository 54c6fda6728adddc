#pragma once
// The update check's proxy password. It is kept under "ProxyPassword" in the user settings file
// encrypted for the current Windows user (DPAPI), as "dpapi:" followed by the encrypted blob in
// hexadecimal, so a copied or shared settings file does not give it away. A plain value written
// there by hand is still read as it stands and is stored encrypted at the next write.
// The clear text is never logged or shown.
#include <windows.h>

#include <string>

// The clear text; "" when none is set or the stored value cannot be decrypted (another user's or
// another machine's, or damaged).
std::string GetProxyPassword();
// Stores the password encrypted; "" (or null) removes the value. FALSE when encryption or the
// write failed, in which case the previous value is left as it was.
BOOL SetProxyPassword(const char* password);
