/*
 * Holds a table column by column and converts it to and from a self-describing binary block. Each
 * column has a flag array saying which cells hold a value and one value array for its type; text
 * cells hold numbers into a pool in which each distinct text is kept once. Setters and readers
 * check the column type, so a mismatch has no effect or yields a default. Writing computes the
 * exact size and then fills the bytes in one pass, while reading checks every step and replaces
 * the target table after the whole block has proved sound.
 */
#include "schedules/Table.h"

#include <QtEndian>
#include <bit>
#include <cstring>

#include "schedules/ScheduleText.h"

// Block layout (all numbers little-endian):
//   "OTB1"                                    4 bytes, block magic and encoding version
//   u32 column count
//   per column: u8 type, i32 width, u32 name length, name bytes (single-byte code page)
//   u32 row count
//   per row, per column: u8 0 (empty) or 1 (value), then for a value:
//     Integer i32 | Float, DateTime IEEE-754 f64 | Text u32 length, bytes (single-byte code page)
// A block must end exactly after its last row.

namespace {
constexpr char kMagic[4] = {'O', 'T', 'B', '1'};
// Limits the work a damaged column count can cause, and keeps rows times columns below 2^40, well
// within the 64-bit product in Deserialize.
constexpr std::uint32_t kMaxColumns = 256;

// Writes into bytes already allocated; the caller computes the size beforehand.
class TWriter {
public:
  explicit TWriter(char *out) : Out(out) {}
  char *Position() const { return Out; }
  // The type argument sets the number of bytes in the file, which is why the callers spell it out.
  // The bytes are copied with memcpy because a position in the block need not be aligned for T.
  template <typename T> void Put(T value) {
    const T le = qToLittleEndian(value);
    std::memcpy(Out, &le, sizeof(T));
    Out += sizeof(T);
  }
  void PutRaw(QByteArrayView bytes) {
    std::memcpy(Out, bytes.data(), static_cast<std::size_t>(bytes.size()));
    Out += bytes.size();
  }
  void PutBytes(QByteArrayView bytes) {
    Put<std::uint32_t>(static_cast<std::uint32_t>(bytes.size()));
    PutRaw(bytes);
  }

private:
  char *Out;
};

// Reads forward through a block and checks the remaining bytes before each access. After a failed
// Get both the position and the value are unchanged; a failed GetBytes may already have passed the
// length.
class TReader {
public:
  explicit TReader(QByteArrayView data) : Data(data) {}
  qsizetype Position() const { return Pos; }
  qsizetype Remaining() const { return Data.size() - Pos; }
  template <typename T> bool Get(T &value) {
    if (Remaining() < static_cast<qsizetype>(sizeof(T))) return false;
    T le;
    std::memcpy(&le, Data.data() + Pos, sizeof(T));
    value = qFromLittleEndian(le);
    Pos += sizeof(T);
    return true;
  }
  bool GetBytes(QByteArrayView &bytes) {
    std::uint32_t length = 0;
    if (!Get(length) || Remaining() < static_cast<qsizetype>(length)) return false;
    // A view into the block, not a copy, so it is valid as long as the block's memory is.
    bytes = Data.sliced(Pos, static_cast<qsizetype>(length));
    Pos += length;
    return true;
  }

private:
  QByteArrayView Data;
  qsizetype Pos = 0;
};

QString At(const TReader &reader) { return QStringLiteral(" at byte %1").arg(reader.Position()); }
} // namespace

TTable::TTable(std::vector<TColumn> columns)
    : FColumns(std::move(columns)), Cells(FColumns.size()) {}

// Drops rows and texts but keeps the columns. TextIds is emptied before the pool because its keys
// are views of the pool's strings.
void TTable::Clear() {
  for (TCells &cells : Cells)
    cells = TCells();
  Rows = 0;
  TextIds.clear();
  FTextPool.clear();
}

// Allocates ahead without adding rows. Just the array that matches the column's type is used; the
// others stay empty.
void TTable::Reserve(int rows) {
  const std::size_t n = static_cast<std::size_t>(rows);
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    TCells &cells = Cells[c];
    cells.Present.reserve(n);
    switch (FColumns[c].Type) {
    case TFieldType::Integer:
      cells.Integers.reserve(n);
      break;
    case TFieldType::Float:
    case TFieldType::DateTime:
      cells.Floats.reserve(n);
      break;
    case TFieldType::Text:
      cells.Texts.reserve(n);
      break;
    }
  }
}

// Adds one empty cell to every column, so that all arrays in use have the same length and one row
// index fits them all. The 0 pushed for a value is a filler that means nothing while Present is 0.
// With 3 rows the call returns 3, the index of the new row.
int TTable::AppendRow() {
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    TCells &cells = Cells[c];
    cells.Present.push_back(0);
    switch (FColumns[c].Type) {
    case TFieldType::Integer:
      cells.Integers.push_back(0);
      break;
    case TFieldType::Float:
    case TFieldType::DateTime:
      cells.Floats.push_back(0.0);
      break;
    case TFieldType::Text:
      cells.Texts.push_back(0);
      break;
    }
  }
  return Rows++;
}

void TTable::SetInteger(int row, int column, std::int32_t value) {
  if (!HasType(column, TFieldType::Integer)) return;
  TCells &cells = Cells[Cell(column)];
  cells.Integers[Row(row)] = value;
  cells.Present[Row(row)] = 1;
}

void TTable::SetFloat(int row, int column, double value) {
  if (!IsNumberColumn(column)) return;
  TCells &cells = Cells[Cell(column)];
  cells.Floats[Row(row)] = value;
  cells.Present[Row(row)] = 1;
}

void TTable::SetText(int row, int column, QStringView value) {
  if (!HasType(column, TFieldType::Text)) return;
  const int width = FColumns[Cell(column)].Width;
  TCells &cells = Cells[Cell(column)];
  // Plain ASCII within the width is stored as it stands; anything else goes through the code page.
  if (value.size() <= width && IsAsciiText(value))
    cells.Texts[Row(row)] = Intern(value);
  else
    cells.Texts[Row(row)] = Intern(StoredText(value.toString(), width));
  // Set for empty text too: a cell given "" holds a value, and differs from a cell that was never
  // set in TextIndex, in Value and in the file.
  cells.Present[Row(row)] = 1;
}

// Returns the pool number of a text and adds the text when it is new: "A320", "B738", "A320" give
// 0, 1, 0. Replacing the text of a cell leaves the old entry in the pool.
std::uint32_t TTable::Intern(QStringView text) {
  const auto found = TextIds.constFind(text);
  if (found != TextIds.cend()) return *found;
  const auto id = static_cast<std::uint32_t>(FTextPool.size());
  FTextPool.push_back(text.toString());
  // The key has to view the pool's own copy; text may belong to a temporary that is gone after the
  // call.
  TextIds.insert(QStringView(FTextPool.back()), id);
  return id;
}

qsizetype TTable::FindText(QStringView text) const {
  const auto found = TextIds.constFind(text);
  return found == TextIds.cend() ? -1 : static_cast<qsizetype>(*found);
}

TValue TTable::Value(int row, int column) const {
  if (IsEmpty(row, column)) return std::monostate{};
  const TCells &cells = Cells[Cell(column)];
  switch (FColumns[Cell(column)].Type) {
  case TFieldType::Integer:
    return cells.Integers[Row(row)];
  case TFieldType::Float:
  case TFieldType::DateTime:
    return cells.Floats[Row(row)];
  case TFieldType::Text:
    return FTextPool[cells.Texts[Row(row)]];
  }
  // Reached if the type is none of the enumerators handled above.
  return std::monostate{};
}

std::int32_t TTable::Integer(int row, int column) const {
  // The result 0 stands for an empty cell, a column of another type and a stored 0 alike; Value
  // tells an empty cell from a 0.
  if (!HasType(column, TFieldType::Integer) || IsEmpty(row, column)) return 0;
  return Cells[Cell(column)].Integers[Row(row)];
}

double TTable::Float(int row, int column) const {
  if (!IsNumberColumn(column) || IsEmpty(row, column)) return 0.0;
  return Cells[Cell(column)].Floats[Row(row)];
}

QString TTable::Text(int row, int column) const {
  if (!HasType(column, TFieldType::Text) || IsEmpty(row, column)) return QString();
  return FTextPool[Cells[Cell(column)].Texts[Row(row)]];
}

// The pool number lets callers compare texts of this table as integers. The wider return type
// leaves room for -1 beside every 32-bit number. Numbers from two tables are not comparable, as
// each table has its own pool.
std::int64_t TTable::TextIndex(int row, int column) const {
  if (!HasType(column, TFieldType::Text) || IsEmpty(row, column)) return -1;
  return Cells[Cell(column)].Texts[Row(row)];
}

int TTable::FindFirst(int column, const QString &key) const {
  if (!HasType(column, TFieldType::Text)) return -1;
  // A text missing from the pool cannot be in a cell, so the search ends without looking at the
  // rows. Otherwise the loop compares numbers instead of strings, and the match is exact, case
  // included.
  const qsizetype id = FindText(key);
  if (id < 0) return -1;
  const TCells &cells = Cells[Cell(column)];
  // The test of Present is needed because empty cells hold the filler 0, which is also the number
  // of the first text in the pool.
  for (std::size_t row = 0; row < cells.Texts.size(); ++row)
    if (cells.Present[row] && cells.Texts[row] == static_cast<std::uint32_t>(id))
      return static_cast<int>(row);
  return -1;
}

int TTable::FindFirst(int column, std::int32_t key) const {
  if (!HasType(column, TFieldType::Integer)) return -1;
  const TCells &cells = Cells[Cell(column)];
  // Without the test of Present, a search for 0 would stop at the first empty cell.
  for (std::size_t row = 0; row < cells.Integers.size(); ++row)
    if (cells.Present[row] && cells.Integers[row] == key) return static_cast<int>(row);
  return -1;
}

QByteArray TTable::Serialize() const {
  QByteArray out;
  AppendSerialized(out);
  return out;
}

void TTable::AppendSerialized(QByteArray &out) const {
  // Each pool text in the code page, converted once however many cells hold it.
  std::vector<QByteArray> textBytes(FTextPool.size());
  for (std::size_t i = 0; i < FTextPool.size(); ++i)
    textBytes[i] = TextToCodePage(FTextPool[i]);
  std::vector<QByteArray> names;
  for (const TColumn &c : FColumns)
    names.push_back(TextToCodePage(c.Name));

  // The exact size first, so that the values are written in one pass without reallocation.
  qsizetype size = 4 + 4 + 4;
  // Together with the 12 fixed bytes for block tag, column count and row count this covers
  // everything but the cells. A column called "Name" takes 1 + 4 + 4 + 4 = 13 bytes.
  for (const QByteArray &name : names)
    size += 1 + 4 + 4 + name.size();
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    const TCells &cells = Cells[c];
    // One flag byte for every cell, empty or not. An empty cell thus takes 1 byte, an integer 5, a
    // number or time 9, and a text of three characters 1 + 4 + 3 = 8.
    size += Rows; // value flags
    for (int row = 0; row < Rows; ++row) {
      if (!cells.Present[Row(row)]) continue;
      switch (FColumns[c].Type) {
      case TFieldType::Integer:
        size += 4;
        break;
      case TFieldType::Float:
      case TFieldType::DateTime:
        size += 8;
        break;
      case TFieldType::Text:
        size += 4 + textBytes[cells.Texts[Row(row)]].size();
        break;
      }
    }
  }

  const qsizetype start = out.size();
  out.resize(start + size);
  // Appends behind what out already holds. The pointer is taken after resize, which may move the
  // data; the writer does not check bounds, so the sizes counted above must match what is written
  // below.
  TWriter writer(out.data() + start);
  writer.PutRaw(QByteArrayView(kMagic, 4));
  writer.Put<std::uint32_t>(static_cast<std::uint32_t>(FColumns.size()));
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    writer.Put<std::uint8_t>(static_cast<std::uint8_t>(FColumns[c].Type));
    writer.Put<std::int32_t>(FColumns[c].Width);
    writer.PutBytes(names[c]);
  }
  writer.Put<std::uint32_t>(static_cast<std::uint32_t>(Rows));
  for (int row = 0; row < Rows; ++row) {
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
      const TCells &cells = Cells[c];
      if (!cells.Present[Row(row)]) {
        writer.Put<std::uint8_t>(0);
        continue;
      }
      writer.Put<std::uint8_t>(1);
      switch (FColumns[c].Type) {
      case TFieldType::Integer:
        writer.Put<std::int32_t>(cells.Integers[Row(row)]);
        break;
      case TFieldType::Float:
      case TFieldType::DateTime:
        // Writes the bit pattern, so a value is read back exactly as it was and can still be
        // compared with the time codes.
        writer.Put<std::uint64_t>(std::bit_cast<std::uint64_t>(cells.Floats[Row(row)]));
        break;
      case TFieldType::Text:
        writer.PutBytes(textBytes[cells.Texts[Row(row)]]);
        break;
      }
    }
  }
  // Catches a size count and a write loop that have drifted apart; it is checked in builds with
  // assertions enabled.
  Q_ASSERT(writer.Position() == out.data() + out.size());
}

bool TTable::Deserialize(QByteArrayView block, TTable &table, QString &error) {
  TReader reader(block);
  if (block.size() < 4 || std::memcmp(block.data(), kMagic, 4) != 0) {
    error = QStringLiteral("not a table block (bad block tag)");
    return false;
  }
  // Moves the reader past the four tag bytes that were compared directly in the block.
  std::uint8_t skip[4];
  for (auto &b : skip)
    reader.Get(b);

  std::vector<TColumn> columns;
  std::uint32_t columnCount = 0;
  if (!reader.Get(columnCount) || columnCount > kMaxColumns) {
    error = QStringLiteral("bad column count") + At(reader);
    return false;
  }
  for (std::uint32_t i = 0; i < columnCount; ++i) {
    std::uint8_t type = 0;
    TColumn column;
    QByteArrayView name;
    if (!reader.Get(type) || !reader.Get(column.Width) || !reader.GetBytes(name)) {
      error = QStringLiteral("column %1 cut short").arg(i + 1) + At(reader);
      return false;
    }
    // The range check makes the cast to TFieldType below valid, and a width below 0 would make no
    // sense as the limit for text lengths.
    if (type < 1 || type > 4 || column.Width < 0) {
      error = QStringLiteral("column %1 has an unknown type or width").arg(i + 1) + At(reader);
      return false;
    }
    column.Type = static_cast<TFieldType>(type);
    column.Name = TextFromCodePage(name);
    columns.push_back(column);
  }
  std::uint32_t rowCount = 0;
  if (!reader.Get(rowCount)) {
    error = QStringLiteral("row count missing") + At(reader);
    return false;
  }
  // Every value takes at least one byte: a larger count can only come from damage.
  if (columnCount > 0 && static_cast<std::uint64_t>(rowCount) * columnCount >
                             static_cast<std::uint64_t>(reader.Remaining())) {
    error = QStringLiteral("row count %1 exceeds the block").arg(rowCount) + At(reader);
    return false;
  }
  TTable result(std::move(columns));
  // Row numbers are int in this class. Should a larger count be cut here, the unread rows are
  // caught as leftover bytes at the end.
  const int rows = static_cast<int>(std::min<std::uint32_t>(rowCount, INT32_MAX));
  if (columnCount == 0) result.Rows = rows; // nothing to read per row
  // The row count has been held against the bytes that are left, so a damaged number cannot ask
  // for far more memory than the block's size warrants.
  result.Reserve(rows);
  // Equal texts are read into one pool entry; their bytes are decoded only the first time.
  QHash<QByteArrayView, std::uint32_t> idsByBytes;
  // Without columns the row count was set directly above, and AppendRow would count those rows a
  // second time.
  for (int row = 0; columnCount > 0 && row < rows; ++row) {
    result.AppendRow();
    for (std::uint32_t col = 0; col < columnCount; ++col) {
      const TColumn &column = result.FColumns[col];
      TCells &cells = result.Cells[col];
      const auto where = [&] {
        return QStringLiteral("row %1, column %2 (%3)").arg(row + 1).arg(col + 1).arg(column.Name);
      };
      std::uint8_t present = 0;
      // A flag other than 0 or 1 shows that reading has lost its place, which stops it before
      // further bytes are taken for values.
      if (!reader.Get(present) || present > 1) {
        error = where() + QStringLiteral(": bad value flag") + At(reader);
        return false;
      }
      if (!present) continue;
      bool ok = false;
      switch (column.Type) {
      case TFieldType::Integer:
        ok = reader.Get(cells.Integers[Row(row)]);
        break;
      case TFieldType::Float:
      case TFieldType::DateTime: {
        std::uint64_t bits = 0;
        ok = reader.Get(bits);
        cells.Floats[Row(row)] = std::bit_cast<double>(bits);
        break;
      }
      case TFieldType::Text: {
        QByteArrayView bytes;
        // Text longer than its column allows counts as damage here, whereas SetText fits it to the
        // width.
        ok = reader.GetBytes(bytes) && bytes.size() <= column.Width;
        // Leaves the switch, not the loop, with ok still false, so the common error report below
        // handles it.
        if (!ok) break;
        const auto known = idsByBytes.constFind(bytes);
        if (known != idsByBytes.cend()) {
          cells.Texts[Row(row)] = *known;
        } else {
          // Different bytes that decode to the same text still end up with one number, since
          // Intern looks the decoded text up.
          const std::uint32_t id = result.Intern(TextFromCodePage(bytes));
          idsByBytes.insert(bytes, id);
          cells.Texts[Row(row)] = id;
        }
        break;
      }
      }
      if (!ok) {
        error = where() + QStringLiteral(": value cut short or too long") + At(reader);
        return false;
      }
      // Set after the value was read in full; until then the cell counts as empty.
      cells.Present[Row(row)] = 1;
    }
  }
  if (reader.Remaining() != 0) {
    error = QStringLiteral("%1 unexpected bytes after the last row").arg(reader.Remaining()) +
            At(reader);
    return false;
  }
  table = std::move(result);
  return true;
}
