#pragma once
// The two tables of the change archive: actions (who, when, which file, what operation, how many
// objects and records, the area touched, where it came from) and the changed records of each
// action with the record before and after the change in their XML form.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

// The record buffers of the tables (the value forms of actions are in base/T_SharedRecords.h).
#pragma pack(push, 1)
struct TArchiveActBuf {
  std::int32_t GroupId;
  std::uint32_t OriginalServerId;
  std::uint32_t OriginalId;
  TjivRefSlot DeviceId;
  std::uint32_t User;
  TDateTime Lock;  // above 0 while the action is not finished
  TjivRefSlot GrfTableName;
  TjivRefSlot GroupName;
  TjivRefSlot ObjectName;
  std::int32_t Street;
  TDateTime UpdateTime;
  std::uint32_t RectY1, RectX1, RectY2, RectX2;
  std::int32_t GrfCount;
  std::int32_t DbCount;
};
// The action record of tables of version 2.4 (no device and no lock).
struct TArchiveActBuf4 {
  std::int32_t GroupId;
  std::uint32_t OriginalServerId;
  std::uint32_t OriginalId;
  std::uint32_t User;
  TjivRefSlot GrfTableName;
  TjivRefSlot GroupName;
  TjivRefSlot ObjectName;
  std::int32_t Street;
  TDateTime UpdateTime;
  std::uint32_t RectY1, RectX1, RectY2, RectX2;
  std::int32_t GrfCount;
  std::int32_t DbCount;
};

enum TArchiveState : std::uint8_t { asNone, asCreate, asDelete, asEdit };

struct TArchiveDbRec {
  std::int32_t GroupId;
  std::int32_t Id;
  TjivRefSlot TableName;
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::uint8_t GrfObject;
  std::uint8_t State;
  TjivRefSlot OldRec;
  TjivRefSlot NewRec;
};
#pragma pack(pop)
static_assert(sizeof(TArchiveActBuf) == 76);
static_assert(sizeof(TArchiveActBuf4) == 64);
static_assert(sizeof(TArchiveDbRec) == 33);

// A record's history joined with its action.
struct TArchiveDbHistoryRec {
  std::string GroupName;
  std::uint32_t User = 0;
  TDateTime UpdateTime = 0;
  std::int32_t GroupId = 0;
  std::uint32_t OriginalServerId = 0;
  std::uint32_t OriginalId = 0;
  std::int32_t Id = 0;
  TArchiveState State = asNone;
  std::string OldRec;
  std::string NewRec;
};

// The texts of the states.
extern const char* const ArchiveStateNames[4];

extern const TjivFields ArchiveActFields;
extern const TjivIndices ArchiveActIndices;
extern const TjivFields ArchiveDbFields;
extern const TjivIndices ArchiveDbIndices;

class IArchiveActFile : public virtual IjivFile {
public:
  // Writes the action of Rec.GroupId: adds it or replaces the row of that number.
  virtual bool Write(const TArchiveActRec& Rec) = 0;
  // Adds a new action, never replacing one: Rec.GroupId is the first number tried (a free number
  // when 0 or less); a number another client took meanwhile is passed over for the next free one,
  // which Rec.GroupId then holds.
  virtual bool Add(TArchiveActRec& Rec) = 0;
  virtual void Delete(std::int32_t GroupId) = 0;
  virtual bool Read(std::int32_t GroupId, TArchiveActRec& Rec) = 0;
  virtual bool Find(std::uint32_t OriginalServerId, std::uint32_t OriginalId, TArchiveActRec& Rec) = 0;
  virtual std::vector<TArchiveDbHistoryRec> DbHistory(const std::vector<TArchiveDbRec>& Recs) = 0;
  virtual std::int32_t FreeGroupId() = 0;
  virtual std::uint32_t UniqueOriginalId(std::uint32_t OriginalServer) = 0;
};

class IArchiveDbFile : public virtual IjivFile {
public:
  virtual bool RecordsAdd(const TArchiveDbRec* Recs, int Count) = 0;
  virtual bool Delete(std::int32_t GroupId, std::int32_t FromId) = 0;
  // Every record of these objects in TableName (its name compared without regard to case).
  virtual std::vector<TArchiveDbRec> DbHistory(const std::vector<TGrfIdt>& Idts, const std::string& TableName) = 0;
  virtual TReadResult ReadActionRecs(TProgressMode Progress, const std::string& ProgressCaption, std::int32_t GroupId,
                                     TjivTableReadingDirection Direction, const TRecReadProc& ReadProc) = 0;
  virtual TReadResult ReadActionRecs(TProgressMode Progress, const std::string& ProgressCaption, std::int32_t GroupId,
                                     std::int32_t FromDbId, int MaxCount, const TRecsReadProc& ReadProc) = 0;
  virtual bool Find(std::int32_t GroupId, std::int32_t Id, TArchiveDbRec& Rec) = 0;
  // Moves the records of action OldId to action NewId of Dest; the source records go only when
  // every batch was added and nobody interrupted.
  virtual bool ActMove(std::int32_t OldId, std::int32_t NewId, const Ref<IArchiveDbFile>& Dest) = 0;
};

class TArchiveActFile : public TJivFile, public virtual IArchiveActFile {
public:
  using TJivFile::TJivFile;
  static Ref<IArchiveActFile> Open(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                   const std::string& TableName, const std::string& AppName, std::uint32_t AppOwner,
                                   bool ErrorMsg, TJivError* Error = nullptr);
  static Ref<IArchiveActFile> ServerOpen(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                         const std::string& TableName, const std::string& AppName,
                                         std::uint32_t AppOwner, TJivError& Error);
  bool Write(const TArchiveActRec& Rec) override;
  bool Add(TArchiveActRec& Rec) override;
  void Delete(std::int32_t GroupId) override;
  bool Read(std::int32_t GroupId, TArchiveActRec& Rec) override;
  bool Find(std::uint32_t OriginalServerId, std::uint32_t OriginalId, TArchiveActRec& Rec) override;
  std::vector<TArchiveDbHistoryRec> DbHistory(const std::vector<TArchiveDbRec>& Recs) override;
  std::int32_t FreeGroupId() override;
  std::uint32_t UniqueOriginalId(std::uint32_t OriginalServer) override;

private:
  // The table holds the records of version 2.4.
  bool Old();
  bool ReadCurrent(TArchiveActRec& Rec);
};

class TArchiveDbFile : public TJivFile, public virtual IArchiveDbFile {
public:
  using TJivFile::TJivFile;
  static Ref<IArchiveDbFile> Open(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                  const std::string& TableName, const std::string& AppName, std::uint32_t AppOwner,
                                  bool ErrorMsg, TJivError* Error = nullptr);
  static Ref<IArchiveDbFile> ServerOpen(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                        const std::string& TableName, const std::string& AppName,
                                        std::uint32_t AppOwner, TJivError& Error);
  bool RecordsAdd(const TArchiveDbRec* Recs, int Count) override;
  bool Delete(std::int32_t GroupId, std::int32_t FromId) override;
  std::vector<TArchiveDbRec> DbHistory(const std::vector<TGrfIdt>& Idts, const std::string& TableName) override;
  TReadResult ReadActionRecs(TProgressMode Progress, const std::string& ProgressCaption, std::int32_t GroupId,
                             TjivTableReadingDirection Direction, const TRecReadProc& ReadProc) override;
  TReadResult ReadActionRecs(TProgressMode Progress, const std::string& ProgressCaption, std::int32_t GroupId,
                             std::int32_t FromDbId, int MaxCount, const TRecsReadProc& ReadProc) override;
  bool Find(std::int32_t GroupId, std::int32_t Id, TArchiveDbRec& Rec) override;
  bool ActMove(std::int32_t OldId, std::int32_t NewId, const Ref<IArchiveDbFile>& Dest) override;

private:
  bool ApplyGroupRange(std::int32_t GroupId, std::int32_t FromId);
};

// Gives back the texts of archive records (the records hold references).
void ArchiveRecNull(TArchiveDbRec& Rec);

}  // namespace korvi
