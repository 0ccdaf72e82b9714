// orbilog-schedules: lets airline staff check a timetable document before they publish it, and
// shows what a store file holds.
//   import DOCUMENT STORE   parse, convert and save; print the table counts
//   check DOCUMENT          parse and convert without saving
//   dump STORE              every table, row by row, TAB-separated
//   update BASE_URL DIGEST STORE   bring STORE up to date from a site as the program does at start
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "model/NumberFormat.h"
#include "schedules/ScheduleUpdate.h"
#include "schedules/Schedules.h"
#include "web/HttpClient.h"

namespace {
void Print(FILE *out, const QString &text) { std::fputs(text.toLocal8Bit().constData(), out); }

int Usage() {
  Print(stderr, QStringLiteral("usage: orbilog-schedules import DOCUMENT STORE\n"
                               "       orbilog-schedules check DOCUMENT\n"
                               "       orbilog-schedules dump STORE\n"
                               "       orbilog-schedules update BASE_URL DIGEST STORE\n"));
  return 2;
}

// A time column as staff read it: hh:mm (hh:mm:ss when seconds are set), the code words, or
// "(none)" for an empty value.
QString TimeForDump(const TTable &table, int row, int column) {
  if (table.IsEmpty(row, column)) return QStringLiteral("(none)");
  const double v = table.Float(row, column);
  if (v == kTimeDaylight) return QStringLiteral("daylight");
  if (v == kTimeNighttime) return QStringLiteral("nighttime");
  if (v == kTimeNone) return QString();
  int h, m, s, ms;
  DecodeTime(v, h, m, s, ms);
  QString text = QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
  if (s) text += QStringLiteral(":%1").arg(s, 2, 10, QLatin1Char('0'));
  return text;
}

void DumpTable(const char *name, const TTable &table) {
  Print(stdout, QStringLiteral("[%1] %2 rows\n").arg(QLatin1String(name)).arg(table.RowCount()));
  QStringList header;
  for (const TColumn &c : table.Columns()) header << c.Name;
  Print(stdout, header.join(QLatin1Char('\t')) + QLatin1Char('\n'));
  for (int row = 0; row < table.RowCount(); ++row) {
    QStringList values;
    for (int col = 0; col < table.ColumnCount(); ++col) {
      const TColumn &c = table.Columns()[static_cast<std::size_t>(col)];
      if (c.Type == TFieldType::DateTime)
        values << TimeForDump(table, row, col);
      else if (table.IsEmpty(row, col))
        values << QStringLiteral("(none)");
      else if (c.Type == TFieldType::Integer)
        values << QString::number(table.Integer(row, col));
      else if (c.Type == TFieldType::Float)
        values << QString::fromStdString(FormatDecimalStd(table.Float(row, col)));
      else
        values << table.Text(row, col);
    }
    Print(stdout, values.join(QLatin1Char('\t')) + QLatin1Char('\n'));
  }
}

// The program's messages and download, on the console.
class TConsolePilot : public IPilotMessages, public ISchedulesDownload {
public:
  void ShowMessage(const QString &text) override { Print(stdout, text + QLatin1Char('\n')); }
  bool AskYesNo(const QString &text) override {
    Print(stdout, text + QStringLiteral(" (no)\n"));
    return false;
  }
  bool DownloadSchedulesData(const QString &url, QByteArray &target) override {
    Print(stdout, QStringLiteral("GET %1\n").arg(url));
    const THttpResult result = THttpClient().Get(url);
    if (!result.Completed) {
      ShowMessage(result.Error);
      return false;
    }
    target = result.Body;
    return true;
  }
};

bool Import(const QString &documentPath, TSchedules &store, QByteArray &document) {
  QFile file(documentPath);
  if (!file.open(QIODevice::ReadOnly)) {
    Print(stderr, QStringLiteral("%1: cannot open: %2\n").arg(documentPath, file.errorString()));
    return false;
  }
  document = file.readAll();
  if (!store.ImportCsv(document)) {
    Print(stderr, QStringLiteral("%1: %2\n").arg(documentPath, store.LastError()));
    return false;
  }
  for (const QString &warning : store.ImportWarnings())
    Print(stderr, QStringLiteral("%1: warning: %2\n").arg(documentPath, warning));
  Print(stdout, QStringLiteral("%1 flights, %2 airports, %3 aircraft types, %4 categories, %5 hubs\n")
                    .arg(store.Flights.RowCount()).arg(store.Airports.RowCount())
                    .arg(store.AircraftTypes.RowCount()).arg(store.Categories.RowCount())
                    .arg(store.Hubs.RowCount()));
  return true;
}
} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return Usage();
  const QString &command = args[0];
  if (command == u"import" && args.size() == 3) {
    TSchedules store(args[2]);
    QByteArray document;
    if (!Import(args[1], store, document)) return 1;
    store.DataDigest = Md5Upper(document);
    if (!store.SaveToFile()) {
      Print(stderr, store.LastError() + QLatin1Char('\n'));
      return 1;
    }
    Print(stdout, QStringLiteral("saved %1 (digest %2)\n").arg(args[2], store.DataDigest));
    return 0;
  }
  if (command == u"check" && args.size() == 2) {
    TSchedules store(QString{});
    QByteArray document;
    return Import(args[1], store, document) ? 0 : 1;
  }
  if (command == u"dump" && args.size() == 2) {
    TSchedules store(args[1]);
    if (!QFile::exists(args[1])) {
      Print(stderr, QStringLiteral("%1: no such file\n").arg(args[1]));
      return 1;
    }
    if (!store.IsFileTagValid())
      Print(stderr, QStringLiteral("%1: warning: format tag is not %2\n").arg(args[1]).arg(kStoreFileTag));
    if (!store.LoadFromFile()) {
      Print(stderr, store.LastError() + QLatin1Char('\n'));
      return 1;
    }
    Print(stdout, QStringLiteral("digest %1\n").arg(store.DataDigest));
    DumpTable("Flights", store.Flights);
    DumpTable("Airports", store.Airports);
    DumpTable("AircraftTypes", store.AircraftTypes);
    DumpTable("Categories", store.Categories);
    DumpTable("Hubs", store.Hubs);
    return 0;
  }
  if (command == u"update" && args.size() == 4) {
    TSchedules store(args[3]);
    TConsolePilot console;
    if (!UpdateSchedules(store, args[2], args[1], console, console)) return 1;
    if (!store.LoadIfPresent()) {
      Print(stderr, store.LastError() + QLatin1Char('\n'));
      return 1;
    }
    Print(stdout, QStringLiteral("%1 is up to date (%2 flights)\n").arg(args[3]).arg(store.Flights.RowCount()));
    return 0;
  }
  return Usage();
}
