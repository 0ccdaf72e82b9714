#pragma once
// Plain messages and Yes/No questions to the pilot as Qt message boxes. Each box opens over the
// window the pilot is using (the dialog open at that moment, else the main window), carries an
// error, information or question icon, and is wide enough for its title. Owned by whoever talks
// to the pilot (the main window's dialog layer); UI thread only.

#include <QMessageBox>
#include <QString>

#include "model/PilotInterface.h"

class QWidget;

class TQtPilotMessages : public IPilotMessages {
public:
  // fallback: the window the boxes open over when no dialog is in use (the main window); without
  // one, or while it is hidden, they are centred on the screen.
  explicit TQtPilotMessages(QWidget *fallback = nullptr) : Fallback(fallback) {}

  void ShowMessage(const QString &text) override;
  bool AskYesNo(const QString &text) override;

  // The window a box opens over now: the active modal dialog, else the fallback when shown, else
  // the active window; nullptr when there is none.
  QWidget *Owner() const;
  // The text as shown: a "\r" (or "\r\n") line break of the message texts becomes "\n", and the
  // blank before a closing "?" does not break, so the "?" never stands on a line of its own.
  static QString DisplayText(const QString &text);
  // Information for the notices that report progress; every other message reports a failure or a
  // refusal and gets the error icon. A new notice of that kind is added here.
  static QMessageBox::Icon IconFor(const QString &text);
  // The narrowest a box may be so that a title bar shows its title whole.
  static int MinimumWidth(const QString &title);

private:
  // Runs a box over Owner(): plain text (airport names and comments may hold "<" or "&"), wide
  // enough for its title. Returns the button pressed.
  int Run(QMessageBox &box) const;

  QWidget *Fallback;
};
