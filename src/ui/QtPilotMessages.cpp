#include "ui/QtPilotMessages.h"

#include <QMessageBox>

namespace {
const QString kTitle = QStringLiteral("ORBILOG");
}

QString TQtPilotMessages::DisplayText(const QString &text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

void TQtPilotMessages::ShowMessage(const QString &text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, DisplayText(text), QMessageBox::Ok, Parent);
  // Airport names and comments may hold "<" or "&": never read the text as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool TQtPilotMessages::AskYesNo(const QString &text) {
  QMessageBox box(QMessageBox::Question, kTitle, DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No, Parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
