/*
 * Builds one dialog with a message, a link and three buttons, and lets each of its two notices
 * hide the buttons it has no use for. A notice runs start to finish inside one static call: the
 * dialog is built on the stack, filled, centred, run modally and destroyed on return. The answer
 * travels back as the dialog's result code, so OK is the only way to accept and every other way of
 * closing counts as a rejection. The notices object adds no logic; it supplies the stored address
 * and parent.
 */
#include "ui/NagScreen.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/QtPilotMessages.h"

TfrmNagScreen::TfrmNagScreen(const QString &siteAddress, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNagScreen"));
  lblMessage = new QLabel(this);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setWordWrap(true);
  lblMessage->setTextFormat(Qt::PlainText);

  LinkLabel1 = new QLabel(this);
  LinkLabel1->setObjectName(QStringLiteral("LinkLabel1"));
  LinkLabel1->setAlignment(Qt::AlignCenter);
  LinkLabel1->setTextFormat(Qt::RichText);
  LinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // With this on, the label would open the address itself and linkActivated would not be emitted,
  // so the slot below would never run.
  LinkLabel1->setOpenExternalLinks(false);
  // Escaping keeps an ampersand or quote in the address from breaking the markup. Both values go
  // into one arg call because chained calls would take a "%20" inside the address for a place
  // marker.
  LinkLabel1->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                          .arg(siteAddress.toHtmlEscaped(), siteAddress.toHtmlEscaped()));
  connect(LinkLabel1, &QLabel::linkActivated, this, &TfrmNagScreen::LinkLabel1LinkActivated);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnDismiss = new QPushButton(QStringLiteral("Dismiss"), this);
  btnDismiss->setObjectName(QStringLiteral("btnDismiss"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDismiss, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnDismiss);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblMessage);
  layout->addWidget(LinkLabel1);
  layout->addLayout(buttons);
  setMinimumWidth(360);
}

void TfrmNagScreen::keyPressEvent(QKeyEvent *event) {
  // Only a plain Escape is swallowed; other keys go on to QDialog, which is what lets Enter press
  // the default button.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmNagScreen::LinkLabel1LinkActivated(const QString &link) {
  QDesktopServices::openUrl(QUrl(link));
}

int TfrmNagScreen::ShowCentred() {
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    // The size must be settled before the centre is taken. On a 1920 by 1040 area at the origin, a
    // 360 by 150 dialog moves to 959 - 179 = 780 and 519 - 74 = 445. Without a primary screen,
    // placement is left to Qt.
    adjustSize();
    move(screen->availableGeometry().center() - rect().center());
  }
  return exec();
}

bool TfrmNagScreen::ShowNewVersionNotice(const QString &siteAddress, const QString &latestVersion,
                                         QWidget *parent) {
  TfrmNagScreen dialog(siteAddress, parent);
  dialog.setWindowTitle(QStringLiteral("New version available"));
  // The version offered follows on a line of its own, as the program shows its own version.
  TVersionInfo offered;
  // Text that does not parse is shown as received, and an empty result drops the extra line
  // altogether.
  const QString version = ParseVersionText(latestVersion, offered) ? offered.Text() : latestVersion;
  dialog.lblMessage->setText(
      QStringLiteral("A new update for ORBILOG v3 is available! Please visit our website to "
                     "download the latest version.") +
      (version.isEmpty() ? QString() : QStringLiteral("\nVersion offered: ") + version));
  dialog.btnClose->hide();
  return dialog.ShowCentred() != QDialog::Accepted;
}

void TfrmNagScreen::ShowUpdateRequiredNotice(const QString &siteAddress, QWidget *parent) {
  TfrmNagScreen dialog(siteAddress, parent);
  dialog.setWindowTitle(QStringLiteral("Update required"));
  // The notice's text breaks its lines with CR; a Qt label breaks lines at LF only.
  dialog.lblMessage->setText(TQtPilotMessages::DisplayText(QStringLiteral(
      "Application is too old and could not be used!\r Please visit our website to download the "
      "latest version.\rApplication will terminate now!")));
  dialog.btnOK->hide();
  dialog.btnDismiss->hide();
  // OK was made the default in the constructor and is now hidden, so the default moves to Close to
  // keep Enter working.
  dialog.btnClose->setDefault(true);
  dialog.ShowCentred();
}

bool TNagScreenNotices::ShowNewVersionNotice(const QString &latestVersion) {
  return TfrmNagScreen::ShowNewVersionNotice(SiteAddress, latestVersion, Parent);
}

void TNagScreenNotices::ShowUpdateRequiredNotice() {
  TfrmNagScreen::ShowUpdateRequiredNotice(SiteAddress, Parent);
}
