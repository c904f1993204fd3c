#pragma once
// The mask control: a database mask (printing/R_DbMask.h) laid out as widgets over a data source,
// showing one record and writing what the user edits back into a record buffer. Each control kind
// has its widget: a label, a line edit, a number box (its range and decimals), a date box
// ("dd.mm.yyyy"), a check box, a combo box of the mask's items (the stored value behind each text)
// and a multi-line memo.

#include <QWidget>

#include <string>
#include <vector>

#include "dbaccess/I_JIV.h"
#include "printing/R_DbMask.h"

namespace korvi {

class TcrMaskWizard : public QWidget {
public:
  explicit TcrMaskWizard(QWidget* Parent = nullptr);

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

  TDbMask FMask;
  Ref<IjivDataSource> FDataSource;
  std::vector<QWidget*> FWidgets;
  std::vector<int> FFields;  // the field index of each control, -1 for labels
  bool FModified = false;
  bool FShowing = false;
};

}  // namespace korvi
