#pragma once
// The legislative documents of operating and capital events: the list that manages them (show,
// add, edit, delete a document and its files), the choice of one document (optionally adding and
// editing meanwhile), a document looked up by its number and one shown read-only. Each needs the
// right Brw\WCE\View.

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/S_WCELegislativeFile.h"

namespace korvi {

class TWCELegislativeBrw : public TBrowserDlg {
public:
  explicit TWCELegislativeBrw(QWidget* Owner = nullptr);
  ~TWCELegislativeBrw() override;

  static void Execute(bool Edit);
  // The user's choice starting at Id; aInsert: documents may be added and edited meanwhile.
  static bool Vyber(std::int32_t& Id, bool aInsert);
  static bool Find(std::int32_t Id, TWCELegislativeRec& Rec, bool WithBlobs);
  static void View(std::int32_t Id);
  static TWizardFields Wizards();

  void RunExecute(bool Edit);
  bool RunVyber(std::int32_t& Id, bool aInsert);
  void ShowBtnClick();
  void InsertBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  void ViewDocBtnClick();
  void EditDocBtnClick();
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* InsertBtn() const { return FInsertBtn; }
  QAction* EditBtn() const { return FEditBtn; }
  QAction* DeleteBtn() const { return FDeleteBtn; }
  QAction* ViewDocBtn() const { return FViewDocBtn; }
  QAction* EditDocBtn() const { return FEditDocBtn; }
  const Ref<IWCELegislativeFile>& Db() const { return FDb; }

protected:
  void UpdateActions() override;
  virtual void Warning(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Question(const std::string& Text);
  virtual bool RecordDialog(TWCELegislativeRec& Rec, TWCEMaskActionType Action);

private:
  bool Open(TjivTableOpenOptions Options);
  bool ReadSelected(TWCELegislativeRec& Rec);
  void Reread(std::int32_t Id);
  bool CanChange() const { return FEdit || FInsert; }
  Ref<IWCELegislativeFile> FDb;
  bool FEdit = false;
  bool FInsert = false;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
  QAction* FViewDocBtn = nullptr;
  QAction* FEditDocBtn = nullptr;
};

}  // namespace korvi
