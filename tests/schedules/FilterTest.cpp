// The selection list's row filter as a table of cases.
#include <gtest/gtest.h>

#include "schedules/ScheduleFilter.h"

namespace {
TScheduleRow Row(int id, const char *from, const char *fromIcao, const char *to, const char *toIcao,
                 const char *aircraft, bool allowed) {
  TScheduleRow r;
  r.FlightID = id;
  r.From = QString::fromUtf8(from);
  r.FromICAO = QString::fromLatin1(fromIcao);
  r.To = QString::fromUtf8(to);
  r.ToICAO = QString::fromLatin1(toIcao);
  r.Aircraft = QString::fromLatin1(aircraft);
  r.Allowed = allowed;
  return r;
}
} // namespace

TEST(ScheduleRowFilter, Cases) {
  const TScheduleRow newark = Row(112, "Newark Liberty", "KEWR", "Praha Ruzyne", "LKPR", "B737-800", true);
  const TScheduleRow newcastle = Row(1203, "Newcastle", "EGNT", "Wien", "LOWW", "B737", true);
  const TScheduleRow locked = Row(12, "Dubai", "OMDB", "Newark Liberty", "KEWR", "B777-200", false);
  const TScheduleRow umlaut = Row(5, "Zürich", "LSZH", "München", "EDDM", "a320", true);
  const TScheduleRow all[] = {newark, newcastle, locked, umlaut};

  struct Case { const char *name; TScheduleFilterInput input; std::vector<bool> shown; };
  auto in = [](bool onlyAllowed) { TScheduleFilterInput i; i.OnlyAllowed = onlyAllowed; return i; };
  std::vector<Case> cases;
  cases.push_back({"nothing set but only allowed", in(true), {true, true, false, true}});
  cases.push_back({"nothing set", in(false), {true, true, true, true}});
  { auto i = in(false); i.FlightID = QStringLiteral(" 12\t"); cases.push_back({"flight id substring", i, {true, true, true, false}}); }
  { auto i = in(false); i.FlightID = QStringLiteral("3"); cases.push_back({"flight id digit", i, {false, true, false, false}}); }
  { auto i = in(false); i.From = QStringLiteral("new"); cases.push_back({"from lower", i, {true, true, false, false}}); }
  { auto i = in(false); i.From = QStringLiteral("NEW"); cases.push_back({"from upper", i, {true, true, false, false}}); }
  { auto i = in(false); i.From = QStringLiteral("castle"); cases.push_back({"from not in list", i, {false, true, false, false}}); }
  { auto i = in(false); i.FromICAO = QStringLiteral("omdb"); cases.push_back({"from icao", i, {false, false, true, false}}); }
  { auto i = in(false); i.To = QStringLiteral("newark"); cases.push_back({"to", i, {false, false, true, false}}); }
  { auto i = in(true); i.To = QStringLiteral("newark"); cases.push_back({"to, allowed only", i, {false, false, false, false}}); }
  { auto i = in(false); i.ToICAO = QStringLiteral("  lk"); cases.push_back({"to icao trimmed", i, {true, false, false, false}}); }
  { auto i = in(false); i.Aircraft = QStringLiteral("B737"); cases.push_back({"aircraft prefix", i, {true, true, false, false}}); }
  { auto i = in(false); i.Aircraft = QStringLiteral("A320"); cases.push_back({"aircraft case", i, {false, false, false, true}}); }
  // ASCII-only upper case: "ü" is not raised, so "ZÜ" does not match "Zürich" but "zü" does.
  { auto i = in(false); i.From = QStringLiteral("ZÜ"); cases.push_back({"non-ascii upper", i, {false, false, false, false}}); }
  { auto i = in(false); i.From = QStringLiteral("zü"); cases.push_back({"non-ascii lower", i, {false, false, false, true}}); }
  { auto i = in(false); i.From = QStringLiteral("new"); i.To = QStringLiteral("wien"); cases.push_back({"two rules", i, {false, true, false, false}}); }
  { auto i = in(false); i.FlightID = QStringLiteral("-"); cases.push_back({"no match", i, {false, false, false, false}}); }
  // The list packs each field's texts one after the other: a match across two rows is none.
  { auto i = in(false); i.FlightID = QStringLiteral("2120"); cases.push_back({"flight ids 112, 1203 run together", i, {false, false, false, false}}); }
  { auto i = in(false); i.ToICAO = QStringLiteral("KEWREDDM"); cases.push_back({"codes of two rows run together", i, {false, false, false, false}}); }
  { auto i = in(false); i.Aircraft = QStringLiteral("800B"); cases.push_back({"aircraft run together", i, {false, false, false, false}}); }
  { auto i = in(false); i.To = QStringLiteral("N"); cases.push_back({"one letter in several rows", i, {true, true, true, true}}); }

  TScheduleList list;
  list.Assign({std::begin(all), std::end(all)});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TScheduleRowFilter filter(c.input);
    std::vector<int> shown;
    for (std::size_t r = 0; r < 4; ++r) {
      EXPECT_EQ(filter.Accept(all[r]), c.shown[r]) << "row " << r;
      EXPECT_EQ(filter.Accept(list, static_cast<int>(r)), c.shown[r]) << "list row " << r;
      if (c.shown[r]) shown.push_back(static_cast<int>(r));
    }
    EXPECT_EQ(filter.ShownRows(list), shown);
  }
}

// The whole-list selection on many rows, where matches sit at block and row ends, agrees with
// the row-by-row test.
TEST(ScheduleRowFilter, ShownRowsMatchesRowByRow) {
  std::vector<TScheduleRow> rows;
  const char *names[] = {"", "A", "AB", "BA", "ABA", "Abab", "b", "xa"};
  for (int i = 0; i < 400; ++i)
    rows.push_back(Row(i * 7, names[i % 8], names[(i / 8) % 8], names[(i * 3) % 8], "",
                       names[(i * 5) % 8], i % 3 != 0));
  TScheduleList list;
  list.Assign(rows);
  for (const char *needle : {"A", "ab", "BA", "ABA", "aa", "b", "7", "21", "0"}) {
    for (bool onlyAllowed : {false, true}) {
      TScheduleFilterInput input;
      input.OnlyAllowed = onlyAllowed;
      input.FlightID = QString::fromLatin1(needle);
      input.From = QString::fromLatin1(needle);
      input.To = QString::fromLatin1(needle).left(1);
      std::vector<int> expected;
      const TScheduleRowFilter filter(input);
      for (int r = 0; r < list.Count(); ++r)
        if (filter.Accept(rows[static_cast<std::size_t>(r)])) expected.push_back(r);
      EXPECT_EQ(filter.ShownRows(list), expected) << needle << " " << onlyAllowed;
      TScheduleFilterInput one;
      one.OnlyAllowed = onlyAllowed;
      one.Aircraft = QString::fromLatin1(needle);
      const TScheduleRowFilter aircraft(one);
      expected.clear();
      for (int r = 0; r < list.Count(); ++r)
        if (aircraft.Accept(rows[static_cast<std::size_t>(r)])) expected.push_back(r);
      EXPECT_EQ(aircraft.ShownRows(list), expected) << "aircraft " << needle;
    }
  }
}
