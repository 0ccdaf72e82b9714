// The timetable download dialog against a real loopback server: progress label, body, and the
// error's own text in a message box.
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "LoopbackServer.h"
#include "ModalDriver.h"
#include "ui/SchedulesDownload.h"

namespace {
// Serves 40 960 bytes as the timetable document.
class TServer : public TLoopbackServer {
public:
  // The route is registered before Start, so the first request already finds it. No other path has
  // a handler here, so httplib answers 404 for the rest, which the failure test relies on.
  TServer() {
    Server.Get("/schedules/orbilog_2012.csv", [](const httplib::Request &, httplib::Response &res) {
      res.set_content(std::string(40960, 'x'), "text/plain");
    });
    Start();
  }
  QString Url(const char *path) const { return BaseUrl() + QLatin1String(path); }
};

// Closes the first message box that opens and keeps its text.
void CloseNextMessageBox(QString &text, Qt::TextFormat *format = nullptr) {
  // The handler runs later, inside the message box's own event loop, so text and format must
  // outlive the call that opens the box. Without accept that call would not return.
  WhenModal<QMessageBox>([&text, format](QMessageBox *box) {
    text = box->text();
    if (format) *format = box->textFormat();
    box->accept();
  });
}
} // namespace

class SchedulesDownloadTest : public QObject {
  Q_OBJECT
private slots:
  void progressLabelShowsTheBarsKilobytes() {
    QByteArray target;
    // The dialog is not shown in this test; the transfer is played by calling the progress methods
    // directly.
    TfrmSchedulesDownload d(QString(), target);
    QCOMPARE(d.windowTitle(), QStringLiteral("Schedules data download"));
    QCOMPARE(d.ProgressText(), QString());
    d.HttpWorkBegin(40960);
    d.HttpWork(12288);
    QCOMPARE(d.ProgressText(), QStringLiteral("Downloaded 12kB of 40kB"));
    // Kilobytes are whole units of 1024 with the rest cut off: 12288 gives 12, while 1023 gives 0
    // instead of rounding to 1.
    d.HttpWork(1023);
    QCOMPARE(d.ProgressText(), QStringLiteral("Downloaded 0kB of 40kB"));
    d.HttpWork(99999); // the bar keeps its position within its maximum
    QCOMPARE(d.ProgressText(), QStringLiteral("Downloaded 40kB of 40kB"));
    QCOMPARE(d.findChild<QProgressBar *>(QStringLiteral("ProgressBar"))->value(), 40960);
  }

  void downloadsOnceShown() {
    TServer server;
    QByteArray target;
    TfrmSchedulesDownload d(server.Url("schedules/orbilog_2012.csv"), target, 5);
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QCOMPARE(target, QByteArray(40960, 'x'));
    QCOMPARE(d.ProgressText(), QStringLiteral("Downloaded 40kB of 40kB"));
  }

  void failedDownloadShowsTheErrorText() {
    TServer server;
    QByteArray target("untouched");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // Armed first, because the download call below blocks while its message box is open.
    CloseNextMessageBox(shown, &format);
    QVERIFY(
        !TfrmSchedulesDownload::DownloadSchedulesData(server.Url("schedules/missing.csv"), target));
    QCOMPARE(shown, QStringLiteral("HTTP/1.0 404"));
    QCOMPARE(format, Qt::PlainText);
    // A failed download leaves the caller's bytes as they were.
    QCOMPARE(target, QByteArray("untouched"));

    TDialogSchedulesDownload download;
    const QString base = server.Url("");
    QVERIFY(download.DownloadSchedulesData(base + "schedules/orbilog_2012.csv", target));
    // The body replaces the old content: appending to the 9 bytes of "untouched" would give 40969.
    QCOMPARE(target.size(), 40960);
  }
};

QTEST_MAIN(SchedulesDownloadTest)
#include "SchedulesDownloadTest.moc"
