#pragma once
// Small text helpers of the timetable code: trimming of spaces and control characters, ASCII-only
// upper case and substring tests, and the store's single-byte text. Pure functions; any thread.

#include <QByteArray>
#include <QString>
#include <QStringView>

// Without leading and trailing characters of codes 0 to 32 (spaces, TABs, control characters).
QStringView TrimControls(QStringView text);
// True when nothing but characters of codes 0 to 32 is in text.
bool IsBlankText(QStringView text);
// True when every character is plain ASCII (below 128).
bool IsAsciiText(QStringView text);
// Only the letters a..z raised to A..Z; every other character unchanged.
QString AsciiUpper(QStringView text);
// Whether needleUpper (already ASCII upper case) occurs in haystack compared ASCII upper case.
// An empty needle occurs everywhere.
bool ContainsAsciiUpper(QStringView haystack, QStringView needleUpper);
// Text as the single-byte code page holds it and back (fast for plain ASCII).
QByteArray TextToCodePage(const QString &text);
QString TextFromCodePage(QByteArrayView bytes);
// The text a single-byte column of the given width keeps: unrepresentable characters become "?"
// and the text is cut to width characters.
QString StoredText(const QString &text, int width);
