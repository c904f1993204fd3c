#pragma once
// TBrwCodeFile: the browser of one code list. It opens the code-list table by kind, database and
// table, lists only the codes of its list (a named filter on the data source for the time of the
// run), keeps its settings per table and list, and when the list is editable shows, adds, edits
// and deletes codes with change-archive steps. Browsing, picking one code and picking several
// (marks kept in a temporary table of the same structure) are its class-level operations.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/S_CodeFile.h"

namespace korvi {

enum TCodeRecordMode { crmShow, crmEdit, crmAdd };

class TBrwCodeFile : public TbrwMulti {
public:
  explicit TBrwCodeFile(QWidget* Owner = nullptr);
  ~TBrwCodeFile() override;

  template <class T = TBrwCodeFile>
  static void Execute(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                      const std::string& aCodeName, const std::string& aCodeCaption, bool aEditable) {
    T dlg(MainForm());
    dlg.RunExecute(aFileType, aDatabaseName, aTableName, aCodeName, aCodeCaption, aEditable, false);
  }
  template <class T = TBrwCodeFile>
  static bool Select(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                     const std::string& aCodeName, std::int32_t& aNumber) {
    T dlg(MainForm());
    return dlg.RunSelect(aFileType, aDatabaseName, aTableName, aCodeName, &aNumber, nullptr);
  }
  template <class T = TBrwCodeFile>
  static bool Select(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                     const std::string& aCodeName, std::string& aName) {
    T dlg(MainForm());
    return dlg.RunSelect(aFileType, aDatabaseName, aTableName, aCodeName, nullptr, &aName);
  }
  template <class T = TBrwCodeFile>
  static void MultiExecute(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                           const std::string& aCodeName, const std::string& aCodeCaption, bool aEditable) {
    T dlg(MainForm());
    dlg.RunExecute(aFileType, aDatabaseName, aTableName, aCodeName, aCodeCaption, aEditable, true);
  }
  // The given codes start marked; true with the marked codes (in number order) when confirmed
  // with at least one. Otherwise the numbers stay as they were.
  template <class T = TBrwCodeFile>
  static bool MultiSelect(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                          const std::string& aCodeName, std::vector<std::int32_t>& aNumbers) {
    T dlg(MainForm());
    TCodeFileRecs recs;
    for (std::int32_t n : aNumbers) recs.push_back({aCodeName, std::string(), n, std::string()});
    if (!dlg.RunMultiSelect(aFileType, aDatabaseName, aTableName, aCodeName, recs)) return false;
    aNumbers.clear();
    for (const TCodeFileRec& r : recs) aNumbers.push_back(r.Number);
    return true;
  }
  // The records of other lists are not preselected; an unconfirmed or empty choice empties aRecs.
  template <class T = TBrwCodeFile>
  static bool MultiSelect(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                          const std::string& aCodeName, TCodeFileRecs& aRecs) {
    T dlg(MainForm());
    TCodeFileRecs recs;
    for (const TCodeFileRec& r : aRecs)
      if (r.CodeName == aCodeName) recs.push_back(r);
    const bool ok = dlg.RunMultiSelect(aFileType, aDatabaseName, aTableName, aCodeName, recs);
    aRecs = ok ? recs : TCodeFileRecs();
    return ok;
  }

  void RecordShowClick();
  void RecordEditClick();
  void RecordAddClick();
  void RecordDeleteClick();
  QAction* RecordShowAction() const { return FShowAction; }
  QAction* RecordEditAction() const { return FEditAction; }
  QAction* RecordAddAction() const { return FAddAction; }
  QAction* RecordDeleteAction() const { return FDeleteAction; }
  const Ref<ICodeFile>& CodeFile() const { return FCodeFile; }

protected:
  // The record dialog: true with the entered name (and number when adding) in Rec.
  virtual bool EditRecord(TCodeRecordMode Mode, TCodeFileRec& Rec);
  // The dialog's form alone: true when confirmed (the checks are EditRecord's).
  virtual bool RecordDialog(TCodeRecordMode Mode, TCodeFileRec& Rec);
  // The question before a code is deleted: true for yes.
  virtual bool ConfirmDelete(const TCodeFileRec& Rec);
  void UpdateActions() override;

  void RunExecute(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                  const std::string& aCodeName, const std::string& aCodeCaption, bool aEditable, bool aMulti);
  bool RunSelect(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                 const std::string& aCodeName, std::int32_t* aNumber, std::string* aName);
  bool RunMultiSelect(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                      const std::string& aCodeName, TCodeFileRecs& Recs);

  Ref<ICodeFile> FCodeFile;
  Ref<ICodeFile> FSelectCodeFile;
  bool FEditable = false;
  std::string FCodeName, FCodeCaption, FDatabaseName, FTableName;

private:
  bool OpenCodeFile(TjivFileType aFileType, const std::string& aDatabaseName, const std::string& aTableName,
                    const std::string& aCodeName, bool CanCreate);
  bool OpenSelection(TjivFileType aFileType);
  TWizardFields CodeWizards() const;
  std::string BrowserName() const { return FTableName + "\\" + FCodeName; }
  // Runs Body with the list's filter on both sources and removes it afterwards.
  template <class F>
  auto Limited(const Ref<IjivDataSource>& List, const Ref<IjivDataSource>& Selection, F Body);
  bool ReadSelected(TCodeFileRec& Rec);
  void ArchiveStep(const std::string& Caption, const TCodeFileRec* NewRec, const TCodeFileRec* OldRec);
  void RecordError(const std::string& What, std::int32_t Number);

  QAction* FShowAction = nullptr;
  QAction* FEditAction = nullptr;
  QAction* FAddAction = nullptr;
  QAction* FDeleteAction = nullptr;
};

}  // namespace korvi
