#pragma once
// The timetable document the airline web site publishes: TAB-separated text in three sections
// (flights, categories, hubs), each a header line of column names followed by data lines, the
// sections separated by single blank lines. This parser only splits the document into its three
// sections of text columns; TSchedules converts them. Pure; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <deque>
#include <vector>

// One section: column names from its header line and its data lines, every value text of at most
// 120 characters. Line numbers count from 1 in the document.
struct TTextSection {
  QStringList Columns;           // header values, trimmed of spaces and control characters
  std::vector<QStringList> Rows; // exactly Columns.size() values each
  std::vector<int> Lines;        // document line of each row
  int HeaderLine = 0;            // 0 when the document has no header for this section

  // Index of the first column named name, compared without regard to case; -1 if none.
  int IndexOf(QStringView name) const;
};

// The document's sections, in their order.
enum TTimetableSection : std::size_t { tsFlights, tsCategories, tsHubs, tsCount };

struct TTimetableSections {
  std::array<TTextSection, tsCount> Sections; // by TTimetableSection
};

// The same section with its values as views into the text they were split from (the import
// converts them without making a string of each).
struct TSectionView {
  QStringList Columns;
  std::vector<QStringView> Values; // row-major, Columns.size() per row
  std::vector<int> Lines;          // document line of each row
  int HeaderLine = 0;

  std::size_t RowCount() const { return Lines.size(); }
  const QStringView *Row(std::size_t row) const {
    return Values.data() + row * static_cast<std::size_t>(Columns.size());
  }
  int IndexOf(QStringView name) const;
  // Views of a parsed section's values.
  static TSectionView Of(const TTextSection &section);
};

// A whole document split into views; owns the decoded text the views point into.
struct TTimetableViews {
  QString Text;
  std::deque<QString> Unquoted; // quoted values that differ from their characters in the text
  std::array<TSectionView, tsCount> Sections; // by TTimetableSection
};

// Width of every value while parsing.
constexpr int kDocumentValueWidth = 120;

// The document's bytes as text: a UTF-8 or UTF-16 byte-order mark selects that encoding,
// otherwise the single-byte code page.
QString DecodeTimetableText(const QByteArray &document);
// Splits one line at its TAB characters; a value that begins with a double quote runs to its
// closing quote, and a doubled quote inside it stands for one quote character.
QStringList SplitTimetableLine(QStringView line);
// Parses the whole document. False with the line (and value) concerned in error when a data line
// has fewer values than its header, or when text stands before the first blank line.
bool ParseTimetableDocument(const QByteArray &document, TTimetableSections &sections,
                            QString &error);
// The same parse into views.
bool SplitTimetableDocument(const QByteArray &document, TTimetableViews &views, QString &error);
