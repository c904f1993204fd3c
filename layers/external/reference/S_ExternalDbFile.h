#pragma once
// One external database table of a reference file (the rows the DGN import copied from the dBase
// tables its elements were linked to, keyed by the identity of their objects), opened read-only
// as a data source for browsing and searching. Its column descriptions show the key fields as the
// object's kind and level names, and a calculated selection column "SELECT" ("Výběr") is added
// after the stored fields.

#include <string>

#include "base/T_Common.h"
#include "mapview/I_MapServices.h"
#include "base/T_Wizard.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

class IExternalDbFile : public virtual IjivFile {
public:
  // One description per field of the opened table, the selection column last.
  virtual TWizardFields Wizards() = 0;
  virtual std::string GrfTableName() = 0;
  virtual std::string GrfPassword() = 0;
};

class TExternalDbFile : public TJivFile, public virtual IExternalDbFile {
public:
  using TJivFile::TJivFile;

  // The table aDbTableName of aDatabaseName (default session) whose rows belong to the objects of
  // the graphic table aGrfTableName of layer kind aLayerType; none with aError on failure.
  static Ref<IExternalDbFile> Open(TLayerType aLayerType, const std::string& aDatabaseName,
                                   const std::string& aDbTableName, const std::string& aDbPassword,
                                   const std::string& aGrfTableName, const std::string& aGrfPassword,
                                   TJivError& aError);

  TWizardFields Wizards() override { return FWizards; }
  std::string GrfTableName() override { return FGrfTableName; }
  std::string GrfPassword() override { return FGrfPassword; }

protected:
  // The key columns' display values: the kind's name, the level's short name.
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  void BuildWizards();

  TLayerType FLayerType = ltNone;
  std::string FGrfTableName;
  std::string FGrfPassword;
  TWizardFields FWizards;
};

}  // namespace korvi
