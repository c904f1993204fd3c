#pragma once
// TSelectInternalDbDlg: selects the objects of the work file whose records in the application's
// internal databases (one attribute table per level beside the graphic table) meet a filter.
// It is the filter wizard over the union of those tables' fields; the filter runs against every
// such table and the keys of the matching records go into the found set.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/Ed_FilterWizard.h"
#include "selection/R_FoundSet.h"

namespace korvi {

// The fields offered: every stored field of the accepted databases whose wizard description is
// not hidden for good, once by name, its caption ending in the levels that hold it: "(5,7)".
void CollectInternalDbFields(const TGrfAppDatabaseRecs& Databases, const std::function<bool(std::uint16_t)>& Accepted,
                             TjivFields& Fields, TWizardFields& Wizards);

// A hand-typed filter must be one condition for the engine's parser (no second statement, no
// closing of the statement around it). Error holds the parser's text when it is not.
bool IsOneSqlCondition(const std::string& Condition, std::string& Error);

// The statement that inserts the keys of one internal database's matching records.
std::string InternalDbInsertStatement(const std::string& FoundTable, const std::string& DbTable,
                                      const std::string& Condition);

// Runs the filter over every accepted internal database of the work file into Found. UsedFields
// (the fields the wizard's conditions name) skip a database lacking one of them unless the text
// was typed by hand. Failures of single databases go to Warnings; false when the filter itself
// was refused.
bool SelectByInternalDb(const TSelectSite& Site, const Ref<ISelectFile>& Found, const std::string& FilterText,
                        bool Typed, const std::vector<std::string>& UsedFields,
                        const std::function<bool(std::uint16_t)>& Accepted, std::vector<std::string>& Warnings);

class TSelectInternalDbDlg : public TFilterWizardDlg {
  Q_OBJECT
public:
  TSelectInternalDbDlg(QWidget* Owner, TSelectSite Site, std::vector<std::uint16_t> RequiredLevels = {});

  static void Execute(const TSelectSite& Site, const std::vector<std::uint16_t>& RequiredLevels = {});

  virtual bool LevelAccepted(std::uint16_t Level);
  virtual bool FieldAccepted(std::uint16_t Level, const TjivField& Field) { return true; }
  void UpdateCaption() override;
  void OkBtnClick() override;

  const TSetOperationRadios& Radios() const { return FRadios; }
  // The fields the wizard's checked conditions name.
  std::vector<std::string> UsedFields() const;

private:
  bool Accepted(std::uint16_t Level);
  TSelectSite FSite;
  std::vector<std::uint16_t> FRequiredLevels;
  TSetOperationRadios FRadios;
  TjivFields FOffered;
};

}  // namespace korvi
