// The notice dialog: captions, messages and buttons of both notices, their results, and the
// link that opens the site's address while the dialog stays open.
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>

#include "ModalDriver.h"
#include "ui/NagScreen.h"

namespace {
const QString kSite = QStringLiteral("http://127.0.0.1:8012/");

// Runs action on the notice once it is shown modally.
void WhenShown(std::function<void(TfrmNagScreen &)> action) {
  WhenModal<TfrmNagScreen>([action](TfrmNagScreen *dialog) { action(*dialog); });
}
} // namespace

class TUrlCatcher : public QObject {
  Q_OBJECT
public slots:
  void Open(const QUrl &url) { Opened << url; }

public:
  QList<QUrl> Opened;
};

class NagScreenTest : public QObject {
  Q_OBJECT
private slots:
  void newVersionNotice_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("dismissed");
    QTest::newRow("OK") << "btnOK" << false;
    QTest::newRow("Dismiss") << "btnDismiss" << true;
    QTest::newRow("close box") << "" << true;
  }
  void newVersionNotice() {
    QFETCH(QString, press);
    QFETCH(bool, dismissed);
    QString caption, message;
    bool closeVisible = true, okVisible = false, dismissVisible = false, stillOpen = false;
    WhenShown([&](TfrmNagScreen &dialog) {
      caption = dialog.windowTitle();
      message = dialog.lblMessage->text();
      closeVisible = dialog.btnClose->isVisible();
      okVisible = dialog.btnOK->isVisible();
      dismissVisible = dialog.btnDismiss->isVisible();
      QTest::keyClick(&dialog, Qt::Key_Escape); // no cancel button: the notice stays
      stillOpen = dialog.isVisible();
      if (press.isEmpty())
        dialog.close();
      else
        QTest::mouseClick(dialog.findChild<QPushButton *>(press), Qt::LeftButton);
    });
    QCOMPARE(TNagScreenNotices(kSite).ShowNewVersionNotice(QStringLiteral("000300010002000A")),
             dismissed);
    QCOMPARE(caption, QStringLiteral("New version available"));
    // The version offered follows on a line of its own.
    QCOMPARE(message, QStringLiteral("A new update for ORBILOG v3 is available! Please visit our "
                                     "website to download the latest version.\nVersion offered: "
                                     "3.1.2.10"));
    QVERIFY(!closeVisible);
    QVERIFY(okVisible);
    QVERIFY(dismissVisible);
    QVERIFY(stillOpen);
  }

  void updateRequiredNotice() {
    QString caption, message;
    bool closeVisible = false, okVisible = true, dismissVisible = true;
    WhenShown([&](TfrmNagScreen &dialog) {
      caption = dialog.windowTitle();
      message = dialog.lblMessage->text();
      closeVisible = dialog.btnClose->isVisible();
      okVisible = dialog.btnOK->isVisible();
      dismissVisible = dialog.btnDismiss->isVisible();
      QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
    });
    TNagScreenNotices(kSite).ShowUpdateRequiredNotice();
    QCOMPARE(caption, QStringLiteral("Update required"));
    QCOMPARE(message,
             QStringLiteral("Application is too old and could not be used!\n Please visit our "
                            "website to download the latest version.\nApplication will "
                            "terminate now!"));
    QVERIFY(closeVisible);
    QVERIFY(!okVisible);
    QVERIFY(!dismissVisible);
  }

  void linkOpensTheSiteAndKeepsTheDialogOpen() {
    TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    bool stillOpen = false;
    QString linkText;
    WhenShown([&](TfrmNagScreen &dialog) {
      linkText = dialog.LinkLabel1->text();
      emit dialog.LinkLabel1->linkActivated(kSite);
      QApplication::processEvents();
      stillOpen = dialog.isVisible();
      QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    QVERIFY(!TfrmNagScreen::ShowNewVersionNotice(kSite, QStringLiteral("0003000100020006")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QVERIFY(stillOpen);
    QVERIFY(linkText.contains(kSite));
    QCOMPARE(catcher.Opened, QList<QUrl>{QUrl(kSite)});
  }
};

QTEST_MAIN(NagScreenTest)
#include "NagScreenTest.moc"
