#pragma once
// The firms of operating and capital events: the list that manages them (show, add, edit, delete
// a firm and its documents), the choice of one active firm, a firm looked up by its number and a
// firm's record shown. Each needs the right Brw\WCE\View. A firm that prices, legislative
// documents or events still name is not deleted.

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/S_WCEFirmFile.h"

namespace korvi {

class TWCEFirmBrw : public TBrowserDlg {
public:
  explicit TWCEFirmBrw(QWidget* Owner = nullptr);
  ~TWCEFirmBrw() override;

  // The list of firms; Edit: with adding, editing and deleting (as the rights and the
  // synchronisation server allow).
  static void Execute(bool Edit);
  // The user's choice starting at Id; true and the chosen firm's number when chosen.
  static bool Vyber(std::int32_t& Id);
  static bool Find(std::int32_t Id, TWCEFirmRec& Rec, bool WithBlobs);
  // The firm's record, read-only.
  static void View(std::int32_t Id);
  // The columns of the list: the address and contacts shown, the rest hidden.
  static TWizardFields Wizards();

  bool RunVyber(std::int32_t& Id);
  void RunExecute(bool Edit);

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
  const Ref<IWCEFirmFile>& Db() const { return FDb; }

protected:
  virtual bool Allowed(const std::string& Right);
  virtual void Info(const std::string& Text);
  virtual void Warning(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Question(const std::string& Text);
  // The editor of one firm; true with the edited firm when confirmed.
  virtual bool RecordDialog(TWCEFirmRec& Rec, TWCEMaskActionType Action);
  void UpdateActions() override;

private:
  bool Open(TjivTableOpenOptions Options);
  bool ReadSelected(TWCEFirmRec& Rec);
  void Reread(std::int32_t Id);
  void Documents(bool Editable);
  Ref<IWCEFirmFile> FDb;
  bool FEdit = false;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
  QAction* FViewDocBtn = nullptr;
  QAction* FEditDocBtn = nullptr;
};

// What still names a firm: its prices, legislative documents and events.
struct TWCEFirmUse {
  std::int32_t Prices = 0, Legislative = 0, Events = 0;
  bool Any() const { return Prices + Legislative + Events > 0; }
};
TWCEFirmUse WCEFirmUse(std::int32_t Firm);
// The refusal to delete a firm still in use, with its counts.
std::string WCEFirmInUseText(std::int32_t Firm, const TWCEFirmUse& Use);

// The lines of a firm's record as View shows them.
std::string WCEFirmText(const TWCEFirmRec& Rec);

}  // namespace korvi
