#pragma once
// The maintenance areas of a graphic file (its table name followed by "_UDR"): named, numbered
// groups of surfaces (area objects of level 210 whose Specif is the area's Id) maintained together
// by one firm. The area's operations lie in "_UDR_OP" beside it, its documents are links of the
// key (0, 0, 0, Id) in "_UDR_DC". Every change is one step of the change archive.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "economics/S_WCEFirmFile.h"

namespace korvi {

class IMapObject;
class IStream;

inline constexpr std::uint16_t UdrzbaSurfaceLevel = 210;
inline constexpr const char* UdrzbaSuffix = "_UDR";

struct TUdrzbaRec {
  std::int32_t Id = 0;
  std::string Nazev;
  std::int32_t Firm = 0;
  std::string Comment;
  THistoryRec History;
  // The look of the area's surfaces: a style set whose style "210\3" they take; may be none.
  Ref<IStream> Atributy;
};

extern const TjivFields UdrzbaFields;
extern const TjivIndices UdrzbaIndices;

class IUdrzbaFile : public virtual IjivFile {
public:
  virtual bool ReadRec(std::int32_t aId, TUdrzbaRec& aRec, bool WithBlobs) = 0;
  virtual bool AddRec(const TUdrzbaRec& Rec) = 0;
  // Updates the area of Rec.Id or adds it when there is none; aUseArchiv records the change,
  // aUseMemoryBeginEnd in a step of its own, else in the step the caller holds open.
  virtual bool WriteRec(const TUdrzbaRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) = 0;
  // Updates only an existing area; the update stamps only with aUpdateHistory.
  virtual bool ModifyRec(const TUdrzbaRec& Rec, bool aUpdateHistory, bool aUseArchiv, bool aUseMemoryBeginEnd) = 0;
  // Deletes the area with its operations and its documents' links, in one archive step.
  virtual bool DeleteRec(const TUdrzbaRec& Rec) = 0;
  virtual std::string GetNazev(std::int32_t aId) = 0;
  // Gives a surface of level 210 the look of its area; false for another level, no object or no
  // such area.
  virtual bool GetObject(std::int32_t aId, std::uint16_t aLevel, const Ref<IMapObject>& aObj) = 0;
  virtual void OpenFirm() = 0;
  virtual std::string GetNameFirm(std::int32_t Firm) = 0;
  virtual bool ExistId(std::int32_t aId) = 0;
  // Without regard to letter case.
  virtual bool ExistNazev(const std::string& aNazev) = 0;
  // The highest number plus 1; 1 for an empty table, 0 when the highest is the largest there is.
  virtual std::int32_t LastNewId() = 0;
  virtual bool UniqueId(std::int32_t& oId, std::string& LogText) = 0;
  virtual std::int32_t FirstFreeId(std::int32_t StartId) = 0;
  virtual bool ClearDb() = 0;
  // Every area in the order of its number.
  virtual std::vector<TUdrzbaRec> Areas(bool WithBlobs) = 0;
};

class TUdrzbaFile : public TJivFile, public virtual IUdrzbaFile {
public:
  using TJivFile::TJivFile;
  // The area table of the vector layer's work file.
  static Ref<IUdrzbaFile> Open(TjivTableOpenOptions OpenOptions, TJivError& Error);
  // The area table of the graphic file TableName of the work database.
  static Ref<IUdrzbaFile> Open(TjivTableOpenOptions OpenOptions, const std::string& TableName,
                               const std::string& Password, TJivError& Error);
  // The table TableName as it stands (no suffix added).
  static Ref<IUdrzbaFile> Open(TjivTableOpenOptions OpenOptions, const TjivTableInfo& TableInfo,
                               const std::string& Session, const std::string& Database, const std::string& TableName,
                               const std::string& Password, TJivError& Error);
  static TjivTableInfo TableInfo();

  bool ReadRec(std::int32_t aId, TUdrzbaRec& aRec, bool WithBlobs) override;
  bool AddRec(const TUdrzbaRec& Rec) override;
  bool WriteRec(const TUdrzbaRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) override;
  bool ModifyRec(const TUdrzbaRec& Rec, bool aUpdateHistory, bool aUseArchiv, bool aUseMemoryBeginEnd) override;
  bool DeleteRec(const TUdrzbaRec& Rec) override;
  std::string GetNazev(std::int32_t aId) override;
  bool GetObject(std::int32_t aId, std::uint16_t aLevel, const Ref<IMapObject>& aObj) override;
  void OpenFirm() override;
  std::string GetNameFirm(std::int32_t Firm) override;
  bool ExistId(std::int32_t aId) override;
  bool ExistNazev(const std::string& aNazev) override;
  std::int32_t LastNewId() override;
  bool UniqueId(std::int32_t& oId, std::string& LogText) override;
  std::int32_t FirstFreeId(std::int32_t StartId) override;
  bool ClearDb() override;
  std::vector<TUdrzbaRec> Areas(bool WithBlobs) override;

  // The graphic table name of an area table: its name without the final "_UDR" (any case); the
  // name as it stands when it has no such end.
  static std::string GrfTableNameOf(const std::string& AreaTableName);

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  // The firm register opened for the firms' names closes with the area table.
  void BeforeClose() override;

private:
  bool Modify(const TUdrzbaRec& Rec, bool Stamp, bool aUseArchiv, bool aUseMemoryBeginEnd, bool& Found);
  Ref<IWCEFirmFile> DBFirm;
};

}  // namespace korvi
