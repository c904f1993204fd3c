#pragma once
// The crossings of the street network ("StreetNet_Cro"): the nodes at which street laps start and
// end, real crossings or intermediate points, with their name, main and secondary street, place
// and history. Their documents are linked to the identifier (1, 3, 0, crossing number) in
// "StreetNet_Doc" of the same database, whatever object the record names.

#include <cstdint>
#include <string>

#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/T_StreetNet.h"

namespace korvi {

struct TCrossingRec {
  TGrfIdt Idt;  // the crossing's point object in the network drawing
  std::int32_t CrossingNumber = 0;
  std::string Name;  // at most 255 characters
  std::int32_t MainStreetNumber = 0, SecondStreetNumber = 0;
  std::uint8_t CrossingType = ctCrossing;
  std::int32_t Cadaster = 0, District = 0;
  std::string Comment;
  THistoryRec History;
};

// The identifier the documents of a crossing are linked to.
TGrfIdt CrossingDocIdt(std::int32_t CrossingNumber);

extern const TjivFields CrossingFields;
extern const TjivIndices CrossingIndices;

class ICrossingFile : public virtual IjivFile {
public:
  virtual bool ReadCrossing(std::int32_t CrossNumber, TCrossingRec& Rec) = 0;
  // The record without its comment, a long text read apart from the record: for the name and
  // the streets that meet there.
  virtual bool ReadCrossingHead(std::int32_t CrossNumber, TCrossingRec& Rec) = 0;
  // Modifies the crossing of that object identifier or adds it; with SetHistory stamped.
  virtual bool WriteCrossing(const TCrossingRec& Rec, bool SetHistory) = 0;
  virtual bool AddCrossing(const TCrossingRec& Rec, bool SetHistory) = 0;
  virtual bool DeleteCrossing(std::int32_t CrossNumber) = 0;
  // Leaves the primary index selected.
  virtual bool CrossingExist(std::int32_t aCrossNumber) = 0;
  virtual bool AnyRecord() = 0;
};

class TCrossingFile : public TJivFile, public virtual ICrossingFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  static Ref<ICrossingFile> Attach(const std::string& Database, const std::string& Table);
  static Ref<ICrossingFile> Open(const std::string& Database, const std::string& Table, TJivError& Error);
  static Ref<ICrossingFile> Open(const std::string& Session, const std::string& Database, const std::string& Table,
                                 std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                                 TJivError& Error);

  bool ReadCrossing(std::int32_t CrossNumber, TCrossingRec& Rec) override;
  bool ReadCrossingHead(std::int32_t CrossNumber, TCrossingRec& Rec) override;
  bool WriteCrossing(const TCrossingRec& Rec, bool SetHistory) override;
  bool AddCrossing(const TCrossingRec& Rec, bool SetHistory) override;
  bool DeleteCrossing(std::int32_t CrossNumber) override;
  bool CrossingExist(std::int32_t aCrossNumber) override;
  bool AnyRecord() override;

  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  void SetDocFile(const Ref<TDocumentLinkFile>& Value) { FDocFile = Value; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  Ref<TDocumentLinkFile> FDocFile;
};

}  // namespace korvi
