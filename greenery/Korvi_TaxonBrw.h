#pragma once
// The browser of the taxa catalogue: the whole catalogue for maintenance (show, add, edit and
// delete with record locks and change-archive steps), the choice of one taxon, a read-only view of
// one, and the display name of a taxon number. Every entry asks for the right Brw\Taxon\View;
// changes need editing asked for and, for a catalogue shared between databases, the server's
// consent.

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "greenery/Korvi_TaxonFile.h"

namespace korvi {

class TTaxonBrw : public TBrowserDlg {
public:
  explicit TTaxonBrw(QWidget* Owner = nullptr);
  ~TTaxonBrw() override;

  // The catalogue for maintenance; changes only when Edit is asked and allowed.
  static void Execute(bool Edit);
  // The user's choice starting at Cislo; true and the chosen number when chosen.
  static bool Vyber(std::int32_t& Cislo);
  // The taxon's record, read-only.
  static void View(std::int32_t Cislo);
  static bool Find(std::int32_t Cislo, TTaxonRec& Rec, bool Blobs);
  // "Czech name - Latin name"; "nezadáno" for 0; empty for a number no taxon has.
  static bool VratNazevCS_Lat(std::int32_t Cislo, std::string& Text);
  // The eight columns of the list.
  static TWizardFields Wizards();

  // The runs behind the class functions, on this browser.
  void RunExecute(bool Edit);
  bool RunVyber(std::int32_t& Cislo);
  void ShowBtnClick();
  void InsertBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  void JivBrowserDblClick();
  bool Editable() const { return FEdit; }
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* InsertBtn() const { return FInsertBtn; }
  QAction* EditBtn() const { return FEditBtn; }
  QAction* DeleteBtn() const { return FDeleteBtn; }

protected:
  void UpdateActions() override;
  void AfterShow() override;
  // The record dialog; true with the edited record when confirmed.
  virtual bool RecordDialog(TTaxonRec& Rec, TMaskActionType Action);
  virtual bool Allowed(const std::string& Right);
  virtual void Info(const std::string& Text);
  virtual void Warning(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Question(const std::string& Text);
  // Whether the catalogue may be changed here: the synchronisation server's check and consent
  // for a shared table (a refusal is shown and the catalogue opens read-only).
  virtual bool SyncAllows();

private:
  bool OpenDb(bool CanCreate);
  bool ReadSelected(TTaxonRec& Rec);
  void Reread(const TTaxonRec& Rec);

  Ref<ITaxonFile> FDb;
  bool FEdit = false;
  std::int32_t FStart = 0;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
};

}  // namespace korvi
