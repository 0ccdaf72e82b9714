// The Options dialog driven offscreen: captions and bounds, the round trip of every setting,
// "Set defaults" with OK and with Cancel, and the end-flight radio mapping.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <climits>

#include "ModalDriver.h"
#include "ui/OptionsFrm.h"

namespace {
// Every field differs from its default.
TAppOptions NonDefaultOptions() {
  TAppOptions o;
  o.CurrentPositionForGE_OnStartup = true;
  o.StageMessageOut = false;
  o.StageMessageOff = false;
  o.StageMessageOn = true; // one left on: OUT/OFF/ON/IN must not be swapped
  o.StageMessageIn = false;
  o.GERouteLogEnabled = false;
  o.AddPointInterval = 17;
  o.SaveLogInterval = 0;
  o.EndFlightMode = efmAsk;
  o.DisableLogBook = true;
  o.PauseAtTODDefaultEnabled = true;
  o.PauseAtTODDistance = 5000;
  o.DisableIfShorterThan = 42;
  o.PauseAtTODPlaySound = false;
  o.KeepOnTop = true;
  o.FileName = QStringLiteral("/tmp/orbilog-options-test.ini");
  return o;
}

// All stored fields and the file name, for comparing two option sets in one go.
QStringList Fields(const TAppOptions &o) {
  auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  return {b(o.CurrentPositionForGE_OnStartup),
          b(o.StageMessageOut),
          b(o.StageMessageOff),
          b(o.StageMessageOn),
          b(o.StageMessageIn),
          b(o.GERouteLogEnabled),
          QString::number(o.AddPointInterval),
          QString::number(o.SaveLogInterval),
          QString::number(o.EndFlightMode),
          b(o.DisableLogBook),
          b(o.PauseAtTODDefaultEnabled),
          QString::number(o.PauseAtTODDistance),
          QString::number(o.DisableIfShorterThan),
          b(o.PauseAtTODPlaySound),
          b(o.KeepOnTop),
          o.FileName};
}

QString CheckedRadio(QDialog *d) {
  for (const char *name : {"rbEndFlightModeFile", "rbEndFlightModeDoNotFile", "rbEndFlightModeAsk"})
    if (d->findChild<QRadioButton *>(QLatin1String(name))->isChecked()) return QLatin1String(name);
  return QStringLiteral("none");
}
} // namespace

class OptionsFrmTest : public QObject {
  Q_OBJECT
private slots:
  void controlsHaveTheirCaptionsAndBounds() {
    QStringList seen;
    WhenModal([&](QDialog *d) {
      seen << d->windowTitle();
      for (const char *g : {"gbFSMessage", "gbGoogleEarth", "gbRouteLog", "gbEndFlightMode",
                            "gbOther", "gbPauseAtTOD", "gbWindow"})
        seen << d->findChild<QGroupBox *>(QLatin1String(g))->title();
      for (const char *c : {"chbMessageOut", "chbMessageOff", "chbMessageON", "chbMessageIn",
                            "chbCurrentPosOnStartup", "chbGERouteLogEnabled", "chbDisableLogbook",
                            "chbPauseTODDefaultEnable", "chbPauseTODPlaySound", "chbKeepOnTop"})
        seen << ChildText<QCheckBox>(d, c);
      for (const char *r :
           {"rbEndFlightModeFile", "rbEndFlightModeDoNotFile", "rbEndFlightModeAsk"})
        seen << ChildText<QRadioButton>(d, r);
      for (const char *b : {"btnOK", "btnCancel", "btnSetDefaults"})
        seen << ChildText<QPushButton>(d, b);
      for (const char *s : {"seGERouteLogAddPointInterval", "seGERouteLogSaveInterval",
                            "sePauseTODDistance", "seTODDisableIfFlightShorterThan"}) {
        auto *spin = d->findChild<QSpinBox *>(QLatin1String(s));
        seen << QStringLiteral("%1..%2").arg(spin->minimum()).arg(spin->maximum());
      }
      QStringList labels;
      for (const char *l :
           {"lblAddPointBefore", "lblAddPointAfter", "lblSaveBefore", "lblSaveAfter", "lblSaveNote",
            "lblPauseBefore", "lblPauseAfter", "lblDisableBefore", "lblDisableAfter"})
        labels << ChildText(d, l);
      seen << labels.join(QLatin1Char('|'));
      ClickButton(d, "btnCancel");
    });
    TAppOptions o;
    QVERIFY(!TfrmOptions::Execute(o));
    const QStringList expected{
        QStringLiteral("Options"),
        QStringLiteral(" Show message in FS for "),
        QStringLiteral("GE (Google Earth)"),
        QStringLiteral("Route log for GE (Google Earth)"),
        QStringLiteral("End flight mode"),
        QStringLiteral("Disable logbook"),
        QStringLiteral("Pause at top-of-descent"),
        QStringLiteral("Window"),
        QStringLiteral("OUT time"),
        QStringLiteral("OFF time"),
        QStringLiteral("ON time"),
        QStringLiteral("IN time"),
        QStringLiteral("Current position for GE - enabled on ORBILOG startup"),
        QStringLiteral("Enabled"),
        QStringLiteral("Disable logbook"),
        QStringLiteral("Enable when starting flight"),
        QStringLiteral("Play sound"),
        QStringLiteral("Keep ORBILOG on top"),
        QStringLiteral("File flight report\n(and save to logbook)"),
        QStringLiteral(
            "Do not file flight report\n(only save to logbook)\n(e.g. filed by FSPassengers)"),
        QStringLiteral("Ask each time"),
        QStringLiteral("OK"),
        QStringLiteral("Cancel"),
        QStringLiteral("Set defaults"),
        QStringLiteral("1..60"),
        QStringLiteral("0..60"),
        QStringLiteral("0..%1").arg(INT_MAX),
        QStringLiteral("0..%1").arg(INT_MAX),
        QStringLiteral("Add new point every |seconds|Save route log to file every |minutes|"
                       "(0 means file is saved when the flight report is sent)|Pause at |"
                       "nm from destination|Disable feature when flight is shorter than|nm"),
    };
    QCOMPARE(seen, expected);
  }

  void okReturnsWhatTheControlsShow() {
    WhenModal([](QDialog *d) { ClickButton(d, "btnOK"); });
    const TAppOptions original = NonDefaultOptions();
    TAppOptions o = original;
    QVERIFY(TfrmOptions::Execute(o));
    QCOMPARE(Fields(o), Fields(original));
  }

  void editedControlsAreStored() {
    WhenModal([](QDialog *d) {
      d->findChild<QCheckBox *>(QStringLiteral("chbMessageOff"))->setChecked(false);
      d->findChild<QCheckBox *>(QStringLiteral("chbPauseTODPlaySound"))->setChecked(false);
      d->findChild<QSpinBox *>(QStringLiteral("seGERouteLogAddPointInterval"))->setValue(60);
      d->findChild<QSpinBox *>(QStringLiteral("sePauseTODDistance"))->setValue(5000);
      d->findChild<QRadioButton *>(QStringLiteral("rbEndFlightModeDoNotFile"))->setChecked(true);
      ClickButton(d, "btnOK");
    });
    TAppOptions o;
    o.InitDefaults();
    TAppOptions expected = o;
    expected.StageMessageOff = false;
    expected.PauseAtTODPlaySound = false;
    expected.AddPointInterval = 60;
    expected.PauseAtTODDistance = 5000;
    expected.EndFlightMode = efmDoNotFile;
    QVERIFY(TfrmOptions::Execute(o));
    QCOMPARE(Fields(o), Fields(expected));
  }

  void setDefaultsThenCancelChangesNothing() {
    const auto shown = WhenModal([](QDialog *d) {
      ClickButton(d, "btnSetDefaults");
      ClickButton(d, "btnCancel");
    });
    const TAppOptions original = NonDefaultOptions();
    TAppOptions o = original;
    QVERIFY(!TfrmOptions::Execute(o));
    QVERIFY2(*shown, "the dialog was never shown");
    QCOMPARE(Fields(o), Fields(original));
  }

  void setDefaultsThenOkGivesTheDefaults() {
    QString radio;
    WhenModal([&](QDialog *d) {
      ClickButton(d, "btnSetDefaults");
      radio = CheckedRadio(d);
      ClickButton(d, "btnOK");
    });
    TAppOptions o = NonDefaultOptions();
    TAppOptions expected;
    expected.InitDefaults();
    expected.FileName = o.FileName; // the file name is no option
    QVERIFY(TfrmOptions::Execute(o));
    QCOMPARE(radio, QStringLiteral("rbEndFlightModeFile"));
    QCOMPARE(Fields(o), Fields(expected));
  }

  void escapeAndCloseBoxLeaveTheOptions() {
    for (bool escape : {true, false}) {
      const auto shown = WhenModal([escape](QDialog *d) {
        d->findChild<QCheckBox *>(QStringLiteral("chbDisableLogbook"))->setChecked(false);
        if (escape)
          QTest::keyClick(d, Qt::Key_Escape);
        else
          d->close();
      });
      const TAppOptions original = NonDefaultOptions();
      TAppOptions o = original;
      QVERIFY(!TfrmOptions::Execute(o));
      QVERIFY2(*shown, "the dialog was never shown");
      QCOMPARE(Fields(o), Fields(original));
    }
  }

  void endFlightModeSelectsItsRadio_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<int>("stored");
    QTest::newRow("file") << 0 << "rbEndFlightModeFile" << 0;
    QTest::newRow("do not file") << 1 << "rbEndFlightModeDoNotFile" << 1;
    QTest::newRow("ask") << 2 << "rbEndFlightModeAsk" << 2;
    QTest::newRow("3") << 3 << "rbEndFlightModeFile" << 0;
    QTest::newRow("-1") << -1 << "rbEndFlightModeFile" << 0;
  }
  void endFlightModeSelectsItsRadio() {
    QFETCH(int, mode);
    QFETCH(QString, radio);
    QFETCH(int, stored);
    QString checked;
    WhenModal([&](QDialog *d) {
      checked = CheckedRadio(d);
      ClickButton(d, "btnOK");
    });
    TAppOptions o;
    o.EndFlightMode = mode;
    QVERIFY(TfrmOptions::Execute(o));
    QCOMPARE(checked, radio);
    QCOMPARE(int(o.EndFlightMode), stored);
  }

  void controlsKeepValuesInTheirBounds() {
    // A value outside a spin edit's bounds comes back inside them.
    TfrmOptions dialog;
    TAppOptions wild;
    wild.AddPointInterval = 0;
    wild.SaveLogInterval = 61;
    wild.PauseAtTODDistance = -10;
    dialog.FillControls(wild);
    TAppOptions stored;
    dialog.StoreControls(stored);
    QCOMPARE(stored.AddPointInterval, 1);
    QCOMPARE(stored.SaveLogInterval, 60);
    QCOMPARE(stored.PauseAtTODDistance, 0);
  }

  void emptySpinEditYieldsItsLowerBound() {
    TfrmOptions dialog;
    TAppOptions o;
    o.InitDefaults();
    dialog.FillControls(o);
    for (const char *name : {"seGERouteLogAddPointInterval", "sePauseTODDistance"}) {
      auto *spin = dialog.findChild<QSpinBox *>(QLatin1String(name));
      spin->findChild<QLineEdit *>()->clear();
    }
    dialog.StoreControls(o);
    QCOMPARE(o.AddPointInterval, 1);
    QCOMPARE(o.PauseAtTODDistance, 0);
  }
};

QTEST_MAIN(OptionsFrmTest)
#include "OptionsFrmTest.moc"
