#include "schedules/TimetableDocument.h"

#include <QStringDecoder>
#include <algorithm>

#include "schedules/ScheduleText.h"

namespace {
int IndexOfColumn(const QStringList &columns, QStringView name) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Appends the values of one line to values. A value is a view into line, or into a string added
// to unquoted when its quotes had to be undone.
void SplitLine(QStringView line, std::vector<QStringView> &values, std::deque<QString> &unquoted) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (true) {
    QStringView quoted;         // the characters between the quotes, as the line holds them
    bool doubledQuotes = false; // ... when no "" stands among them
    qsizetype quoteStart = i;
    if (i < n && line[i] == u'"') {
      quoteStart = ++i;
      while (i < n) {
        if (line[i] == u'"') {
          if (i + 1 < n && line[i + 1] == u'"') {
            doubledQuotes = true;
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      quoted = line.sliced(quoteStart, i - quoteStart);
      if (i < n) ++i; // closing quote
    }
    // Unquoted value, or whatever follows a closing quote, up to the next TAB.
    const qsizetype start = i;
    i = line.indexOf(u'\t', i);
    if (i < 0) i = n;
    const QStringView rest = line.sliced(start, i - start);
    if (doubledQuotes || (!quoted.isEmpty() && !rest.isEmpty())) {
      QString value;
      value.reserve(quoted.size() + rest.size());
      for (qsizetype q = 0; q < quoted.size(); ++q) {
        value += quoted[q];
        if (quoted[q] == u'"') ++q; // the second of a doubled quote
      }
      value += rest;
      value.truncate(kDocumentValueWidth);
      unquoted.push_back(std::move(value));
      values.push_back(unquoted.back());
    } else {
      values.push_back((quoted.isEmpty() ? rest : quoted).left(kDocumentValueWidth));
    }
    if (i >= n) break;
    ++i; // the TAB; a line ending with one ends with an empty value
  }
}
} // namespace

int TTextSection::IndexOf(QStringView name) const { return IndexOfColumn(Columns, name); }

int TSectionView::IndexOf(QStringView name) const { return IndexOfColumn(Columns, name); }

TSectionView TSectionView::Of(const TTextSection &section) {
  TSectionView view;
  view.Columns = section.Columns;
  view.Lines = section.Lines;
  view.HeaderLine = section.HeaderLine;
  view.Values.reserve(section.Rows.size() * static_cast<std::size_t>(section.Columns.size()));
  for (const QStringList &row : section.Rows)
    for (const QString &value : row)
      view.Values.push_back(value);
  return view;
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
  std::vector<QStringView> views;
  std::deque<QString> unquoted;
  SplitLine(line, views, unquoted);
  QStringList values;
  values.reserve(static_cast<qsizetype>(views.size()));
  for (QStringView v : views)
    values.append(v.toString());
  return values;
}

bool SplitTimetableDocument(const QByteArray &document, TTimetableViews &views, QString &error) {
  static const char *const kNames[tsCount] = {"flights", "categories", "hubs"};
  TTimetableViews result;
  result.Text = DecodeTimetableText(document);
  const QStringView text(result.Text);
  int counter = 0; // 0 before the first section, 1..3 inside one, 4 after the last
  bool expectHeader = false;
  int lineNumber = 0;
  qsizetype pos = 0;
  const qsizetype n = text.size();
  std::vector<QStringView> header;
  qsizetype nextLf = -1; // the first LF at or after pos, or n when there is none
  while (pos < n && counter <= static_cast<int>(tsCount)) {
    // The line ends at the first CR or LF (searched for with indexOf, which tests many characters
    // at a time; the LF position is kept, so that a document of CR-only lines stays linear).
    if (nextLf < pos) {
      nextLf = text.indexOf(u'\n', pos);
      if (nextLf < 0) nextLf = n;
    }
    const qsizetype cr = text.sliced(pos, nextLf - pos).indexOf(u'\r');
    const qsizetype end = cr < 0 ? nextLf : pos + cr;
    const QStringView line = text.sliced(pos, end - pos);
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
      expectHeader = counter <= static_cast<int>(tsCount);
      continue;
    }
    if (counter == 0) {
      error = QStringLiteral("line %1: text before the first blank line (the document must open "
                             "with a blank line)")
                  .arg(lineNumber);
      return false;
    }
    TSectionView &section = result.Sections[static_cast<std::size_t>(counter - 1)];
    if (expectHeader) {
      header.clear();
      SplitLine(line, header, result.Unquoted);
      for (QStringView v : header)
        section.Columns.append(TrimControls(v).toString());
      section.HeaderLine = lineNumber;
      expectHeader = false;
      // Room for as many data lines as LFs follow, so that a large section's values are not
      // moved while it grows (std::count compiles to a vectorised loop, QStringView::count not).
      const auto lines =
          static_cast<std::size_t>(std::count(text.begin() + pos, text.end(), u'\n') + 1);
      section.Values.reserve(lines * static_cast<std::size_t>(section.Columns.size()));
      section.Lines.reserve(lines);
      continue;
    }
    const std::size_t first = section.Values.size();
    SplitLine(line, section.Values, result.Unquoted);
    const std::size_t count = section.Values.size() - first;
    const auto columns = static_cast<std::size_t>(section.Columns.size());
    if (count < columns) {
      error = QStringLiteral("line %1: %2 values, but the header of the %3 section (line %4) names "
                             "%5 columns")
                  .arg(lineNumber)
                  .arg(count)
                  .arg(QLatin1String(kNames[counter - 1]))
                  .arg(section.HeaderLine)
                  .arg(section.Columns.size());
      return false;
    }
    section.Values.resize(first + columns);
    section.Lines.push_back(lineNumber);
  }
  views = std::move(result);
  return true;
}

bool ParseTimetableDocument(const QByteArray &document, TTimetableSections &sections,
                            QString &error) {
  TTimetableViews views;
  if (!SplitTimetableDocument(document, views, error)) return false;
  TTimetableSections result;
  for (std::size_t s = 0; s < tsCount; ++s) {
    const TSectionView &view = views.Sections[s];
    TTextSection &section = result.Sections[s];
    section.Columns = view.Columns;
    section.Lines = view.Lines;
    section.HeaderLine = view.HeaderLine;
    for (std::size_t row = 0; row < view.RowCount(); ++row) {
      QStringList values;
      values.reserve(view.Columns.size());
      for (qsizetype c = 0; c < view.Columns.size(); ++c)
        values.append(view.Row(row)[c].toString());
      section.Rows.push_back(std::move(values));
    }
  }
  sections = std::move(result);
  return true;
}
