// Pilot messages as Qt message boxes driven offscreen: title, plain text with line breaks,
// buttons, No as the default answer, the icon, the width the title needs, the window the box
// opens over, and a closing "?" that never wraps onto a line of its own.
#include <QMessageBox>
#include <QTest>
#include <QTextLayout>
#include <QWidget>

#include "ModalDriver.h"
#include "ui/QtPilotMessages.h"

namespace {
struct TBoxSeen {
  QString title, text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QWidget *parent = nullptr;
  int width = 0;
};

// Records what the box shows, then answers with button (or Enter / Escape when Key_ is given).
std::shared_ptr<bool> Answer(TBoxSeen &seen, QMessageBox::StandardButton button, int key = 0) {
  return WhenModal<QMessageBox>([&seen, button, key](QMessageBox *box) {
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.buttons = box->standardButtons();
    seen.defaultButton = box->standardButton(box->defaultButton());
    seen.icon = box->icon();
    seen.parent = box->parentWidget();
    seen.width = box->width();
    if (key)
      QTest::keyClick(box, Qt::Key(key));
    else
      box->button(button)->click();
  });
}

const QString kClosingQuestions[] = {
    QStringLiteral("Flight tracking is currently active. Do you really want to close ORBILOG ?"),
    QStringLiteral("Flight is completed but flight report still not filed. Do you really want to "
                   "close ORBILOG ?"),
};
} // namespace

class QtPilotMessagesTest : public QObject {
  Q_OBJECT
private slots:
  void messageIsPlainTextWithOk() {
    TBoxSeen seen;
    Answer(seen, QMessageBox::Ok);
    TQtPilotMessages messages;
    messages.ShowMessage(QStringLiteral("Line one\rLine <two> & more\r\nthree"));
    QCOMPARE(seen.title, QStringLiteral("ORBILOG"));
    QCOMPARE(seen.text, QStringLiteral("Line one\nLine <two> & more\nthree"));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  void questionIsTrueOnlyForYes_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << 0 << true;
    QTest::newRow("No") << int(QMessageBox::No) << 0 << false;
    QTest::newRow("Enter takes the default") << 0 << int(Qt::Key_Return) << false;
    QTest::newRow("Escape") << 0 << int(Qt::Key_Escape) << false;
  }
  void questionIsTrueOnlyForYes() {
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(bool, answer);
    TBoxSeen seen;
    Answer(seen, QMessageBox::StandardButton(button), key);
    TQtPilotMessages messages;
    QCOMPARE(messages.AskYesNo(QStringLiteral("Close ORBILOG ?\rReally?")), answer);
    QCOMPARE(seen.title, QStringLiteral("ORBILOG"));
    QCOMPARE(seen.text, QStringLiteral("Close ORBILOG\u00A0?\nReally?"));
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.defaultButton, QMessageBox::No);
    QCOMPARE(seen.icon, QMessageBox::Question);
  }

  // Failures and refusals carry the error icon; the notices that report progress do not.
  void iconSaysWhatKindOfMessageItIs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    const int error = QMessageBox::Critical, info = QMessageBox::Information;
    QTest::newRow("wrong password") << "Wrong password" << error;
    QTest::newRow("connection") << "Error connecting server! Check your connection to internet "
                                   "and try again!\rhttp://127.0.0.1:8012/acars_pwd_2012.php"
                                << error;
    QTest::newRow("not allowed") << "You are not yet allowed to fly this aircraft (category C2)!"
                                 << error;
    QTest::newRow("crash") << "Plane crash detected! Application will now prepare for new flight."
                           << error;
    QTest::newRow("report sent")
        << "Flight report sent. Application will now prepare for new flight." << info;
    QTest::newRow("closed") << "Flight closed. Application will now prepare for new flight."
                            << info;
    QTest::newRow("timetable update")
        << "A new update for the flight schedules is available! Click OK and it will be "
           "downloaded and installed automatically."
        << info;
  }
  void iconSaysWhatKindOfMessageItIs() {
    QFETCH(QString, text);
    QFETCH(int, icon);
    TBoxSeen seen;
    Answer(seen, QMessageBox::Ok);
    TQtPilotMessages().ShowMessage(text);
    QCOMPARE(int(seen.icon), icon);
  }

  // A short message still leaves its title bar room for "ORBILOG" and the window buttons.
  void shortMessageIsWideEnoughForItsTitle() {
    TBoxSeen seen;
    Answer(seen, QMessageBox::Ok);
    TQtPilotMessages().ShowMessage(QStringLiteral("Wrong password"));
    QVERIFY2(seen.width >= 300, qPrintable(QString::number(seen.width)));
    QVERIFY(seen.width >= TQtPilotMessages::MinimumWidth(QStringLiteral("ORBILOG")));
  }

  // Over the dialog open at that moment (the flight list, for example), not over the window
  // behind it; over the main window when no dialog is open; centred without either.
  void boxOpensOverTheWindowInUse() {
    QWidget main;
    main.show();
    QDialog list(&main);
    TBoxSeen overDialog;
    const auto listShown = WhenModal([&](QDialog *d) {
      Answer(overDialog, QMessageBox::Ok);
      TQtPilotMessages(&main).ShowMessage(QStringLiteral("You are not yet allowed to fly this "
                                                         "aircraft (category C2)!"));
      d->accept();
    });
    list.exec();
    QVERIFY(*listShown);
    QCOMPARE(overDialog.parent, &list);

    TBoxSeen overMain;
    Answer(overMain, QMessageBox::Ok);
    TQtPilotMessages(&main).ShowMessage(QStringLiteral("Flight closed. Application will now "
                                                       "prepare for new flight."));
    QCOMPARE(overMain.parent, &main);

    main.hide();
    TBoxSeen alone;
    Answer(alone, QMessageBox::Ok);
    TQtPilotMessages(&main).ShowMessage(QStringLiteral("Wrong password"));
    QCOMPARE(alone.parent, nullptr);
  }

  // Laid out at any width a box may have, the closing "?" stays with the word before it.
  void questionMarkNeverWrapsAlone() {
    const QFont font = QApplication::font();
    for (const QString &question : kClosingQuestions) {
      const QString shown = TQtPilotMessages::DisplayText(question);
      for (int width = 40; width <= 700; width += 3) {
        QTextLayout layout(shown, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
          line.setLineWidth(width);
          const QString text = shown.mid(line.textStart(), line.textLength()).trimmed();
          QVERIFY2(text != QLatin1String("?"),
                   qPrintable(QStringLiteral("\"?\" alone at width %1").arg(width)));
        }
        layout.endLayout();
      }
    }
  }
};

QTEST_MAIN(QtPilotMessagesTest)
#include "QtPilotMessagesTest.moc"
