#include "workflow/Clock.h"

#include <QThread>

void TSystemClock::Sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }
