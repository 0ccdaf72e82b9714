#include "ui/QtPilotMessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QWidget>

namespace {
const QString kTitle = QStringLiteral("ORBILOG");

// A title bar holds the window icon and up to three buttons besides the title; its font is the
// window manager's, often bold and larger than the dialog's.
constexpr int kTitleBarExtras = 200;
constexpr int kNarrowest = 320;
} // namespace

QWidget *TQtPilotMessages::Owner() const {
  if (QWidget *modal = QApplication::activeModalWidget()) return modal;
  if (Fallback && Fallback->isVisible()) return Fallback->window();
  return QApplication::activeWindow();
}

QString TQtPilotMessages::DisplayText(const QString &text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  shown.replace(QStringLiteral(" ?"), QStringLiteral("\u00A0?"));
  return shown;
}

QMessageBox::Icon TQtPilotMessages::IconFor(const QString &text) {
  static const char *const notices[] = {
      "Flight report sent. ",
      "Flight closed. ",
      "A new update for the flight schedules is available!",
      "Flight tracking is active! Do not forget to close options form.",
  };
  for (const char *notice : notices)
    if (text.startsWith(QLatin1String(notice))) return QMessageBox::Information;
  return QMessageBox::Critical;
}

int TQtPilotMessages::MinimumWidth(const QString &title) {
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
  return qMax(kNarrowest, QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarExtras);
}

int TQtPilotMessages::Run(QMessageBox &box) const {
  box.setTextFormat(Qt::PlainText);
  // A message box sizes itself to its text; a spacer across its grid keeps it from getting
  // narrower than its title needs.
  if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
    grid->addItem(new QSpacerItem(MinimumWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  return box.exec();
}

void TQtPilotMessages::ShowMessage(const QString &text) {
  QMessageBox box(IconFor(text), kTitle, DisplayText(text), QMessageBox::Ok, Owner());
  Run(box);
}

bool TQtPilotMessages::AskYesNo(const QString &text) {
  QMessageBox box(QMessageBox::Question, kTitle, DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No, Owner());
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return Run(box) == QMessageBox::Yes;
}
