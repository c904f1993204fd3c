#pragma once
// "Historie majetkové evidence": the asset-register events of one map object (read-only or
// editable), or the overview of every event of the working file. Events are viewed, created,
// edited and deleted through the event dialog under the order rules of the register.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/F_Browser.h"
#include "economics/S_PEHistoryFile.h"
#include "economics/T_PE.h"

class QAction;
class QMenu;

namespace korvi {

inline constexpr const char* PERightView = "Brw\\PE\\View";
inline constexpr const char* PERightEditCodeBook = "Brw\\PE\\EditCodeBook";
inline constexpr const char* PERightEditHistory = "Brw\\PE\\EditHistory";
inline constexpr const char* PERightDeleteHistory = "Brw\\PE\\DeleteHistory";
inline constexpr const char* PERightSettingHistory = "Tools\\PE\\SettingHistory";
inline constexpr const char* PENoViewHistoryText = "Nemáte právo prohlížet historii majetkové evidence";

// The order rules of the register: whether an event of type NewType may be added to an object
// that has (or not) a receipt and a disposal; the refusal's text (empty for a silent refusal).
bool PECanInsert(int NewType, bool HasReceipt, bool HasDisposal, std::string& Refusal);
// Whether the event of order Order may be edited, given the object's last order and type.
bool PECanEdit(std::int32_t Order, const std::string& TypeText, std::int32_t LastOrder, std::uint8_t LastType,
               std::string& Refusal);

// What the history asks of the map: the object found and shown (false: it is not in the working
// file), and the listed objects made the map's selection (the count taken). Unset, the buttons
// stay hidden.
struct TPEHistoryMapHooks {
  std::function<bool(const TGrfIdt& Idt)> Localize;
  std::function<int(const std::vector<TGrfIdt>& Objects, bool Ask)> Select;
  // The vector layer configuration's flag of the row locks.
  std::function<bool()> IgnoreOwnLock;
};
TPEHistoryMapHooks& PEHistoryMapHooks();

class TPEHistoryBrw : public TBrowserDlg {
public:
  explicit TPEHistoryBrw(QWidget* Owner = nullptr);
  ~TPEHistoryBrw() override;

  static void Execute(const TGrfIdt& aIdt, const std::string& aTableName, const std::string& aPassword, bool Edit,
                      bool aUseArchive);
  static void Review();

  void RunExecute(const TGrfIdt& aIdt, const std::string& aTableName, const std::string& aPassword, bool Edit,
                  bool aUseArchive);
  void RunReview();

  void ShowClick();
  void InsertClick(int Type);
  void EditClick();
  void DeleteClick();
  void ViewClick();
  void ZaraditDoSeleClick();
  QAction* Button(const char* Name) const;
  QMenu* InsertMenu() const { return FInsertMenu; }
  bool EditAllowed() const { return FEdit; }

protected:
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;
  // The event dialog (the dialog in the program, a double in the tests).
  virtual bool RunDialog(TPEHistoryRec& Rec, TWCEMaskActionType Action);
  virtual void Warn(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Ask(const std::string& Text);

private:
  bool Allowed(const std::string& Right);
  bool Open(const std::string& TableName, const std::string& Password);
  bool ReadSelected(TPEHistoryRec& Rec);
  void Reread(const TPEHistoryRec& Rec);
  TGrfIdt LockIdt(const TPEHistoryRec& Rec) const;

  Ref<IPEHistoryFile> FDb;
  bool FEdit = false;
  bool FUseArchive = false;
  TGrfIdt FIdt;
  bool FReview = false;
  std::string FDatabaseName;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
  QAction* FViewBtn = nullptr;
  QAction* FZaraditBtn = nullptr;
  QMenu* FInsertMenu = nullptr;
};

}  // namespace korvi
