#pragma once
// TGrfFile: the table of a graphic file. One row per object: the drawable kinds 1 to 9 and the
// non-visual definitions from kind 128 up, keyed by the identity (kind, level, specif, number),
// with the object's extent in thousandths of a metre, its history stamps, version and stored
// form. The table opens, creates and converts itself, reads objects into the object model and
// writes them back with their stamps and change-archive steps, hands out free numbers, counts,
// reads sets by identity range, specif, SQL and rectangle, deletes sets, and keeps the file's
// system information (GrfSystemInfo.h) for the rectangle reader.
//
// The system information of a file that was written is kept current in memory (each single
// write widens it), so the rectangle reader never skips an object written since the last
// calculation; a changed file recalculates the stored summary when it closes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/T_Wizard.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/grf/GrfSystemInfo.h"
#include "layers/grf/GrfTallObjects.h"
#include "layers/grf/I_DocumentLinks.h"
#include "layers/grf/I_GrfLayerState.h"
#include "mapview/I_MapServices.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// The band of an extent: its lower Y (thousandths) by bands of 2^16 thousandths (65.536 m). The
// index "BandX" (Kind, Level, RectBand, RectX1) lets the rectangle reader read of each band only
// the X range a query can meet. The height is fixed, so a row written by any writer that fills
// the record itself gets the same band.
inline constexpr int GrfBandShift = 16;
inline constexpr std::uint32_t GrfRectBand(std::uint32_t RectY1) { return RectY1 >> GrfBandShift; }

#pragma pack(push, 1)
// The table's record buffer (77 bytes), the stored fields in schema order. A file made before
// the band index has no RectBand: its records are the first 73 bytes.
struct TGrfFileRecBuf {
  std::uint8_t Kind = 0;
  std::uint16_t Level = 0;
  std::int32_t Specif = 0;
  std::int32_t Number = 0;
  std::uint32_t RectY1 = 0;
  std::uint32_t RectX1 = 0;
  std::uint32_t RectY2 = 0;
  std::uint32_t RectX2 = 0;
  double CreationTime = 0;
  std::uint32_t CreationUser = 0;
  double UpdateTime = 0;
  std::uint32_t UpdateUser = 0;
  double ExpireTime = 0;
  std::uint16_t Version = 0;
  std::int32_t Store1 = 0;
  std::int32_t Store2 = 0;
  TjivRefSlot Data;
  std::uint32_t RectBand = 0;

  TGrfIdt Idt() const { return TGrfIdt::Make(Kind, Level, Specif, Number); }
  void SetIdt(const TGrfIdt& I) {
    Kind = I.Kind;
    Level = I.Level;
    Specif = I.Specif;
    Number = I.Number;
  }
  TMapRectI Rect() const { return TMapRectI{TMapCoordI{RectY1, RectX1}, TMapCoordI{RectY2, RectX2}}; }
};
#pragma pack(pop)
static_assert(sizeof(TGrfFileRecBuf) == 77);
// The record of a file made before the band index.
inline constexpr int GrfRecordSizeBeforeBand = 73;

// A record buffer that gives its data stream back when it goes.
struct TGrfRecHolder {
  TGrfFileRecBuf R{};
  TGrfRecHolder() = default;
  ~TGrfRecHolder() { R.Data.Clear(); }
  TGrfRecHolder(const TGrfRecHolder&) = delete;
  TGrfRecHolder& operator=(const TGrfRecHolder&) = delete;
};

// The holders' streams given back under one hold of the reference table, then the holders: a
// release of each took the table's lock once per record of a batch.
void GrfRecHoldersClear(std::vector<std::unique_ptr<TGrfRecHolder>>& Holders);

// The row of the object model and the record buffer, both ways (the buffer's stream is shared).
void GrfRecToBuf(const TGrfFileRec& Rec, TGrfFileRecBuf& Buf);
TGrfFileRec GrfBufToRec(const TGrfFileRecBuf& Buf);
// The same record over the buffer's own data stream, not a copy of it: for a reader that loads an
// object from it at once (LoadFromData reads the bytes and keeps nothing) while the buffer holds
// the row; a copy per object drawn was an allocation and a copy of its every byte.
TGrfFileRec GrfBufToRecShared(const TGrfFileRecBuf& Buf);

enum TGrfReadingOrder : std::uint8_t { roLevel, roKind };

extern const TjivFields GrfFileFields;
// The columns of the browsers of graphic files, one per field.
extern const TWizardFields GrfFileWizards;
extern const TjivIndices GrfFileIndices;
extern const TVersion GrfFileVersion;
// The table as files made before the band index have it (version 4.2): without RectBand and its
// index. Such a file is read as it is where it is not converted (no restructure allowed), and
// converted to the current layout where it is.
extern const TjivFields GrfFileFieldsBeforeBand;
extern const TjivIndices GrfFileIndicesBeforeBand;
extern const TVersion GrfFileVersionBeforeBand;
// The newest object version the program writes and knows.
extern const TVersion GrfObjectVersion;

// The statement of the SQL readers: one SELECT over the table as "source", the condition as the
// caller wrote it. A condition that would add a statement of its own (a ";" outside literals,
// quoted names and comments) is refused: empty text.
std::string GrfSqlReadStatement(const std::string& TableName, const std::string& SQLCondition, int Limit);

// A callback with the caller's cookie that may stop the read (Abort) and add a line to the
// progress log (LogText); the adapters turn it into a reader's callback.
using TAdapterMapCallBack =
    std::function<void(const Ref<IMapObject>& MapObj, void* Cookie, bool& Abort, std::string& LogText)>;
using TAdapterGrfCallBack =
    std::function<void(const Ref<IGrfObject>& GrfObj, void* Cookie, bool& Abort, std::string& LogText)>;
TMapReadProc MapReadAdapter(TAdapterMapCallBack CallBack, void* Cookie);
TGrfReadProc GrfReadAdapter(TAdapterGrfCallBack CallBack, void* Cookie);

class IGrfFile : public virtual IjivFile {
public:
  virtual TLayerType LayerType() = 0;
  virtual int ObjCount() = 0;
  virtual int NvoCount() = 0;
  virtual int DefCount() = 0;
  virtual int DroCount() = 0;
  virtual Ref<IGrfSystemInfo> SystemInfo() = 0;
  virtual bool ObjectExists(const TGrfIdt& Idt) = 0;
  virtual bool ObjectExists(std::uint8_t Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) = 0;
  virtual Ref<IMapObject> ObjectRead(const TGrfIdt& Idt) = 0;
  virtual Ref<IMapObject> ObjectRead(const TGrfIdt& Idt, std::string& LogText) = 0;
  virtual bool ObjectRead(const TGrfIdt& Idt, const Ref<IMapObject>& Obj) = 0;
  virtual bool ObjectRead(const TGrfIdt& Idt, const Ref<IMapObject>& Obj, std::string& LogText) = 0;
  virtual Ref<IGrfObject> ObjectReadGrf(const TGrfIdt& Idt) = 0;
  virtual Ref<IGrfObject> ObjectReadGrf(const TGrfIdt& Idt, std::string& LogText) = 0;
  virtual bool ObjectAdd(const Ref<IMapObject>& Obj, bool Updated) = 0;
  virtual bool ObjectInsert(const Ref<IMapObject>& Obj, bool Updated) = 0;
  virtual bool ObjectReplace(const Ref<IMapObject>& Obj, bool Updated) = 0;
  // ObjectReplace of each object in turn, each on its own: Replaced[i] says whether object i was
  // written (a refused one is logged as ObjectReplace logs it, and leaves the others to go on).
  // Over a connection the searches and changes of many objects go in few requests.
  virtual void ObjectsReplace(const std::vector<Ref<IMapObject>>& Objs, bool Updated, std::vector<bool>& Replaced) = 0;
  virtual bool ObjectWrite(const Ref<IMapObject>& Obj, bool Updated) = 0;
  virtual bool ObjectDelete(const TGrfIdt& Idt) = 0;
  virtual TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                  const TMapReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption, const TGrfIdt& Idt1,
                                  const TGrfIdt& Idt2, const std::string& Filter, const TMapReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                  const TGrfReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption, const TGrfIdt& Idt1,
                                  const TGrfIdt& Idt2, const std::string& Filter, const TGrfReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjectsSpecif(TProgressMode Progress, const std::string& ProgressCaption, std::int32_t Specif,
                                        std::uint16_t Level, const std::string& Filter,
                                        const TGrfReadProc& ReadProc) = 0;
  virtual TReadResult ReadRecordsSQL(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& SQLCondition, int Limit, int TimeOut,
                                     const TRecReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjectsSQL(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& SQLCondition, int Limit, int TimeOut,
                                     const TMapReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjectsSQL(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& SQLCondition, int Limit, int TimeOut,
                                     const TGrfReadProc& ReadProc) = 0;
  virtual TReadResult ReadObjectsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                      const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                      TGrfReadingOrder ReadingOrder, const TMapRectF& Rect,
                                      const std::string& Filter, const TMapSpread& Spread,
                                      const TGrfReadProc& ReadProc) = 0;
  virtual TReadResult ReadRecordsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                      const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                      TGrfReadingOrder ReadingOrder, const TMapRectF& Rect,
                                      const std::string& Filter, const TMapSpread& Spread,
                                      TjivTableReadingDirection Direction, const TRecReadProc& ReadProc) = 0;
  virtual bool DeleteObjects() = 0;
  virtual bool DeleteObjects(const TGrfIdt& Idt1, const TGrfIdt& Idt2, const std::string& Filter) = 0;
  virtual bool DeleteDroObjects() = 0;
  virtual bool TableLock() = 0;
  virtual bool TableUnlock() = 0;
  virtual int Count(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt, const std::string& Filter) = 0;
  virtual int CountSpecif(std::int32_t Specif, std::uint16_t Level) = 0;
  virtual std::int32_t FreeIdtNumber(const TGrfIdt& Idt) = 0;
  virtual std::int32_t UniqueIdtNumber(const TGrfIdt& Idt, std::string& LogText) = 0;
  virtual std::int32_t RandomIdtNumber(const TGrfIdt& Idt, bool Negative) = 0;
  virtual void CalcSystemInfo() = 0;
  virtual bool LoadSystemInfo() = 0;
  // The colours of the file's palette object (130/0/0/0); empty without one.
  virtual TPalette GetPalette() = 0;
};

class TGrfFile : public TJivFile, public virtual IGrfFile {
public:
  TGrfFile(TLayerType LayerType, const Ref<IjivSession>& Session, TJivOpenMode OpenMode,
           TjivTableOpenOptions Options, std::uint32_t Owner, const std::string& AppName,
           const TJivFullName& FullName);
  ~TGrfFile() override;

  static Ref<IGrfFile> Open(const std::string& Database, const std::string& Table, const std::string& Password,
                            bool CanCreate, TJivError& Error);
  static Ref<IGrfFile> PublicOpen(TLayerType LayerType, const std::string& Database, const std::string& Table,
                                  const std::string& Password, TJivError& Error);
  static Ref<IGrfFile> FreeOpen(TLayerType LayerType, const std::string& Session, const std::string& Database,
                                const std::string& Table, const std::string& Password, std::uint32_t Owner,
                                const std::string& AppName, TjivTableOpenOptions OpenOptions, TJivError& Error);
  static Ref<IGrfFile> PublicAttach(TLayerType LayerType, const std::string& Database, const std::string& Table,
                                    const std::string& Password);
  static bool Exists(const std::string& Database, const std::string& Table);
  static TjivTableOpenOptions PublicOptions(TLayerType LayerType);

  // --- IGrfFile ---
  TLayerType LayerType() override { return FLayerType; }
  int ObjCount() override;
  int NvoCount() override;
  int DefCount() override;
  int DroCount() override;
  Ref<IGrfSystemInfo> SystemInfo() override;
  bool ObjectExists(const TGrfIdt& Idt) override;
  bool ObjectExists(std::uint8_t Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) override;
  Ref<IMapObject> ObjectRead(const TGrfIdt& Idt) override;
  Ref<IMapObject> ObjectRead(const TGrfIdt& Idt, std::string& LogText) override;
  bool ObjectRead(const TGrfIdt& Idt, const Ref<IMapObject>& Obj) override;
  bool ObjectRead(const TGrfIdt& Idt, const Ref<IMapObject>& Obj, std::string& LogText) override;
  Ref<IGrfObject> ObjectReadGrf(const TGrfIdt& Idt) override;
  Ref<IGrfObject> ObjectReadGrf(const TGrfIdt& Idt, std::string& LogText) override;
  bool ObjectAdd(const Ref<IMapObject>& Obj, bool Updated) override;
  bool ObjectInsert(const Ref<IMapObject>& Obj, bool Updated) override;
  bool ObjectReplace(const Ref<IMapObject>& Obj, bool Updated) override;
  void ObjectsReplace(const std::vector<Ref<IMapObject>>& Objs, bool Updated, std::vector<bool>& Replaced) override;
  bool ObjectWrite(const Ref<IMapObject>& Obj, bool Updated) override;
  bool ObjectDelete(const TGrfIdt& Idt) override;
  TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                          const TMapReadProc& ReadProc) override;
  TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption, const TGrfIdt& Idt1,
                          const TGrfIdt& Idt2, const std::string& Filter, const TMapReadProc& ReadProc) override;
  TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                          const TGrfReadProc& ReadProc) override;
  TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption, const TGrfIdt& Idt1,
                          const TGrfIdt& Idt2, const std::string& Filter, const TGrfReadProc& ReadProc) override;
  TReadResult ReadObjectsSpecif(TProgressMode Progress, const std::string& ProgressCaption, std::int32_t Specif,
                                std::uint16_t Level, const std::string& Filter, const TGrfReadProc& ReadProc) override;
  TReadResult ReadRecordsSQL(TProgressMode Progress, const std::string& ProgressCaption, const std::string& SQLCondition,
                             int Limit, int TimeOut, const TRecReadProc& ReadProc) override;
  TReadResult ReadObjectsSQL(TProgressMode Progress, const std::string& ProgressCaption, const std::string& SQLCondition,
                             int Limit, int TimeOut, const TMapReadProc& ReadProc) override;
  TReadResult ReadObjectsSQL(TProgressMode Progress, const std::string& ProgressCaption, const std::string& SQLCondition,
                             int Limit, int TimeOut, const TGrfReadProc& ReadProc) override;
  TReadResult ReadObjectsRect(TProgressMode Progress, const std::string& ProgressCaption, const TGrfKinds& Kinds,
                              const std::vector<std::uint16_t>& Levels, TGrfReadingOrder ReadingOrder,
                              const TMapRectF& Rect, const std::string& Filter, const TMapSpread& Spread,
                              const TGrfReadProc& ReadProc) override;
  TReadResult ReadRecordsRect(TProgressMode Progress, const std::string& ProgressCaption, const TGrfKinds& Kinds,
                              const std::vector<std::uint16_t>& Levels, TGrfReadingOrder ReadingOrder,
                              const TMapRectF& Rect, const std::string& Filter, const TMapSpread& Spread,
                              TjivTableReadingDirection Direction, const TRecReadProc& ReadProc) override;
  bool DeleteObjects() override;
  bool DeleteObjects(const TGrfIdt& Idt1, const TGrfIdt& Idt2, const std::string& Filter) override;
  bool DeleteDroObjects() override;
  bool TableLock() override;
  bool TableUnlock() override;
  int Count(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt, const std::string& Filter) override;
  int CountSpecif(std::int32_t Specif, std::uint16_t Level) override;
  std::int32_t FreeIdtNumber(const TGrfIdt& Idt) override;
  // A number no other client gets. A file that the application server synchronises between
  // databases takes it from the server under the key "table\kind letter\level\specif" (offline
  // clients draw a random negative one); in any other file it is read, raised and written back in
  // the identity lock object (129/0/0/0) while the whole table is locked, so that two clients
  // never take one number.
  std::int32_t UniqueIdtNumber(const TGrfIdt& Idt, std::string& LogText) override;
  std::int32_t RandomIdtNumber(const TGrfIdt& Idt, bool Negative) override;
  void CalcSystemInfo() override;
  bool LoadSystemInfo() override;
  TPalette GetPalette() override;
  void Close() override;

  // Whether objects were written since the summary was loaded or calculated.
  bool Updated() const { return FUpdated; }
  // Whether the rectangle reader reads through the band index: the file has RectBand, and every
  // row's band was filled (a file converted from the layout before it fills them once).
  bool BandReady();
  Ref<IDocumentLinkFile> DocFile() const { return FDocFile; }
  // The statements the SQL readers ran (for the readers' tests), and the warned files of the run.
  std::function<void(const std::string&)> OnSqlStatement;
  // How long UniqueIdtNumber waits for another client's table lock, in milliseconds.
  int IdtLockWait = 10000;
  // Between reading the identity lock object and writing it back (the number tests' hook).
  std::function<void()> OnIdtLockRead;
  static void ForgetWarnedFiles();
  // A row written into the table past the file's own writes (the change archive writes rows back
  // through the table alone): its band is set from its extent, as every write of the file sets it.
  static void PrepareForeignRecord(IjivDataSource& Table, void* Rec);
  // After such a write (Added: a new row) the stored summary and the list of tall objects are
  // widened by the row as a write of the file widens them, and so is the summary every open file
  // of the table keeps in memory since its own writes: the rectangle reader skips by them.
  static void ForeignRecordWritten(IjivTable& Table, const void* Rec, bool Added);
  // After a row was removed so (an undone creation, a redone deletion) the stored summary counts
  // its object no more; its extents stay, too wide at worst, as after the file's own deletes.
  static void ForeignRecordRemoved(IjivTable& Table, const void* Rec);
  // The extent of the drawable object a row holds, for the area of a step of the change archive;
  // false for a row of a non-visual object or without a whole extent.
  static bool RecordExtent(IjivTable& Table, const void* Rec, TMapRectI& Rect);
  // The table's generic record write (add or replace by key) keeps the band and the summary too.
  bool RecordWrite(const void* Rec) override;

protected:
  void AfterOpen() override;
  bool BeforeRestructure(const std::string& SessionName, const std::string& DatabaseName, const std::string& TableName,
                         const std::string& Password, TVersion Version) override;
  // The display values of the fields (the browsers', exports' and analyses' view of a row).
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  Ref<IMapObject> LoadObject(const TGrfFileRecBuf& Rec, std::string& LogText);
  void Stamp(const Ref<IMapObject>& Obj, bool Updated, bool Creation);
  bool BuildRecord(const Ref<IMapObject>& Obj, TGrfRecHolder& Rec);
  // Adds the record of a new object (the work and the table taken by the caller), archives it and
  // widens the summary; a failure is logged under the caller's name and marks the file changed.
  bool AddRecordOf(const Ref<IMapObject>& Obj, const char* aCaller);
  // Records the change of an object's row in the change archive's open step as the change of a
  // map object, under the object's name (asked only of a registered archive).
  void Archive(const Ref<IMapObject>& Obj, const void* NewRec, const void* OldRec);
  void Written(TsiUpdateType Type, const TGrfFileRecBuf& Rec);
  static void ForeignRecordChanged(IjivTable& Table, const void* Rec, TsiUpdateType Type);
  // The search and change of an object whose record is built (the work and the table taken by the
  // caller), its archive and summary; a failure is logged and marks the file changed.
  bool ReplaceBuilt(const Ref<IMapObject>& Obj, TGrfRecHolder& Rec);
  bool ReplaceRefused(const Ref<IMapObject>& Obj, const std::string& Why);
  bool FindRecord(const TGrfIdt& Idt, TGrfRecHolder& Rec, bool WithBlobs);
  // The cursor that a single read (an object by its identifier, whether one exists) uses: the
  // table's own, or while a walk of the table's own cursor runs (a caller's read procedure that
  // reads other objects of the file), a second cursor of the table, so that the walk's filter,
  // range and place are neither applied to the read nor moved by it.
  const Ref<IjivTable>& ReadCursor();
  // A walk of the table's own cursor (Own) while it lives.
  class TOwnWalk {
  public:
    TOwnWalk(TGrfFile& F, bool Own);
    ~TOwnWalk();
    TOwnWalk(const TOwnWalk&) = delete;
    TOwnWalk& operator=(const TOwnWalk&) = delete;

  private:
    TGrfFile& FFile;
    bool FOwn;
  };
  // The object's row with its BLOBs; false with the reason in LogText when there is no table or row.
  bool FindObjectRow(const TGrfIdt& Idt, TGrfRecHolder& Rec, std::string& LogText);
  TReadResult RangeRead(const Ref<IjivDataSource>& Source, TProgressMode Progress, const std::string& ProgressCaption,
                        const TGrfIdt& Idt1, const TGrfIdt& Idt2, const std::string& Filter,
                        const TRecReadProc& RecProc, const TMapReadProc& MapProc, const TGrfReadProc& GrfProc);
  TReadResult SqlRead(TProgressMode Progress, const std::string& ProgressCaption, const std::string& SQLCondition,
                      int Limit, int TimeOut, const TRecReadProc& RecProc, const TMapReadProc& MapProc,
                      const TGrfReadProc& GrfProc);
  struct TBandState;
  TReadResult BandRead(TBandState& State, std::uint8_t Kind, std::uint16_t Level, const TMapRectF& R, double W,
                       const TMapRectF& PairRect, const TGrfTallPair* Tall, const std::string& Caption,
                       TProgressMode Progress,
                       const std::string& Filter, TjivTableReadingDirection Direction, const TRecReadProc& ReadProc);
  // The tall objects of the summary Info, when the stored list belongs to it (nothing otherwise).
  const TGrfTallObjects* TallObjects(IGrfSystemInfo& Info);
  // Lists the tall objects of the summary just calculated, with each pair's widest extent in X
  // (WidthsX, by kind and level) and its wide objects, and stores them beside it.
  void CalcTallObjects(IGrfSystemInfo& Info, const std::map<std::pair<int, int>, std::uint32_t>& WidthsX);
  bool DeleteRecords(const TGrfIdt& Idt1, const TGrfIdt& Idt2, const std::string& Filter);
  std::int32_t SyncIdtNumber(IAscSyncNumbers& Sync, const TGrfIdt& Idt, std::string& LogText);
  int CountRange(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt, const std::string& Filter);

  TLayerType FLayerType;
  Ref<IGrfSystemInfo> FSysInfo;
  TDateTime FSysReaded = 0;
  bool FUpdated = false;
  Ref<IDocumentLinkFile> FDocFile;
  // The tall objects in step with FSysInfo, and the summary they were last looked for.
  std::unique_ptr<TGrfTallObjects> FTall;
  bool FTallSought = false;
  TGrfTallStamp FTallSoughtFor;
  // The layout of the open table: with RectBand, and with every band filled.
  bool FHasBand = false;
  bool FBandReady = false;
  // Fills RectBand of every row and marks the file as filled; false when it could not.
  bool FillBands();
  // The walks of the table's own cursor running now, and the second cursor of their single reads
  // (made at the first such read, closed when the outermost walk ends).
  int FWalks = 0;
  Ref<IjivTable> FWalkReads;
};

}  // namespace korvi
