#pragma once
// The streets of the street network ("StreetNet_Str"): number, name (unique without regard to
// case), date of origin and comment, with history. Their documents are linked to the identifier
// (2, 2, 0, street number) in "StreetNet_Doc" of the same database.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/T_StreetNet.h"
#include "base/T_Xml.h"

namespace korvi {

struct TStreetRec {
  std::int32_t StreetNumber = 0;
  std::string Name;  // at most 64 characters
  TDateTime RiseDate = 0;
  std::string Comment;
  THistoryRec History;
};

TGrfIdt StreetDocIdt(std::int32_t StreetNumber);

extern const TjivFields StreetFields;
extern const TjivIndices StreetIndices;

class IStreetFile : public virtual IjivFile {
public:
  virtual bool ReadStreet(std::int32_t StreetNumber, TStreetRec& Rec) = 0;
  // The record without its comment, a long text read apart from the record: for the name.
  virtual bool ReadStreetHead(std::int32_t StreetNumber, TStreetRec& Rec) = 0;
  // The number of the street of that name, 0 when there is none.
  virtual std::int32_t FindNumber(const std::string& Name) = 0;
  virtual bool WriteStreet(const TStreetRec& Rec, bool SetHistory) = 0;
  virtual bool AddStreet(const TStreetRec& Rec, bool SetHistory) = 0;
  virtual bool DeleteStreet(std::int32_t StreetNumber) = 0;
  // aStreetNumber is left as it was when no street has that name.
  virtual bool SearchStreetNumber(const std::string& aStreetName, std::int32_t& aStreetNumber) = 0;
  // The streets whose name starts with or contains Pattern (all for an empty one) in name order:
  // "number=name" lines with WithNumbers, else names; IgnoreNegativeness skips numbers 0 and below.
  virtual void FindNames(const std::string& Pattern, TMatchMode FindMode, std::vector<std::string>& Names,
                         bool WithNumbers, bool IgnoreNegativeness) = 0;
  // The same streets as children KeyName of Node, each with the children "id" and "name".
  virtual void FindNames(const std::string& Pattern, TMatchMode FindMode, const Ref<IXmlNode>& Node,
                         const std::string& KeyName, bool IgnoreNegativeness) = 0;
  virtual bool AnyRecord() = 0;
};

class TStreetFile : public TJivFile, public virtual IStreetFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  static Ref<IStreetFile> Attach(const std::string& Database, const std::string& Table);
  static Ref<IStreetFile> Open(const std::string& Database, const std::string& Table, TJivError& Error);
  static Ref<IStreetFile> Open(const std::string& Session, const std::string& Database, const std::string& Table,
                               std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                               TJivError& Error);

  bool ReadStreet(std::int32_t StreetNumber, TStreetRec& Rec) override;
  bool ReadStreetHead(std::int32_t StreetNumber, TStreetRec& Rec) override;
  std::int32_t FindNumber(const std::string& Name) override;
  bool WriteStreet(const TStreetRec& Rec, bool SetHistory) override;
  bool AddStreet(const TStreetRec& Rec, bool SetHistory) override;
  bool DeleteStreet(std::int32_t StreetNumber) override;
  bool SearchStreetNumber(const std::string& aStreetName, std::int32_t& aStreetNumber) override;
  void FindNames(const std::string& Pattern, TMatchMode FindMode, std::vector<std::string>& Names, bool WithNumbers,
                 bool IgnoreNegativeness) override;
  void FindNames(const std::string& Pattern, TMatchMode FindMode, const Ref<IXmlNode>& Node,
                 const std::string& KeyName, bool IgnoreNegativeness) override;
  bool AnyRecord() override;
  void Close() override;

  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  void SetDocFile(const Ref<TDocumentLinkFile>& Value) { FDocFile = Value; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  // Every street the pattern selects, in name order, with its number and name.
  void ForNames(const std::string& Pattern, TMatchMode FindMode, bool IgnoreNegativeness,
                const std::function<void(std::int32_t, const std::string&)>& Proc);
  Ref<TDocumentLinkFile> FDocFile;
};

}  // namespace korvi
