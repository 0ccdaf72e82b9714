#pragma once
// The system's single-byte code page: Windows-1252 on Linux (a fixed table, the same bytes on
// every machine), the ANSI code page on Windows. A character it cannot hold becomes "?".
// Plain C++ without Qt (the simulator link uses it); thread-safe.

#include <string>
#include <string_view>

// UTF-16 text to single-byte text.
std::string ToSingleByte(std::u16string_view text);
// Single-byte text to UTF-16; the five bytes without a character become U+FFFD on Linux.
std::u16string FromSingleByte(std::string_view bytes);
// UTF-8 text to single-byte text (for callers holding UTF-8 std::strings).
std::string Utf8ToSingleByte(std::string_view utf8);
