// The longest gap between two refresh ticks of the main window during a whole recorded flight:
// the real window (offscreen), the real workflow and polling thread over the bundled sample flight
// played at speed, and the airline web site in one of three states: the reference site answering
// normally, a site that accepts connections and never answers, and an address that swallows the
// connection attempts. The pilot starts the flight at the gate, the report timer is fired every
// 2 s (fifteen times as often as its 30 s, so that many reports fall into the flight), and at the
// arrival gate the report is filed; then the window is closed, answering Yes to its questions.
// Every tick's end is time-stamped from the window's own refresh timer, so a gap is what the pilot
// sees between two redraws. The baseline is a bare 100 ms Qt timer in the same kind of process.
//
//   bench_refresh normal|silent|swallowing [SPEED] [TIMEOUT_S]     (defaults 100 and 10)
//   bench_refresh baseline [SECONDS]                               (default 60)
// Prints key=value lines: ticks, max_gap_ms, p99_gap_ms, flight_s, close_ms, outcome.

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "SiteVariants.h"
#include "earth/LiveFeed.h"
#include "schedules/Schedules.h"
#include "settings/LinkSettings.h"
#include "settings/SettingsFile.h"
#include "ui/Main.h"
#include "web/Login.h"
#include "web/SiteWorker.h"
#include "workflow/Clock.h"
#include "workflow/FSThreadLink.h"
#include "workflow/MainWorkflow.h"
#include "workflow/PilotDialogs.h"

namespace {

const QString kSourceDir = QStringLiteral(ORBILOG_SOURCE_DIR);

QByteArray ReadFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pilot: the demo pilot's login (against the reference site, which takes status requests
// only from an address that logged in; a site that never answers gets the reply it would have
// sent), the bundled timetable at hand, flight 1204, Yes to every question, a report with a short
// comment.
class TBenchPilot : public IPilotDialogs {
public:
  QStringList Messages;
  void ShowMessage(const QString &text) override { Messages << text; }
  bool AskYesNo(const QString &) override { return true; }
  bool ExecuteLogin(const QString &programFolder, QString &id, TLoginReply &reply) override {
    id = QStringLiteral("KVR0001");
    if (!LoginUrl.isEmpty()) {
      const TPilotLogin login(LoginUrl, programFolder + QStringLiteral("orbilog.ini"), *this,
                              TDataProtection(programFolder + QStringLiteral("keys")), 10);
      return login.SendLogin(id, QStringLiteral("demo"), reply);
    }
    reply.PilotHours = 120.0;
    reply.SchedulesUpdateDigest = Digest;
    reply.MinimumVersion = QStringLiteral("0003000000000000");
    reply.LatestVersion = QStringLiteral("0003000000010002");
    return true;
  }
  bool ShowNewVersionNotice(const QString &) override { return true; }
  void ShowUpdateRequiredNotice() override {}
  bool DownloadSchedulesData(const QString &, QByteArray &target) override {
    target = Timetable;
    return true;
  }
  bool SelectFlight(TSchedules &store, TCurrentFlight &flight, const QString &) override {
    store.FillCurrentFlight(1204, flight);
    return flight.FlightID == 1204;
  }
  bool ExecuteTimeShift(TDateTime, TDateTime, bool &apply, TDateTime &) override {
    apply = false;
    return true;
  }
  bool ExecuteOptions(TAppOptions &) override { return false; }
  bool ExecuteEndFlightQuestion() override { return true; }
  bool ExecuteFilePirep(bool &vatsim, QString &comment) override {
    vatsim = false;
    comment = QStringLiteral("benchmark");
    return true;
  }
  bool InputCode(QString &) override { return false; }
  void PlaySoundAsync(const QString &) override {}

  QByteArray Timetable;
  QString Digest;
  QString LoginUrl; // the site to log in at; empty: a scripted reply
};

// Time stamps of every tick's end, from a connection made after the window's own.
struct TTickLog {
  QElapsedTimer Clock;
  std::vector<qint64> Ends; // ms
  bool Recording = false;
  void Tick() {
    if (Recording) Ends.push_back(Clock.elapsed());
  }
  void Print() const {
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < Ends.size(); ++i) gaps.push_back(Ends[i] - Ends[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const qint64 max = gaps.empty() ? -1 : gaps.back();
    const qint64 p99 = gaps.empty() ? -1 : gaps[(gaps.size() * 99) / 100];
    std::printf("ticks=%zu\nmax_gap_ms=%lld\np99_gap_ms=%lld\n", Ends.size(),
                static_cast<long long>(max), static_cast<long long>(p99));
  }
};

bool Until(const std::function<bool()> &condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

int Baseline(int seconds) {
  TTickLog log;
  log.Clock.start();
  log.Recording = true;
  QTimer timer;
  timer.setInterval(TfrmMain::RefreshInterval);
  QObject::connect(&timer, &QTimer::timeout, [&] { log.Tick(); });
  timer.start();
  QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  log.Print();
  std::printf("outcome=baseline\n");
  return 0;
}

int Flight(const QString &variant, double speed, long timeoutSeconds) {
  QTemporaryDir root;
  const QString programFolder = root.filePath(QStringLiteral("bin")) + QLatin1Char('/');
  QDir().mkpath(programFolder);
  const QString timetablePath = kSourceDir + QStringLiteral("/data/schedules/orbilog_2012.csv");

  std::unique_ptr<bench::TReferenceSite> reference;
  std::unique_ptr<bench::TSilentSite> silent;
  std::unique_ptr<bench::TSwallowingSite> swallowing;
  QString baseUrl;
  if (variant == QLatin1String("normal")) {
    reference = std::make_unique<bench::TReferenceSite>(
        QStringLiteral(ORBILOG_SITE_PROGRAM), root.path(), timetablePath);
    if (!reference->Ok()) return std::fprintf(stderr, "orbilog-site did not start\n"), 1;
    baseUrl = reference->BaseURL();
  } else if (variant == QLatin1String("silent")) {
    silent = std::make_unique<bench::TSilentSite>();
    if (!silent->Ok()) return std::fprintf(stderr, "no silent site\n"), 1;
    baseUrl = silent->BaseURL();
  } else if (variant == QLatin1String("swallowing")) {
    swallowing = std::make_unique<bench::TSwallowingSite>();
    if (!swallowing->Ok()) return std::fprintf(stderr, "no swallowing site\n"), 1;
    baseUrl = swallowing->BaseURL();
  } else {
    return std::fprintf(stderr, "unknown site %s\n", qPrintable(variant)), 2;
  }

  const QString ini = programFolder + QStringLiteral("orbilog.ini");
  TSettingsFile::WriteOneString(ini, QStringLiteral("Website"), QStringLiteral("BaseURL"), baseUrl);
  TSettingsFile::WriteOneString(ini, QStringLiteral("Simulator"), QStringLiteral("Source"),
                                QStringLiteral("recorded"));
  TSettingsFile::WriteOneString(ini, QStringLiteral("Simulator"), QStringLiteral("RecordedFlight"),
                                kSourceDir + QStringLiteral("/data/flights/sample.flight"));
  TSettingsFile::WriteOneString(ini, QStringLiteral("Simulator"), QStringLiteral("Speed"),
                                QString::number(speed));
  TLinkSettings link;
  link.Load(ini);

  TBenchPilot pilot;
  if (reference) pilot.LoginUrl = baseUrl;
  pilot.Timetable = ReadFile(timetablePath);
  pilot.Digest = QString::fromLatin1(
      QCryptographicHash::hash(pilot.Timetable, QCryptographicHash::Md5).toHex().toUpper());

  TWorkflowTuning tuning;
  tuning.ScheduleStoreFileName = root.filePath(QStringLiteral("flight_schedules.dat"));
  tuning.LiveFeedPort = 0;
  tuning.HttpTimeoutSeconds = timeoutSeconds;

  TSiteWorker site;
  TfrmMain form;
  TSystemClock clock;
  TLivePosition position;
  TLiveFeedServer feed(position);
  auto workflow = std::make_unique<TMainWorkflow>(form, pilot, clock, programFolder, link,
                                                  MakeSimulatorLinkFactory(link, programFolder),
                                                  position, feed, site, tuning);
  TMainWorkflowEvents events(*workflow);
  form.SetEvents(&events);

  TTickLog log;
  log.Clock.start();
  QTimer *refresh = form.findChild<QTimer *>(QStringLiteral("tmrRefresh"));
  QTimer *dataSend = form.findChild<QTimer *>(QStringLiteral("tmrDataSend"));
  QObject::connect(refresh, &QTimer::timeout, [&] { log.Tick(); });

  if (!workflow->FormCreate() || form.TerminateRequested())
    return std::fprintf(stderr, "start-up failed: %s\n", qPrintable(pilot.Messages.join('|'))), 1;
  form.show();
  pilot.Messages.clear(); // the timetable notice of start-up

  const auto click = [&](const char *name) {
    QPushButton *button = form.findChild<QPushButton *>(QString::fromLatin1(name));
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
  };
  const auto label = [&](TMainLabel l) { return form.Label(l); };

  QString outcome = QStringLiteral("filed");
  if (!click("btnSchedules") ||
      !Until([&] { return label(TMainLabel::Phase) == QLatin1String("Pre-flight"); }, 20000))
    return std::fprintf(stderr, "the recorded flight did not reach the gate\n"), 1;

  log.Recording = true;
  QElapsedTimer flight;
  flight.start();
  if (!click("btnStartFlight"))
    return std::fprintf(stderr, "could not start: %s\n", qPrintable(pilot.Messages.join('|'))), 1;
  QTimer reports;
  reports.setInterval(2000);
  QObject::connect(&reports, &QTimer::timeout, [&] {
    if (dataSend->isActive()) QMetaObject::invokeMethod(dataSend, "timeout");
  });
  reports.start();
  const int flightMs = static_cast<int>(80 * 60 * 1000 / speed) + 120000;
  if (!Until([&] { return form.ButtonEnabled(TMainButton::EndFlight); }, flightMs)) {
    outcome = QStringLiteral("never-parked");
  } else {
    reports.stop();
    click("btnEndFlight");
    const int answerMs = static_cast<int>(timeoutSeconds) * 3000 + 10000;
    if (!Until([&] { return !pilot.Messages.isEmpty(); }, answerMs))
      outcome = QStringLiteral("no-answer");
    else if (pilot.Messages.last().startsWith(QLatin1String("Error sending flight report")))
      outcome = QStringLiteral("report-failed");
    Until([] { return false; }, 1000); // one more second of ticks after the answer
  }
  log.Recording = false;
  const double flightSeconds = flight.elapsed() / 1000.0;

  QElapsedTimer closing;
  closing.start();
  form.close();
  form.DestroyForm();
  const qint64 closeMs = closing.elapsed();
  workflow.reset();

  log.Print();
  std::printf("flight_s=%.1f\nclose_ms=%lld\noutcome=%s\nmessages=%s\n", flightSeconds,
              static_cast<long long>(closeMs), qPrintable(outcome),
              qPrintable(pilot.Messages.join(QLatin1Char('|'))));
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  const QString variant = args.value(1, QStringLiteral("normal"));
  if (variant == QLatin1String("baseline")) return Baseline(args.value(2, QStringLiteral("60")).toInt());
  const double speed = args.value(2, QStringLiteral("100")).toDouble();
  const long timeout = args.value(3, QStringLiteral("10")).toLong();
  return Flight(variant, speed > 0 ? speed : 100.0, timeout > 0 ? timeout : 10);
}
