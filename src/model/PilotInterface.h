#pragma once
// How the program talks to the pilot without knowing about widgets: plain messages and Yes/No
// questions. The window layer implements it with Qt message boxes; tests implement it with
// scripted answers that also record every text shown. UI thread only.

#include <QString>

class IPilotMessages {
public:
  virtual ~IPilotMessages() = default;
  // A plain message box with an OK button; returns when the pilot closed it.
  virtual void ShowMessage(const QString &text) = 0;
  // A Yes/No question with "No" as the default button; true only for "Yes".
  virtual bool AskYesNo(const QString &text) = 0;
};
