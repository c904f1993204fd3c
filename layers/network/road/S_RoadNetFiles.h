#pragma once
// The attribute tables of the road network: roads ("RoadNet_Roa"), road laps ("RoadNet_Lap", keyed
// by their two junctions) and junctions ("RoadNet_Jun"), each with its history and the documents
// linked in "RoadNet_Doc" of the same database (a lap or junction by its object identifier, a road
// by the identifier its number packs into).

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Xml.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/road/T_LayerRdn.h"

namespace korvi {

extern const TjivFields RoadFields;
extern const TjivIndices RoadIndices;
extern const TjivFields RoadLapFields;
extern const TjivIndices RoadLapIndices;
extern const TjivFields JunctionFields;
extern const TjivIndices JunctionIndices;

class IRoadLapFile : public virtual IjivFile {
public:
  virtual bool ReadRoadLap(const TGrfIdt& Idt, TRoadLapRec& Rec) = 0;
  virtual bool ReadRoadLap(const TRoadLap& RoadLap, TRoadLapRec& Rec) = 0;
  // The laps of a road by their order in it, then by their junctions; none for an empty number.
  virtual TRoadLapsInfo RoadLaps(const std::string& RoadNumber) = 0;
  // The laps that leave the junction, then those that end there; none for junction 0.
  virtual TRoadLapsInfo JunctionShoulder(std::int32_t JunctionNumber) = 0;
  // Modifies the lap of that key or adds it; with SetHistory stamped by the server's time and the
  // active user (a new lap's creation too).
  virtual bool WriteRoadLap(const TRoadLapRec& Rec, bool SetHistory) = 0;
  virtual bool AddRoadLap(const TRoadLapRec& Rec, bool SetHistory) = 0;
  virtual bool DeleteRoadLap(const TRoadLap& RoadLap) = 0;
};

class IJunctionFile : public virtual IjivFile {
public:
  virtual bool ReadJunction(std::int32_t JunctionNumber, TJunctionRec& Rec) = 0;
  virtual bool WriteJunction(const TJunctionRec& Rec, bool SetHistory) = 0;
  virtual bool AddJunction(const TJunctionRec& Rec, bool SetHistory) = 0;
  virtual bool DeleteJunction(std::int32_t JunctionNumber) = 0;
};

class IRoadFile : public virtual IjivFile {
public:
  virtual bool ReadRoad(const std::string& RoadNumber, TRoadRec& Rec) = 0;
  virtual bool WriteRoad(const TRoadRec& Rec, bool SetHistory) = 0;
  virtual bool AddRoad(const TRoadRec& Rec, bool SetHistory) = 0;
  virtual bool DeleteRoad(const std::string& RoadNumber) = 0;
  // The roads whose number starts with (mmStartsWith) or contains (mmContains, without regard to
  // case) the pattern, all for an empty one, in number order: one child KeyName of Node each, with
  // the value "name" = the road number.
  virtual void FindNames(const std::string& Pattern, TMatchMode FindMode, const std::string& KeyName,
                         const Ref<IXmlNode>& Node) = 0;
};

// The document root "road-list" with one "road" per road FindNames selects.
Ref<IXmlDocument> RoadNamesDocument(IRoadFile* Roads, const std::string& Pattern, TMatchMode FindMode);

class TRoadLapFile : public TJivFile, public virtual IRoadLapFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  // In the database manager's default session, without creating the table.
  static Ref<IRoadLapFile> Attach(const std::string& Database, const std::string& Table);
  static Ref<IRoadLapFile> Open(const std::string& Database, const std::string& Table, TJivError& Error);
  // In the named session; Owner and AppName go into the table info, the options are the caller's
  // and restructuring.
  static Ref<IRoadLapFile> Open(const std::string& Session, const std::string& Database, const std::string& Table,
                                std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                                TJivError& Error);

  bool ReadRoadLap(const TGrfIdt& Idt, TRoadLapRec& Rec) override;
  bool ReadRoadLap(const TRoadLap& RoadLap, TRoadLapRec& Rec) override;
  TRoadLapsInfo RoadLaps(const std::string& RoadNumber) override;
  TRoadLapsInfo JunctionShoulder(std::int32_t JunctionNumber) override;
  bool WriteRoadLap(const TRoadLapRec& Rec, bool SetHistory) override;
  bool AddRoadLap(const TRoadLapRec& Rec, bool SetHistory) override;
  bool DeleteRoadLap(const TRoadLap& RoadLap) override;
  void Close() override;

  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  void SetDocFile(const Ref<TDocumentLinkFile>& Value) { FDocFile = Value; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  // A table of the generation whose "Length" was the map length and "LengthStan" the length: the
  // restructuring maps a column of the same name first, so "Length" would take the map length and
  // the length be lost. The lengths are read before and written back after.
  bool BeforeRestructure(const std::string& SessionName, const std::string& DatabaseName,
                         const std::string& TableName, const std::string& Password, TVersion Version) override;
  void AfterRestructure(Ref<IjivTable>& Table) override;

private:
  struct TOlderLength {
    TRoadLap RoadLap;
    double Length = 0;
  };
  TRoadLapsInfo ReadRange(const char* Index, const void* From, const void* To, int FieldCount);
  Ref<TDocumentLinkFile> FDocFile;
  std::vector<TOlderLength> FOlderLengths;
};

class TJunctionFile : public TJivFile, public virtual IJunctionFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  static Ref<IJunctionFile> Attach(const std::string& Database, const std::string& Table);
  static Ref<IJunctionFile> Open(const std::string& Database, const std::string& Table, TJivError& Error);
  static Ref<IJunctionFile> Open(const std::string& Session, const std::string& Database, const std::string& Table,
                                 std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                                 TJivError& Error);

  bool ReadJunction(std::int32_t JunctionNumber, TJunctionRec& Rec) override;
  bool WriteJunction(const TJunctionRec& Rec, bool SetHistory) override;
  bool AddJunction(const TJunctionRec& Rec, bool SetHistory) override;
  bool DeleteJunction(std::int32_t JunctionNumber) override;
  void Close() override;

  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  void SetDocFile(const Ref<TDocumentLinkFile>& Value) { FDocFile = Value; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  Ref<TDocumentLinkFile> FDocFile;
};

class TRoadFile : public TJivFile, public virtual IRoadFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  static Ref<IRoadFile> Attach(const std::string& Database, const std::string& Table);
  static Ref<IRoadFile> Open(const std::string& Database, const std::string& Table, TJivError& Error);
  static Ref<IRoadFile> Open(const std::string& Session, const std::string& Database, const std::string& Table,
                             std::uint32_t Owner, const std::string& AppName, TjivTableOpenOptions OpenOptions,
                             TJivError& Error);
  // A new in-memory road table of the same definition, named uniquely from "<" + TablePrefix and
  // ">"; it disappears when closed.
  static Ref<IRoadFile> OpenTemp(const std::string& Database, const std::string& TablePrefix, TJivError& Error);

  bool ReadRoad(const std::string& RoadNumber, TRoadRec& Rec) override;
  bool WriteRoad(const TRoadRec& Rec, bool SetHistory) override;
  bool AddRoad(const TRoadRec& Rec, bool SetHistory) override;
  bool DeleteRoad(const std::string& RoadNumber) override;
  void FindNames(const std::string& Pattern, TMatchMode FindMode, const std::string& KeyName,
                 const Ref<IXmlNode>& Node) override;
  void Close() override;

  const Ref<TDocumentLinkFile>& DocFile() const { return FDocFile; }
  void SetDocFile(const Ref<TDocumentLinkFile>& Value) { FDocFile = Value; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  Ref<TDocumentLinkFile> FDocFile;
};

}  // namespace korvi
