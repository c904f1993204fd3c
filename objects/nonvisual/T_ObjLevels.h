#pragma once
// TObjLevels (kind 128): the names of a graphic file's level numbers, the groups the levels are
// arranged in and the application's level sections the file includes. A level name may be a
// path of components separated by "\": each proper prefix of the path is a group, which adding
// or renaming a level creates when no group of that name (ignoring case) exists yet.
//
// Levels and groups are kept in ascending order of their numbers (look-ups by number are binary
// searches). Payload (data version 3): the sections, the levels and the groups, each a 32-bit
// count and its items with wide texts; older data versions 0 to 2 are read and converted.
//
// INVLevels is the full interface; it extends the object model's contract IObjLevels
// (objects/I_ObjServices.h), through which the graphic objects ask for level names.

#include <vector>

#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_NVObject.h"

namespace korvi {

struct tGrfLevelRec {
  std::uint16_t Number = 0;
  std::string Name;
  friend bool operator==(const tGrfLevelRec&, const tGrfLevelRec&) = default;
};
using tGrfLevelRecs = std::vector<tGrfLevelRec>;
using TWordArray = std::vector<std::uint16_t>;

enum TGrfLevelSorting : std::uint8_t { lsNumber, lsName, lsGroupeNumber, lsGroupeName };

class INVLevels : public virtual INVObject, public virtual IObjLevels {
public:
  virtual std::uint8_t DynVersion() = 0;
  virtual int SectionCount() = 0;
  virtual std::string GetSection(int Index) = 0;
  virtual std::string GetLevelName(std::uint16_t Number) = 0;
  virtual void SetLevelName(std::uint16_t Number, const std::string& Name) = 0;
  virtual bool GetLevelExists(std::uint16_t Number) = 0;
  virtual tGrfLevelRec GetLevelRec(int Index) = 0;
  virtual int GetLevelIndex(std::uint16_t Number) = 0;
  virtual int LevelCount() = 0;
  virtual TWordArray AllLevels() = 0;
  virtual int GroupCount() = 0;
  virtual tGrfLevelRec GetGroupRec(int Index) = 0;
  virtual int GetGroupIndex(std::uint16_t Number) = 0;
  virtual int GetGroupFind(const std::string& Name) = 0;
  virtual bool GetGroupExists(std::uint16_t Number) = 0;
  virtual std::uint16_t GetGroupNumber(const std::string& Name) = 0;
  virtual bool SectionExists(const std::string& Name) = 0;
  virtual void SectionAdd(const std::string& Name) = 0;
  virtual void SectionDelete(const std::string& Name) = 0;
  virtual std::string GetLevelLongName(std::uint16_t Number, const std::string& ErrorName,
                                       const std::string& Separator, bool WithNumber) = 0;
  virtual std::string GetLevelShortName(std::uint16_t Number, const std::string& ErrorName, bool WithNumber) = 0;
  using IObjLevels::GetLevelShortName;
  virtual void ClearLevels() = 0;
  virtual bool AddLevel(std::uint16_t Number, const std::string& Name) = 0;
  virtual bool RemoveLevel(std::uint16_t Number) = 0;
  virtual std::uint16_t LevelFreeNumber() = 0;
  virtual TWordArray LevelOrder(TGrfLevelSorting Sorting) = 0;
  virtual std::uint16_t FindLevelName(const std::string& Name) = 0;
  virtual void ClearGroupes() = 0;
  virtual bool AddGroup(std::uint16_t Number, const std::string& Name) = 0;
  virtual bool RemoveGroup(std::uint16_t Number) = 0;
  virtual std::uint16_t GroupFreeNumber() = 0;
};

class TObjLevels : public TNVObject, public virtual INVLevels {
public:
  TObjLevels() { Clear(); }

  std::string ClassName() override { return "TObjLevels"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;

  std::uint8_t DynVersion() override { return FDynVersion; }
  int SectionCount() override { return static_cast<int>(FSections.size()); }
  std::string GetSection(int Index) override { return FSections.at(static_cast<std::size_t>(Index)); }
  std::string GetLevelName(std::uint16_t Number) override;
  void SetLevelName(std::uint16_t Number, const std::string& Name) override;
  bool GetLevelExists(std::uint16_t Number) override { return GetLevelIndex(Number) >= 0; }
  tGrfLevelRec GetLevelRec(int Index) override { return FLevels.at(static_cast<std::size_t>(Index)); }
  int GetLevelIndex(std::uint16_t Number) override { return IndexOf(FLevels, Number); }
  int LevelCount() override { return static_cast<int>(FLevels.size()); }
  TWordArray AllLevels() override;
  int GroupCount() override { return static_cast<int>(FGroups.size()); }
  tGrfLevelRec GetGroupRec(int Index) override { return FGroups.at(static_cast<std::size_t>(Index)); }
  int GetGroupIndex(std::uint16_t Number) override { return IndexOf(FGroups, Number); }
  int GetGroupFind(const std::string& Name) override;
  bool GetGroupExists(std::uint16_t Number) override { return GetGroupIndex(Number) >= 0; }
  std::uint16_t GetGroupNumber(const std::string& Name) override;
  bool SectionExists(const std::string& Name) override;
  void SectionAdd(const std::string& Name) override;
  void SectionDelete(const std::string& Name) override;
  std::string GetLevelLongName(std::uint16_t Number, const std::string& ErrorName, const std::string& Separator,
                               bool WithNumber) override;
  std::string GetLevelShortName(std::uint16_t Number, const std::string& ErrorName, bool WithNumber) override;
  std::string GetLevelShortName(std::uint16_t Level, const std::string& Default) override {
    return GetLevelShortName(Level, Default, false);
  }
  void ClearLevels() override { FLevels.clear(); }
  bool AddLevel(std::uint16_t Number, const std::string& Name) override;
  bool RemoveLevel(std::uint16_t Number) override;
  std::uint16_t LevelFreeNumber() override { return FreeNumber(FLevels); }
  TWordArray LevelOrder(TGrfLevelSorting Sorting) override;
  std::uint16_t FindLevelName(const std::string& Name) override;
  void ClearGroupes() override { FGroups.clear(); }
  bool AddGroup(std::uint16_t Number, const std::string& Name) override;
  bool RemoveGroup(std::uint16_t Number) override;
  std::uint16_t GroupFreeNumber() override { return FreeNumber(FGroups); }

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override { return !FSections.empty() || !FLevels.empty() || !FGroups.empty(); }
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjLevels()); }

private:
  static int IndexOf(const tGrfLevelRecs& Recs, std::uint16_t Number);
  // One more than the highest number (the list is sorted); 1 for an empty list. A list whose
  // highest number is 65535 has no number above it: that is refused, never wrapped to 0.
  std::uint16_t FreeNumber(const tGrfLevelRecs& Recs);
  static void InsertSorted(tGrfLevelRecs& Recs, tGrfLevelRec Rec);
  static void SortRecs(tGrfLevelRecs& Recs);
  void DeriveGroups(const std::string& Name);
  int CompareLevels(const tGrfLevelRec& A, const tGrfLevelRec& B, TGrfLevelSorting Sorting);

  std::uint8_t FDynVersion = 0;
  std::vector<std::string> FSections;
  tGrfLevelRecs FLevels;
  tGrfLevelRecs FGroups;
};

}  // namespace korvi
