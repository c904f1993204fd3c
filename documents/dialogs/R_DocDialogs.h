#pragma once
// Small helpers the document dialogs share: dates between the system's day numbers and Qt,
// texts between std::string and QString.

#include <cmath>
#include <string>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include "base/T_Common.h"

namespace korvi::docdlg {

inline QString Q(const std::string& S) { return QString::fromStdString(S); }
inline std::string S(const QString& Q) { return Q.toStdString(); }

// TDateTime counts days from 30 December 1899, the fraction being the time of day.
inline QDate DateOf(TDateTime D) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(D))); }
inline QTime TimeOf(TDateTime D) {
  const double frac = D - std::floor(D);
  return QTime(0, 0).addMSecs(static_cast<int>(std::llround(frac * 86400000.0)) % 86400000);
}
inline TDateTime DateTimeOf(const QDate& Date, const QTime& Time) {
  return static_cast<double>(QDate(1899, 12, 30).daysTo(Date)) + Time.msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace korvi::docdlg
