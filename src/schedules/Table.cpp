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
constexpr std::uint32_t kMaxColumns = 256;

template <typename T> void Put(QByteArray &out, T value) {
  const T le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char *>(&le), sizeof(T));
}

void PutBytes(QByteArray &out, const QByteArray &bytes) {
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(bytes.size()));
  out.append(bytes);
}

class TReader {
public:
  explicit TReader(const QByteArray &data) : m_data(data) {}
  qsizetype Position() const { return m_pos; }
  qsizetype Remaining() const { return m_data.size() - m_pos; }
  template <typename T> bool Get(T &value) {
    if (Remaining() < static_cast<qsizetype>(sizeof(T))) return false;
    T le;
    std::memcpy(&le, m_data.constData() + m_pos, sizeof(T));
    value = qFromLittleEndian(le);
    m_pos += sizeof(T);
    return true;
  }
  bool GetBytes(QByteArrayView &bytes) {
    std::uint32_t length = 0;
    if (!Get(length) || Remaining() < static_cast<qsizetype>(length)) return false;
    bytes = QByteArrayView(m_data.constData() + m_pos, static_cast<qsizetype>(length));
    m_pos += length;
    return true;
  }

private:
  const QByteArray &m_data;
  qsizetype m_pos = 0;
};

QString At(const TReader &reader) { return QStringLiteral(" at byte %1").arg(reader.Position()); }
} // namespace

void TTable::Clear() {
  m_cells.clear();
  m_rowsWithoutColumns = 0;
}

int TTable::AppendRow() {
  const int row = RowCount();
  if (m_columns.empty())
    ++m_rowsWithoutColumns;
  else
    m_cells.resize(m_cells.size() + m_columns.size());
  return row;
}

void TTable::SetText(int row, int column, const QString &value) {
  Cell(row, column) = StoredText(value, m_columns[static_cast<std::size_t>(column)].Width);
}

std::int32_t TTable::Integer(int row, int column) const {
  const auto *v = std::get_if<std::int32_t>(&Value(row, column));
  return v ? *v : 0;
}

double TTable::Float(int row, int column) const {
  const auto *v = std::get_if<double>(&Value(row, column));
  return v ? *v : 0.0;
}

QString TTable::Text(int row, int column) const {
  const auto *v = std::get_if<QString>(&Value(row, column));
  return v ? *v : QString();
}

int TTable::FindFirst(int column, const QString &key) const {
  for (int row = 0, n = RowCount(); row < n; ++row) {
    const auto *v = std::get_if<QString>(&Value(row, column));
    if (v && *v == key) return row;
  }
  return -1;
}

int TTable::FindFirst(int column, std::int32_t key) const {
  for (int row = 0, n = RowCount(); row < n; ++row) {
    const auto *v = std::get_if<std::int32_t>(&Value(row, column));
    if (v && *v == key) return row;
  }
  return -1;
}

QByteArray TTable::Serialize() const {
  QByteArray out;
  out.reserve(64 + static_cast<qsizetype>(m_cells.size()) * 12);
  out.append(kMagic, 4);
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(m_columns.size()));
  for (const TColumn &c : m_columns) {
    Put<std::uint8_t>(out, static_cast<std::uint8_t>(c.Type));
    Put<std::int32_t>(out, c.Width);
    PutBytes(out, TextToCodePage(c.Name));
  }
  const int rows = RowCount();
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(rows));
  for (const TValue &v : m_cells) {
    if (std::holds_alternative<std::monostate>(v)) {
      Put<std::uint8_t>(out, 0);
      continue;
    }
    Put<std::uint8_t>(out, 1);
    if (const auto *i = std::get_if<std::int32_t>(&v))
      Put<std::int32_t>(out, *i);
    else if (const auto *d = std::get_if<double>(&v))
      Put<std::uint64_t>(out, std::bit_cast<std::uint64_t>(*d));
    else
      PutBytes(out, TextToCodePage(std::get<QString>(v)));
  }
  return out;
}

bool TTable::Deserialize(const QByteArray &block, TTable &table, QString &error) {
  TReader reader(block);
  if (block.size() < 4 || std::memcmp(block.constData(), kMagic, 4) != 0) {
    error = QStringLiteral("not a table block (bad block tag)");
    return false;
  }
  std::uint8_t skip[4];
  for (auto &b : skip) reader.Get(b);

  TTable result;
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
    if (type < 1 || type > 4 || column.Width < 0) {
      error = QStringLiteral("column %1 has an unknown type or width").arg(i + 1) + At(reader);
      return false;
    }
    column.Type = static_cast<TFieldType>(type);
    column.Name = TextFromCodePage(name);
    result.m_columns.push_back(column);
  }
  std::uint32_t rowCount = 0;
  if (!reader.Get(rowCount)) {
    error = QStringLiteral("row count missing") + At(reader);
    return false;
  }
  // Every value takes at least one byte: a larger count can only come from damage.
  if (columnCount > 0 &&
      static_cast<std::uint64_t>(rowCount) * columnCount > static_cast<std::uint64_t>(reader.Remaining())) {
    error = QStringLiteral("row count %1 exceeds the block").arg(rowCount) + At(reader);
    return false;
  }
  if (columnCount == 0) result.m_rowsWithoutColumns = static_cast<int>(std::min<std::uint32_t>(rowCount, INT32_MAX));
  result.m_cells.resize(static_cast<std::size_t>(rowCount) * columnCount);
  for (std::uint32_t row = 0; row < rowCount; ++row) {
    for (std::uint32_t col = 0; col < columnCount; ++col) {
      const TColumn &column = result.m_columns[col];
      const auto where = [&] {
        return QStringLiteral("row %1, column %2 (%3)").arg(row + 1).arg(col + 1).arg(column.Name);
      };
      std::uint8_t present = 0;
      if (!reader.Get(present) || present > 1) {
        error = where() + QStringLiteral(": bad value flag") + At(reader);
        return false;
      }
      if (!present) continue;
      TValue &cell = result.m_cells[static_cast<std::size_t>(row) * columnCount + col];
      bool ok = false;
      switch (column.Type) {
      case TFieldType::Integer: {
        std::int32_t v = 0;
        ok = reader.Get(v);
        cell = v;
        break;
      }
      case TFieldType::Float:
      case TFieldType::DateTime: {
        std::uint64_t bits = 0;
        ok = reader.Get(bits);
        cell = std::bit_cast<double>(bits);
        break;
      }
      case TFieldType::Text: {
        QByteArrayView bytes;
        ok = reader.GetBytes(bytes) && bytes.size() <= column.Width;
        if (ok) cell = TextFromCodePage(bytes);
        break;
      }
      }
      if (!ok) {
        error = where() + QStringLiteral(": value cut short or too long") + At(reader);
        return false;
      }
    }
  }
  if (reader.Remaining() != 0) {
    error = QStringLiteral("%1 unexpected bytes after the last row").arg(reader.Remaining()) + At(reader);
    return false;
  }
  table = std::move(result);
  return true;
}
