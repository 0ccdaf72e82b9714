#include "settings/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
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
// The library's UTF-8 as text, keeping a leading U+FEFF (which QString::fromUtf8 drops), so that
// a name read back finds its entry again.
QString FromU8(const char *text) {
  return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(text);
}

using TEncoding = TSettingsFile::TEncoding;

// The library drops lines that are no setting, and corrupts the section of the lines after an
// unclosed "["; it keeps comments, with the entry that follows them. Such lines therefore reach
// it as comments carrying this mark, which a save takes off again.
const QString kMark = QStringLiteral(";\u0001");

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Whether the library reads line as it stands: blank, a comment (one that starts like a marked
// line is marked too, so that it comes back unchanged), a named section header closed on its
// line, or key=value with a key. These are the library's own rules.
bool LibraryKeepsLine(QStringView line) {
  qsizetype start = 0;
  while (start < line.size() && IsBlank(line[start]))
    ++start;
  const QStringView rest = line.mid(start);
  if (rest.isEmpty()) return true;
  if (rest[0] == QLatin1Char(';') || rest[0] == QLatin1Char('#')) return !rest.startsWith(kMark);
  if (rest[0] == QLatin1Char('[')) {
    // A header without a name ("[]") would open the nameless section, which the library writes
    // back without a header: the keys after it would move to the top of the file.
    const qsizetype close = rest.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    for (QChar c : rest.mid(1, close - 1))
      if (!IsBlank(c)) return true;
    return false;
  }
  return rest.indexOf(QLatin1Char('=')) > 0;
}

// Lines end at CR or LF, as the library reads them.
QString ProtectLines(const QString &text) {
  QString out;
  out.reserve(text.size() + 64);
  qsizetype begin = 0;
  while (begin <= text.size()) {
    qsizetype end = begin;
    while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
      ++end;
    const QStringView line = QStringView(text).mid(begin, end - begin);
    if (!LibraryKeepsLine(line)) out += kMark;
    out += line;
    if (end < text.size()) out += text[end];
    begin = end + 1;
  }
  return out;
}

// The library's output with the marks taken off and the end section dropped (with the blank
// lines the library puts after a section), without blank lines at either end, in the file's
// line endings. Saving the result again gives the same text.
QString UnprotectLines(const QString &text, const QString &endHeader, const QString &newline) {
  QStringList lines;
  bool afterEnd = false;
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line == endHeader) {
      afterEnd = true;
      continue;
    }
    if (afterEnd && line.isEmpty()) continue;
    afterEnd = false;
    lines.append((line.startsWith(kMark) ? line.mid(kMark.size()) : line).toString());
  }
  while (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  while (!lines.isEmpty() && lines.first().isEmpty())
    lines.removeFirst();
  return lines.isEmpty() ? QString() : lines.join(newline) + newline;
}

// The file's bytes as text; false with why when they are not text the library can read whole.
bool DecodeSettings(const QByteArray &bytes, QString &text, TEncoding &encoding, QString &why) {
  QStringConverter::Encoding codec = QStringConverter::Utf8;
  qsizetype bom = 0;
  encoding = TEncoding::Utf8;
  if (bytes.startsWith("\xFF\xFE")) {
    encoding = TEncoding::Utf16LE, codec = QStringConverter::Utf16LE, bom = 2;
  } else if (bytes.startsWith("\xFE\xFF")) {
    encoding = TEncoding::Utf16BE, codec = QStringConverter::Utf16BE, bom = 2;
  } else if (bytes.startsWith("\xEF\xBB\xBF")) {
    encoding = TEncoding::Utf8WithBom, bom = 3;
  }
  const QByteArrayView body = QByteArrayView(bytes).sliced(bom);
  // The mark was taken off above; a second one belongs to the text.
  QStringDecoder decoder(codec, QStringConverter::Flag::Stateless |
                                    QStringConverter::Flag::ConvertInitialBom);
  text = decoder.decode(body);
  const bool halfUnit = codec != QStringConverter::Utf8 && body.size() % 2 != 0;
  if (decoder.hasError() || halfUnit || !text.isValidUtf16()) {
    why = codec == QStringConverter::Utf8 ? QStringLiteral("it is not UTF-8 text")
                                          : QStringLiteral("it is not valid UTF-16 text");
    return false;
  }
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) {
    why = QStringLiteral("it holds a NUL character (character %1)").arg(nul + 1);
    return false;
  }
  return true;
}

QByteArray EncodeSettings(const QString &text, TEncoding encoding) {
  switch (encoding) {
  case TEncoding::Utf8:
    // Text that begins with U+FEFF would read back as a byte-order mark and lose that character.
    if (text.startsWith(QChar(0xFEFF))) return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
  case TEncoding::Utf8WithBom:
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  case TEncoding::Utf16LE:
    return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
  case TEncoding::Utf16BE:
    return QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(text);
  }
  return text.toUtf8();
}
// Writes bytes as the file's new content through a temporary file renamed over it. A folder
// that takes no new files (installed read-only) with a settings file the pilot may write gets
// the file written in place instead; only then, so that a full disk never truncates the file.
bool WriteWhole(const QString &path, const QByteArray &bytes, QString &error) {
  bool created = false;
  if (WriteWholeFile(path, bytes, error, &created)) return true;
  const QFileInfo info(path);
  if (created || !info.isFile() || !info.isWritable() ||
      QFileInfo(info.absolutePath()).isWritable())
    return false;
  QFile direct(path);
  if (!direct.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      direct.write(bytes) != bytes.size() || !direct.flush()) {
    error = direct.errorString();
    return false;
  }
  return true;
}
} // namespace

TSettingsFile::TSettingsFile(const QString &path)
    : FPath(path), Doc(std::make_unique<CSettingsDocument>()) {
  Read();
}

TSettingsFile::~TSettingsFile() = default;

void TSettingsFile::Read() {
  QFile file(FPath);
  if (!file.open(QIODevice::ReadOnly)) {
    if (file.exists()) {
      FUnreadable = true;
      Error = file.errorString();
    }
    return;
  }
  QString text;
  if (!DecodeSettings(file.readAll(), text, FEncoding, Error)) {
    FUnreadable = true;
    return;
  }
  if (text.contains(QLatin1String("\r\n")))
    Newline = QStringLiteral("\r\n");
  else if (text.contains(QLatin1Char('\n')))
    Newline = QStringLiteral("\n");
  // A section name the file does not use; the comments after the last entry belong to it.
  EndSection = QStringLiteral("\u0001end");
  while (text.contains(EndSection))
    EndSection += QLatin1Char('\u0001');
  // The leading line end keeps the library from taking the first comments for a comment of the
  // whole file, which it writes back with a blank line after it: a second save would differ.
  const QByteArray data = (QLatin1Char('\n') + ProtectLines(text) + QStringLiteral("\n[") +
                           EndSection + QStringLiteral("]\n"))
                              .toUtf8();
  if (Doc->LoadData(data.constData(), static_cast<size_t>(data.size())) < 0) {
    Doc = std::make_unique<CSettingsDocument>();
    FUnreadable = true;
    Error = QStringLiteral("the settings reader could not read it");
  }
}

int TSettingsFile::ReadInteger(const QString &section, const QString &key, int def) const {
  const char *value = Doc->GetValue(U8(section).c_str(), U8(key).c_str(), nullptr);
  if (!value || !*value) return def;
  // Reuse SimpleIni's strict parse; a sentinel tells a failed parse from a real value.
  const long sentinel = std::numeric_limits<long>::min();
  const long v = Doc->GetLongValue(U8(section).c_str(), U8(key).c_str(), sentinel);
  if (v == sentinel || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return def;
  return static_cast<int>(v);
}

bool TSettingsFile::ReadBool(const QString &section, const QString &key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QString TSettingsFile::ReadString(const QString &section, const QString &key,
                                  const QString &def) const {
  const char *value = Doc->GetValue(U8(section).c_str(), U8(key).c_str(), nullptr);
  return value ? FromU8(value) : def;
}

bool TSettingsFile::HasKey(const QString &section, const QString &key) const {
  return Doc->GetValue(U8(section).c_str(), U8(key).c_str(), nullptr) != nullptr;
}

QStringList TSettingsFile::Sections() const {
  CSimpleIniA::TNamesDepend names;
  Doc->GetAllSections(names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  QStringList sections;
  for (const CSimpleIniA::Entry &name : names) {
    const QString section = FromU8(name.pItem);
    if (section != EndSection) sections.append(section);
  }
  return sections;
}

QStringList TSettingsFile::Keys(const QString &section) const {
  CSimpleIniA::TNamesDepend names;
  Doc->GetAllKeys(U8(section).c_str(), names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  QStringList keys;
  for (const CSimpleIniA::Entry &name : names)
    keys.append(FromU8(name.pItem));
  return keys;
}

void TSettingsFile::WriteInteger(const QString &section, const QString &key, int value) {
  WriteString(section, key, QString::number(value));
}

void TSettingsFile::WriteBool(const QString &section, const QString &key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSettingsFile::WriteString(const QString &section, const QString &key, const QString &value) {
  Doc->SetValue(U8(section).c_str(), U8(key).c_str(), U8(value).c_str());
}

void TSettingsFile::DeleteKey(const QString &section, const QString &key) {
  Doc->Delete(U8(section).c_str(), U8(key).c_str(), /*removeEmpty*/ true);
}

bool TSettingsFile::Save() {
  if (FUnreadable) return false; // Error says why it could not be read
  std::string out;
  if (Doc->Save(out, /*addSignature*/ false) < 0) {
    Error = QStringLiteral("Could not build the settings text");
    return false;
  }
  const QString newline = Newline.isEmpty() ? QStringLiteral(SI_NEWLINE_A) : Newline;
  const QByteArray bytes =
      EncodeSettings(UnprotectLines(FromU8(out.c_str()),
                                    QLatin1Char('[') + EndSection + QLatin1Char(']'), newline),
                     FEncoding);
  if (!WriteWhole(FPath, bytes, Error)) return false;
  Error.clear();
  return true;
}

bool TSettingsFile::WriteOneString(const QString &path, const QString &section, const QString &key,
                                   const QString &value) {
  TSettingsFile file(path);
  file.WriteString(section, key, value);
  return file.Save();
}
