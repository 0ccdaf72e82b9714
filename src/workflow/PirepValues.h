#pragma once
// The time values of a flight report: the start and end clock texts and the block time in
// hours to the nearest tenth. Pure functions used by TMainWorkflow::btnEndFlightClick.

#include <QString>

#include "model/TimeOfDay.h"

// "%.2d:%.2d" of hour and minute of a time of day; seconds are dropped, not rounded.
QString PirepClockText(TDateTime t);
// From OUT to IN (UTC times of day, one day added to IN when it is earlier): whole seconds
// divided by 3600, rounded to one decimal, halves away from zero.
double BlockTimeHours(TDateTime outZulu, TDateTime inZulu);
