#pragma once
// "Now" for the workflow: the computer's local date and time, waits, and steps that run a while
// later from the event loop. Injected so that tests control time; the program uses TSystemClock.
// UI thread only.

#include <QDateTime>
#include <QObject>
#include <functional>

class IClock {
public:
  virtual ~IClock() = default;
  virtual QDateTime Now() const = 0;
  // Waits, blocking (the 1 s for the polling thread to stop while the window closes).
  virtual void Sleep(int milliseconds) = 0;
  // Runs then once milliseconds have passed: TSystemClock from the event loop (0: as soon as the
  // current event is over), a test clock may run it at once. The workflow's waits that must not
  // hold up the refresh tick (the 300 ms after a reset request) and what the pilot is to see
  // after a tick go through here; callers ask for it as their last step, so both ways agree.
  virtual void Later(int milliseconds, std::function<void()> then) = 0;
};

class TSystemClock : public IClock {
public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  void Sleep(int milliseconds) override;
  // A step still pending when the clock goes is dropped with it.
  void Later(int milliseconds, std::function<void()> then) override;

private:
  QObject Context; // the pending steps' timers belong to it
};
