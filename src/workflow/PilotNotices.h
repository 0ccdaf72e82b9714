#pragma once
// What the refresh tick has for the pilot, kept until the tick is over: messages, each with the
// step that is to follow once the pilot has closed it, and sounds. The tick's code reaches the
// pilot only through this queue, never through the dialogs, so no message box opens half-way
// through a tick and no other tick can run the monitors underneath it; the workflow shows the
// queue (ShowQueued) once the tick has returned. Owned by TMainWorkflow; UI thread only.

#include <QString>
#include <deque>
#include <functional>
#include <utility>

#include "model/PilotInterface.h"

class IPilotDialogs;

class TPilotNotices : public IPilotMessages {
public:
  explicit TPilotNotices(IPilotDialogs &pilot) : Pilot(pilot) {}

  // Queued; shown by ShowQueued.
  void ShowMessage(const QString &text) override { Add(text, {}); }
  // A tick asks nothing: an answer would come after the tick, too late for it. Answered No.
  bool AskYesNo(const QString &) override { return false; }
  // Queues a message and the step that follows once the pilot has closed it.
  void Add(const QString &text, std::function<void()> then);
  // Plays at once: a sound holds nothing up.
  void PlaySoundAsync(const QString &fileName);

  bool Empty() const { return Queue.empty(); }
  // Shows the queued messages in order, each followed by its step. A call made while a message
  // is open (from a tick under the box) returns at once: the first call shows the rest.
  void ShowQueued();

private:
  IPilotDialogs &Pilot;
  std::deque<std::pair<QString, std::function<void()>>> Queue;
  bool Showing = false;
};
