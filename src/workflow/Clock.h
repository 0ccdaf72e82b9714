#pragma once
// "Now" for the workflow: the computer's local date and time, and waits. Injected so that tests
// control time; the program uses TSystemClock.

#include <QDateTime>

class IClock {
public:
  virtual ~IClock() = default;
  virtual QDateTime Now() const = 0;
  // Waits (the 300 ms after a reset request, the 1 s for the polling thread to stop).
  virtual void Sleep(int milliseconds) = 0;
};

class TSystemClock : public IClock {
public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  void Sleep(int milliseconds) override;
};
