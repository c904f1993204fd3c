#pragma once
// The prices of operating and capital events: the list that manages them (show, add, edit,
// delete), the choice of one price of a firm (for a maintenance operation or an event), the
// choice of several prices and a price looked up by its identification. A price whose key changes
// replaces its old row in one transaction.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

class QLabel;
class QListWidget;

#include "dbaccess/tables/F_Browser.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/S_WCEPriceFile.h"

namespace korvi {

class TWCEPriceBrw : public TBrowserDlg {
public:
  explicit TWCEPriceBrw(QWidget* Owner = nullptr);
  ~TWCEPriceBrw() override;

  // The list of prices; Edit: with adding, editing and deleting (as the rights and the
  // synchronisation server allow).
  static void Execute(bool Edit);
  // The user's choice among the prices of the event type and the firm (Firm 0: of every firm),
  // of the level (0: of every level); true with the chosen price's identification and
  // its Specif when chosen.
  static bool Vyber(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice,
                    TWCE_SpecifPriceRec& SpecifPrice);
  // The user's choice of several prices of the event type (of every firm and level) into Sele,
  // each as its key text (WCEPriceKeyText); true when confirmed. Prices chosen before stay
  // checked.
  static bool MultiVyber(std::uint8_t WCEType, std::set<std::string>& Sele);
  // One line of that choice per price of the type, in the list's key order: the key text and
  // the text shown (firm, level, operation, code-book condition and the first unit price).
  struct TMultiVyberItem {
    std::string Key, Text;
  };
  static std::vector<TMultiVyberItem> MultiVyberItems(IWCEPriceFile& Prices, std::uint8_t WCEType);
  static bool Find(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec, bool WithBlobs);
  // The columns of the choice.
  static TWizardFields Wizards();
  // The columns of the managing list.
  static TWizardFields ManageWizards();
  static void View(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice);

  bool RunVyber(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level, TWCE_IdPriceRec& IdPrice,
                TWCE_SpecifPriceRec& SpecifPrice);

  void RunExecute(bool Edit);
  void ShowBtnClick();
  void InsertBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* InsertBtn() const { return FInsertBtn; }
  QAction* EditBtn() const { return FEditBtn; }
  QAction* DeleteBtn() const { return FDeleteBtn; }
  const Ref<IWCEPriceFile>& Db() const { return FDb; }

protected:
  // The choice holds only the prices of the type, the firm and the level asked for.
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void UpdateActions() override;
  virtual void Warning(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Question(const std::string& Text);
  virtual bool RecordDialog(TWCEPriceRec& Rec, TWCEMaskActionType Action);

private:
  bool ReadSelected(TWCEPriceRec& Rec);
  void Reread(const TWCEPriceRec& Rec);
  Ref<IWCEPriceFile> FDb;
  bool FEdit = false;
  bool FManage = false;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
  std::uint8_t FWCEType = WCETypeOperating;
  std::int32_t FFirm = 0;
  std::uint16_t FLevel = 0;
};

// The several prices' choice: a check box a price, a text filter over the rows, the commands that
// tick every row the filter shows and untick every row, and the count of the rows ticked.
class TWCEPriceChecklist : public QDialog {
public:
  TWCEPriceChecklist(QWidget* Owner, std::uint8_t WCEType, const std::vector<TWCEPriceBrw::TMultiVyberItem>& Items,
                     const std::set<std::string>& Sele);
  // The key texts of the rows ticked.
  std::set<std::string> Chosen() const;
  // Shows only the rows whose text holds Text (letter case aside); an empty text shows all.
  void SetFilter(const QString& Text);
  // Ticks every row the filter shows ("Nastavení platnosti všech záznamů pro filtr").
  void SetAllForFilter();
  // Unticks every row, shown or not ("Zrušení platnosti všech záznamů pro filtr").
  void ClearAll();
  // The number of rows ticked, as the counter shows it.
  int Count() const;

private:
  void UpdateCount();
  QListWidget* FList = nullptr;
  QLabel* FCount = nullptr;
};

}  // namespace korvi
