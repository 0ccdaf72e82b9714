#pragma once
// The one access layer for "orbilog.ini". Every reader and writer opens the file by its path,
// reads or changes only its own keys and lets go of it again: nothing is cached between uses.
// A change is written whole to a temporary file beside the old one and renamed over it, so a
// crash never leaves half a file; in a program folder that takes no new files (read-only) the
// file is written in place instead.
//
// Nothing of the file is lost by a save: the file is read in the encoding it is in (UTF-8, with
// or without a byte-order mark, or UTF-16 with one) and written back in it; comments and lines
// that are no setting (no "=", an unclosed "[") are written back where they stood; and a file that
// cannot be read whole (not text, a NUL character, an encoding error) reads as empty and is never
// written over. Not thread-safe; used on the UI thread.

#include <QString>
#include <QStringList>
#include <memory>

class CSettingsDocument; // the parsed file (SimpleIni), kept out of this header

class TSettingsFile {
public:
  // Reads the file at path; a missing or unreadable file reads as empty (all defaults).
  explicit TSettingsFile(const QString &path);
  ~TSettingsFile();
  TSettingsFile(const TSettingsFile &) = delete;
  TSettingsFile &operator=(const TSettingsFile &) = delete;

  // An integer key; text that is not a whole 32-bit number gives the default.
  int ReadInteger(const QString &section, const QString &key, int def) const;
  // A Boolean key: any non-zero integer is true; non-numeric text gives the default.
  bool ReadBool(const QString &section, const QString &key, bool def) const;
  QString ReadString(const QString &section, const QString &key, const QString &def) const;
  bool HasKey(const QString &section, const QString &key) const;
  // Every section and every key of a section, in file order.
  QStringList Sections() const;
  QStringList Keys(const QString &section) const;

  // Changes in memory; new sections and keys are appended in the order they are first written.
  void WriteInteger(const QString &section, const QString &key, int value);
  void WriteBool(const QString &section, const QString &key, bool value); // 1 or 0
  void WriteString(const QString &section, const QString &key, const QString &value);
  void DeleteKey(const QString &section, const QString &key);

  // Writes the whole document. False with ErrorText set on failure, and always for a file that
  // exists but could not be read whole (its keys would be lost).
  bool Save();
  QString ErrorText() const { return Error; }
  // The file exists but could not be read whole: it reads as empty and Save leaves it alone.
  bool Unreadable() const { return FUnreadable; }
  QString Path() const { return FPath; }

  // Convenience: read the file, apply one change, save it.
  static bool WriteOneString(const QString &path, const QString &section, const QString &key,
                             const QString &value);

  // The encodings a settings file may come in; a save keeps the file's own.
  enum class TEncoding { Utf8, Utf8WithBom, Utf16LE, Utf16BE };

private:
  void Read();

  QString FPath;
  QString Error;
  bool FUnreadable = false;
  TEncoding FEncoding = TEncoding::Utf8;
  QString Newline;    // the file's line ending (the platform's for a new file)
  QString EndSection; // holds the comments after the last entry while the file is in memory
  std::unique_ptr<CSettingsDocument> Doc;
};
