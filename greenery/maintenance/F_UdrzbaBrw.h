#pragma once
// The maintenance areas as the rest of the program meets them: the choice of one area of the
// work file and the name of an area. Each needs the right Brw\Udrzba\View.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "layers/grf/S_GRFFile.h"

class QLabel;

namespace korvi {

// What the list of areas asks of the vector layer and the map; unset: no work file, no dialog.
struct TUdrzbaBrwHooks {
  // The vector layer's work graphic file (after the layer's own message when there is none).
  std::function<Ref<IGrfFile>()> WorkFile;
  // One object of the work file deleted with its records and links, and erased from the map.
  std::function<bool(const Ref<IGrfObject>& Obj)> DeleteOneObject;
  // The active map window draws its selection again.
  std::function<void()> RedrawSelect;
  // The drawing attributes of a sample object edited ("Nastavení atributů stylu"); true when changed.
  std::function<bool(const Ref<IGrfObject>& Obj)> AttributeDlg;
  // The short name of the surfaces' level (210) in the work file's levels.
  std::function<std::string()> SurfaceLevelName;
};
TUdrzbaBrwHooks& UdrzbaBrwHooks();

class TUdrzbaBrw : public TBrowserDlg {
public:
  explicit TUdrzbaBrw(QWidget* Owner = nullptr);
  ~TUdrzbaBrw() override;

  // The user's choice among the areas of the work file (DleCfg: of the maintenance graphic file
  // the configuration names), starting at Id; true and the chosen area's number when chosen.
  static bool Vyber(std::int32_t& Id, bool DleCfg);
  // The name of the area of the graphic file GrfTableName (empty: the work file); ErrorNazev when
  // there is no such area or its table does not open.
  static std::string DodejNazev(std::int32_t Id, const std::string& ErrorNazev, const std::string& GrfTableName,
                                const std::string& GrfPassword);
  // The working list of the work file's areas ("Seznam oblastí údržby"): shown, and added,
  // edited and deleted with the edit right and the file access to the maintenance databases.
  static void Execute();
  // The display filter by areas: the areas of Filtr checked in the list, the checked ones written
  // back as the filter when the list is confirmed (empty for none); false when cancelled.
  static bool NastaveniFiltruObjektu(std::string& Filtr);
  // The columns of the list.
  static TWizardFields Wizards();

  bool RunVyber(std::int32_t& Id, bool DleCfg);
  void RunExecute();
  bool RunNastaveniFiltruObjektu(std::string& Filtr);
  // The areas checked in the filter list, all of the table's or none.
  const std::set<std::int32_t>& Sele() const { return FSele; }
  void NastavPlatnostVseBtnClick();
  void ZrusPlatnostVseBtnClick();
  // An area checked or unchecked as the user's check box does.
  void ToggleArea(std::int32_t Id);
  QAction* NastavPlatnostVseBtn() const { return FNastavVseBtn; }
  QAction* ZrusPlatnostVseBtn() const { return FZrusVseBtn; }
  QLabel* FilterCountPnl() const { return FCountPnl; }
  void ShowBtnClick();
  void InsertBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  // The operations of the focused area, edited under the area's lock.
  void OperaceBtnClick();
  // The look of the focused area's surfaces (its style "210\3") edited and stored with the area;
  // Sender is the item of the look's menu (its data 1), none for that item.
  void AtributyBtnClick(QAction* Sender = nullptr);
  // The map objects of the area Id deleted from the work file, after the user's consent: every
  // object of the surfaces' level whose Specif is Id, in one undo step; objects locked elsewhere
  // stay and are named in a warning.
  void DeleteAreaObjects(std::int32_t Id);
  bool Editable() const { return FEdit; }
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* InsertBtn() const { return FInsertBtn; }
  QAction* EditBtn() const { return FEditBtn; }
  QAction* DeleteBtn() const { return FDeleteBtn; }
  QAction* OperaceBtn() const { return FOperaceBtn; }
  QAction* AtributyBtn() const { return FAtributyBtn; }
  QAction* AtributyV1() const { return FAtributyV1; }

  // Whether the work file's maintenance tables may be changed (file access number 1 of the
  // application); unset: they may.
  static std::function<bool()> FileAccess;

protected:
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;
  virtual bool Allowed(const std::string& Right);
  virtual void Info(const std::string& Text);
  virtual void Warning(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Question(const std::string& Text);
  // The record dialog (Action 0 new, 1 edit, 2 view); true with the filled record when confirmed.
  virtual bool RecordDialog(TUdrzbaRec& Rec, int Action);
  // The operations' list of the area.
  virtual void OperationsList(const TUdrzbaRec& Rec, const std::string& FirmName);

private:
  bool ReadSelected(TUdrzbaRec& Rec);
  // Change while the area holds its lock for Purpose (the messages of the lock as the browser says them).
  void UnderLock(const TUdrzbaRec& Rec, const char* Purpose, const std::function<void()>& Change);
  void Reread(const TUdrzbaRec& Rec);
  void ShowFilterCount();
  void SetupFilterColumn();

  Ref<IUdrzbaFile> FDb;
  bool FEdit = false;
  bool FFilterMode = false;
  std::set<std::int32_t> FSele;
  QAction* FNastavVseBtn = nullptr;
  QAction* FZrusVseBtn = nullptr;
  QAction* FCountAction = nullptr;
  QLabel* FCountPnl = nullptr;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
  QAction* FOperaceBtn = nullptr;
  QAction* FAtributyBtn = nullptr;
  QAction* FAtributyV1 = nullptr;
};

}  // namespace korvi
