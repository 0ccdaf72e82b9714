// The "End Flight Question" dialog driven offscreen: its text and each way of closing it.
#include <QTest>

#include "ModalDriver.h"
#include "ui/EndFlightOption.h"

class EndFlightOptionTest : public QObject {
  Q_OBJECT
private slots:
  void showsCaptionTextAndButtons() {
    QStringList seen;
    WhenModal([&](QDialog *d) {
      seen << d->windowTitle() << ChildText(d, "lblExplanation")
           << ChildText<QPushButton>(d, "btnFileFlightReport")
           << ChildText<QPushButton>(d, "btnEndFlight");
      ClickButton(d, "btnEndFlight");
    });
    TfrmEndFlightQuestion::Execute();
    const QString text = QStringLiteral(
        "Please, select how should the flight be finalized.\n"
        "\n"
        "Default action and recommended (in most cases)  is to \"File flight report\" (send flight "
        "report to KVR server).\n"
        "\n"
        "In case you do not want to file flight report automatically by ORBILOG (for example when "
        "you file flight \n"
        "report by FSPassengers) you could use \"Just end flight\" option. In this case flight is "
        "closed and saved to \n"
        "logbook but NOT sent to KVR server (so you will avoid double report).");
    const QStringList expected{QStringLiteral("End Flight Question"), text,
                               QStringLiteral("File flight report"),
                               QStringLiteral("Just end flight")};
    QCOMPARE(seen, expected);
  }

  void onlyFileFlightReportFiles_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("file");
    QTest::newRow("File flight report") << "btnFileFlightReport" << true;
    QTest::newRow("Just end flight") << "btnEndFlight" << false;
    QTest::newRow("close box") << "close" << false;
    QTest::newRow("Escape") << "escape" << false;
  }
  void onlyFileFlightReportFiles() {
    QFETCH(QString, how);
    QFETCH(bool, file);
    const auto shown = WhenModal([how](QDialog *d) {
      if (how == QLatin1String("close"))
        d->close();
      else if (how == QLatin1String("escape"))
        QTest::keyClick(d, Qt::Key_Escape);
      else
        ClickButton(d, how.toLatin1().constData());
    });
    QCOMPARE(TfrmEndFlightQuestion::Execute(), file);
    QVERIFY2(*shown, "the question was never shown");
  }
};

QTEST_MAIN(EndFlightOptionTest)
#include "EndFlightOptionTest.moc"
