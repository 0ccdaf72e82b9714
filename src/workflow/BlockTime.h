#pragma once
// The block time of a flight report in hours to the nearest tenth. Pure function used by the end
// of a flight on the UI thread (the report's start and end clock texts are FormatHourMinute's).

#include "model/TimeOfDay.h"

// From OUT to IN (UTC times of day, one day added to IN when it is earlier): whole seconds
// divided by 3600, rounded to one decimal, halves away from zero.
double BlockTimeHours(TDateTime outZulu, TDateTime inZulu);
