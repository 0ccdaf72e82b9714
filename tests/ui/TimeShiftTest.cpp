// The "Time shift" dialog driven offscreen: labels, the new-time label following the spin edit,
// and the three results.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include "ModalDriver.h"
#include "model/TextFormat.h"
#include "ui/TimeShift.h"

namespace {
TDateTime T(int h, int m, int s = 0) { return EncodeTime(h, m, s); }
} // namespace

// Execute blocks until its dialog closes, so each test first arms a WhenModal handler that plays
// the user, then calls Execute and checks its three results: the return value, apply and newTime.
class TimeShiftTest : public QObject {
  Q_OBJECT
  QChar sep;
  // "hh<sep>mm" as the dialog should show it.
  QString Hm(const char *hh, const char *mm) const {
    return QLatin1String(hh) + sep + QLatin1String(mm);
  }

private slots:
  // Qt Test runs this before the other slots, so Hm has its separator by the time they call it.
  void initTestCase() { sep = TimeSeparator(QLocale::system()); }

  void showsTheTimesAndFollowsTheSpinEdit() {
    QStringList seen;
    QString caption;
    bool centred = false;
    WhenModal([&](QDialog *d) {
      caption = d->windowTitle();
      const QRect screen = d->screen()->availableGeometry();
      // The distance adds the horizontal and vertical offsets; 2 pixels allow for one of integer
      // rounding in each direction.
      centred = (d->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
      // The order in which texts are added here must match the expected list below, entry by
      // entry.
      seen << ChildText(d, "Label2") << ChildText(d, "lblCurrent") << ChildText(d, "Label1")
           << ChildText(d, "lblPlannedTime") << ChildText(d, "Label3") << ChildText(d, "Label4")
           << ChildText(d, "lblNewCurrent") << ChildText(d, "Label8") << ChildText(d, "Label9");
      auto *spin = d->findChild<QSpinBox *>(QStringLiteral("seCorrection"));
      seen << QString::number(spin->minimum()) << QString::number(spin->maximum())
           << QString::number(spin->value());
      // Both ends of the range and a value between. From a planned 00:05 the new time runs back
      // over midnight: 60 minutes before is 23:05, 25 before is 23:40.
      for (int minutes : {0, 60, 25}) {
        spin->setValue(minutes);
        seen << ChildText(d, "lblNewCurrent");
      }
      ClickButton(d, "btnCancel");
    });
    bool apply = true;
    // No real time of day is -1, so finding it again proves that nothing was written.
    TDateTime newTime = -1;
    // The 30 seconds are cut off, not rounded: the label shows 09:40.
    QVERIFY(!TfrmTimeShift::Execute(T(0, 5), T(9, 40, 30), apply, newTime));
    QCOMPARE(caption, QStringLiteral("Time shift"));
    QVERIFY(centred);
    const QStringList expected{QStringLiteral("Current time:"),
                               Hm("09", "40"),
                               QStringLiteral("Planned departure time:"),
                               Hm("00", "05"),
                               QStringLiteral("Minutes before:"),
                               QStringLiteral("New current time:"),
                               Hm("23", "55"),
                               QStringLiteral("Your local time is not corresponding planned "
                                              "departure time."),
                               QStringLiteral("Do you want to change your time in FS ?"),
                               QStringLiteral("0"),
                               QStringLiteral("60"),
                               QStringLiteral("10"),
                               Hm("00", "05"),
                               Hm("23", "05"),
                               Hm("23", "40")};
    QCOMPARE(seen, expected);
    QCOMPARE(newTime, -1.0); // untouched when cancelled
  }

  void yesAppliesTheTimeForTheSpinValueAtClosing() {
    WhenModal([](QDialog *d) {
      d->findChild<QSpinBox *>(QStringLiteral("seCorrection"))->setValue(25);
      ClickButton(d, "btnYes");
    });
    bool apply = false;
    TDateTime newTime = -1;
    // The new time is the planned departure less the spin value, 10:00 - 25 minutes = 9:35; the
    // current time of 8:00 does not enter into it.
    QVERIFY(TfrmTimeShift::Execute(T(10, 0), T(8, 0), apply, newTime));
    QVERIFY(apply);
    // Compared in whole milliseconds, because a time held as a fraction of a day may differ in its
    // last digits.
    QCOMPARE(DateTimeToMs(newTime), DateTimeToMs(T(9, 35)));
  }

  void enterChoosesYes() {
    // The key goes to whichever widget has the focus on opening. The spin edit still holds its
    // initial 10, hence 9:50.
    WhenModal([](QDialog *d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); });
    bool apply = false;
    TDateTime newTime = -1;
    QVERIFY(TfrmTimeShift::Execute(T(10, 0), T(8, 0), apply, newTime));
    QVERIFY(apply);
    QCOMPARE(DateTimeToMs(newTime), DateTimeToMs(T(9, 50)));
  }

  void noKeepsTheClock() {
    WhenModal([](QDialog *d) { ClickButton(d, "btnNo"); });
    // Starts as true, so the false checked below must have been written by Execute.
    bool apply = true;
    TDateTime newTime = -1;
    // No is an answer, so Execute returns true with apply false; only cancelling returns false.
    QVERIFY(TfrmTimeShift::Execute(T(10, 0), T(8, 0), apply, newTime));
    QVERIFY(!apply);
    QCOMPARE(newTime, -1.0);
  }

  void escapeAndCloseBoxCancel_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close box") << false;
  }
  void escapeAndCloseBoxCancel() {
    QFETCH(bool, escape);
    const auto shown = WhenModal([escape](QDialog *d) {
      // Falls back to the dialog itself when no child has the focus, since keyClick needs a
      // widget.
      if (escape)
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
      else
        d->close();
    });
    bool apply = true;
    TDateTime newTime = -1;
    QVERIFY(!TfrmTimeShift::Execute(T(10, 0), T(8, 0), apply, newTime));
    // A false result alone could also come from a dialog that never opened, so the handler's flag
    // is checked as well.
    QVERIFY2(*shown, "the dialog was never shown");
  }
};

QTEST_MAIN(TimeShiftTest)
#include "TimeShiftTest.moc"
