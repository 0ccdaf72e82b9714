#pragma once
// The block time of a flight report in hours to the nearest tenth. Pure function used by
// TMainWorkflow::btnEndFlightClick (the start and end clock texts are the request's own
// FormatHourMinute).

#include "model/TimeOfDay.h"

// From OUT to IN (UTC times of day, one day added to IN when it is earlier): whole seconds
// divided by 3600, rounded to one decimal, halves away from zero.
double BlockTimeHours(TDateTime outZulu, TDateTime inZulu);
