#pragma once
// The confirmation run the editors of the events and their code books share: the number fields
// read as numbers, the record's checks run until they pass (a question answered yes lets them run
// again confirmed), a failure shown on its field's page with that field focused, and the stamps
// of the confirmed record.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/T_SharedRecords.h"

class QLineEdit;
class QTabWidget;
class QWidget;

namespace korvi {

// How one run of a record's checks ended.
enum TWCEConfirmResult : std::uint8_t {
  wcrOk,
  // Refused: the failure is warned.
  wcrRefused,
  // The failure is a question: yes runs the checks again confirmed, no stops.
  wcrAsk,
};

struct TWCEConfirmFailure {
  std::string Text;
  // The object name of the control the failure is about.
  std::string Field;
};

// What the run needs of its dialog: the dialog (its controls are found by name), its pages and
// its message boxes (doubles in the tests).
struct TWCEConfirmSite {
  QWidget* Dialog = nullptr;
  QTabWidget* Pages = nullptr;
  std::function<void(const std::string& Text)> Warning;
  std::function<bool(const std::string& Text)> Question;
};

// The refusal of what Control holds: warned, the page holding Control shown (the first page when
// none does) and Control focused; always false.
bool WCEConfirmRefuse(const TWCEConfirmSite& Site, const std::string& Text, QWidget* Control);

// The first of the fields whose text is no number is refused with Prefix and its text, shown
// on its page and focused; true when every one reads.
bool WCEConfirmNumbers(const TWCEConfirmSite& Site, std::initializer_list<QLineEdit*> Fields, const std::string& Prefix);

// Check runs until it passes (Confirmed: a question was answered yes); a refusal or a question
// answered no shows the page of the failure's field (the first page when no page holds it) and
// focuses the field.
bool WCEConfirmChecks(const TWCEConfirmSite& Site,
                      const std::function<TWCEConfirmResult(bool Confirmed, TWCEConfirmFailure& Failure)>& Check);

// The stamps of a confirmed record: updated now by the active user, and created so when it
// never was.
void WCEConfirmStamp(THistoryRec& History);

}  // namespace korvi
