#include "workflow/PilotNotices.h"

#include "workflow/PilotDialogs.h"

void TPilotNotices::Add(const QString &text, std::function<void()> then) {
  Queue.emplace_back(text, std::move(then));
}

void TPilotNotices::PlaySoundAsync(const QString &fileName) { Pilot.PlaySoundAsync(fileName); }

void TPilotNotices::ShowQueued() {
  if (Showing) return;
  Showing = true;
  while (!Queue.empty()) {
    auto [text, then] = std::move(Queue.front());
    Queue.pop_front();
    Pilot.ShowMessage(text);
    if (then) then();
  }
  Showing = false;
}
