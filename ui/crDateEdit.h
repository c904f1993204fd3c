#pragma once
// The family's date edit: a masked edit in the Czech short date form "dd.mm.yyyy" with a
// drop-down button that opens a calendar.

#include <QFrame>

#include "rtl/DateTime.h"
#include "ui/crMaskEdit.h"

class QCalendarWidget;

namespace korvi {

class TcrDateEdit : public TcrCustomComboMaskEdit {
public:
  explicit TcrDateEdit(QWidget* parent = nullptr);

  // The date of the text; 0 (no date) while the text is empty or not a date.
  TDateTime Date() const;
  // 0 empties the text.
  void SetDate(TDateTime value);
  // The calendar the drop-down shows, made at its first use.
  QCalendarWidget* Calendar();

protected:
  void UpdatePopupValue() override;
  void AcceptPopupValue() override;

private:
  QFrame* FCalendarPopup;
  QCalendarWidget* FCalendar = nullptr;
};

QPixmap crDateEditGlyph();

}  // namespace korvi
