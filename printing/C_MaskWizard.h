#pragma once
// The mask control: a database mask (printing/R_DbMask.h) laid out as widgets over a data source,
// showing one record and writing what the user edits back into a record buffer. Each control kind
// has its widget: a label, a line edit, a number box (its range and decimals), a date box
// ("dd.mm.yyyy"), a check box, a combo box of the mask's items (the stored value behind each text),
// a multi-line memo, and a company's name with a button that chooses another company. What a
// company is called, and the choice of one, the control asks its owner through two events (the
// mask viewer answers from the database tools' current company register); without them a company
// shows "??? (n)" with its number.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/I_JIV.h"
#include "printing/R_DbMask.h"

namespace korvi {

// The value of the field FieldName of company Number of the code book; an unassigned (or null)
// value when the owner does not know it.
using TMaskCompanyValueEvent = std::function<TjivValue(QWidget* Control, const std::string& FieldName,
                                                       const std::string& CodeBook, std::uint32_t Number)>;
// Lets the user choose a company of the code book, Number the one to start at; true with the
// chosen company's number.
using TMaskSelectCompanyEvent = std::function<bool(QWidget* Control, const std::string& CodeBook, std::uint32_t& Number)>;

class TcrMaskWizard : public QWidget {
public:
  explicit TcrMaskWizard(QWidget* Parent = nullptr);

  // Set before LoadMask; a company control's button shows only with the choice's event.
  void SetOnGetCompanyFileValue(TMaskCompanyValueEvent Event) { FOnGetCompanyFileValue = std::move(Event); }
  void SetOnSelectCompanyFileId(TMaskSelectCompanyEvent Event) { FOnSelectCompanyFileId = std::move(Event); }

  // Builds the widgets; false with a Czech reason when a control names a field the data source
  // does not have or whose type the control cannot show (a check box needs a Boolean, a number
  // box a number, a date box a date).
  bool LoadMask(const TDbMask& Mask, const Ref<IjivDataSource>& DataSource, std::string& Error);
  void ShowRecord(const void* Rec);
  // Writes the edited values into Rec (the fields of read-only controls stay as they are).
  void StoreRecord(void* Rec);
  bool Modified() const { return FModified; }

  int ControlCount() const { return static_cast<int>(FWidgets.size()); }
  QWidget* Control(int Index) const { return FWidgets[static_cast<std::size_t>(Index)]; }
  const TDbMask& Mask() const { return FMask; }

private:
  void Clear();
  // A company control's text for the number it holds.
  void ShowCompany(std::size_t Index);

  TDbMask FMask;
  Ref<IjivDataSource> FDataSource;
  std::vector<QWidget*> FWidgets;
  std::vector<int> FFields;  // the field index of each control, -1 for labels
  std::vector<std::int64_t> FCompanies;  // the number each company control holds
  TMaskCompanyValueEvent FOnGetCompanyFileValue;
  TMaskSelectCompanyEvent FOnSelectCompanyFileId;
  bool FModified = false;
  bool FShowing = false;
};

}  // namespace korvi
