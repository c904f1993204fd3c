#pragma once
// TSelectFile: a selection of map objects held as a table of the engine in the graphic file's own
// database. A new selection's table is an in-memory temporary one ("<Sel" + four digits + ">")
// that the database layer deletes with its last reference; a stored selection is a permanent
// table of the same layout opened by name. Filling from a condition and the set operations are
// single statements the engine runs beside the graphic table, so no list of keys travels through
// the client; browsers read the table through a display procedure that turns the keys into names
// and adds the object's attributes.

#include <cstdint>
#include <memory>
#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/R_JIV.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/S_GRFFile.h"

namespace korvi {

#pragma pack(push, 1)
// The stored record of a member (23 bytes, the table's record size).
struct TSelectRec {
  std::uint32_t Id = 0;
  std::uint8_t Kind = 0;
  std::uint16_t Level = 0;
  std::int32_t Specif = 0;
  std::int32_t Number = 0;
  double Clip = 0;

  TGrfIdt Idt() const { return TGrfIdt::Make(Kind, Level, Specif, Number); }
  void SetIdt(const TGrfIdt& I) {
    Kind = I.Kind;
    Level = I.Level;
    Specif = I.Specif;
    Number = I.Number;
  }
};
#pragma pack(pop)
static_assert(sizeof(TSelectRec) == 23);

// The layout of a selection table: six stored fields, then the 21 the display procedure fills.
extern const TjivFields SelectFileFields;
extern const TjivIndices SelectFileIndices;
// The table identity: kind ftSelect, version 1.2, the application server's owner and name.
TjivTableInfo SelectFileTableInfo();

class TSelectFile : public TjivDataObject, public virtual ISelectFile {
public:
  TSelectFile();
  ~TSelectFile() override;

  // An unbound, empty selection.
  static Ref<ISelectFile> Create();
  // A stored selection table; a table that does not open leaves the selection empty (no message).
  static Ref<ISelectFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& GrfTableName,
                               const std::string& GrfPassword);

  void Close() override;

  TDateTime FetchLastUpdated() override { return FLastUpdated; }
  std::string FetchSessionName() override { return FSessionName; }
  std::string FetchDatabaseName() override { return FDatabaseName; }
  std::string FetchGrfTableName() override { return FGrfTableName; }
  std::string FetchGrfPassword() override { return FGrfPassword; }
  std::string FetchTableName() override;
  bool FetchClipped() override { return FClipped; }
  void PutClipped(bool Value) override { FClipped = Value; }
  void Assign(const std::string& SessionName, const std::string& DatabaseName, const std::string& GrfTableName,
              const std::string& GrfPassword, bool Open) override;
  int Count() override;
  int LevelCount(std::uint16_t Level) override;
  TGrfIdt ReadFirstIdt() override;
  void Clear() override;
  TMapRectF Rect(float Angle) override;
  TDroKinds GetIncludedKinds() override;
  std::vector<std::uint16_t> GetIncludedLevels() override;
  void Make(const TGrfIdts& Idt) override;
  void Insert(const TGrfIdt& Idt, double Clip) override;
  void Delete(const TGrfIdt& Idt) override;
  void Invert(const TGrfIdt& Idt) override;
  bool Exists(const TGrfIdt& Idt) override;
  double Clip(const TGrfIdt& Idt) override;
  void SetFilter(const TJivFullName& Table, const std::string& Filter) override;
  void InsertAll(const TJivFullName& Table, const std::string& Filter) override;
  void DeleteAll(const TJivFullName& Table, const std::string& Filter) override;
  void InvertAll(const TJivFullName& Table, const std::string& Filter) override;
  void Disjunction(const Ref<ISelectFile>& SelectFile) override;
  void Conjunction(const Ref<ISelectFile>& SelectFile) override;
  void Supplement(const Ref<ISelectFile>& SelectFile) override;
  void Negate(const Ref<ISelectFile>& SelectFile) override;
  TReadResult ReadIdts(TProgressMode Progress, const std::string& ProgressCaption, const std::string& Filter,
                       const TSelectReadProc& ReadProc) override;
  TReadResult ReadRecords(TProgressMode Progress, const std::string& ProgressCaption, const std::string& Filter,
                          const TRecReadProc& ReadProc) override;
  TReadResult ReadObjects(TProgressMode Progress, const std::string& ProgressCaption, const std::string& Filter,
                          const TGrfReadProc& ReadProc) override;
  TReadResult ReadRecordsRect(TProgressMode Progress, const std::string& ProgressCaption, const TGrfKinds& Kinds,
                              const std::vector<std::uint16_t>& Levels, const TMapRectF& Rect,
                              const TMapSpread& Spread, const TRecReadProc& ReadProc) override;
  TReadResult ReadObjectsRect(TProgressMode Progress, const std::string& ProgressCaption, const TGrfKinds& Kinds,
                              const std::vector<std::uint16_t>& Levels, const TMapRectF& Rect,
                              const TMapSpread& Spread, const TGrfReadProc& ReadProc) override;
  Ref<IjivDataSource> DataSource() override;
  int OutOfBounds(const TMapRectF& BoundRect) override;
  Ref<ISelectFile> Duplicate() override;

  // The display procedure of the table: the value a browser shows for a field of a record.
  void FieldValue(const void* Rec, const std::string& FieldName, TjivValue& Value);

private:
  // ReadIdts with Prepare called before each batch of the selection's table is handed out, with
  // the identities of that batch ReadProc will get, in their order.
  TReadResult ReadIdtBatches(TProgressMode Progress, const std::string& ProgressCaption, const std::string& Filter,
                             const std::function<void(const std::vector<TGrfIdt>&)>& Prepare,
                             const TSelectReadProc& ReadProc);
  // Creates the selection's own temporary table; false (with the message) when it cannot.
  bool OpenInternal();
  // The procedure handed to the table: it reaches this selection only while it lives, as a
  // duplicated cursor may outlive it.
  TjivStoredProcedure StoredProcedure();
  // Runs a statement in the selection's database; false when the engine refused it or failed.
  bool ExecStatement(const std::string& Statement, const std::string& Passwords);
  // Sets the counter of order numbers after the largest the table holds.
  void FollowOrder();
  // The statement's error box with the database manager's last error.
  static void StatementError();
  // The object of an identity for the display procedure, kept for the next field of the record.
  Ref<IGrfObject> StoredObject(const TGrfIdt& Idt, std::string& LogText);
  // A record reader turned into an object reader.
  TRecReadProc ObjectAdapter(const TGrfReadProc& ReadProc);
  Ref<IGrfFile> OpenGrfFile(TJivError& Error);

  Ref<IjivTable> FFile;
  std::string FSessionName;
  std::string FDatabaseName;
  std::string FGrfTableName;
  std::string FGrfPassword;
  // Every change's time, later than the one before: readers compare it to know whether the
  // selection changed since they looked, and the clock's millisecond holds many changes.
  void Touch();
  TDateTime FLastUpdated = 0;
  Ref<IGrfObject> FStoredObject;
  TGrfIdt FStoredIdt;
  bool FStoredValid = false;
  std::string FStoredLogText;
  Ref<IGrfFile> FStoredFile;
  bool FClipped = false;
  std::shared_ptr<TSelectFile*> FAlive;
};

}  // namespace korvi
