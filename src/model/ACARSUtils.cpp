#include "model/ACARSUtils.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

void ClearFlight(TCurrentFlight &flight) { flight = TCurrentFlight(); }

void AssignPilotID(TCurrentUser &user, const QString &id) {
  const QString t = id.trimmed();
  user.PilotID = t.toUpper();
  user.HubCode = t.left(3).toLower();
  user.PilotNumber = t.mid(3);
}

QString FormatDecimal(double x) { return QString::fromStdString(FormatDecimalStd(x)); }

QString FormatDegMin(double x) {
  const double whole = std::trunc(x);
  const double minutes = std::fabs(x - whole) * 60.0;
  // Plain digits; only the decimal separator follows the pilot's regional settings.
  QString text = QString::number(minutes, 'f', 2);
  text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
  return QString::number(static_cast<int>(whole)) + QStringLiteral("° ") + text + QLatin1Char('\'');
}

QString FormatClock(TDateTime t) { return QString::fromStdString(FormatClockStd(t)); }

QString FormatIsoDate(const QDate &d) {
  return QString::asprintf("%.4d-%.2d-%.2d", d.year(), d.month(), d.day());
}

QString FormatHms(TDateTime t) { return FormatClock(t); }

QString LongTimeFormatWithoutZone() {
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  // Drop time-zone tokens ("t", "tt", "ttt", "tttt") and any separators left dangling by them.
  static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?\\s*"));
  format.remove(zone);
  return format.trimmed();
}

QString FormatLongTime(TDateTime t) {
  int h, m, s, ms;
  DecodeTime(t, h, m, s, ms);
  return QLocale::system().toString(QTime(h, m, s, ms), LongTimeFormatWithoutZone());
}
