#pragma once
// TMapSheetBrw: the list of base sheets from which the user picks a sheet of the grid: a base
// sheet in the list, and the number of a finer sheet under it typed above the list ("7-3/2244");
// an empty number picks the base sheet itself after a question. "Jen místní setice" limits the
// list to the base sheets around the application's working area.

#include <QCheckBox>
#include <QLineEdit>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "layers/thematic/mapsheets/R_MapSheetDivision.h"
#include "layers/thematic/mapsheets/S_MSHFile.h"

namespace korvi {

class TMapSheetBrw : public TBrowserDlg {
public:
  explicit TMapSheetBrw(QWidget* Owner = nullptr);

  // Opens the table in DatabaseName and lets the user pick a sheet: true with it in Rec; a
  // missing table is a warning and false.
  static bool Select(const std::string& DatabaseName, TMapSheetRec& Rec);
  // The list's columns: the name shown and searched, the origin's Y and X hidden.
  static TWizardFields Wizards();
  // The filter of "Jen místní setice" over the working rectangle (metres): the base sheets whose
  // origin lies within a sheet's size of it, in whole kilometres.
  static std::string LocalFilter(const TMapRectF& WorkingRect);
  // The sheet of that full name ("B 7-3/2244") under BaseName, any case: false when no sheet of
  // any kind under it has that name.
  static bool FindSheet(const std::string& BaseName, const std::string& WantedName, TMapSheetRec& Rec);

  bool RunSelect(const Ref<IMSHFile>& File, TMapSheetRec& Rec);
  QLineEdit* NumberEdit() const { return FNumberEdi; }
  QCheckBox* LocalCheck() const { return FLocalEdi; }
  // Applies or removes the local filter by the check box.
  void LocalClick();

protected:
  void AfterShow() override;
  bool AcceptSelected() override;
  void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  // The application's working rectangle (the application-server client's).
  virtual TMapRectF WorkingRect();
  // The question of an empty number; the box when the typed sheet does not exist.
  virtual bool AskWholeBaseSheet();
  virtual void Info(const std::string& Text);

private:
  QLineEdit* FNumberEdi = nullptr;
  QCheckBox* FLocalEdi = nullptr;
  TMapSheetRec FResult;
};

}  // namespace korvi
