#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 of a byte string, as 64 lower-case hexadecimal digits (skin password hashing).
std::string VistrelSha256Hex(const void* data, size_t length);
