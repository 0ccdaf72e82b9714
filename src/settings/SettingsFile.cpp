#include "settings/SettingsFile.h"

#include <QFile>
#include <limits>
#include <string>

#include "model/WholeFile.h"

// The Unicode converter (SI_CONVERT_*) comes from the orbilog::simpleini target.
#include <SimpleIni.h>

class CSettingsDocument : public CSimpleIniA {
public:
  CSettingsDocument() : CSimpleIniA(/*unicode*/ true, /*multikey*/ false, /*multiline*/ false) {
    SetSpaces(false);
  }
};

namespace {
std::string U8(const QString &s) { return s.toStdString(); }
} // namespace

TSettingsFile::TSettingsFile(const QString &path)
    : m_path(path), m_doc(std::make_unique<CSettingsDocument>()) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    m_doc->LoadData(bytes.constData(), static_cast<size_t>(bytes.size()));
  } else if (file.exists()) {
    // Reads as defaults, but a save must not replace a file whose keys we could not see.
    m_unreadable = true;
    m_error = file.errorString();
  }
}

TSettingsFile::~TSettingsFile() = default;

int TSettingsFile::ReadInteger(const QString &section, const QString &key, int def) const {
  const char *value = m_doc->GetValue(U8(section).c_str(), U8(key).c_str(), nullptr);
  if (!value || !*value) return def;
  // Reuse SimpleIni's strict parse; a sentinel tells a failed parse from a real value.
  const long sentinel = std::numeric_limits<long>::min();
  const long v = m_doc->GetLongValue(U8(section).c_str(), U8(key).c_str(), sentinel);
  if (v == sentinel || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return def;
  return static_cast<int>(v);
}

bool TSettingsFile::ReadBool(const QString &section, const QString &key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QString TSettingsFile::ReadString(const QString &section, const QString &key,
                                  const QString &def) const {
  const char *value = m_doc->GetValue(U8(section).c_str(), U8(key).c_str(), nullptr);
  return value ? QString::fromUtf8(value) : def;
}

bool TSettingsFile::HasKey(const QString &section, const QString &key) const {
  return m_doc->GetValue(U8(section).c_str(), U8(key).c_str(), nullptr) != nullptr;
}

void TSettingsFile::WriteInteger(const QString &section, const QString &key, int value) {
  WriteString(section, key, QString::number(value));
}

void TSettingsFile::WriteBool(const QString &section, const QString &key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSettingsFile::WriteString(const QString &section, const QString &key, const QString &value) {
  m_doc->SetValue(U8(section).c_str(), U8(key).c_str(), U8(value).c_str());
}

void TSettingsFile::DeleteKey(const QString &section, const QString &key) {
  m_doc->Delete(U8(section).c_str(), U8(key).c_str(), /*removeEmpty*/ true);
}

bool TSettingsFile::Save() {
  if (m_unreadable) return false;
  std::string text;
  if (m_doc->Save(text, /*addSignature*/ false) < 0) {
    m_error = QStringLiteral("Could not build the settings text");
    return false;
  }
  return WriteWholeFile(m_path, QByteArray::fromStdString(text), m_error);
}

bool TSettingsFile::WriteOneString(const QString &path, const QString &section, const QString &key,
                                   const QString &value) {
  TSettingsFile file(path);
  file.WriteString(section, key, value);
  return file.Save();
}
