#include "ui/LoginFrm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Login"));
  setObjectName(QStringLiteral("frmLogin"));
  Label1 = new QLabel(QStringLiteral("Pilot ID:"), this);
  edPilotID = new QLineEdit(this);
  edPilotID->setObjectName(QStringLiteral("edPilotID"));
  Label2 = new QLabel(QStringLiteral("Password:"), this);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  // A "*" for every character, whatever mask the platform style would draw.
  edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  Label1->setBuddy(edPilotID);
  Label2->setBuddy(edPassword);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
  buttons->addButton(btnCancel, QDialogButtonBox::RejectRole); // Escape rejects the dialog
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *form = new QFormLayout;
  form->addRow(Label1, edPilotID);
  form->addRow(Label2, edPassword);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

bool TfrmLogin::ShowModal() {
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    adjustSize();
    move(screen->availableGeometry().center() - rect().center());
  }
  return exec() == QDialog::Accepted;
}

QString TfrmLogin::PilotIDText() const { return edPilotID->text(); }
QString TfrmLogin::PasswordText() const { return edPassword->text(); }
void TfrmLogin::SetPilotIDText(const QString &text) { edPilotID->setText(text); }
void TfrmLogin::SetPasswordText(const QString &text) { edPassword->setText(text); }

bool TfrmLogin::Execute(const QString &programFolder, QString &enteredPilotID, TLoginReply &reply,
                        const QString &baseUrl, IPilotMessages &messages,
                        const TDataProtection &protection, QWidget *parent) {
  TfrmLogin dialog(parent);
  dialog.ProgramFolder = programFolder;
  const TPilotLogin login(baseUrl, programFolder + QStringLiteral("orbilog.ini"), messages,
                          protection);
  return RunLogin(dialog, login, messages, enteredPilotID, reply);
}
