#pragma once
// The decrees and approvals attached to a map object of the street network (a street lap): for
// each object (and, for decrees, each decree type) an ordered list of certificate identifiers.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

enum TDecreeType : std::uint8_t { dtCategory, dtClass };
using TDecreeTypes = TjivSet<TDecreeType, 2>;

struct TDecreeRec {
  TGrfIdt Idt;
  std::uint8_t DecreeType = dtCategory;
  std::int32_t Order = 0;
  std::uint32_t Id = 0;
};

struct TApprovalRec {
  TGrfIdt Idt;
  std::int32_t Order = 0;
  std::uint32_t Id = 0;
};

extern const TjivFields DecreeFields;
extern const TjivIndices DecreeIndices;
extern const TjivFields ApprovalFields;
extern const TjivIndices ApprovalIndices;

class IDecreeFile : public virtual IjivFile {
public:
  virtual bool RecordExists(const TGrfIdt& aIdt, TDecreeType aDecreeType) = 0;
  virtual bool RecordAdd(const TDecreeRec& Rec) = 0;
  // The certificate identifiers of the object's decrees of the type, by their order.
  virtual bool RecordsRead(const TGrfIdt& aIdt, TDecreeType aDecreeType, std::vector<std::uint32_t>& aIds) = 0;
  // Replaces them; the archive records the deletion and the addition.
  virtual bool RecordsWrite(const TGrfIdt& aIdt, TDecreeType aDecreeType, const std::vector<std::uint32_t>& aIds) = 0;
  virtual bool RecordsDelete(const TGrfIdt& aIdt, TDecreeType aDecreeType) = 0;
  // Takes the certificate out of every object's decree lists (each deletion archived); the
  // lists keep their order with a gap.
  virtual bool RecordsDeleteCertificate(std::uint32_t aId) = 0;
  // The decrees of the given types (both: the whole table).
  using IjivFile::Clear;
  virtual bool Clear(TDecreeTypes aDecreeTypes) = 0;
};

class IApprovalFile : public virtual IjivFile {
public:
  virtual bool RecordAdd(const TApprovalRec& Rec) = 0;
  virtual bool RecordsRead(const TGrfIdt& aIdt, std::vector<std::uint32_t>& aIds) = 0;
  virtual bool RecordsWrite(const TGrfIdt& aIdt, const std::vector<std::uint32_t>& aIds) = 0;
  virtual bool RecordsDelete(const TGrfIdt& aIdt) = 0;
  // Takes the certificate out of every object's approval list (each deletion archived).
  virtual bool RecordsDeleteCertificate(std::uint32_t aId) = 0;
};

class TDecreeFile : public TJivFile, public virtual IDecreeFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  // In the default session, created when missing.
  static Ref<IDecreeFile> Open(const std::string& aDatabaseName, const std::string& aTableName, TJivError& aError);
  static Ref<IDecreeFile> Open(const std::string& aSession, const std::string& aDatabaseName,
                               const std::string& aTableName, std::uint32_t Owner, const std::string& AppName,
                               TjivTableOpenOptions Options, TJivError& aError);

  bool RecordExists(const TGrfIdt& aIdt, TDecreeType aDecreeType) override;
  bool RecordAdd(const TDecreeRec& Rec) override;
  bool RecordsRead(const TGrfIdt& aIdt, TDecreeType aDecreeType, std::vector<std::uint32_t>& aIds) override;
  bool RecordsWrite(const TGrfIdt& aIdt, TDecreeType aDecreeType, const std::vector<std::uint32_t>& aIds) override;
  bool RecordsDelete(const TGrfIdt& aIdt, TDecreeType aDecreeType) override;
  bool RecordsDeleteCertificate(std::uint32_t aId) override;
  using TJivFile::Clear;
  bool Clear(TDecreeTypes aDecreeTypes) override;

  // The name of the copy an older table keeps while it is converted.
  static std::string ConversionCopyName(const std::string& TableName) { return TableName + "_Old"; }

protected:
  // A table older than 1.1 had no order: its decrees are taken out before the conversion (a copy
  // of the table stays until they are back) and put back numbered 0, 1, 2 ... per object and type
  // in their stored order, as all of them at 0 would break the unique key.
  bool BeforeRestructure(const std::string& SessionName, const std::string& DatabaseName,
                         const std::string& TableName, const std::string& Password, TVersion Version) override;
  void AfterRestructure(Ref<IjivTable>& Table) override;

private:
  std::vector<TDecreeRec> FConverted;
  std::string FCopySession, FCopyDatabase, FCopyName;
};

class TApprovalFile : public TJivFile, public virtual IApprovalFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  static Ref<IApprovalFile> Open(const std::string& aDatabaseName, const std::string& aTableName, TJivError& aError);
  static Ref<IApprovalFile> Open(const std::string& aSession, const std::string& aDatabaseName,
                                 const std::string& aTableName, std::uint32_t Owner, const std::string& AppName,
                                 TjivTableOpenOptions Options, TJivError& aError);

  bool RecordAdd(const TApprovalRec& Rec) override;
  bool RecordsRead(const TGrfIdt& aIdt, std::vector<std::uint32_t>& aIds) override;
  bool RecordsWrite(const TGrfIdt& aIdt, const std::vector<std::uint32_t>& aIds) override;
  bool RecordsDelete(const TGrfIdt& aIdt) override;
  bool RecordsDeleteCertificate(std::uint32_t aId) override;
};

}  // namespace korvi
