#pragma once
// A pilot-messages fake for tests: records every text shown (messages and questions alike, in
// order) and answers questions from a queue, then with a default answer. Owned by one test; used
// on the thread that shows the messages.

#include <QString>
#include <QStringList>
#include <deque>

#include "model/PilotInterface.h"

class TRecordingPilot : public IPilotMessages {
public:
  void ShowMessage(const QString &text) override { Shown << text; }
  bool AskYesNo(const QString &text) override {
    Shown << text;
    if (Answers.empty()) return Answer;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  QStringList Shown;
  std::deque<bool> Answers; // answered first, in order
  bool Answer = false;      // once Answers is used up
};
