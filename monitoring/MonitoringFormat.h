#pragma once
// printf formats that come from outside the program (log files, plug-ins, language packs) are
// checked before use: only the conversions the caller passes arguments for are allowed.
#include <string>

namespace MonitoringFormat {
// Exactly one float conversion (f, e, g and their upper-case forms) with flags, width and
// precision; "%%" anywhere.
bool IsFloatFormat(const char* fmt);
// At most nMaxInts integer conversions (d, i, u, x, X) with flags and width; "%%" anywhere.
bool IsIntFormat(const char* fmt, int nMaxInts);
// The value printed with a checked float format ("%.0f" when the format is not one).
std::string PrintFloat(const char* fmt, double value);
// The numbers printed with a checked integer format; false (and nothing printed) when it is not.
bool PrintInts(const char* fmt, int a, int b, std::string& out);
} // namespace MonitoringFormat
