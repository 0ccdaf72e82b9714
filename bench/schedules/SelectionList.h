#pragma once
// The selection dialog's list as the dialog holds it, built from a timetable document: shared by
// the schedules benchmark and the baseline benchmark so both filter the same kind of rows.

#include <QByteArray>
#include <vector>

#include "schedules/ScheduleFilter.h"
#include "schedules/Schedules.h"

inline TScheduleList SelectionList(const QByteArray &document) {
  TSchedules store(QString{});
  store.ImportCsv(document);
  store.BuildAllowedCategories(120.0);
  std::vector<TScheduleRow> rows;
  store.CopyFlightsTo(rows);
  TScheduleList list;
  list.Assign(std::move(rows));
  return list;
}
