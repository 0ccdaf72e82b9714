#pragma once
// The one access layer for "orbilog.ini". Every reader and writer opens the file by its path,
// reads or changes only its own keys and lets go of it again: nothing is cached between uses.
// A change is written whole to a temporary file beside the old one and renamed over it, so a
// crash never leaves half a file. Not thread-safe; used on the UI thread.

#include <QString>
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

  // Changes in memory; new sections and keys are appended in the order they are first written.
  void WriteInteger(const QString &section, const QString &key, int value);
  void WriteBool(const QString &section, const QString &key, bool value); // 1 or 0
  void WriteString(const QString &section, const QString &key, const QString &value);
  void DeleteKey(const QString &section, const QString &key);

  // Writes the whole document (temporary file, then rename). False with ErrorText set on failure,
  // also when the file existed but could not be read (its other keys would be lost).
  bool Save();
  QString ErrorText() const { return m_error; }

  // Convenience: read the file, apply one change, save it.
  static bool WriteOneString(const QString &path, const QString &section, const QString &key,
                             const QString &value);

private:
  QString m_path;
  QString m_error;
  bool m_unreadable = false;
  std::unique_ptr<CSettingsDocument> m_doc;
};
