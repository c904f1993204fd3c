#pragma once
// The table "PelmoInfo" of the documentation archive: which document stores of the archive's
// database may be used by which application. One row per store and application; a store shared
// by several applications has a row for each.

#include <string>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

struct TPelmoInfoFileRec {
  std::string TableName;
  std::string ApplicationName;
};

extern const TjivFields PelmoInfoFields;
extern const TjivIndices PelmoInfoIndices;
// Both fields as visible columns of the list browsers and the filter wizard, with default settings.
extern const TWizardFields PelmoInfoWizardFields;

class IPelmoInfoFile : public virtual IjivFile {
public:
  virtual bool Exists(const std::string& TableName, const std::string& ApplicationName) = 0;
  // Inserts the row; false when it exists (the primary index is unique) or cannot be written.
  virtual bool Write(const std::string& TableName, const std::string& ApplicationName) = 0;
  virtual bool Delete(const std::string& TableName, const std::string& ApplicationName) = 0;
  // The stores offered to an application, by store name.
  virtual std::vector<std::string> Tables(const std::string& ApplicationName) = 0;
  // The applications a store is offered to, by application name.
  virtual std::vector<std::string> GetApplications(const std::string& TableName) = 0;
  // The store is offered to exactly the applications of Value.
  virtual void SetApplications(const std::string& TableName, const std::vector<std::string>& Value) = 0;
  // Clear (of the table base) removes every row, without change-archive records.
};

class TPelmoInfoFile : public TJivFile, public virtual IPelmoInfoFile {
public:
  using TJivFile::TJivFile;

  // Nothing, with Error set, when the table cannot be opened (or created with CanCreate).
  static Ref<IPelmoInfoFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                                  const std::string& TableName, bool CanCreate, TJivError& Error);

  bool Exists(const std::string& TableName, const std::string& ApplicationName) override;
  bool Write(const std::string& TableName, const std::string& ApplicationName) override;
  bool Delete(const std::string& TableName, const std::string& ApplicationName) override;
  std::vector<std::string> Tables(const std::string& ApplicationName) override;
  std::vector<std::string> GetApplications(const std::string& TableName) override;
  void SetApplications(const std::string& TableName, const std::vector<std::string>& Value) override;

private:
  // The rows whose first key field (of Index) is Value.
  std::vector<TPelmoInfoFileRec> ReadKey(const char* Index, const std::string& Value);
};

}  // namespace korvi
