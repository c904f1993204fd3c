#pragma once
// The street laps of the street network ("StreetNet_Lap"): the stretches of the network between two
// crossings, keyed by those crossings, with their street, classification, place in a road lap,
// stationing, providers and owners, lengths and heights, and history. The documents of a lap are
// linked to its object identifier in "StreetNet_Doc" of the same database.

#include <cstdint>
#include <string>

#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/T_StreetNet.h"
#include "objects/R_StreetLap.h"

namespace korvi {

extern const TjivFields StreetLapFields;
extern const TjivIndices StreetLapIndices;

class IStreetLapFile : public virtual IjivFile {
public:
  virtual bool ReadStreetlap(const TStreetLap& Streetlap, TStreetLapRec& Rec) = 0;
  virtual bool StreetLapExist(const TStreetLap& aStreetlap) = 0;
  // The laps of a street by their crossings; none for street 0.
  virtual TStreetLapsInfo Streetlaps(std::int32_t StreetNumber) = 0;
  // The laps of a road lap by their order in it; none for the empty road lap.
  virtual TStreetLapsInfo RoadLapLaps(const TRoadLap& RoadLap) = 0;
  // The laps that start at the crossing, then those that end there.
  virtual TStreetLapsInfo CrossingShoulder(std::int32_t CrossNumber) = 0;
  virtual std::uint16_t CrossingShoulderCount(std::int32_t CrossNumber) = 0;
  // Modifies the lap of that key or adds it; with SetHistory stamped by the server's time and the
  // active user (a new lap's creation too).
  virtual bool WriteStreetlap(const TStreetLapRec& Rec, bool SetHistory) = 0;
  virtual bool AddStreetlap(const TStreetLapRec& Rec, bool SetHistory) = 0;
  virtual bool DeleteStreetlap(const TStreetLap& Streetlap) = 0;
  virtual bool AnyRecord() = 0;
};

class TStreetLapFile : public TJivFile, public virtual IStreetLapFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  // In the database manager's default session, without creating the table.
  static Ref<IStreetLapFile> Attach(const std::string& Database, const std::string& Table);
  static Ref<IStreetLapFile> Open(const std::string& Database, const std::string& Table, TJivError& Error);
  // In the named session; Owner and AppName go into the table info, the options are the caller's
  // and restructuring.
  static Ref<IStreetLapFile> Open(const std::string& Session, const std::string& Database, const std::string& Table,
                                  std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                                  TJivError& Error);

  bool ReadStreetlap(const TStreetLap& Streetlap, TStreetLapRec& Rec) override;
  bool StreetLapExist(const TStreetLap& aStreetlap) override;
  TStreetLapsInfo Streetlaps(std::int32_t StreetNumber) override;
  TStreetLapsInfo RoadLapLaps(const TRoadLap& RoadLap) override;
  TStreetLapsInfo CrossingShoulder(std::int32_t CrossNumber) override;
  std::uint16_t CrossingShoulderCount(std::int32_t CrossNumber) override;
  bool WriteStreetlap(const TStreetLapRec& Rec, bool SetHistory) override;
  bool AddStreetlap(const TStreetLapRec& Rec, bool SetHistory) override;
  bool DeleteStreetlap(const TStreetLap& Streetlap) override;
  bool AnyRecord() override;
  void Close() override;

  // The document-link table, none when it could not be attached.
  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  void SetDocFile(const Ref<TDocumentLinkFile>& Value) { FDocFile = Value; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  bool StoredProcedureFields(std::vector<std::string>& Names) const override;

private:
  TStreetLapsInfo ReadRange(const char* Index, const void* From, const void* To, int FieldCount);
  std::uint16_t RangeCount(const char* Index, const void* From, const void* To, int FieldCount);
  Ref<TDocumentLinkFile> FDocFile;
};

}  // namespace korvi
