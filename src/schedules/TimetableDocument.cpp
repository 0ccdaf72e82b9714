#include "schedules/TimetableDocument.h"

#include <QStringDecoder>

#include "schedules/ScheduleText.h"

int TTextSection::IndexOf(QStringView name) const {
  for (int i = 0; i < Columns.size(); ++i)
    if (Columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString DecodeTimetableText(const QByteArray &document) {
  const QByteArrayView bytes(document);
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.sliced(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringConverter::Utf16LE);
    return decoder.decode(bytes.sliced(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(QStringConverter::Utf16BE);
    return decoder.decode(bytes.sliced(2));
  }
  return TextFromCodePage(bytes);
}

QStringList SplitTimetableLine(QStringView line) {
  QStringList values;
  values.reserve(line.count(u'\t') + 1);
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (true) {
    QString value;
    if (i < n && line[i] == u'"') {
      ++i;
      while (i < n) {
        if (line[i] == u'"') {
          if (i + 1 < n && line[i + 1] == u'"') {
            value += u'"';
            i += 2;
            continue;
          }
          ++i; // closing quote
          break;
        }
        value += line[i++];
      }
    }
    // Unquoted value, or whatever follows a closing quote, up to the next TAB.
    const qsizetype start = i;
    while (i < n && line[i] != u'\t') ++i;
    const QStringView rest = line.sliced(start, i - start);
    if (value.isEmpty())
      value = rest.left(kDocumentValueWidth).toString();
    else
      value += rest;
    if (value.size() > kDocumentValueWidth) value.truncate(kDocumentValueWidth);
    values.append(std::move(value));
    if (i >= n) break;
    ++i; // the TAB; a line ending with one ends with an empty value
  }
  return values;
}

bool ParseTimetableDocument(const QByteArray &document, TTimetableSections &sections, QString &error) {
  static const char *const kNames[3] = {"flights", "categories", "hubs"};
  TTimetableSections result;
  const QString text = DecodeTimetableText(document);
  int counter = 0; // 0 before the first section, 1..3 inside one, 4 after the last
  bool expectHeader = false;
  int lineNumber = 0;
  qsizetype pos = 0;
  const qsizetype n = text.size();
  while (pos < n && counter < 4) {
    qsizetype end = pos;
    while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
    const QStringView line = QStringView(text).sliced(pos, end - pos);
    pos = end;
    if (pos < n && text[pos] == u'\r') {
      ++pos;
      if (pos < n && text[pos] == u'\n') ++pos; // CR LF
    } else if (pos < n) {
      ++pos; // LF
    }
    ++lineNumber;

    if (IsBlankText(line)) {
      ++counter;
      expectHeader = counter <= 3;
      continue;
    }
    if (counter == 0) {
      error = QStringLiteral("line %1: text before the first blank line (the document must open "
                             "with a blank line)")
                  .arg(lineNumber);
      return false;
    }
    TTextSection &section = result.Sections[static_cast<std::size_t>(counter - 1)];
    QStringList values = SplitTimetableLine(line);
    if (expectHeader) {
      for (QString &v : values) v = TrimControls(v).toString();
      section.Columns = values;
      section.HeaderLine = lineNumber;
      expectHeader = false;
      continue;
    }
    if (values.size() < section.Columns.size()) {
      error = QStringLiteral("line %1: %2 values, but the header of the %3 section (line %4) names "
                             "%5 columns")
                  .arg(lineNumber)
                  .arg(values.size())
                  .arg(QLatin1String(kNames[counter - 1]))
                  .arg(section.HeaderLine)
                  .arg(section.Columns.size());
      return false;
    }
    values.resize(section.Columns.size());
    section.Rows.push_back(std::move(values));
    section.Lines.push_back(lineNumber);
  }
  sections = std::move(result);
  return true;
}
