#pragma once
// The browser of one company code book: the companies of the code book only (a named filter for
// the time of the run), shown, added, edited, deleted, copied and pasted under the code book's
// rights, each change in one step of the change archive and a company being edited held locked.
// Picking one company is its other class-level operation.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/F_BrwMulti.h"
#include "economics/R_CompanyClip.h"
#include "economics/S_CompanyFile.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

class TBrwCompanyFile : public TbrwMulti {
public:
  explicit TBrwCompanyFile(QWidget* Owner = nullptr);
  ~TBrwCompanyFile() override;

  // The company table the browser reads and writes (database, table and password), as the
  // database tools keep it.
  struct TSite {
    std::string Database;
    std::string Table = CompanyTableName;
    std::string Password;
  };
  static void Execute(const TSite& Site, const TAppCompanyRec& Book, bool Editable);
  // One active company; Rec is the start and receives the choice.
  static bool Select(const TSite& Site, const TAppCompanyRec& Book, TCompanyRec& Rec, bool Editable,
                     const std::string& Filter);

  // Browsing with marks, and the choice of several active companies: the companies of this code
  // book in Recs start marked, and on confirmation Recs holds all marked ones.
  static void MultiExecute(const TSite& Site, const TAppCompanyRec& Book, bool Editable);
  static bool MultiSelect(const TSite& Site, const TAppCompanyRec& Book, std::vector<TCompanyRec>& Recs,
                          bool Editable);

  bool Open(const TSite& Site, const TAppCompanyRec& Book, bool Editable);
  void RunExecute();
  bool RunSelect(TCompanyRec& Rec, const std::string& Filter);
  void RunMultiExecute();
  bool RunMultiSelect(std::vector<TCompanyRec>& Recs);
  // The temporary table of the marks (in memory, gone with the browser).
  const Ref<ICompanyFile>& Selection() const { return FSelect; }

  void RecordShowClick();
  void RecordEditClick();
  void RecordAddClick();
  void RecordDeleteClick();
  void CopyClick();
  void PasteClick();
  // The setting of the business register's address.
  void AresAddressClick();
  QAction* ShowAction() const { return FShowAction; }
  QAction* EditAction() const { return FEditAction; }
  QAction* AddAction() const { return FAddAction; }
  QAction* DeleteAction() const { return FDeleteAction; }
  QAction* CopyAction() const { return FCopyAction; }
  QAction* PasteAction() const { return FPasteAction; }
  QAction* AresAction() const { return FAresAction; }
  const Ref<ICompanyFile>& File() const { return FFile; }
  TWizardFields Columns(bool ForSelect) const;

protected:
  // The list's values are the company file's, passed on as they are.
  bool StoredProcedureOwnFields() const override { return typeid(*this) == typeid(TBrwCompanyFile); }
  bool StoredProcedurePassesOn() const override { return typeid(*this) == typeid(TBrwCompanyFile); }
  // The dialogs, replaced in tests.
  virtual bool EditCompany(TMaskActionType Action, TCompanyRec& Rec, bool* Repair);
  virtual bool ConfirmDelete(const TCompanyRec& Rec, bool& Repair, std::uint32_t& ReplaceId);
  virtual bool Ask(const std::string& Question);
  // Where replacements of company numbers are recorded: the code-book manager's database.
  virtual std::string CodeChangeDatabase();
  // The question before an existing file of changes is used: false cancels, else Overwrite tells
  // "Přepsat?" from "Přidat?".
  virtual bool AskOverwrite(const std::string& Name, int Changes, bool& Overwrite);
  // Records that references to OldId now go to NewId (asks for the file of changes the first
  // time); false when nothing was recorded.
  bool RecordReplacement(std::uint32_t OldId, std::uint32_t NewId, const std::string& Name);
  void UpdateActions() override;

private:
  bool ReadSelected(TCompanyRec& Rec);
  void RecordError(const std::string& What, const std::string& Name);
  void Reread(const TCompanyRec& Rec);
  bool CanEdit();
  TSite FSite;
  TAppCompanyRec FBook;
  bool FEditable = false;
  Ref<ICompanyFile> FFile;
  Ref<ICompanyFile> FSelect;
  bool OpenSelection();
  QAction* FShowAction = nullptr;
  QAction* FEditAction = nullptr;
  QAction* FAddAction = nullptr;
  QAction* FDeleteAction = nullptr;
  QAction* FCopyAction = nullptr;
  QAction* FPasteAction = nullptr;
  QAction* FAresAction = nullptr;
  // The file of code changes: asked for once in the browser's life (Refused: cancelled).
  Ref<class ICodeChanges> FChanges;
  bool FChangesPrepared = false;
};

}  // namespace korvi
