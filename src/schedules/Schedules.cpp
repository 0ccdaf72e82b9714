/*
 * Keeps an airline timetable in five tables, filled either from the binary store file or from a
 * parsed timetable document. Both ways build into a separate TSchedules and hand its tables over
 * after the last check has passed, so a failed load or import leaves the old tables in place and a
 * reason in FLastError. One table list fixes names, columns and order for construction, loading
 * and saving. An import does not touch DataDigest, so the caller sets it before SaveToFile writes
 * it into the header. The lookups at the end work on whatever tables were taken over last.
 */
#include "schedules/Schedules.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "model/TextFormat.h"
#include "model/WholeFile.h"
#include "schedules/ScheduleFilter.h"
#include "schedules/ScheduleText.h"
#include "schedules/TimetableDocument.h"

namespace {
TColumn Text(const char *name, int width) {
  return {QString::fromLatin1(name), TFieldType::Text, width};
}
TColumn Int(const char *name) { return {QString::fromLatin1(name), TFieldType::Integer, 0}; }
TColumn Flt(const char *name) { return {QString::fromLatin1(name), TFieldType::Float, 0}; }
TColumn Time(const char *name) { return {QString::fromLatin1(name), TFieldType::DateTime, 0}; }

// The store's five tables in file order, each with its block name and columns: the one list that
// a fresh store, loading, saving and an import walk.
struct TStoreTable {
  const char *Name;
  // A pointer to member names the table without tying it to one store, so the same loop can reach
  // it in this store, in a staged one or in a loaded one.
  TTable TSchedules::*Member;
  std::vector<TColumn> Columns;
};

// The order of the entries is the order of the blocks in the file, and the order of the columns
// has to match the enumerators in TFlightsCol, TAirportsCol and the others, which are used as
// plain indices. Changing a name, type or width here makes LoadFromFile refuse files written
// before the change, because it compares the columns of each block with this list.
const std::array<TStoreTable, 5> &StoreTables() {
  static const std::array<TStoreTable, 5> tables = {{
      {"Flights",
       &TSchedules::Flights,
       {Int("FlightID"), Text("FromICAO", 10), Text("From", 120), Text("ToICAO", 10),
        Text("To", 120), Time("DepartureTime"), Time("ArrivalTime"), Time("DepartureTimeUTC"),
        Time("ArrivalTimeUTC"), Flt("EnrouteTime"), Text("Aircraft", 60), Text("Category", 10),
        Text("Hub", 120)}},
      {"Airports",
       &TSchedules::Airports,
       {Text("ICAO", 10), Text("Name", 120), Flt("Lat"), Flt("Long")}},
      {"AircraftTypes", &TSchedules::AircraftTypes, {Text("Name", 60), Text("Category", 10)}},
      {"Categories", &TSchedules::Categories, {Text("Name", 10), Int("MinHours"), Int("MaxRate")}},
      {"Hubs", &TSchedules::Hubs, {Text("Name", 120), Text("hubcode", 3), Text("pirepcode", 20)}},
  }};
  return tables;
}

// Takes over every table of staged (a load or an import that went through as a whole).
void AdoptTables(TSchedules &store, TSchedules &staged) {
  // Moves the tables and nothing else: DataDigest, AllowedCategories, the warnings and the file
  // name of store stay as they are, and staged is not to be read afterwards.
  for (const TStoreTable &t : StoreTables())
    store.*t.Member = std::move(staged.*t.Member);
}

// 4 bytes of format tag followed by 16 bytes of digest; the first block's size field starts at
// byte 20.
constexpr qsizetype kHeaderSize = 20;

// Up to n bytes of the file's start; missing bytes count as 0. Empty when the file is missing.
std::optional<QByteArray> ReadHeaderBytes(const QString &fileName, qsizetype n) {
  QFile file(fileName);
  if (!file.exists()) return std::nullopt;
  QByteArray bytes(n, '\0');
  // A file that exists but cannot be opened yields n zero bytes, not an empty result, so the
  // callers treat it like a file with nothing in it. The copy below fits because read(n) returns
  // at most n bytes.
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray read = file.read(n);
    std::memcpy(bytes.data(), read.constData(), static_cast<std::size_t>(read.size()));
  }
  return bytes;
}

QString HexUpper(QByteArrayView bytes) {
  return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

int HexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// Two hex digits per byte from the start of the text; stops at the first pair that is not hex.
QByteArray DigestBytes(const QString &digest) {
  // The result has 16 bytes whatever the text looks like, which keeps the header at its fixed
  // size. The pair "3F" gives 3 * 16 + 15 = 63; bytes without a valid pair stay 0.
  QByteArray bytes(16, '\0');
  // The second condition asks for both digits of a pair, so a single digit left at the end is
  // ignored.
  for (int i = 0; i < 16 && 2 * i + 1 < digest.size(); ++i) {
    const int high = HexDigit(digest[2 * i]), low = HexDigit(digest[2 * i + 1]);
    if (high < 0 || low < 0) break;
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// Accepts ASCII digits alone, because the callers compute c - '0' afterwards; digits of other
// scripts would give wrong numbers there. Empty text is refused, which also rejects a lone sign or
// an empty part between colons.
bool AllDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QString Quoted(const QString &value) { return QLatin1Char('"') + value + QLatin1Char('"'); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Conversions

std::optional<std::int32_t> ParseScheduleInteger(QStringView text) {
  QStringView digits = text;
  bool negative = false;
  if (!digits.isEmpty() && (digits[0] == u'+' || digits[0] == u'-')) {
    negative = digits[0] == u'-';
    digits = digits.sliced(1);
  }
  // Ten digits are enough for every 32-bit number and keep the sum far inside 64 bits (at most
  // 9,999,999,999). Leading zeros count towards the ten, so "00000000001" is refused.
  if (!AllDigits(digits) || digits.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (QChar c : digits)
    value = value * 10 + (c.unicode() - u'0');
  // The sign is applied before the range check so that "-2147483648" passes while "2147483648" is
  // refused.
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> ParseScheduleFloat(QStringView text) {
  QByteArray bytes = text.toLatin1();
  // Refuses text of more than 64 characters and makes sure that there is a first byte to look at
  // before the sign is tested.
  if (text.size() > 64 || bytes.isEmpty()) return std::nullopt;
  const char *begin = bytes.constData();
  const char *end = begin + bytes.size();
  bool negative = false;
  // std::from_chars knows no leading plus sign, so the sign is taken off here and applied to the
  // result: "+21.5" is read as 21.5, and "-.5" as .5 and then negated.
  if (*begin == '+' || *begin == '-') {
    negative = *begin == '-';
    ++begin;
  }
  // Only digits and a point may start the number (no "inf", "nan", no second sign).
  if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.')) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i].unicode() >= 0x80) return std::nullopt;
  double value = 0;
  // from_chars ignores the locale, so the decimal separator is a point on every machine. The
  // general format also takes an exponent: "1e3" is 1000. The check of ptr against end below
  // refuses text with anything behind the number, such as "12.5N", and ec catches values outside
  // the range of a double.
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> ParseScheduleTime(QStringView text) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  qsizetype start = 0;
  // Runs one step past the last character so that the end of the text closes the last part just as
  // a colon does. "7:05" gives the parts 7 and 5, with the seconds left at 0.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u':') continue;
    const QStringView part = text.sliced(start, i - start);
    // The test of count comes first because a fourth part would be written behind the end of
    // parts. A trailing colon, as in "12:", leaves an empty part, which AllDigits refuses.
    if (count == 3 || part.size() > 2 || !AllDigits(part)) return std::nullopt;
    for (QChar c : part)
      parts[count] = parts[count] * 10 + (c.unicode() - u'0');
    ++count;
    start = i + 1;
  }
  if (count < 2) return std::nullopt;
  TDateTime value = 0;
  // Up to here the parts are just numbers of one or two digits; TryEncodeTime decides whether they
  // make a time.
  if (!TryEncodeTime(parts[0], parts[1], parts[2], 0, value)) return std::nullopt;
  return value;
}

// Code words must match exactly: case counts and blanks are not trimmed. Empty text is a valid
// input with its own code, 30.0, whereas an empty result means that the text was not understood.
std::optional<double> ScheduleTimeValue(QStringView text) {
  if (const auto time = ParseScheduleTime(text)) return time;
  if (text == u"daylight") return kTimeDaylight;
  if (text == u"nighttime") return kTimeNighttime;
  if (text.isEmpty()) return kTimeNone;
  return std::nullopt;
}

double EnrouteHours(double dep, double arr) {
  // Times of day lie below 1.0 and the codes are 10, 20 and 30, so anything above 1.0 marks a
  // flight without a clock time, for which no duration can be computed.
  if (dep > 1.0 || arr > 1.0) return 0.0;
  // An arrival earlier than the departure belongs to the next day. Departure 23:00 (0.9583) and
  // arrival 01:30 (0.0625) give an end of 1.0625 and a span of 2.5 hours. Equal times give 0, not
  // 24 hours.
  const double end = arr < dep ? arr + 1.0 : arr;
  const std::int64_t spanMs = DateTimeToMs(end) - DateTimeToMs(dep);
  // The integer division drops fractions of a second before the conversion to hours, for example
  // 9,000,000 ms to 9000 s to 2.5.
  return static_cast<double>(spanMs / 1000) / 3600.0;
}

QString TSchedules::TimeText(double value) {
  // Exact comparison works because 10, 20 and 30 are represented exactly in a double and the store
  // file keeps the bits of the value.
  if (value == kTimeDaylight) return QStringLiteral("daylight");
  if (value == kTimeNighttime) return QStringLiteral("nighttime");
  if (value == kTimeNone) return QString();
  return FormatHourMinute(value, TimeSeparator(QLocale::system()));
}

// ---------------------------------------------------------------------------------------------
// Store

TSchedules::TSchedules(QString fileName) : FFileName(std::move(fileName)) {
  for (const TStoreTable &t : StoreTables())
    this->*t.Member = TTable(t.Columns);
}

bool TSchedules::IsFileTagValid() const {
  const auto header = ReadHeaderBytes(FFileName, 4);
  if (!header) return false;
  // 770 is 0x0302, so the file starts with the bytes 02 03 00 00. An unopened or empty file reads
  // as 0 and does not match.
  return qFromLittleEndian<std::int32_t>(header->constData()) == kStoreFileTag;
}

QString TSchedules::ReadFileDigest() const {
  const auto header = ReadHeaderBytes(FFileName, kHeaderSize);
  if (!header) return QString();
  return HexUpper(QByteArrayView(*header).sliced(4, 16));
}

bool TSchedules::LoadIfPresent() {
  if (!QFileInfo::exists(FFileName)) return false;
  return LoadFromFile();
}

bool TSchedules::LoadFromFile() {
  QFile file(FFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    FLastError = QStringLiteral("%1: cannot open: %2").arg(FFileName, file.errorString());
    return false;
  }
  const QByteArray data = file.readAll();
  const auto fail = [&](const QString &what) {
    FLastError = QStringLiteral("%1: %2").arg(FFileName, what);
    return false;
  };
  if (data.size() < kHeaderSize) return fail(QStringLiteral("file ends inside its header"));
  // A scratch store: its constructor sets up empty tables and does not touch the disk, so the
  // default file name it gets has no effect.
  TSchedules loaded;
  qsizetype pos = kHeaderSize;
  for (const TStoreTable &t : StoreTables()) {
    const QString name = QString::fromLatin1(t.Name);
    if (data.size() - pos < 8)
      return fail(QStringLiteral("file ends before the %1 block (byte %2)").arg(name).arg(pos));
    const auto count = qFromLittleEndian<std::uint64_t>(data.constData() + pos);
    pos += 8;
    // Compared as unsigned 64-bit numbers before the cast to qsizetype; a damaged count could
    // otherwise turn negative or carry pos past the end of the data.
    if (count > static_cast<std::uint64_t>(data.size() - pos))
      return fail(QStringLiteral("the %1 block (byte %2) claims %3 bytes, %4 are left")
                      .arg(name)
                      .arg(pos)
                      .arg(count)
                      .arg(data.size() - pos));
    const QByteArrayView block = QByteArrayView(data).sliced(pos, static_cast<qsizetype>(count));
    TTable table;
    QString error;
    if (!TTable::Deserialize(block, table, error))
      return fail(QStringLiteral("%1 block (byte %2): %3").arg(name).arg(pos).arg(error));
    // The lookups address columns by fixed index, so a block that is well formed but has other
    // columns must not get through.
    if (table.Columns() != t.Columns)
      return fail(QStringLiteral("%1 block (byte %2): unexpected columns").arg(name).arg(pos));
    loaded.*t.Member = std::move(table);
    pos += static_cast<qsizetype>(count);
  }
  // The blocks must use up the file exactly; bytes left over mean that it is not what SaveToFile
  // wrote.
  if (pos != data.size())
    return fail(QStringLiteral("%1 unexpected bytes after the last block").arg(data.size() - pos));

  // First change to this store: every check lies behind, and nothing from here on can return
  // false.
  DataDigest = HexUpper(QByteArrayView(data).sliced(4, 16));
  AdoptTables(*this, loaded);
  FLastError.clear();
  return true;
}

bool TSchedules::SaveToFile() {
  QByteArray out;
  const std::int32_t tag = qToLittleEndian(kStoreFileTag);
  out.append(reinterpret_cast<const char *>(&tag), 4);
  out.append(DigestBytes(DataDigest));
  for (const TStoreTable &t : StoreTables()) {
    // The block's byte count goes in front of it once the block is written.
    const qsizetype sizeAt = out.size();
    // Leaves room for the size, which is not known yet. The place is remembered as an offset
    // because out may move in memory while it grows. For the first block sizeAt is 20; if out ends
    // at byte 128 after the table, 128 - 20 - 8 = 100 is filled in.
    out.append(8, '\0');
    (this->*t.Member).AppendSerialized(out);
    qToLittleEndian(static_cast<std::uint64_t>(out.size() - sizeAt - 8), out.data() + sizeAt);
  }
  QString error;
  bool created = false;
  if (!WriteWholeFile(FFileName, out, error, &created)) {
    FLastError =
        QStringLiteral("%1: cannot %2: %3")
            .arg(FFileName, created ? QStringLiteral("write") : QStringLiteral("create"), error);
    return false;
  }
  FLastError.clear();
  return true;
}

bool TSchedules::SetAsideDamagedStore() {
  if (!QFileInfo::exists(FFileName)) return true;
  const QString aside = FFileName + QStringLiteral(".damaged");
  // QFile::rename does not overwrite an existing file, so the one set aside earlier has to go
  // first; one damaged store is kept at most.
  QFile::remove(aside);
  if (QFile::rename(FFileName, aside)) return true;
  // When the file cannot be renamed it is deleted, since a file left under this name would be
  // found again at the next start.
  return QFile::remove(FFileName);
}

// ---------------------------------------------------------------------------------------------
// Import

bool TSchedules::ImportCsv(const QByteArray &document) {
  // Has to live until FillFromViews returns, since that function reads its sections by reference.
  TTimetableViews views;
  QString error;
  if (!SplitTimetableDocument(document, views, error)) {
    FLastError = error;
    return false;
  }
  return FillFromViews(views.Sections[tsFlights], views.Sections[tsCategories],
                       views.Sections[tsHubs]);
}

bool TSchedules::FillFromSections(const TTextSection &flights, const TTextSection &categories,
                                  const TTextSection &hubs) {
  return FillFromViews(TSectionView::Of(flights), TSectionView::Of(categories),
                       TSectionView::Of(hubs));
}

namespace {
// Column positions of a section, found by name; false with the missing name otherwise.
template <std::size_t N>
bool FindColumns(const TSectionView &section, const char *sectionName,
                 const char *const (&names)[N], int (&indices)[N], QString &error) {
  if (section.Columns.isEmpty()) {
    error = QStringLiteral("the %1 section is missing (no header line)")
                .arg(QLatin1String(sectionName));
    return false;
  }
  for (std::size_t i = 0; i < N; ++i) {
    indices[i] = section.IndexOf(QString::fromLatin1(names[i]));
    if (indices[i] < 0) {
      error = QStringLiteral("line %1: the %2 header has no column \"%3\"")
                  .arg(section.HeaderLine)
                  .arg(QLatin1String(sectionName), QLatin1String(names[i]));
      return false;
    }
  }
  return true;
}

QString ValueError(const TSectionView &section, std::size_t row, int column, QStringView value,
                   const char *what) {
  // Line and column are given as a person counts them, so index 0 becomes column 1. The texts are
  // passed in one arg() call, which replaces them in a single pass; a "%4" inside a document's
  // value is therefore not taken for a placeholder.
  return QStringLiteral("line %1, column %2 (\"%3\"): %4 is not %5")
      .arg(section.Lines[row])
      .arg(column + 1)
      .arg(section.Columns[column], Quoted(value.toString()), QLatin1String(what));
}
} // namespace

bool TSchedules::FillFromViews(const TSectionView &flights, const TSectionView &categories,
                               const TSectionView &hubs) {
  // The enumerators index both kFlightCols and fc, so they must stay in the order of the names
  // below. If from_icao is the third column of the document, fc[fFromIcao] is 2 and
  // v[fc[fFromIcao]] is the flight's value. The same holds for the category and hub lists.
  enum {
    fId,
    fFromName,
    fFromIcao,
    fFromTime,
    fFromUtc,
    fToName,
    fToIcao,
    fToTime,
    fToUtc,
    fAircraft,
    fRankCat,
    fHub,
    fFromLat,
    fFromLong,
    fToLat,
    fToLong
  };
  static const char *const kFlightCols[] = {"flight_id", "from_name", "from_icao", "from_time",
                                            "from_utc",  "to_name",   "to_icao",   "to_time",
                                            "to_utc",    "aircraft",  "rank_cat",  "hub",
                                            "from_lat",  "from_long", "to_lat",    "to_long"};
  enum { cName, cMinHours, cMaxRate };
  static const char *const kCategoryCols[] = {"Name", "MinHours", "MaxRate"};
  enum { hName, hHubcode, hPirepcode };
  static const char *const kHubCols[] = {"Name", "hubcode", "pirepcode"};
  int fc[std::size(kFlightCols)], cc[std::size(kCategoryCols)], hc[std::size(kHubCols)];
  QString error;
  if (!FindColumns(flights, "flights", kFlightCols, fc, error) ||
      !FindColumns(categories, "categories", kCategoryCols, cc, error) ||
      !FindColumns(hubs, "hubs", kHubCols, hc, error)) {
    FLastError = error;
    return false;
  }

  TSchedules t; // the tables being built, adopted only when all of them went through
  QStringList warnings;
  // First row of each stored ICAO code and aircraft type, as a scan would find it.
  QHash<QString, int> airportRows, typeRows;
  using F = TFlightsCol;
  t.Flights.Reserve(static_cast<int>(flights.RowCount()));

  for (std::size_t r = 0; r < flights.RowCount(); ++r) {
    const QStringView *v = flights.Row(r);
    // A flight number that does not convert ends the whole import, unlike a time, which is
    // reported as a warning and skipped.
    const auto id = ParseScheduleInteger(v[fc[fId]]);
    if (!id) {
      FLastError = ValueError(flights, r, fc[fId], v[fc[fId]], "an integer");
      return false;
    }
    // Takes two kinds of column: column is the index in the Flights table, source the enumerator
    // of the document's column. An empty field is stored as 30.0 without a warning; the cell stays
    // empty just for text that ScheduleTimeValue does not understand.
    const auto setTime = [&](int row, int column, int source) {
      if (const auto value = ScheduleTimeValue(v[fc[source]])) {
        t.Flights.SetFloat(row, column, *value);
      } else {
        warnings << QStringLiteral("line %1, column %2 (\"%3\"): %4 is neither a time nor "
                                   "daylight/nighttime; the time stays empty")
                        .arg(flights.Lines[r])
                        .arg(fc[source] + 1)
                        .arg(flights.Columns[fc[source]], Quoted(v[fc[source]].toString()));
      }
    };
    const int row = t.Flights.AppendRow();
    t.Flights.SetInteger(row, F::FlightID, *id);
    t.Flights.SetText(row, F::From, v[fc[fFromName]]);
    t.Flights.SetText(row, F::FromICAO, v[fc[fFromIcao]]);
    setTime(row, F::DepartureTime, fFromTime);
    setTime(row, F::DepartureTimeUTC, fFromUtc);
    t.Flights.SetText(row, F::To, v[fc[fToName]]);
    t.Flights.SetText(row, F::ToICAO, v[fc[fToIcao]]);
    setTime(row, F::ArrivalTime, fToTime);
    setTime(row, F::ArrivalTimeUTC, fToUtc);
    t.Flights.SetText(row, F::Aircraft, v[fc[fAircraft]]);
    // Reads the two UTC times back from the row, so it has to come after the setTime calls for
    // them.
    t.Flights.SetFloat(row, F::EnrouteTime,
                       EnrouteHours(t.Flights.Float(row, F::DepartureTimeUTC),
                                    t.Flights.Float(row, F::ArrivalTimeUTC)));
    t.Flights.SetText(row, F::Category, v[fc[fRankCat]]);
    t.Flights.SetText(row, F::Hub, v[fc[fHub]]);

    // The flight's stored aircraft text is the type's name (both are cut to 60 characters).
    const QString typeName = t.Flights.Text(row, F::Aircraft);
    if (!typeRows.contains(typeName)) {
      const int type = t.AircraftTypes.AppendRow();
      t.AircraftTypes.SetText(type, TAircraftTypesCol::Name, typeName);
      t.AircraftTypes.SetText(type, TAircraftTypesCol::Category, v[fc[fRankCat]]);
      typeRows.insert(typeName, type);
    }

    // The flight's stored ICAO codes are the airports' codes (both are cut to 10 characters).
    const auto addAirport = [&](int flightIcaoCol, int nameCol, int latCol, int longCol) {
      const QString icao = t.Flights.Text(row, flightIcaoCol);
      if (airportRows.contains(icao)) return true;
      const auto lat = ParseScheduleFloat(v[fc[latCol]]);
      if (!lat) {
        FLastError = ValueError(flights, r, fc[latCol], v[fc[latCol]], "a number");
        return false;
      }
      const auto lon = ParseScheduleFloat(v[fc[longCol]]);
      if (!lon) {
        FLastError = ValueError(flights, r, fc[longCol], v[fc[longCol]], "a number");
        return false;
      }
      const int airport = t.Airports.AppendRow();
      t.Airports.SetText(airport, TAirportsCol::ICAO, icao);
      t.Airports.SetText(airport, TAirportsCol::Name, v[fc[nameCol]]);
      t.Airports.SetFloat(airport, TAirportsCol::Lat, *lat);
      // The store holds longitude with the opposite sign to the document: 21.0 there becomes -21.0
      // here. FindAirportPosition hands out the stored sign, so code that uses it must expect this
      // convention.
      t.Airports.SetFloat(airport, TAirportsCol::Long, -*lon);
      airportRows.insert(icao, airport);
      return true;
    };
    // Departure before arrival: this fixes the row order of the Airports table, and a failed
    // departure airport ends the import before the arrival is looked at.
    if (!addAirport(F::FromICAO, fFromName, fFromLat, fFromLong) ||
        !addAirport(F::ToICAO, fToName, fToLat, fToLong))
      return false;
  }

  for (std::size_t r = 0; r < categories.RowCount(); ++r) {
    const QStringView *v = categories.Row(r);
    const auto minHours = ParseScheduleInteger(v[cc[cMinHours]]);
    const auto maxRate = ParseScheduleInteger(v[cc[cMaxRate]]);
    if (!minHours || !maxRate) {
      // When both numbers are bad, MinHours is the one reported.
      const int bad = minHours ? cc[cMaxRate] : cc[cMinHours];
      FLastError = ValueError(categories, r, bad, v[bad], "an integer");
      return false;
    }
    const int row = t.Categories.AppendRow();
    t.Categories.SetText(row, TCategoriesCol::Name, v[cc[cName]]);
    t.Categories.SetInteger(row, TCategoriesCol::MinHours, *minHours);
    t.Categories.SetInteger(row, TCategoriesCol::MaxRate, *maxRate);
  }

  // Hub rows hold text alone, so nothing here can fail; SetText fits each value to its column's
  // width, which is 3 for hubcode.
  for (std::size_t r = 0; r < hubs.RowCount(); ++r) {
    const QStringView *v = hubs.Row(r);
    const int row = t.Hubs.AppendRow();
    t.Hubs.SetText(row, THubsCol::Name, v[hc[hName]]);
    t.Hubs.SetText(row, THubsCol::hubcode, v[hc[hHubcode]]);
    t.Hubs.SetText(row, THubsCol::pirepcode, v[hc[hPirepcode]]);
  }

  // Reached when no row has failed. The warnings are replaced together with the tables, so they
  // describe the import the tables came from.
  AdoptTables(*this, t);
  FImportWarnings = warnings;
  FLastError.clear();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lookups

void TSchedules::BuildAllowedCategories(double hours) {
  // Works on the current Categories, so it has to run after a load or import. With 49.5 hours a
  // category asking for 0 is added and one asking for 50 is not.
  for (int row = 0; row < Categories.RowCount(); ++row)
    if (Categories.Integer(row, TCategoriesCol::MinHours) <= hours)
      AllowedCategories.append(AsciiUpper(Categories.Text(row, TCategoriesCol::Name)));
}

bool TSchedules::AssignPirepCode(TCurrentUser &user) const {
  const int row = Hubs.FindFirst(THubsCol::hubcode, user.HubCode);
  if (row < 0) return false;
  user.PirepCode = Hubs.Text(row, THubsCol::pirepcode);
  return true;
}

void TSchedules::CopyFlightsTo(std::vector<TScheduleRow> &target) const {
  // The selection list holds the rules (cut widths, Allowed); its rows are the copies.
  TScheduleList list;
  // Assign takes Allowed from AllowedCategories, so BuildAllowedCategories has to run before this
  // for the flags to mean anything.
  list.Assign(*this);
  target.reserve(target.size() + static_cast<std::size_t>(list.Count()));
  for (int row = 0; row < list.Count(); ++row)
    target.push_back(list.Row(row));
}

namespace {
// Orders by the rules of the locale, not by character codes. The stable sort keeps names that
// compare equal, such as two differing just in case, in table order.
void SortCaseInsensitive(QStringList &list) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(list.begin(), list.end(),
                   [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}
} // namespace

void TSchedules::ListAircraft(QStringList &list) const {
  list.clear();
  QStringList names;
  for (int row = 0; row < AircraftTypes.RowCount(); ++row)
    names.append(AircraftTypes.Text(row, TAircraftTypesCol::Name));
  SortCaseInsensitive(names);
  list.append(names);
}

void TSchedules::ListAirports(QStringList &names, QStringList &icaos) const {
  names.clear();
  icaos.clear();
  QStringList n, i;
  for (int row = 0; row < Airports.RowCount(); ++row) {
    const QString name = Airports.Text(row, TAirportsCol::Name);
    // An airport without a name is left out of both lists, its code included.
    if (name.isEmpty()) continue;
    n.append(name);
    i.append(Airports.Text(row, TAirportsCol::ICAO));
  }
  // Sorting the lists apart breaks their pairing: entry 5 of names and entry 5 of icaos are in
  // general different airports.
  SortCaseInsensitive(n);
  SortCaseInsensitive(i);
  names.append(n);
  icaos.append(i);
}

void TSchedules::FindAirportPosition(const QString &icao, double &lat, double &lon) const {
  const int row = Airports.FindFirst(TAirportsCol::ICAO, icao);
  if (row < 0) return;
  lat = Airports.Float(row, TAirportsCol::Lat);
  lon = Airports.Float(row, TAirportsCol::Long);
}

// Fills in what it finds and leaves the rest: coordinates of an unknown airport and MaxRate of an
// unknown category keep the values flight came with, so a reused object can carry them over from
// an earlier flight. DepartureTime and ArrivalTime may hold the codes 10, 20 or 30 instead of a
// time of day.
void TSchedules::FillCurrentFlight(std::int32_t flightId, TCurrentFlight &flight) const {
  using F = TFlightsCol;
  const int row = Flights.FindFirst(F::FlightID, flightId);
  if (row < 0) return;
  flight.FlightID = flightId;
  flight.FromICAO = Flights.Text(row, F::FromICAO);
  flight.FromName = Flights.Text(row, F::From);
  flight.ToICAO = Flights.Text(row, F::ToICAO);
  flight.ToName = Flights.Text(row, F::To);
  FindAirportPosition(flight.FromICAO, flight.FromLat, flight.FromLong);
  FindAirportPosition(flight.ToICAO, flight.ToLat, flight.ToLong);
  flight.DepartureTime = Flights.Float(row, F::DepartureTime);
  flight.ArrivalTime = Flights.Float(row, F::ArrivalTime);
  flight.Aircraft = Flights.Text(row, F::Aircraft);
  // An exact match, case included; both texts were stored with a width of 10, so cutting affects
  // them alike.
  const int category = Categories.FindFirst(TCategoriesCol::Name, Flights.Text(row, F::Category));
  if (category >= 0) flight.MaxRate = Categories.Integer(category, TCategoriesCol::MaxRate);
}
