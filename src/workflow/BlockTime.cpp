#include "workflow/BlockTime.h"

double BlockTimeHours(TDateTime outZulu, TDateTime inZulu) {
  const std::int64_t seconds = MsBetweenAcrossMidnight(outZulu, inZulu) / 1000;
  // Tenths of an hour (360 s each), a half rounded up: exact in whole numbers.
  const std::int64_t tenths = (seconds + 180) / 360;
  return static_cast<double>(tenths) / 10.0;
}
