#pragma once
// An in-memory table of the timetable store: fixed, named, typed columns and rows in the order
// they were appended. A value may be empty. Text values are single-byte text cut to the column's
// width when stored. Lookups return the first matching row in row order. Owned by TSchedules;
// UI thread only (no internal locking).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>
#include <vector>

enum class TFieldType : std::uint8_t { Integer = 1, Float = 2, DateTime = 3, Text = 4 };

struct TColumn {
  QString Name;
  TFieldType Type = TFieldType::Text;
  std::int32_t Width = 0; // characters, text columns only
  bool operator==(const TColumn &) const = default;
};

// std::monostate is the empty value; DateTime values are held as double.
using TValue = std::variant<std::monostate, std::int32_t, double, QString>;

class TTable {
public:
  TTable() = default;
  explicit TTable(std::vector<TColumn> columns) : m_columns(std::move(columns)) {}

  const std::vector<TColumn> &Columns() const { return m_columns; }
  int ColumnCount() const { return static_cast<int>(m_columns.size()); }
  int RowCount() const { return ColumnCount() ? static_cast<int>(m_cells.size()) / ColumnCount() : m_rowsWithoutColumns; }

  // Removes every row; the columns stay.
  void Clear();
  // Room for this many rows in all, so that appending them does not move the values again.
  void Reserve(int rows) { m_cells.reserve(static_cast<std::size_t>(rows) * m_columns.size()); }
  // Appends a row with every value empty and returns its index.
  int AppendRow();

  void SetInteger(int row, int column, std::int32_t value) { Cell(row, column) = value; }
  // For Float and DateTime columns.
  void SetFloat(int row, int column, double value) { Cell(row, column) = value; }
  // Cut to the column's width and reduced to the single-byte code page.
  void SetText(int row, int column, const QString &value);
  void SetEmpty(int row, int column) { Cell(row, column) = std::monostate{}; }

  const TValue &Value(int row, int column) const { return m_cells[Index(row, column)]; }
  bool IsEmpty(int row, int column) const { return std::holds_alternative<std::monostate>(Value(row, column)); }
  // Typed reads; an empty value reads as 0, 0.0 or empty text.
  std::int32_t Integer(int row, int column) const;
  double Float(int row, int column) const;
  QString Text(int row, int column) const;

  // First row whose value in column equals key exactly (text with regard to case); -1 if none.
  int FindFirst(int column, const QString &key) const;
  int FindFirst(int column, std::int32_t key) const;

  // The table's block: columns with names, types and widths, then the rows with every value.
  QByteArray Serialize() const;
  // Reads a block written by Serialize with bounds checks; false with a reason when it is damaged.
  static bool Deserialize(const QByteArray &block, TTable &table, QString &error);

private:
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * m_columns.size() + static_cast<std::size_t>(column);
  }
  TValue &Cell(int row, int column) { return m_cells[Index(row, column)]; }

  std::vector<TColumn> m_columns;
  std::vector<TValue> m_cells; // row-major
  int m_rowsWithoutColumns = 0;
};
