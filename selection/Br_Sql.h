#pragma once
// TbrwSql ("Sql sestava"): the list of an SQL query's rows (the temporary table the layer's runner
// fills). Coded columns show their words by the column setup. When the rows are map objects
// (Kind, Level, Specif, Number after the row number), the user ticks rows and the objects of the
// ticked rows become the selection, new, added to or intersected with the current one.

#include <string>

#include "base/T_Wizard.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "selection/R_FoundSet.h"

namespace korvi {

// The statement that puts each object of the ticked rows once into the selection's table.
std::string SqlSelectInsertStatement(const std::string& SelectTable, const std::string& TickedTable);
// "Vybráno 1 234 objektů. Ustavit je jako nový výběr?"
std::string SqlSelectQuestion(int Count);

// The objects of the ticked rows (a table of the active file's database) as a new selection of the
// active file, combined as Operation says; none when the selection cannot be made. Error holds the
// statement's failure ("Chyba při vykonavání sql dotazu" is shown for it).
Ref<ISelectFile> SqlSelectFoundSet(const TSelectSite& Site, const std::string& TickedTable, TSetOperation Operation,
                                   std::string& Error);

class TbrwSql : public TbrwMulti {
public:
  explicit TbrwSql(QWidget* Owner = nullptr);

  static void Execute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& BrowserCaption);
  // True when the user confirmed the browser (whatever the answer to the question after it).
  static bool MultiSelect(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                          const std::string& BrowserName, const std::string& BrowserCaption, const TSelectSite& Site);

  const TSetOperationRadios& Radios() const { return FRadios; }
  QGroupBox* SelectPanel() const { return FRadios.Panel; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  TSetOperationRadios FRadios;
};

}  // namespace korvi
