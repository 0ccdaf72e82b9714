#pragma once
// Plain messages and Yes/No questions to the pilot as Qt message boxes. Owned by whoever talks to
// the pilot (the main window's dialog layer); UI thread only.

#include <QString>

#include "model/PilotInterface.h"

class QWidget;

class TQtPilotMessages : public IPilotMessages {
public:
  // Boxes open over parent, or centred on the screen without one.
  explicit TQtPilotMessages(QWidget *parent = nullptr) : Parent(parent) {}

  void ShowMessage(const QString &text) override;
  bool AskYesNo(const QString &text) override;

  // The text as shown: a "\r" (or "\r\n") line break of the message texts becomes "\n".
  static QString DisplayText(const QString &text);

private:
  QWidget *Parent;
};
