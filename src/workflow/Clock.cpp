#include "workflow/Clock.h"

#include <QThread>
#include <QTimer>

void TSystemClock::Sleep(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void TSystemClock::Later(int milliseconds, std::function<void()> then) {
  QTimer::singleShot(milliseconds, &Context, std::move(then));
}
