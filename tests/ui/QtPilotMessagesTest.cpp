// Pilot messages as Qt message boxes driven offscreen: title, plain text with line breaks,
// buttons, and No as the default answer.
#include <QMessageBox>
#include <QTest>

#include "ModalDriver.h"
#include "ui/QtPilotMessages.h"

namespace {
struct TBoxSeen {
  QString title, text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Records what the box shows, then answers with button (or Enter / Escape when Key_ is given).
void Answer(TBoxSeen &seen, QMessageBox::StandardButton button, int key = 0) {
  WhenModal([&seen, button, key](QDialog *d) {
    auto *box = qobject_cast<QMessageBox *>(d);
    if (!box) return; // the guard rejects whatever this is
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.buttons = box->standardButtons();
    seen.defaultButton = box->standardButton(box->defaultButton());
    if (key)
      QTest::keyClick(box, Qt::Key(key));
    else
      box->button(button)->click();
  });
}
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
    QCOMPARE(seen.text, QStringLiteral("Close ORBILOG ?\nReally?"));
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.defaultButton, QMessageBox::No);
  }
};

QTEST_MAIN(QtPilotMessagesTest)
#include "QtPilotMessagesTest.moc"
