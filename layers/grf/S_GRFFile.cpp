#include "layers/grf/S_GRFFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <typeinfo>

#include "archive/M_Archive.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "base/R_Log.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjText.h"
#include "rtl/CastByClass.h"
#include "rtl/SysUtils.h"
#include "rtl/Locale.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjIdtLock.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int GrfBatch = 1000;
// The rectangle reader's first batch: a view of a street reads a few rows per range, and a
// buffer of a whole batch was made, zeroed and cleared at every call for them. A range that
// fills its batch doubles it up to GrfBatch.
constexpr int GrfFirstBandBatch = 64;
const char* const GrfInterruptQuestion = "Chcete skutečně přerušit průběh?";
const char* const SystemInfoStream = "SystemInfo";
const char* const TallObjectsStream = "SystemInfoTall";
// Written once every row's RectBand is filled (its one byte the band shift): a conversion that
// stopped half-way is finished at the next opening, and the reader uses the index only after it.
const char* const BandFilledStream = "RectBandFilled";
constexpr std::int32_t IdtMin = -2147483647;
constexpr std::int32_t IdtMax = 2147483647;
constexpr std::int32_t GrfRecordSize = 77;

// The graphic interface of the objects a read loads. The cast crosses virtual bases, and the
// run-time walk of the class graph it takes cost more than the object's loading for a small read;
// within one most-derived class the interface always lies at the same distance from the object's
// start, so the walk is done once per class of a read and the others are an addition. A class
// without the interface is remembered as such.
class TGrfObjectCast {
public:
  Ref<IGrfObject> operator()(const Ref<IMapObject>& Obj) {
    IMapObject* m = Obj.get();
    if (!m) return nullptr;
    const std::type_info& type = typeid(*m);
    char* top = static_cast<char*>(dynamic_cast<void*>(m));
    for (const TKnown& k : FKnown)
      if (*k.Type == type) return k.Has ? Ref<IGrfObject>(reinterpret_cast<IGrfObject*>(top + k.Offset)) : nullptr;
    IGrfObject* g = dynamic_cast<IGrfObject*>(m);
    FKnown.push_back(TKnown{&type, g ? reinterpret_cast<char*>(g) - top : 0, g != nullptr});
    return Ref<IGrfObject>(g);
  }

private:
  struct TKnown {
    const std::type_info* Type;
    std::ptrdiff_t Offset;
    bool Has;
  };
  std::vector<TKnown> FKnown;
};

TjivTableInfo GrfTableInfo(std::uint32_t Owner, const std::string& AppName) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftGrf;
  info.Version = GrfFileVersion;
  info.Owner = Owner;
  info.AppName = AppName;
  info.RecordSize = GrfRecordSize;
  return info;
}

TjivTableOpenOptions TestOptions() {
  return TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
}

// The run's files warned about for objects of a newer version, each once.
std::mutex& WarnedLock() {
  static std::mutex m;
  return m;
}
std::set<std::string>& WarnedFiles() {
  static std::set<std::string> s;
  return s;
}

std::int64_t RoundThousandths(double Metres) {
  const double t = std::nearbyint(Metres * 1000.0);
  if (!(t > 0)) return 0;
  if (t >= 4294967295.0) return 4294967295;
  return static_cast<std::int64_t>(t);
}

// Closes the shared progress however a read ends.
struct TGrfProgressEnd {
  bool Started = false;
  ~TGrfProgressEnd() {
    if (Started) ProgressDone();
  }
};

// A batch of record buffers that gives back what its slots hold. A source of another record size
// (a file made before the band index has 73 bytes) is read packed and spread into the buffers,
// each with its band computed, so that every reader sees the current record.
struct TGrfBatch {
  std::vector<TGrfFileRecBuf> B;
  std::vector<std::uint8_t> Packed;
  // The buffers before it may hold a row's stream: those a read may have filled and that were
  // not emptied since.
  int Filled = 0;
  explicit TGrfBatch(int N) : B(static_cast<std::size_t>(N)) {}
  ~TGrfBatch() { ClearData(0, Filled); }
  // Under one hold of the reference table: a release of each slot took its lock once per row.
  void ClearData(int From, int To) {
    int first = From;
    while (first < To && B[static_cast<std::size_t>(first)].Data.Handle == 0) ++first;
    if (first < To) {
      TjivRefHold hold;
      for (int i = first; i < To; ++i) hold.Clear(&B[static_cast<std::size_t>(i)].Data);
    }
    if (From == 0 && To >= Filled) Filled = 0;
  }
  bool Read(IjivDataSource& Source, int& Got, bool WithBlobs, TjivTableReadingDirection Direction) {
    const bool ok = ReadRows(Source, Got, WithBlobs, Direction);
    // A read that failed may have filled any of the buffers.
    Filled = std::max(Filled, ok ? std::clamp(Got, 0, static_cast<int>(B.size())) : static_cast<int>(B.size()));
    return ok;
  }

private:
  bool ReadRows(IjivDataSource& Source, int& Got, bool WithBlobs, TjivTableReadingDirection Direction) {
    const int size = Source.GetRecordSize();
    const int n = static_cast<int>(B.size());
    if (size == static_cast<int>(sizeof(TGrfFileRecBuf)) || size <= 0)
      return Source.RecordsRead(B.data(), n, Got, WithBlobs, Direction);
    // The packed copies' slots pass to the buffers: nothing stale may stay in them for the next read,
    // and what the buffers still hold of the last batch is given back before it is written over.
    ClearData(0, Filled);
    Packed.assign(static_cast<std::size_t>(size) * B.size(), 0);
    const bool ok = Source.RecordsRead(Packed.data(), n, Got, WithBlobs, Direction);
    const std::size_t part = std::min<std::size_t>(static_cast<std::size_t>(size), sizeof(TGrfFileRecBuf));
    for (int i = 0; i < Got; ++i) {
      TGrfFileRecBuf& r = B[static_cast<std::size_t>(i)];
      std::memset(static_cast<void*>(&r), 0, sizeof(TGrfFileRecBuf));
      std::memcpy(static_cast<void*>(&r), Packed.data() + static_cast<std::size_t>(i) * size, part);
      if (part < sizeof(TGrfFileRecBuf)) r.RectBand = GrfRectBand(r.RectY1);
    }
    return ok;
  }
};

// Whether a table's fields are those of the current layout: RectBand after the 73 bytes of the
// layout before the band index.
bool FieldsHaveBand(const TjivFieldsInfo& Fields) {
  return std::any_of(Fields.begin(), Fields.end(), [](const TjivFieldInfo& F) {
    return SameText(F.Def.Name, "RectBand") && F.LogOffset == GrfRecordSizeBeforeBand && F.LogSize == 4;
  });
}

// The files open in this process: a row written past them (the archive's undo) widens the
// summary each keeps in memory.
struct TOpenFiles {
  std::mutex Lock;
  std::vector<TGrfFile*> Files;
};
TOpenFiles& OpenFiles() {
  static TOpenFiles f;
  return f;
}

std::vector<std::uint8_t> StreamBytes(const Ref<IStreamAdapter>& S) {
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  S->SetPosition(0);
  const TGrfReader bytes = IStreamBytes(Ref<IStream>(S), buffer, true, start);
  return std::vector<std::uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
}

bool WriteTableStream(IjivTable& T, const char* Name, const std::vector<std::uint8_t>& Bytes) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  IStreamWriteBytes(Ref<IStream>(s), Bytes);
  s->SetPosition(0);
  return T.TableStreamWrite(Name, s);
}

struct TDocLinkRegistry {
  std::mutex Lock;
  TDocumentLinkAttach Attach;
};
TDocLinkRegistry& DocLinks() {
  static TDocLinkRegistry r;
  return r;
}

}  // namespace

// --- document links ---

void SetDocumentLinkAttach(TDocumentLinkAttach Attach) {
  std::lock_guard<std::mutex> g(DocLinks().Lock);
  DocLinks().Attach = std::move(Attach);
}

Ref<IDocumentLinkFile> AttachDocumentLinkFile(const std::string& SessionName, const std::string& DatabaseName,
                                              const std::string& Password, const std::string& TableName) {
  TDocumentLinkAttach attach;
  {
    std::lock_guard<std::mutex> g(DocLinks().Lock);
    attach = DocLinks().Attach;
  }
  return attach ? attach(SessionName, DatabaseName, Password, TableName) : nullptr;
}

// --- schema ---

const TVersion GrfFileVersion = TVersion(0x0403);
const TVersion GrfFileVersionBeforeBand = TVersion(0x0402);
const TVersion GrfObjectVersion = TVersion(0x0104);

const TjivFields GrfFileFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("RectY1", "", jivWord32, 0, fmData, "Mez Y1"),
    TjivField::Make("RectX1", "", jivWord32, 0, fmData, "Mez X1"),
    TjivField::Make("RectY2", "", jivWord32, 0, fmData, "Mez Y2"),
    TjivField::Make("RectX2", "", jivWord32, 0, fmData, "Mez X2"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("ExpireTime", "", jivDateTime, 0, fmData, "Datum vypršení platnosti"),
    TjivField::Make("Version", "", jivWord16, 0, fmData, "Verze"),
    TjivField::Make("Store1", "Unused1", jivInt32, 0, fmData, "Rezerva 1"),
    TjivField::Make("Store2", "Unused2", jivInt32, 0, fmData, "Rezerva 2"),
    TjivField::Make("Data", "", jivBlob, 0, fmData, "Data objektu"),
    TjivField::Make("RectBand", "", jivWord32, 0, fmData, "Pás Y"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
    TjivField::Make("Lock", "", jivUniString, 0, fmCalculated, "Zámek"),
    TjivField::Make("Documents", "", jivInt32, 0, fmCalculated, "Připojené dokumenty"),
    TjivField::Make("DocumentsName", "", jivAnsiString, 0, fmCalculated, "Názvy připojených dokumentů"),
    TjivField::Make("ObjectName", "", jivUniText, 0, fmCalculated, "Název objektu"),
    TjivField::Make("Gid", "", jivInt64, 0, fmCalculated, "Grafický identifikátor"),
    TjivField::Make("Text", "", jivUniText, 0, fmCalculated, "Text"),
    TjivField::Make("Position", "", jivUniText, 0, fmCalculated, "Souřadnice"),
    TjivField::Make("LineLength", "", jivDouble, 0, fmCalculated, "Délka"),
    TjivField::Make("AreaSize", "", jivDouble, 0, fmCalculated, "Výměra"),
    TjivField::Make("Clip", "", jivUniText, 0, fmCalculated, "Ořez"),
});

const TjivIndices GrfFileIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo", true, true, false, false),
    TjivIndex::Make("Rect", "Kind;Level;RectY1", "Meze", false, false, false, false),
    TjivIndex::Make("Specif", "Specif;Level", "Specifikace", false, false, false, false),
    TjivIndex::Make("BandX", "Kind;Level;RectBand;RectX1", "Pásy mezí", false, false, false, false),
});

const TjivFields GrfFileFieldsBeforeBand = [] {
  TjivFields f;
  for (const TjivField& d : GrfFileFields)
    if (d.Name != "RectBand") f.push_back(d);
  return f;
}();

const TjivIndices GrfFileIndicesBeforeBand = [] {
  TjivIndices i;
  for (const TjivIndex& d : GrfFileIndices)
    if (d.Name != "BandX") i.push_back(d);
  return i;
}();

const TWizardFields GrfFileWizards = [] {
  struct TCol {
    const char* Name;
    TWizardDataType Type;
    TWizardVisible Visible;
    int Width;
    TWizardAlignment Alignment;
    TAgregationType Agregation;
    int Position;
    bool ReadOnly;
    bool Clip;
  };
  const TCol cols[] = {
      {"Kind", wtGrfKind, wvShow, 24, waLeftJustify, agCase, 4, false, false},
      {"Level", wtGrfLevel, wvHide, 0, waLeftJustify, agCase, 0, false, false},
      {"Specif", wtGrfSpecif, wvHide, 0, waDefault, agList, 0, false, false},
      {"Number", wtGrfNumber, wvHide, 0, waDefault, agList, 0, false, false},
      {"RectY1", wtRectY1, wvHide, 100, waDefault, agMin, 0, false, false},
      {"RectX1", wtRectX1, wvHide, 100, waDefault, agMin, 0, false, false},
      {"RectY2", wtRectY2, wvHide, 100, waDefault, agMax, 0, false, false},
      {"RectX2", wtRectX2, wvHide, 100, waDefault, agMax, 0, false, false},
      {"CreationTime", wtCreationTime, wvShow, 150, waLeftJustify, agInterval, 0, false, false},
      {"CreationUser", wtCreationUser, wvShow, 100, waLeftJustify, agCase, 0, false, false},
      {"UpdateTime", wtUpdateTime, wvShow, 150, waLeftJustify, agInterval, 0, false, false},
      {"UpdateUser", wtUpdateUser, wvShow, 100, waLeftJustify, agCase, 0, false, false},
      {"ExpireTime", wtUnchanged, wvHide, 120, waDefault, agCase, 0, false, false},
      {"Version", wtUnchanged, wvHide, 0, waDefault, agCase, 0, false, false},
      {"Store1", wtUnchanged, wvHide, 0, waDefault, agList, 0, false, false},
      {"Store2", wtUnchanged, wvHide, 0, waDefault, agList, 0, false, false},
      {"Data", wtUnchanged, wvHide, 0, waDefault, agList, 0, false, false},
      {"RectBand", wtUnchanged, wvHide, 0, waDefault, agList, 0, true, false},
      {"Select", wtSelect, wvShow, 24, waDefault, agCase, 1, true, false},
      {"Lock", wtLock, wvShow, 24, waDefault, agCase, 2, true, false},
      {"Documents", wtDocuments, wvShow, 24, waDefault, agSum, 3, true, false},
      {"DocumentsName", wtDocumentsName, wvHide, 100, waDefault, agList, 0, true, false},
      {"ObjectName", wtUnchanged, wvShow, 150, waDefault, agList, 5, false, false},
      {"Gid", wtUnchanged, wvHide, 100, waDefault, agList, 0, true, false},
      {"Text", wtUnchanged, wvHide, 100, waDefault, agList, 0, true, false},
      {"Position", wtUnchanged, wvHide, 200, waDefault, agList, 0, true, false},
      {"LineLength", wtUnchanged, wvHide, 80, waDefault, agSum, 0, true, true},
      {"AreaSize", wtUnchanged, wvHide, 80, waDefault, agSum, 0, true, true},
      {"Clip", wtClip, wvHide, 60, waDefault, agList, 0, true, false},
  };
  TWizardFields w;
  for (const TCol& c : cols) {
    TWizardField f;
    f.Name = c.Name;
    f.DataType = c.Type;
    f.Visible = c.Visible;
    f.Width = c.Width;
    f.Alignment = c.Alignment;
    f.Agregation = c.Agregation;
    f.Position = c.Position;
    f.ReadOnly = c.ReadOnly;
    f.Clip = c.Clip;
    if (f.Name == "Number") f.LinkIndex = "Idt";
    w.push_back(f);
  }
  return w;
}();

namespace {

// Every program that writes graphic files links this unit, so its change archive writes their
// rows back with the band and the summary kept, whatever opened the table.
const bool ArchiveRuleSet = (SetArchiveRecordRule(ftGrf, TArchiveRecordRule{&TGrfFile::PrepareForeignRecord,
                                                                           &TGrfFile::ForeignRecordWritten,
                                                                           &TGrfFile::RecordExtent,
                                                                           &TGrfFile::ForeignRecordRemoved}),
                             true);

}  // namespace

void GrfRecToBuf(const TGrfFileRec& Rec, TGrfFileRecBuf& Buf) {
  Buf.SetIdt(Rec.Idt);
  Buf.RectY1 = Rec.Rect.P1.Y;
  Buf.RectX1 = Rec.Rect.P1.X;
  Buf.RectY2 = Rec.Rect.P2.Y;
  Buf.RectX2 = Rec.Rect.P2.X;
  Buf.CreationTime = Rec.History.CreationTime;
  Buf.CreationUser = Rec.History.CreationUser;
  Buf.UpdateTime = Rec.History.UpdateTime;
  Buf.UpdateUser = Rec.History.UpdateUser;
  Buf.ExpireTime = Rec.ExpireTime;
  Buf.Version = VersionWord(Rec.Version);
  Buf.Store1 = Rec.Store1;
  Buf.Store2 = Rec.Store2;
  Buf.RectBand = GrfRectBand(Buf.RectY1);
  if (Rec.Data) {
    Rec.Data->SetPosition(0);
    Buf.Data.SetStream(Ref<IStream>(Rec.Data));
  } else {
    Buf.Data.Clear();
  }
}

namespace {

TGrfFileRec GrfBufHeader(const TGrfFileRecBuf& Buf) {
  TGrfFileRec r;
  r.Idt = Buf.Idt();
  r.Rect = Buf.Rect();
  r.History.CreationTime = Buf.CreationTime;
  r.History.CreationUser = Buf.CreationUser;
  r.History.UpdateTime = Buf.UpdateTime;
  r.History.UpdateUser = Buf.UpdateUser;
  r.ExpireTime = Buf.ExpireTime;
  r.Version = TVersion(Buf.Version);
  r.Store1 = Buf.Store1;
  r.Store2 = Buf.Store2;
  return r;
}

}  // namespace

TGrfFileRec GrfBufToRec(const TGrfFileRecBuf& Buf) {
  TGrfFileRec r = GrfBufHeader(Buf);
  if (Ref<IStream> s = Buf.Data.Stream()) {
    std::vector<std::uint8_t> buffer;
    std::int64_t start = 0;
    TGrfReader bytes = IStreamBytes(s, buffer, true, start);
    r.Data = BytesToIStream(bytes.Data(), bytes.Size());
    r.Data->SetPosition(0);
  }
  return r;
}

void GrfRecHoldersClear(std::vector<std::unique_ptr<TGrfRecHolder>>& Holders) {
  {
    TjivRefHold hold;
    for (const std::unique_ptr<TGrfRecHolder>& h : Holders)
      if (h) hold.Clear(&h->R.Data);
  }
  Holders.clear();
}

TGrfFileRec GrfBufToRecShared(const TGrfFileRecBuf& Buf) {
  const Ref<IStream> s = Buf.Data.Stream();
  IStreamAdapter* adapter = CastByClass<IStreamAdapter>(s.get());
  if (!adapter) return GrfBufToRec(Buf);
  TGrfFileRec r = GrfBufHeader(Buf);
  r.Data = Ref<IStreamAdapter>(adapter);
  return r;
}

std::string GrfSqlReadStatement(const std::string& TableName, const std::string& SQLCondition, int Limit) {
  // One statement only: a ";" outside literals, quoted names and comments would start another.
  const std::string& c = SQLCondition;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const char ch = c[i];
    if (ch == '\'' || ch == '"') {
      for (++i; i < c.size(); ++i) {
        if (c[i] != ch) continue;
        if (i + 1 < c.size() && c[i + 1] == ch) {
          ++i;
          continue;
        }
        break;
      }
      if (i >= c.size()) return {};  // an open literal would swallow what follows
    } else if (ch == '-' && i + 1 < c.size() && c[i + 1] == '-') {
      while (i < c.size() && c[i] != '\n') ++i;
    } else if (ch == '/' && i + 1 < c.size() && c[i + 1] == '*') {
      const std::size_t end = c.find("*/", i + 2);
      if (end == std::string::npos) return {};
      i = end + 1;
    } else if (ch == ';') {
      return {};
    }
  }
  const std::string limit = Limit >= 1 ? "TOP " + std::to_string(Limit) : std::string();
  return "SELECT " + limit + " source.* FROM \"" + TableName + "\" AS source " + SQLCondition;
}

TMapReadProc MapReadAdapter(TAdapterMapCallBack CallBack, void* Cookie) {
  return [CallBack = std::move(CallBack), Cookie](const Ref<IMapObject>& Obj) {
    bool abort = false;
    std::string log;
    CallBack(Obj, Cookie, abort, log);
    ProgressMessage(log);
    // The reader sees the stop as an interruption right after this object.
    if (abort) ProgressStop();
  };
}

TGrfReadProc GrfReadAdapter(TAdapterGrfCallBack CallBack, void* Cookie) {
  return [CallBack = std::move(CallBack), Cookie](const Ref<IGrfObject>& Obj) {
    bool abort = false;
    std::string log;
    CallBack(Obj, Cookie, abort, log);
    ProgressMessage(log);
    if (abort) ProgressStop();
  };
}

// --- TGrfFile ---

TGrfFile::TGrfFile(TLayerType LayerType, const Ref<IjivSession>& Session, TJivOpenMode OpenMode,
                   TjivTableOpenOptions Options, std::uint32_t Owner, const std::string& AppName,
                   const TJivFullName& FullName)
    : TJivFile(Session, OpenMode, Options, GrfTableInfo(Owner, AppName), GrfFileFields, GrfFileIndices, FullName),
      FLayerType(LayerType) {
  {
    TOpenFiles& open = OpenFiles();
    std::lock_guard<std::mutex> g(open.Lock);
    open.Files.push_back(this);
  }
  // A file made before the band index is converted where the caller allows a restructure; where
  // it does not, it is read and written in its own layout, which the tests of the opening then
  // expect instead of the current one.
  if (!Options.Contains(ooCanRestructure) && Session) {
    try {
      const Ref<IjivDatabase> db = Session->DatabaseOpen(FullName.DatabaseName);
      if (db && db->TableExists(FullName.TableName)) {
        const Ref<IjivTable> t = db->TableOpen(FullName.TableName, FullName.Password, {}, {}, EmptyJivTableInfo,
                                               TjivTableOpenOptions{}, nullptr, nullptr);
        if (t) {
          const TjivFieldsInfo& fields = t->GetFieldsInfo();
          const bool band = std::any_of(fields.begin(), fields.end(),
                                        [](const TjivFieldInfo& F) { return SameText(F.Def.Name, "RectBand"); });
          if (!band && VersionWord(t->GetTableInfo().Version) == VersionWord(GrfFileVersionBeforeBand)) {
            FFields = GrfFileFieldsBeforeBand;
            FIndices = GrfFileIndicesBeforeBand;
            FTableInfo.Version = GrfFileVersionBeforeBand;
            FTableInfo.RecordSize = GrfRecordSizeBeforeBand;
          }
        }
      }
    } catch (const std::exception& e) {
      WriteLogFmt(mtWrn, "TGrfFile: %s [%s]", std::string(e.what()), FullName.TableName);
    }
  }
  FDocFile = AttachDocumentLinkFile(Session ? Session->GetName() : std::string(), FullName.DatabaseName,
                                    FullName.Password, FullName.TableName + "_Doc");
}

TGrfFile::~TGrfFile() {
  {
    TOpenFiles& open = OpenFiles();
    std::lock_guard<std::mutex> g(open.Lock);
    open.Files.erase(std::remove(open.Files.begin(), open.Files.end(), this), open.Files.end());
  }
  try {
    Close();
  } catch (...) {
  }
}

void TGrfFile::PrepareForeignRecord(IjivDataSource& Table, void* Rec) {
  // A table of the layout before the band index has nothing to set.
  if (!Rec || !FieldsHaveBand(Table.GetFieldsInfo())) return;
  TGrfFileRecBuf& r = *static_cast<TGrfFileRecBuf*>(Rec);
  r.RectBand = GrfRectBand(r.RectY1);
}

namespace {

// Whether a record written is the first the summary counts of its pair: one it counts at all
// (the summary leaves out the records without a whole extent), of a pair it has no item of. The
// rectangle reader reads no pair the summary has no item of, so the objects the reader can find
// of such a pair are this one and those written after it.
bool GrfPairIsNew(IGrfSystemInfo& Info, const TGrfFileRecBuf& Rec) {
  if (Rec.Kind >= 128 || Rec.RectY1 == 0 || Rec.RectX1 == 0 || Rec.RectY2 == 0 || Rec.RectX2 == 0) return false;
  for (const TGrfSystemInfoItem& it : Info.InfoItems())
    if (it.Kind == Rec.Kind && it.Level == Rec.Level) return false;
  return true;
}

}  // namespace

void TGrfFile::ForeignRecordWritten(IjivTable& Table, const void* Rec, bool Added) {
  ForeignRecordChanged(Table, Rec, Added ? utInsert : utModify);
}

void TGrfFile::ForeignRecordRemoved(IjivTable& Table, const void* Rec) { ForeignRecordChanged(Table, Rec, utDelete); }

void TGrfFile::ForeignRecordChanged(IjivTable& Table, const void* Rec, TsiUpdateType Type) {
  if (!Rec) return;
  TGrfFileRecBuf r{};
  std::memcpy(static_cast<void*>(&r), Rec,
              FieldsHaveBand(Table.GetFieldsInfo()) ? sizeof(TGrfFileRecBuf) : GrfRecordSizeBeforeBand);
  // The stored summary: a file without one is summed at its first read, which finds the row.
  try {
    Ref<IStreamAdapter> s = NewMemoryIStream();
    if (Table.TableStreamRead(SystemInfoStream, s)) {
      Ref<TGrfSystemInfo> info = MakeRef<TGrfSystemInfo>();
      info->LoadFromStream(Ref<IStream>(s));
      const TGrfTallStamp before = GrfTallStampOf(*info);
      TGrfTallObjects tall;
      Ref<IStreamAdapter> t = NewMemoryIStream();
      bool tallInStep = false;
      if (Table.TableStreamRead(TallObjectsStream, t)) {
        const std::vector<std::uint8_t> bytes = StreamBytes(t);
        tallInStep = tall.LoadFromBytes(bytes.data(), bytes.size()) && tall.Stamp == before;
      }
      // A removed object leaves the list as it is: an extent listed for nothing is read in vain.
      if (tallInStep && Type != utDelete) tall.Written(r.Kind, r.Level, r.Rect(), GrfPairIsNew(*info, r));
      if (r.Kind < 128 && r.RectY1 != 0 && r.RectX1 != 0 && r.RectY2 != 0 && r.RectX2 != 0) {
        if (Type == utDelete)
          info->Removed(r.Idt());
        else
          info->Update(Type, r.Idt(), r.Rect(), TVersion(r.Version));
      }
      Ref<IStreamAdapter> out = NewMemoryIStream();
      info->SaveToStream(Ref<IStream>(out));
      out->SetPosition(0);
      bool ok = Table.TableStreamWrite(SystemInfoStream, out);
      // A list that no longer belongs to the summary is not used: the pair is read whole.
      if (ok && tallInStep) {
        tall.Stamp = GrfTallStampOf(*info);
        ok = WriteTableStream(Table, TallObjectsStream, tall.SaveToBytes());
      }
      if (!ok) WriteLogFmt(mtErr, "TGrfFile: souhrn nelze rozšířit [%s]", Table.GetName());
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TGrfFile: %s [%s]", std::string(e.what()), Table.GetName());
  }
  // The summaries in memory: a file written since its summary was loaded keeps its own (widened
  // here, and summed anew when it closes); any other loads the stored one at its next read.
  const Ref<IjivDatabase> db = Table.GetDatabase();
  const std::string database = db ? db->GetName() : std::string();
  TOpenFiles& open = OpenFiles();
  std::lock_guard<std::mutex> g(open.Lock);
  for (TGrfFile* f : open.Files) {
    if (!SameText(f->FTableName, Table.GetName()) || !SameText(f->FDatabaseName, database)) continue;
    if (f->FUpdated && f->FSysInfo)
      f->Written(Type, r);
    else
      f->FSysReaded = 0;
  }
}

bool TGrfFile::RecordExtent(IjivTable& /*Table*/, const void* Rec, TMapRectI& Rect) {
  if (!Rec) return false;
  // The extent lies before the band: a row of either layout holds it at the same place.
  TGrfFileRecBuf r{};
  std::memcpy(static_cast<void*>(&r), Rec, GrfRecordSizeBeforeBand);
  if (r.Kind >= 128 || r.RectY1 == 0 || r.RectX1 == 0 || r.RectY2 == 0 || r.RectX2 == 0) return false;
  Rect = r.Rect();
  return true;
}

bool TGrfFile::RecordWrite(const void* Rec) {
  TWork w(*this);
  if (!Table() || !Rec) return false;
  TGrfFileRecBuf r{};
  std::memcpy(static_cast<void*>(&r), Rec, FHasBand ? sizeof(TGrfFileRecBuf) : GrfRecordSizeBeforeBand);
  r.RectBand = GrfRectBand(r.RectY1);
  const bool existed = ObjectExists(r.Idt());
  if (!TJivFile::RecordWrite(&r)) return false;
  Written(existed ? utModify : utInsert, r);
  return true;
}

void TGrfFile::ForgetWarnedFiles() {
  std::lock_guard<std::mutex> g(WarnedLock());
  WarnedFiles().clear();
}

TjivTableOpenOptions TGrfFile::PublicOptions(TLayerType LayerType) {
  TjivTableOpenOptions o = TestOptions();
  if (LayerType != ltSgf) o.Include(ooCanRestructure);
  return o;
}

Ref<IGrfFile> TGrfFile::Open(const std::string& Database, const std::string& Table, const std::string& Password,
                             bool CanCreate, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TGrfFile.Open", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IAsc> asc = TablesASC();
  TjivTableOpenOptions o = TestOptions() + TjivTableOpenOptions{ooCanRestructure, ooTestApp};
  if (CanCreate) o.Include(ooCanCreate);
  return FreeOpen(ltGrf, TablesJIV()->DefaultSession(), Database, Table, Password, asc->AppOwner(), asc->AppName(), o,
                  Error);
}

Ref<IGrfFile> TGrfFile::PublicOpen(TLayerType LayerType, const std::string& Database, const std::string& Table,
                                   const std::string& Password, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TGrfFile.Open", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IAsc> asc = TablesASC();
  return FreeOpen(LayerType, TablesJIV()->DefaultSession(), Database, Table, Password, asc->AppOwner(), asc->AppName(),
                  PublicOptions(LayerType), Error);
}

Ref<IGrfFile> TGrfFile::FreeOpen(TLayerType LayerType, const std::string& Session, const std::string& Database,
                                 const std::string& Table, const std::string& Password, std::uint32_t Owner,
                                 const std::string& AppName, TjivTableOpenOptions OpenOptions, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TGrfFile.FreeOpen", cmiJiv)) return nullptr;
  return OpenAs<TGrfFile>(Error, LayerType, TablesJIV()->SessionOpen(Session), omOpen, OpenOptions, Owner, AppName,
                          TJivFullName::Make(Database, Table, Password));
}

Ref<IGrfFile> TGrfFile::PublicAttach(TLayerType LayerType, const std::string& Database, const std::string& Table,
                                     const std::string& Password) {
  if (!CheckTableInterfaces("TGrfFile.PublicAttach", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return AttachAs<TGrfFile>(LayerType, jiv->SessionOpen(jiv->DefaultSession()), omAttach, PublicOptions(LayerType), 0u,
                            std::string(), TJivFullName::Make(Database, Table, Password));
}

bool TGrfFile::Exists(const std::string& Database, const std::string& Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv && jiv->TableExists(jiv->DefaultSession(), Database, Table);
}

bool TGrfFile::BeforeRestructure(const std::string&, const std::string& DatabaseName, const std::string& TableName,
                                 const std::string&, TVersion Version) {
  // The band index only adds a field computed from the extents: nothing to ask about.
  if (VersionWord(Version) == VersionWord(GrfFileVersionBeforeBand)) return true;
  std::string q = "Zkonvertovat grafický soubor " + JivTableText(DatabaseName, TableName) + " z verze " +
                  Format("%d.%d", int(Version.Major), int(Version.Minor)) + " na " +
                  Format("%d.%d", int(GrfFileVersion.Major), int(GrfFileVersion.Minor)) + "?";
  if (VersionLess(Version, TVersion(0x0401))) q += "<br>(Oblouky nebudou převedeny korektně)";
  return MessageQuestion(q);
}

void TGrfFile::AfterOpen() {
  FHasBand = false;
  FBandReady = false;
  FHasBand = FieldsHaveBand(Table()->GetFieldsInfo());
  if (FHasBand) {
    Ref<IStreamAdapter> s = NewMemoryIStream();
    if (Table()->TableStreamRead(BandFilledStream, s)) {
      std::vector<std::uint8_t> buffer;
      std::int64_t start = 0;
      s->SetPosition(0);
      const TGrfReader bytes = IStreamBytes(Ref<IStream>(s), buffer, true, start);
      FBandReady = bytes.Size() == 1 && bytes.Data()[0] == GrfBandShift;
    }
    // A converted file (or one whose filling stopped) fills its bands once, and lists its pairs'
    // widths with a new calculation of the summary.
    if (!FBandReady && !Table()->GetStateOptions().Contains(soReadOnly) && FillBands()) {
      FBandReady = true;
      if (!Table()->GetStateOptions().Contains(soCreated)) CalcSystemInfo();
    }
  }
  Ref<IGrfSystemInfo> info = SystemInfo();
  if (!info || !VersionLess(GrfObjectVersion, info->GlobalMaxVersion())) return;
  const std::string key = FDatabaseName + "\\" + FTableName;
  {
    std::lock_guard<std::mutex> g(WarnedLock());
    if (!WarnedFiles().insert(key).second) return;
  }
  const TVersion v = info->GlobalMaxVersion();
  MessageWarning(JivTableText(FDatabaseName, FTableName) + ": soubor obsahuje objekty neznámé verze (" +
                 Format("%d.%d", int(v.Major), int(v.Minor)) + ")<br>" + "Zaktualizujte si verzi programu od dodavatele");
}

bool TGrfFile::BandReady() {
  TWork w(*this);
  return Table() && FBandReady;
}

bool TGrfFile::FillBands() {
  const Ref<IjivTable>& t = Table();
  const Ref<IjivDatabase> db = FSession ? FSession->DatabaseOpen(FDatabaseName) : nullptr;
  struct TUndo {
    const Ref<IjivTable>& T;
    const Ref<IjivDatabase>& Db;
    ~TUndo() {
      try {
        if (Db && Db->TransactionInProgress()) Db->TransactionRollback();
        T->SetExceptionOnError(false);
        T->ActivatePrimaryIndex();
      } catch (...) {
      }
    }
  } undo{t, db};
  try {
    t->SetExceptionOnError(false);
    t->ActivatePrimaryIndex();
    t->RangeClear();
    // In transactions of some thousand rows: one per row would make the conversion of a large
    // file wait for the disk at every row. A stop between them leaves the stream unwritten.
    constexpr int Chunk = 5000;
    int inChunk = 0;
    TGrfRecHolder rec;
    t->First();
    while (t->RecordRead(&rec.R, false)) {
      const std::uint32_t band = GrfRectBand(rec.R.RectY1);
      if (rec.R.RectBand != band) {
        if (db && inChunk == 0 && !db->TransactionStart(false)) return false;
        rec.R.RectBand = band;
        if (!t->RecordModify(&rec.R, false)) return false;
        if (db && ++inChunk >= Chunk) {
          if (!db->TransactionCommit()) return false;
          inChunk = 0;
        }
      }
      if (!t->Next()) break;
    }
    if (db && inChunk > 0 && !db->TransactionCommit()) return false;
    Ref<IStreamAdapter> s = NewMemoryIStream();
    IStreamWriteBytes(Ref<IStream>(s), std::vector<std::uint8_t>{static_cast<std::uint8_t>(GrfBandShift)});
    s->SetPosition(0);
    if (!t->TableStreamWrite(BandFilledStream, s)) return false;
    return true;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TGrfFile.FillBands: %s [%s]", std::string(e.what()), FTableName);
    return false;
  }
}

void TGrfFile::Close() {
  FDocFile = nullptr;
  // A changed file writes its summary before it closes, whatever the session: the rectangle
  // reader of the next opening must not skip the objects written now.
  if (IsOpen() && FUpdated) CalcSystemInfo();
  TJivFile::Close();
}

// --- display values ---

void TGrfFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  const TGrfFileRecBuf& r = *static_cast<const TGrfFileRecBuf*>(Rec);
  const auto is = [&](const char* Name) { return SameText(FieldName, Name); };
  // The object itself, for the fields that need it: drawable kinds only, loaded anew per field.
  std::string err;
  const auto object = [&]() -> Ref<IGrfObject> {
    if (r.Kind < 1 || r.Kind > 9) return nullptr;
    return QueryInterface<IGrfObject>(LoadObject(r, err));
  };
  // Selection, clip and specif belong to the vector layer: files of other layers show none.
  const auto layerState = [&]() -> Ref<ILayerGrfState> { return FLayerType == ltGrf ? GrfLayerState() : nullptr; };
  // The selection holds identities of the active file only: another file's objects that share
  // an identity with a selected one are not selected.
  const auto activeSelection = [&](const Ref<ILayerGrfState>& Layer) -> Ref<ISelectFile> {
    return SameText(Layer->ActiveTableName(), FTableName) ? Layer->SelectFile() : nullptr;
  };
  if (is("Kind")) {
    Value = TjivValue(GrfKindName(r.Kind));
  } else if (is("Level")) {
    const Ref<IMapObjServices> services = ObjServices();
    if (const Ref<IGRFCache> cache = services ? services->GRFCache() : nullptr) {
      const Ref<IInterface> def = cache->CreateDefinition(FLayerType, FetchFullName(), 128);
      if (const Ref<INVLevels> levels = QueryInterface<INVLevels>(def))
        Value = TjivValue(levels->GetLevelShortName(r.Level, "???", true));
      else if (const Ref<IObjLevels> plain = QueryInterface<IObjLevels>(def))
        Value = TjivValue(Format("%d %s", int(r.Level), plain->GetLevelShortName(r.Level, "???")));
    }
  } else if (is("Specif")) {
    if (const Ref<ILayerGrfState> layer = layerState()) {
      switch (layer->GrfSpecifMode()) {
        case gsmHide: Value = TjivValue(std::string()); break;
        case gsmNumber: Value = TjivValue(std::to_string(r.Specif)); break;
        case gsmText: Value = TjivValue(layer->GrfSpecifAsText(r.Specif)); break;
      }
    }
  } else if (is("RectY1") || is("RectX1") || is("RectY2") || is("RectX2")) {
    const std::uint32_t v = is("RectY1") ? r.RectY1 : is("RectX1") ? r.RectX1 : is("RectY2") ? r.RectY2 : r.RectX2;
    Value = TjivValue(v / 1000.0);
  } else if (is("Latitude") || is("Longitude")) {
    const TMapCoordF centre{(double(r.RectY1) + double(r.RectY2)) / 2000.0, (double(r.RectX1) + double(r.RectX2)) / 2000.0};
    double lat = 0, lon = 0;
    JTSKToWGS84(centre, lat, lon);
    Value = TjivValue(DegreesToStr(2, is("Latitude") ? lat : lon));
  } else if (is("CreationUser") || is("UpdateUser")) {
    if (const Ref<ISysAdminMgr> admin = TablesSysAdmin())
      Value = TjivValue(admin->GetUserName(is("CreationUser") ? r.CreationUser : r.UpdateUser));
  } else if (is("ExpireTime")) {
    // The last day of the year 2999 and later: no end.
    if (r.ExpireTime >= 401768) {
      Value = TjivValue(std::string("neomezeně"));
    } else if (const Ref<IAsc> asc = TablesASC(); asc && r.ExpireTime < asc->ServerTime()) {
      Value = TjivValue("x " + DateTimeToStr(r.ExpireTime, DefaultFormatSettings()));
    }
  } else if (is("Version")) {
    const TVersion v(r.Version);
    Value = TjivValue(Format("%d.%d", int(v.Major), int(v.Minor)));
  } else if (is("ObjectName")) {
    if (r.Kind >= 1 && r.Kind <= 9) {
      if (Ref<IGrfObject> o = object()) {
        const Ref<ILayerMgr> layers = ObjLayerMgr();
        const Ref<ILayerComm> layer = layers ? layers->GetLayer(FLayerType) : nullptr;
        Value = TjivValue(layer ? layer->ObjectName(o) : o->ObjectName());
      } else {
        Value = TjivValue(GrfIdtText(r.Idt()) + " " + err);
      }
    } else {
      Value = TjivValue(GrfIdtText(r.Idt()) + " ");
    }
  } else if (is("Gid")) {
    if (Ref<IGrfObject> o = object()) Value = TjivValue(static_cast<std::int64_t>(o->Gid()));
  } else if (is("Text")) {
    if (Ref<IGrfObject> o = object()) {
      if (auto t = QueryInterface<IGrfText>(o)) {
        Value = TjivValue(t->Text());
      } else {
        std::int32_t theme = 0;
        if (FLayerType == ltGrf)
          if (const Ref<ILayerGRF> grf = ObjLayerGrf())
            if (const Ref<ILayerGrfCfg> cfg = grf->Cfg()) theme = cfg->ActiveLabelTheme();
        Value = TjivValue(o->GetLabelText(theme));
      }
    }
  } else if (is("Position")) {
    if (Ref<IGrfObject> o = object()) Value = TjivValue(CoordToText(o->Origin(), ObjCoordFormat(), "[%s, %s]"));
  } else if (is("LineLength")) {
    if (Ref<IGrfObject> o = object()) Value = TjivValue(o->LineLength());
  } else if (is("AreaSize")) {
    if (Ref<IGrfObject> o = object()) Value = TjivValue(o->AreaSize());
  } else if (is("Select")) {
    if (const Ref<ILayerGrfState> layer = layerState())
      Value = TjivValue(activeSelection(layer) ? activeSelection(layer)->Exists(r.Idt()) : false);
  } else if (is("Clip")) {
    if (const Ref<ILayerGrfState> layer = layerState())
      if (const Ref<ISelectFile> sel = activeSelection(layer))
        Value = TjivValue(FormatNumber(sel->Clip(r.Idt()) * 100, 1, true) + " %");
  } else if (is("Lock")) {
    std::string text;
    if (GrfLockText(FDatabaseName, FTableName, r.Idt(), text)) Value = TjivValue(text);
  } else if (is("Documents")) {
    Value = TjivValue(static_cast<std::int32_t>(FDocFile ? FDocFile->CountDocs(r.Idt()) : 0));
  } else if (is("DocumentsName")) {
    std::string names;
    if (FDocFile)
      for (const std::string& c : FDocFile->DocCaptions(r.Idt())) names += (names.empty() ? "" : "; ") + c;
    Value = TjivValue(names);
  }
}

// --- system information ---

Ref<IGrfSystemInfo> TGrfFile::SystemInfo() {
  // Written since: the summary in memory is newer than the stored one (every write widened it).
  if (FUpdated && FSysInfo) return FSysInfo;
  double maxAge;
  switch (FLayerType) {
    case ltGrf: maxAge = 0; break;
    case ltSgf: maxAge = 1.0 / 1440; break;
    case ltRef: maxAge = 10.0 / 1440; break;
    default: maxAge = 1.0 / 24; break;
  }
  if (!FSysInfo || FUpdated || Now() - FSysReaded > maxAge || maxAge == 0) LoadSystemInfo();
  // A file that has never been summed (new, or stored before it kept a summary) is summed now and
  // keeps it: without a summary the rectangle reader could not read it at all.
  if (!FSysInfo && Table()) CalcSystemInfo();
  return FSysInfo;
}

bool TGrfFile::LoadSystemInfo() {
  FSysInfo = nullptr;
  FSysReaded = 0;
  TWork w(*this);
  if (!Table()) return false;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Table()->TableStreamRead(SystemInfoStream, s)) return false;
  s->SetPosition(0);
  Ref<TGrfSystemInfo> info = MakeRef<TGrfSystemInfo>();
  info->LoadFromStream(Ref<IStream>(s));
  FSysInfo = info;
  FSysReaded = Now();
  FUpdated = false;
  return true;
}

void TGrfFile::CalcSystemInfo() {
  Ref<TGrfSystemInfo> info = MakeRef<TGrfSystemInfo>();
  FSysInfo = info;
  TWork w(*this);
  ProgressStart(pmCursor, 0, "", GrfInterruptQuestion);
  TGrfProgressEnd end{true};
  if (!Table()) return;
  const std::string sql = Format(
      "SELECT Kind, Level, CAST(MAX(RectY2-RectY1) AS DWORD) AS MaxWidth, CAST(MIN(RectY1) AS DWORD) AS RectY1, "
      "CAST(MIN(RectX1) AS DWORD) AS RectX1, CAST(MAX(RectY2) AS DWORD) AS RectY2, CAST(MAX(RectX2) AS DWORD) AS RectX2, "
      "CAST(MIN(Version) AS WORD) AS MinVesrion, CAST(MAX(Version) AS WORD) AS MaxVesrion, "
      "CAST(COUNT(Level) AS BIGINT) AS ObjCount, CAST(MAX(RectX2-RectX1) AS DWORD) AS MaxWidthX FROM \"%0:s\" WHERE (Kind<128) and (RectX1 > 0) and (RectX2 > 0) and "
      "(RectY1 > 0) and (RectY2 > 0) GROUP BY Kind, Level",
      FTableName);
  Ref<IjivQuery> q;
  if (Ref<IjivManager> jiv = TablesJIV()) q = jiv->ExecQuery(FetchSessionName(), FDatabaseName, FPassword, sql, 300000);
  if (!q) {
    MessageError(Format("TGrfFile.CalcSystemInfo: Chyba při vykonávání SQL dotazu (\"%s\")", FTableName));
    return;
  }
  TGrfSystemInfoItems items;
  std::map<std::pair<int, int>, std::uint32_t> widthsX;
  TVersion minV(0xFFFF), maxV(0);
  const int size = q->GetRecordSize();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) * GrfBatch, 0);
  q->First();
  int got = 0;
  while (q->RecordsRead(buffer.data(), GrfBatch, got, false, rdForward)) {
    for (int i = 0; i < got; ++i) {
      const void* rec = buffer.data() + static_cast<std::size_t>(i) * size;
      auto v = [&](int f) { return q->GetTrueValue(rec, f).AsInt64(); };
      TGrfSystemInfoItem it;
      it.Kind = static_cast<std::uint8_t>(v(0));
      it.Level = static_cast<std::uint16_t>(v(1));
      it.MaxWidth = static_cast<std::uint32_t>(v(2));
      it.Rect = TMapRectI{TMapCoordI{static_cast<std::uint32_t>(v(3)), static_cast<std::uint32_t>(v(4))},
                          TMapCoordI{static_cast<std::uint32_t>(v(5)), static_cast<std::uint32_t>(v(6))}};
      const TVersion lo(static_cast<std::uint16_t>(v(7))), hi(static_cast<std::uint16_t>(v(8)));
      it.Count = static_cast<std::int32_t>(static_cast<std::uint32_t>(v(9)));
      widthsX[{it.Kind, it.Level}] = static_cast<std::uint32_t>(v(10));
      if (VersionLess(lo, minV)) minV = lo;
      if (VersionLess(maxV, hi)) maxV = hi;
      items.push_back(it);
      q->RecordNull(const_cast<void*>(rec));
    }
    if (got < GrfBatch) break;
  }
  q->Close();
  info->Calculate(items, minV, maxV);
  Ref<IStreamAdapter> s = NewMemoryIStream();
  info->SaveToStream(Ref<IStream>(s));
  s->SetPosition(0);
  if (!Table()->TableStreamWrite(SystemInfoStream, s)) {
    MessageError("TGrfFile.CalcSystemInfo: Chyba při zapsání systémové entity");
    return;
  }
  // The older form of the summary, an object of its own.
  TGrfRecHolder old;
  if (FindRecord(TGrfIdt::Make(139, 0, 0, 0), old, false)) Table()->RecordDelete();
  FSysReaded = Now();
  FUpdated = false;
  CalcTallObjects(*info, widthsX);
}

const TGrfTallObjects* TGrfFile::TallObjects(IGrfSystemInfo& Info) {
  const TGrfTallStamp stamp = GrfTallStampOf(Info);
  if (FTall && FTall->Stamp == stamp) return FTall.get();
  // The stored list is read once per summary: a file without one (or with one of an earlier
  // calculation) is read the old way without asking the table again at every read.
  if (FTallSought && FTallSoughtFor == stamp) return nullptr;
  FTallSought = true;
  FTallSoughtFor = stamp;
  FTall.reset();
  if (!Table()) return nullptr;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Table()->TableStreamRead(TallObjectsStream, s)) return nullptr;
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  const TGrfReader bytes = IStreamBytes(Ref<IStream>(s), buffer, true, start);
  auto tall = std::make_unique<TGrfTallObjects>();
  if (!tall->LoadFromBytes(bytes.Data(), bytes.Size()) || !(tall->Stamp == stamp)) return nullptr;
  FTall = std::move(tall);
  return FTall.get();
}

void TGrfFile::CalcTallObjects(IGrfSystemInfo& Info, const std::map<std::pair<int, int>, std::uint32_t>& WidthsX) {
  FTall.reset();
  FTallSought = false;
  if (!Table()) return;
  const Ref<IjivTable>& t = Table();
  auto tall = std::make_unique<TGrfTallObjects>();
  tall->Stamp = GrfTallStampOf(Info);
  struct TUndo {
    const Ref<IjivTable>& T;
    ~TUndo() {
      try {
        T->SetExceptionOnError(false);
        T->RangeClear();
        T->ActivatePrimaryIndex();
      } catch (...) {
      }
    }
  } undo{t};
  try {
    t->SetExceptionOnError(false);
    t->SetActiveIndex("Rect");
    TGrfBatch batch(GrfBatch);
    for (const TGrfSystemInfoItem& it : Info.InfoItems()) {
      // Only a pair whose tallest object widens its band by many rows is worth a list; so is one
      // whose widest object widens the X range of every band read.
      const std::uint32_t rangeY = it.Rect.P2.Y >= it.Rect.P1.Y ? it.Rect.P2.Y - it.Rect.P1.Y : 0;
      const std::uint32_t rangeX = it.Rect.P2.X >= it.Rect.P1.X ? it.Rect.P2.X - it.Rect.P1.X : 0;
      const auto wx = WidthsX.find({it.Kind, it.Level});
      const bool measured = wx != WidthsX.end();
      const std::uint32_t widthX = measured ? wx->second : 0;
      const bool tallList =
          it.Count > 0 && static_cast<double>(it.MaxWidth) * it.Count >= 64.0 * std::max<double>(rangeY, 1);
      const bool wideList = measured && TGrfTallObjects::WideWorthListing(widthX, it.Count, rangeX);
      if (!tallList && !wideList) {
        if (measured) tall->AddPairX(it.Kind, it.Level, it.MaxWidth, widthX, {}, rangeX);
        continue;
      }
      TGrfRecHolder lo, hi;
      lo.R.Kind = hi.R.Kind = it.Kind;
      lo.R.Level = hi.R.Level = it.Level;
      if (!t->RangeApply(&lo.R, &hi.R, 2, 2)) return;
      std::vector<TGrfTallCandidate> objects;
      objects.reserve(static_cast<std::size_t>(it.Count));
      t->First();
      int got = 0;
      while (batch.Read(*t, got, false, rdForward) && got > 0) {
        for (int i = 0; i < got; ++i) objects.push_back(TGrfTallCandidate{batch.B[static_cast<std::size_t>(i)].Rect()});
        if (got < GrfBatch) break;
      }
      if (tallList) tall->AddPair(it.Kind, it.Level, objects, rangeY);
      if (measured) tall->AddPairX(it.Kind, it.Level, it.MaxWidth, widthX, wideList ? std::move(objects) : std::vector<TGrfTallCandidate>{}, rangeX);
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TGrfFile.CalcSystemInfo: %s [%s]", std::string(e.what()), FTableName);
    return;
  }
  const std::vector<std::uint8_t> bytes = tall->SaveToBytes();
  Ref<IStreamAdapter> s = NewMemoryIStream();
  IStreamWriteBytes(Ref<IStream>(s), bytes);
  s->SetPosition(0);
  // Without the stored list the next opening reads the old way; this one keeps it.
  if (!t->TableStreamWrite(TallObjectsStream, s))
    WriteLogFmt(mtWrn, "TGrfFile.CalcSystemInfo: seznam vysokých objektů nezapsán [%s]", FTableName);
  FTall = std::move(tall);
}

// --- single objects ---

bool TGrfFile::FindRecord(const TGrfIdt& Idt, TGrfRecHolder& Rec, bool WithBlobs) {
  Table()->ActivatePrimaryIndex();
  Rec.R.SetIdt(Idt);
  return Table()->RecordFind(&Rec.R, WithBlobs, 4);
}

Ref<IMapObject> TGrfFile::LoadObject(const TGrfFileRecBuf& Rec, std::string& LogText) {
  Ref<IMapObject> obj = CreateMapObjectByKind(Rec.Kind);
  if (!obj) {
    LogText = "neznámý druh objektu";
    return nullptr;
  }
  std::string err;
  // The loaders take the row's bytes and keep nothing of its stream: the read's own stream serves,
  // where a copy of its bytes into a new stream cost about a tenth of a small object's load.
  if (!obj->LoadFromData(GrfBufToRecShared(Rec), err)) {
    LogText = err;
    return nullptr;
  }
  obj->SetLayerType(FLayerType);
  obj->SetTable(FetchFullName());
  return obj;
}

TGrfFile::TOwnWalk::TOwnWalk(TGrfFile& F, bool Own) : FFile(F), FOwn(Own) {
  if (FOwn) ++FFile.FWalks;
}

TGrfFile::TOwnWalk::~TOwnWalk() {
  if (!FOwn || --FFile.FWalks > 0) return;
  if (FFile.FWalkReads) FFile.FWalkReads->Close();
  FFile.FWalkReads = nullptr;
}

const Ref<IjivTable>& TGrfFile::ReadCursor() {
  if (FWalks == 0 || !Table()) return Table();
  if (!FWalkReads) {
    FWalkReads = QueryInterface<IjivTable>(Table()->Duplicate());
    // Without a second cursor the read goes on the walk's own, as it did before there was one.
    if (!FWalkReads) return Table();
    // The copy takes the walk's filters along: a single read sees every row.
    for (const TjivFilter& f : FWalkReads->GetFilters()) FWalkReads->FilterRemove(f.Name);
  }
  return FWalkReads;
}

bool TGrfFile::ObjectExists(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  TGrfRecHolder rec;
  rec.R.SetIdt(Idt);
  const Ref<IjivTable>& t = ReadCursor();
  t->ActivatePrimaryIndex();
  return t->Seek(&rec.R, true, 4, rdForward);
}

bool TGrfFile::ObjectExists(std::uint8_t Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) {
  if (Kind == 0 && Level == 0 && Specif == 0 && Number == 0) return false;
  TWork w(*this);
  if (!Table()) return false;
  const bool k = Kind != 0, l = Level != 0, s = Specif >= 1, n = Number >= 1;
  // The given parts as a prefix of the key: the omitted ones after it must be exactly 0.
  int prefix = 0;
  if (k) {
    prefix = 1;
    if (l) {
      prefix = 2;
      if (s) {
        prefix = 3;
        if (n) prefix = 4;
      }
    }
  }
  const bool restZero = (prefix >= 2 || Level == 0) && (prefix >= 3 || Specif == 0) && (prefix >= 4 || Number == 0);
  if (k && restZero) {
    Table()->ActivatePrimaryIndex();
    TGrfRecHolder rec;
    rec.R.SetIdt(TGrfIdt::Make(Kind, Level, Specif, Number));
    if (prefix == 4) return Table()->Seek(&rec.R, true, 4, rdForward);
    Table()->Seek(&rec.R, false, 4, rdForward);
    TGrfRecHolder at;
    if (!Table()->RecordRead(&at.R, false)) return false;
    return at.R.Kind == Kind && (!l || at.R.Level == Level) && (!s || at.R.Specif == Specif);
  }
  if (Specif < 1) {
    std::vector<std::string> c;
    if (Kind != 0) c.push_back(Format("(kind=%d)", int(Kind)));
    if (Level != 0) c.push_back(Format("(level=%d)", int(Level)));
    if (Number >= 1) c.push_back(Format("(number=%d)", Number));
    std::string where;
    for (std::size_t i = 0; i < c.size(); ++i) where += (i ? " and " : "") + c[i];
    Ref<IjivQuery> q;
    if (Ref<IjivManager> jiv = TablesJIV())
      q = jiv->ExecQuery(FetchSessionName(), FDatabaseName, FPassword,
                         Format("SELECT count(*) FROM %s WHERE %s", FTableName, where), 60000);
    if (!q) return false;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(q->GetRecordSize()), 0);
    q->First();
    bool any = false;
    if (q->RecordRead(rec.data(), false)) any = q->GetTrueValue(rec.data(), 0).AsInt64() > 0;
    q->RecordNull(rec.data());
    q->Close();
    return any;
  }
  Table()->SetActiveIndex("Specif");
  struct TBack {
    const Ref<IjivTable>& T;
    ~TBack() { T->ActivatePrimaryIndex(); }
  } back{Table()};
  TGrfRecHolder rec;
  rec.R.Specif = Specif;
  rec.R.Level = Level;
  if (Level != 0) return Table()->Seek(&rec.R, true, 2, rdForward);
  Table()->Seek(&rec.R, false, 2, rdForward);
  TGrfRecHolder at;
  if (!Table()->RecordRead(&at.R, false)) return false;
  return at.R.Specif == Specif;
}

Ref<IMapObject> TGrfFile::ObjectRead(const TGrfIdt& Idt) {
  std::string t;
  return ObjectRead(Idt, t);
}

bool TGrfFile::FindObjectRow(const TGrfIdt& Idt, TGrfRecHolder& Rec, std::string& LogText) {
  if (!Table()) {
    LogText = GrfIdtText(Idt) + " soubor nenalezen";
    return false;
  }
  const Ref<IjivTable>& t = ReadCursor();
  t->ActivatePrimaryIndex();
  Rec.R.SetIdt(Idt);
  if (!t->RecordFind(&Rec.R, true, 4)) {
    LogText = GrfIdtText(Idt) + " objekt nenalezen";
    return false;
  }
  return true;
}

Ref<IMapObject> TGrfFile::ObjectRead(const TGrfIdt& Idt, std::string& LogText) {
  LogText.clear();
  if (Idt.IsNull()) {
    LogText = GrfIdtText(Idt) + " prázdný identifikátor";
    return nullptr;
  }
  TWork w(*this);
  TGrfRecHolder rec;
  if (!FindObjectRow(Idt, rec, LogText)) return nullptr;
  std::string err;
  Ref<IMapObject> obj = LoadObject(rec.R, err);
  if (!obj) LogText = GrfIdtText(Idt) + " " + err;
  return obj;
}

bool TGrfFile::ObjectRead(const TGrfIdt& Idt, const Ref<IMapObject>& Obj) {
  std::string t;
  return ObjectRead(Idt, Obj, t);
}

bool TGrfFile::ObjectRead(const TGrfIdt& Idt, const Ref<IMapObject>& Obj, std::string& LogText) {
  LogText.clear();
  if (Idt.IsNull()) {
    LogText = GrfIdtText(Idt) + " prázdný identifikátor";
    return false;
  }
  TWork w(*this);
  TGrfRecHolder rec;
  if (!FindObjectRow(Idt, rec, LogText)) return false;
  std::string err;
  if (!Obj || !Obj->LoadFromData(GrfBufToRec(rec.R), err)) {
    LogText = GrfIdtText(Idt) + " " + err;
    return false;
  }
  Obj->SetLayerType(FLayerType);
  Obj->SetTable(FetchFullName());
  return true;
}

Ref<IGrfObject> TGrfFile::ObjectReadGrf(const TGrfIdt& Idt) {
  if (Idt.Kind < 1 || Idt.Kind > 9) {
    MessageError("ObjectReadGrf: Pokus o načtení negrafického objektu");
    return nullptr;
  }
  std::string t;
  return ObjectReadGrf(Idt, t);
}

Ref<IGrfObject> TGrfFile::ObjectReadGrf(const TGrfIdt& Idt, std::string& LogText) {
  if (Idt.Kind < 1 || Idt.Kind > 9) {
    LogText = GrfIdtText(Idt) + " pokus o načtení negrafického objektu";
    return nullptr;
  }
  return QueryInterface<IGrfObject>(ObjectRead(Idt, LogText));
}

void TGrfFile::Stamp(const Ref<IMapObject>& Obj, bool Updated, bool Creation) {
  if (!Updated) return;
  const Ref<IAsc> asc = TablesASC();
  Obj->SetUpdateTime(asc ? asc->ServerTime() : Now());
  if (const Ref<ISysAdminMgr> admin = TablesSysAdmin()) Obj->SetUpdateUser(admin->ActiveUser());
  if (Creation) {
    if (Obj->CreationTime() == 0) Obj->SetCreationTime(Obj->UpdateTime());
    if (Obj->CreationUser() == 0) Obj->SetCreationUser(Obj->UpdateUser());
  }
}

bool TGrfFile::BuildRecord(const Ref<IMapObject>& Obj, TGrfRecHolder& Rec) {
  TGrfFileRec r;
  if (!Obj->SaveToData(r)) return false;
  GrfRecToBuf(r, Rec.R);
  return true;
}

void TGrfFile::Archive(const Ref<IMapObject>& Obj, const void* NewRec, const void* OldRec) {
  if (const Ref<IArchiveMgr> archive = TablesArchive())
    archive->MemoryObj(Table(), Obj->Idt(), Obj->ObjectName(), OldRec, NewRec);
}

void TGrfFile::Written(TsiUpdateType Type, const TGrfFileRecBuf& Rec) {
  // The summary of the last calculation, loaded before the first write, is kept current from here
  // on: a reader by rectangle must find what was written before the file closes.
  if (!FUpdated && !FSysInfo) LoadSystemInfo();
  FUpdated = true;
  if (!FSysInfo || Type == utDelete) return;  // a delete only ever leaves a summary too wide
  // The list of tall objects follows the summary it belongs to: an object taller than the band
  // of its pair joins the list, whatever its extent, since the reader reads below the band only
  // what the list names.
  const bool tallInStep = FTall && FTall->Stamp == GrfTallStampOf(*FSysInfo);
  if (tallInStep) FTall->Written(Rec.Kind, Rec.Level, Rec.Rect(), GrfPairIsNew(*FSysInfo, Rec));
  if (Rec.Kind >= 128 || Rec.RectY1 == 0 || Rec.RectX1 == 0 || Rec.RectY2 == 0 || Rec.RectX2 == 0) return;
  FSysInfo->Update(Type, Rec.Idt(), Rec.Rect(), TVersion(Rec.Version));
  if (tallInStep) FTall->Stamp = GrfTallStampOf(*FSysInfo);
}

bool TGrfFile::AddRecordOf(const Ref<IMapObject>& Obj, const char* aCaller) {
  TGrfRecHolder rec;
  const bool ok = BuildRecord(Obj, rec) && Table()->RecordAdd(&rec.R);
  if (ok) {
    Archive(Obj, &rec.R, nullptr);
    Written(utInsert, rec.R);
  } else {
    WriteLogFmt(mtErr, "TGrfFile.%s: %s [Table: %s Idt: %s]", std::string(aCaller), Table()->LastErrorStr(),
                FTableName, GrfIdtText(Obj->Idt()));
    FUpdated = true;
  }
  return ok;
}

bool TGrfFile::ObjectAdd(const Ref<IMapObject>& Obj, bool Updated) {
  TWork w(*this);
  if (!Table() || !Obj) return false;
  Stamp(Obj, Updated, true);
  if (Obj->Idt().IsNull()) return false;
  Obj->SetNumber(FreeIdtNumber(Obj->Idt()));
  return AddRecordOf(Obj, "ObjectAdd");
}

bool TGrfFile::ObjectInsert(const Ref<IMapObject>& Obj, bool Updated) {
  if (!Obj || Obj->Idt().IsNull()) return false;
  TWork w(*this);
  if (!Table()) return false;
  Stamp(Obj, Updated, true);
  return AddRecordOf(Obj, "ObjectInsert");
}

bool TGrfFile::ObjectReplace(const Ref<IMapObject>& Obj, bool Updated) {
  if (!Obj || Obj->Idt().IsNull()) return false;
  TWork w(*this);
  if (!Table()) return false;
  Stamp(Obj, Updated, false);
  TGrfRecHolder rec;
  if (!BuildRecord(Obj, rec)) return ReplaceRefused(Obj, Table()->LastErrorStr());
  return ReplaceBuilt(Obj, rec);
}

bool TGrfFile::ReplaceBuilt(const Ref<IMapObject>& Obj, TGrfRecHolder& Rec) {
  TGrfRecHolder old;
  // The stored record positions the write; its shape is read only for the change archive that
  // keeps it, not for a write nobody records.
  const bool recorded = TablesArchive() != nullptr;
  if (!FindRecord(Obj->Idt(), old, recorded) || !Table()->RecordModify(&Rec.R, true))
    return ReplaceRefused(Obj, Table()->LastErrorStr());
  Archive(Obj, &Rec.R, &old.R);
  Written(utModify, Rec.R);
  return true;
}

bool TGrfFile::ReplaceRefused(const Ref<IMapObject>& Obj, const std::string& Why) {
  WriteLogFmt(mtErr, "TGrfFile.ObjectReplace: %s [Table: %s Idt: %s]", Why, FTableName, GrfIdtText(Obj->Idt()));
  FUpdated = true;
  return false;
}

void TGrfFile::ObjectsReplace(const std::vector<Ref<IMapObject>>& Objs, bool Updated, std::vector<bool>& Replaced) {
  Replaced.clear();
  Replaced.reserve(Objs.size());
  TWork w(*this);
  auto* many = Table() ? dynamic_cast<IjivVizerTable*>(Table().get()) : nullptr;
  std::vector<TJivError> errors;
  // Asked with no records, a table without the request (the embedded engine) says so at once; the
  // searches go by the primary index, as FindRecord's.
  if (many) Table()->ActivatePrimaryIndex();
  if (many && !many->RecordsModifyForKeys({}, true, 4, errors)) many = nullptr;
  // The change archive keeps each object's stored record with its shape: read for the batch in
  // one search of many keys, as the search of each object read it.
  const bool recorded = TablesArchive() != nullptr;
  std::vector<std::unique_ptr<TGrfRecHolder>> recs, olds;
  std::vector<const void*> batch;
  std::vector<std::size_t> of;  // the object of each record of the batch
  std::vector<void*> oldRecs;
  std::vector<bool> found;
  std::size_t at = 0;
  while (at < Objs.size()) {
    if (!many) {
      Replaced.push_back(ObjectReplace(Objs[at], Updated));
      ++at;
      continue;
    }
    // An object that is no object of the file is answered by ObjectReplace itself, and one whose
    // record cannot be built is refused as ObjectReplace refuses it, each in its place.
    std::size_t end = at;
    bool unbuilt = false;
    GrfRecHoldersClear(recs);
    for (; end < Objs.size() && Objs[end] && !Objs[end]->Idt().IsNull(); ++end) {
      Stamp(Objs[end], Updated, false);
      auto& rec = recs.emplace_back(std::make_unique<TGrfRecHolder>());
      if (!BuildRecord(Objs[end], *rec)) {
        recs.pop_back();
        unbuilt = true;
        break;
      }
    }
    // The answers of the objects at..end, in their order.
    std::vector<signed char> answer(end - at, -1);
    // A record the search for the archive did not find is refused as its own search refused it.
    std::string whyUnfound = JivErrorText(TJivError(jivTblNoRecord));
    GrfRecHoldersClear(olds);
    if (recorded && !recs.empty()) {
      oldRecs.clear();
      for (std::size_t i = 0; i < recs.size(); ++i) {
        auto& old = olds.emplace_back(std::make_unique<TGrfRecHolder>());
        old->R.SetIdt(Objs[at + i]->Idt());
        oldRecs.push_back(&old->R);
      }
      Table()->ActivatePrimaryIndex();
      if (!many->RecordsFind(oldRecs, true, 4, found)) {
        // The searches failed as a whole: each object is refused with their error.
        whyUnfound = Table()->LastErrorStr();
        found.assign(recs.size(), false);
      }
    }
    batch.clear();
    of.clear();
    for (std::size_t i = 0; i < recs.size(); ++i) {
      if (recorded && !found[i]) continue;
      batch.push_back(&recs[i]->R);
      of.push_back(i);
    }
    const auto refuse = [&](std::size_t i, const std::string& why) { answer[i] = ReplaceRefused(Objs[at + i], why); };
    Table()->ActivatePrimaryIndex();
    for (std::size_t from = 0; from < batch.size();) {
      const std::vector<const void*> part(batch.begin() + static_cast<std::ptrdiff_t>(from), batch.end());
      if (!many->RecordsModifyForKeys(part, true, 4, errors)) {
        // What was answered stands; the rest could not be changed as a whole.
        const std::string why = Table()->LastErrorStr();
        errors.resize(std::min(errors.size(), part.size()));
        while (errors.size() < part.size()) errors.push_back(TJivError::Make(jivError, 0, why));
      }
      const std::size_t answered = std::min(errors.size(), part.size());
      for (std::size_t k = 0; k < answered; ++k, ++from) {
        const std::size_t i = of[from];
        if (errors[k].Number != jivNone) {
          refuse(i, JivErrorText(errors[k]));
          continue;
        }
        Archive(Objs[at + i], &recs[i]->R, recorded ? &olds[i]->R : nullptr);
        Written(utModify, recs[i]->R);
        answer[i] = 1;
      }
      // A change the request cannot carry (a BLOB made or freed): this object goes its own way,
      // the rest again in one request.
      if (answered < part.size()) {
        const std::size_t i = of[from];
        answer[i] = ReplaceBuilt(Objs[at + i], *recs[i]);
        ++from;
      }
    }
    for (std::size_t i = 0; i < recs.size(); ++i)
      if (answer[i] < 0) refuse(i, whyUnfound);
    for (std::size_t i = 0; i < recs.size(); ++i) Replaced.push_back(answer[i] > 0);
    at += recs.size();
    if (at < Objs.size()) {
      Replaced.push_back(unbuilt ? ReplaceRefused(Objs[at], Table()->LastErrorStr()) : ObjectReplace(Objs[at], Updated));
      ++at;
    }
  }
  GrfRecHoldersClear(recs);
  GrfRecHoldersClear(olds);
}

bool TGrfFile::ObjectWrite(const Ref<IMapObject>& Obj, bool Updated) {
  if (!Obj) return false;
  return ObjectExists(Obj->Idt()) ? ObjectReplace(Obj, Updated) : ObjectInsert(Obj, Updated);
}

bool TGrfFile::ObjectDelete(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  TGrfRecHolder old;
  const bool ok = FindRecord(Idt, old, true) && Table()->RecordDelete();
  if (!ok) {
    WriteLogFmt(mtErr, "TGrfFile.ObjectDelete: %s [table: %s Idt: %s]", Table()->LastErrorStr(), FTableName,
                GrfIdtText(Idt));
  } else {
    if (const Ref<IArchiveMgr> archive = TablesArchive()) {
      // The archive names the object as it was: loaded from the deleted row, else by identity.
      std::string err;
      const Ref<IMapObject> gone = LoadObject(old.R, err);
      archive->MemoryObj(Table(), Idt, gone ? gone->ObjectName() : GrfIdtText(Idt), &old.R, nullptr);
    }
    Written(utDelete, old.R);
  }
  FUpdated = true;
  return ok;
}

TPalette TGrfFile::GetPalette() {
  std::string log;
  if (const Ref<IObjPalette> palette = QueryInterface<IObjPalette>(ObjectRead(TGrfIdt::Make(130, 0, 0, 0), log)))
    return palette->Colors();
  return {};
}

// --- numbers and counts ---

std::int32_t TGrfFile::FreeIdtNumber(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->ActivatePrimaryIndex();
  TGrfRecHolder lo, hi;
  lo.R.SetIdt(TGrfIdt::Make(Idt.Kind, Idt.Level, Idt.Specif, IdtMin));
  hi.R.SetIdt(TGrfIdt::Make(Idt.Kind, Idt.Level, Idt.Specif, IdtMax));
  if (!Table()->RangeApply(&lo.R, &hi.R, 4, 4)) return 0;
  std::int32_t n = 1;
  Table()->Last();
  TGrfRecHolder at;
  if (Table()->RecordRead(&at.R, false)) n = at.R.Number + 1;
  Table()->RangeClear();
  return n;
}

std::int32_t TGrfFile::UniqueIdtNumber(const TGrfIdt& Idt, std::string& LogText) {
  LogText.clear();
  TWork w(*this);
  if (!Table()) {
    LogText = "Soubor nejde otevřít";
    return 0;
  }
  if (const Ref<IAscSyncNumbers> sync = GrfSyncNumbers()) {
    bool synchronised = false;
    if (!sync->SyncTableExists(FDatabaseName, FTableName, synchronised, LogText)) return 0;
    if (synchronised) return SyncIdtNumber(*sync, Idt, LogText);
  }
  // The table lock makes the read, the raise and the write one step for every client; another
  // client holding it is waited for up to IdtLockWait.
  const int timeout = Table()->GetTimeout();
  Table()->SetTimeout(IdtLockWait);
  const bool locked = Table()->TableLockAcquire();
  Table()->SetTimeout(timeout);
  if (!locked) {
    LogText = "Soubor je uzamčen jiným klientem";
    return 0;
  }
  struct TUnlock {
    const Ref<IjivTable>& T;
    ~TUnlock() { T->TableLockRelease(); }
  } unlock{Table()};
  const std::int32_t b = FreeIdtNumber(Idt);
  Ref<TObjIdtLock> lock = MakeRef<TObjIdtLock>();
  TGrfRecHolder stored;
  const bool found = FindRecord(TGrfIdt::Make(129, 0, 0, 0), stored, true);
  if (found) {
    std::string err;
    if (!lock->LoadFromData(GrfBufToRec(stored.R), err)) lock->Clear();
  }
  lock->SetIdt(TGrfIdt::Make(129, 0, 0, 0));
  if (OnIdtLockRead) OnIdtLockRead();
  const std::int32_t n = lock->GetLastUsedNumber(Idt.Kind, Idt.Level, Idt.Specif);
  const std::int32_t number = b < 0 ? n + 1 : std::max(n + 1, b);
  lock->SetLastUsedNumber(Idt.Kind, Idt.Level, Idt.Specif, number);
  TGrfRecHolder rec;
  if (!BuildRecord(lock, rec)) {
    LogText = found ? "Objekt nvoIdtLock nejde zapsat" : "Objekt nvoIdtLock nejde založit";
    return 0;
  }
  if (found) {
    TGrfRecHolder again;
    if (!FindRecord(TGrfIdt::Make(129, 0, 0, 0), again, false) || !Table()->RecordModify(&rec.R, true)) {
      LogText = "Objekt nvoIdtLock nejde zapsat";
      return 0;
    }
  } else if (!Table()->RecordAdd(&rec.R)) {
    LogText = "Objekt nvoIdtLock nejde založit";
    return 0;
  }
  return number;
}

std::int32_t TGrfFile::SyncIdtNumber(IAscSyncNumbers& Sync, const TGrfIdt& Idt, std::string& LogText) {
  // The one-letter codes of the kinds 1 to 12 in the server's keys.
  static const std::string KindLetters = "BLPTEKOSAPLH";
  if (Idt.Kind < 1 || Idt.Kind > KindLetters.size()) {
    LogText = GrfIdtText(Idt) + " druh objektu nemá klíč synchronizace";
    return 0;
  }
  if (!Sync.SyncTableAccess(FDatabaseName, FTableName, false, LogText)) return 0;
  const std::int32_t min = FreeIdtNumber(Idt);
  const std::string key = FTableName + "\\" + KindLetters[Idt.Kind - 1u] + "\\" + std::to_string(Idt.Level) + "\\" +
                          std::to_string(Idt.Specif);
  std::int32_t number = 0;
  std::string message;
  if (Sync.SyncUniqueNumber(FDatabaseName, key, min, 1, number, message)) return number;
  if (Sync.SyncKeyMode() == smOffline) return RandomIdtNumber(Idt, true);
  LogText = message;
  return 0;
}

std::int32_t TGrfFile::RandomIdtNumber(const TGrfIdt& Idt, bool Negative) {
  // One generator for the process, seeded once from the system's random source: generators
  // seeded from the clock give two files, or two calls in one tick, the same numbers.
  static std::mutex lock;
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::int32_t> d(1, IdtMax);
  for (;;) {
    std::int32_t n;
    {
      std::lock_guard<std::mutex> g(lock);
      n = d(random);
    }
    if (Negative) n = -n;
    if (!ObjectExists(TGrfIdt::Make(Idt.Kind, Idt.Level, Idt.Specif, n))) return n;
  }
}

int TGrfFile::CountRange(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt, const std::string& Filter) {
  if (!Filter.empty() && !Table()->FilterApply("Filter", Filter)) return 0;
  Table()->ActivatePrimaryIndex();
  TGrfRecHolder lo, hi;
  lo.R.SetIdt(MinIdt);
  hi.R.SetIdt(MaxIdt);
  int n = 0;
  if (Table()->RangeApply(&lo.R, &hi.R, 4, 4)) n = Table()->GetRecordCount();
  Table()->RangeClear();
  if (!Filter.empty()) Table()->FilterRemove("Filter");
  return n;
}

int TGrfFile::Count(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt, const std::string& Filter) {
  TWork w(*this);
  if (!Table()) return 0;
  return CountRange(MinIdt, MaxIdt, Filter);
}

int TGrfFile::ObjCount() {
  TWork w(*this);
  return Table() ? Table()->GetRecordCount() : 0;
}

int TGrfFile::NvoCount() {
  return Count(TGrfIdt::Make(128, 0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()),
               TGrfIdt::Make(141, 65535, IdtMax, IdtMax), "");
}

int TGrfFile::DefCount() {
  return Count(TGrfIdt::Make(134, 0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()),
               TGrfIdt::Make(136, 65535, IdtMax, IdtMax), "");
}

int TGrfFile::DroCount() {
  const int all = ObjCount();
  return all <= 0 ? all : all - NvoCount();
}

int TGrfFile::CountSpecif(std::int32_t Specif, std::uint16_t Level) {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->SetActiveIndex("Specif");
  TGrfRecHolder lo, hi;
  lo.R.Specif = Specif;
  lo.R.Level = Level;
  hi.R.Specif = Specif;
  hi.R.Level = Level == 0 ? 65535 : Level;
  int n = 0;
  if (Table()->RangeApply(&lo.R, &hi.R, 2, 2)) n = Table()->GetRecordCount();
  Table()->RangeClear();
  Table()->ActivatePrimaryIndex();
  return n;
}

bool TGrfFile::TableLock() {
  TWork w(*this);
  return Table() && Table()->TableLockAcquire();
}

bool TGrfFile::TableUnlock() {
  TWork w(*this);
  return Table() && Table()->TableLockRelease();
}

// --- set readers ---

TReadResult TGrfFile::RangeRead(const Ref<IjivDataSource>& Source, TProgressMode Progress,
                                const std::string& ProgressCaption, const TGrfIdt& Idt1, const TGrfIdt& Idt2,
                                const std::string& Filter, const TRecReadProc& RecProc, const TMapReadProc& MapProc,
                                const TGrfReadProc& GrfProc) {
  const bool ranged = !(Idt1.IsNull() && Idt2.IsNull());
  // A walk of the table's own cursor: single reads of the file inside it take a cursor of their
  // own (ReadCursor).
  TOwnWalk walk(*this, Table() && Source.get() == static_cast<IjivDataSource*>(Table().get()));
  TGrfProgressEnd end;
  struct TUndo {
    const Ref<IjivDataSource>& S;
    bool Ranged, Filtered;
    ~TUndo() {
      try {
        S->SetExceptionOnError(false);
        if (Ranged) S->RangeClear();
        if (Filtered) S->FilterRemove("ReadRecordsInternal_A");
      } catch (...) {
      }
    }
  } undo{Source, false, false};
  try {
    Source->SetExceptionOnError(true);
    if (ranged) {
      TGrfRecHolder lo, hi;
      lo.R.SetIdt(Idt1);
      hi.R.SetIdt(Idt2);
      undo.Ranged = true;
      if (!Source->RangeApply(&lo.R, &hi.R, 4, 4)) return lrError;
    }
    if (!Filter.empty()) {
      undo.Filtered = true;
      if (!Source->FilterApply("ReadRecordsInternal_A", Filter)) return lrError;
    }
    Source->SetExceptionOnError(false);
    ProgressStart(Progress, Source->GetRecordCount(), ProgressCaption, GrfInterruptQuestion);
    end.Started = true;
    TGrfBatch batch(GrfBatch);
    TGrfObjectCast cast;
    Source->First();
    int got = 0;
    while (batch.Read(*Source, got, true, rdForward) && got > 0) {
      for (int i = 0; i < got; ++i) {
        TGrfFileRecBuf& rec = batch.B[static_cast<std::size_t>(i)];
        if (RecProc) RecProc(&rec);
        if (MapProc || GrfProc) {
          std::string err;
          if (Ref<IMapObject> obj = CreateMapObjectByKind(rec.Kind)) {
            if (obj->LoadFromData(GrfBufToRecShared(rec), err)) {
              obj->SetLayerType(FLayerType);
              obj->SetTable(FetchFullName());
              if (MapProc) MapProc(obj);
              if (GrfProc && rec.Kind >= 1 && rec.Kind <= 9)
                if (auto g = cast(obj)) GrfProc(g);
            } else {
              ProgressError(GrfIdtText(rec.Idt()) + ": " + err);
            }
          }
        }
        ProgressIncrement(1);
        if (ProgressInterrupted()) return lrAbort;
      }
      batch.ClearData(0, got);
      if (got < GrfBatch) break;
    }
    return lrOK;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in ReadRecordsInternal_A (NX: %s) [%s]", std::string("TGrfFile"), std::string(e.what()),
                FTableName);
    return lrError;
  }
}

TReadResult TGrfFile::ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                  const TMapReadProc& ReadProc) {
  return ReadObjects(Progress, ProgressCaption, TGrfIdt{}, TGrfIdt{}, "", ReadProc);
}

TReadResult TGrfFile::ReadObjects(TProgressMode Progress, const std::string& ProgressCaption, const TGrfIdt& Idt1,
                                  const TGrfIdt& Idt2, const std::string& Filter, const TMapReadProc& ReadProc) {
  TWork w(*this);
  if (!Table()) return lrError;
  Table()->ActivatePrimaryIndex();
  return RangeRead(Table(), Progress, ProgressCaption, Idt1, Idt2, Filter, nullptr, ReadProc, nullptr);
}

TReadResult TGrfFile::ReadObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                  const TGrfReadProc& ReadProc) {
  return ReadObjects(Progress, ProgressCaption, TGrfIdt{}, TGrfIdt{}, "", ReadProc);
}

TReadResult TGrfFile::ReadObjects(TProgressMode Progress, const std::string& ProgressCaption, const TGrfIdt& Idt1,
                                  const TGrfIdt& Idt2, const std::string& Filter, const TGrfReadProc& ReadProc) {
  TWork w(*this);
  if (!Table()) return lrError;
  Table()->ActivatePrimaryIndex();
  return RangeRead(Table(), Progress, ProgressCaption, Idt1, Idt2, Filter, nullptr, nullptr, ReadProc);
}

TReadResult TGrfFile::ReadObjectsSpecif(TProgressMode Progress, const std::string& ProgressCaption, std::int32_t Specif,
                                        std::uint16_t Level, const std::string& Filter, const TGrfReadProc& ReadProc) {
  TWork w(*this);
  if (!Table()) return lrError;
  const Ref<IjivTable>& t = Table();
  TOwnWalk walk(*this, true);
  TGrfProgressEnd end;
  struct TUndo {
    const Ref<IjivTable>& T;
    bool Filtered = false;
    ~TUndo() {
      try {
        T->RangeClear();
        if (Filtered) T->FilterRemove("ReadObjectsSpecif");
        T->ActivatePrimaryIndex();
      } catch (...) {
      }
    }
  } undo{t};
  try {
    t->SetActiveIndex("Specif");
    TGrfRecHolder lo, hi;
    lo.R.Specif = Specif;
    lo.R.Level = Level;
    hi.R.Specif = Specif;
    hi.R.Level = Level == 0 ? 65535 : Level;
    if (!t->RangeApply(&lo.R, &hi.R, 2, 2)) return lrError;
    if (!Filter.empty()) {
      undo.Filtered = true;
      if (!t->FilterApply("ReadObjectsSpecif", Filter)) return lrError;
    }
    ProgressStart(Progress, t->GetRecordCount(), ProgressCaption, GrfInterruptQuestion);
    end.Started = true;
    TGrfBatch batch(GrfBatch);
    TGrfObjectCast cast;
    t->First();
    int got = 0;
    while (batch.Read(*t, got, true, rdForward) && got > 0) {
      for (int i = 0; i < got; ++i) {
        const TGrfFileRecBuf& rec = batch.B[static_cast<std::size_t>(i)];
        if (rec.Kind >= 1 && rec.Kind <= 9) {
          std::string err;
          if (Ref<IMapObject> obj = LoadObject(rec, err)) {
            if (auto g = cast(obj); g && ReadProc) ReadProc(g);
          } else {
            ProgressError(GrfIdtText(rec.Idt()) + ": " + err);
          }
        }
        ProgressIncrement(1);
        if (ProgressInterrupted()) return lrAbort;
      }
      batch.ClearData(0, got);
      if (got < GrfBatch) break;
    }
    return lrOK;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TGrfFile.ReadObjectsSpecif: Error %s [%s]", std::string(e.what()), FTableName);
    return lrError;
  }
}

TReadResult TGrfFile::SqlRead(TProgressMode Progress, const std::string& ProgressCaption,
                              const std::string& SQLCondition, int Limit, int TimeOut, const TRecReadProc& RecProc,
                              const TMapReadProc& MapProc, const TGrfReadProc& GrfProc) {
  const std::string sql = GrfSqlReadStatement(FTableName, SQLCondition, Limit);
  if (sql.empty()) {
    WriteLogFmt(mtErr, "%s: Error in ReadObjectsSQL (Jiv: %s; Table: %s)", std::string("TGrfFile"),
                std::string("podmínka přidává další příkaz"), FTableName);
    return lrError;
  }
  if (OnSqlStatement) OnSqlStatement(sql);
  Ref<IjivQuery> q;
  const Ref<IjivManager> jiv = TablesJIV();
  if (jiv) q = jiv->ExecQuery(FetchSessionName(), FDatabaseName, FPassword, sql, TimeOut);
  if (!q) {
    WriteLogFmt(mtErr, "%s: Error in ReadObjectsSQL (Jiv: %s; Table: %s)", std::string("TGrfFile"),
                jiv ? jiv->LastErrorStr() : std::string(), FTableName);
    return lrError;
  }
  const TReadResult r =
      RangeRead(Ref<IjivDataSource>(q), Progress, ProgressCaption, TGrfIdt{}, TGrfIdt{}, "", RecProc, MapProc, GrfProc);
  q->Close();
  return r;
}

TReadResult TGrfFile::ReadRecordsSQL(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& SQLCondition, int Limit, int TimeOut,
                                     const TRecReadProc& ReadProc) {
  return SqlRead(Progress, ProgressCaption, SQLCondition, Limit, TimeOut, ReadProc, nullptr, nullptr);
}

TReadResult TGrfFile::ReadObjectsSQL(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& SQLCondition, int Limit, int TimeOut,
                                     const TMapReadProc& ReadProc) {
  return SqlRead(Progress, ProgressCaption, SQLCondition, Limit, TimeOut, nullptr, ReadProc, nullptr);
}

TReadResult TGrfFile::ReadObjectsSQL(TProgressMode Progress, const std::string& ProgressCaption,
                                     const std::string& SQLCondition, int Limit, int TimeOut,
                                     const TGrfReadProc& ReadProc) {
  return SqlRead(Progress, ProgressCaption, SQLCondition, Limit, TimeOut, nullptr, nullptr, ReadProc);
}

// What the bands of one rectangle read share. The table stands on its rectangle index from the
// first band read to the end of the call instead of switching back and forth at every band; the
// rectangle filter, parsed and compiled by the engine when it is applied, stays while the next
// band's rectangle and the caller's filter give the same text (the kinds of one spread do); the
// record buffers are made once.
struct TGrfFile::TBandState {
  bool Used = false;
  // The rectangle filter on the table: a condition, or bounds alone (Filter empty).
  std::string Filter;
  TjivFieldBoundsList Bounds;
  std::unique_ptr<TGrfBatch> Batch;
  // The first batch of a read, emptied, waits for the next read of the thread: a small rectangle
  // reads a few rows, and making and releasing the batch's buffers cost about as much as their
  // filter. A read inside another's callback makes its own; a grown batch is released.
  static std::unique_ptr<TGrfBatch>& Spare() {
    thread_local std::unique_ptr<TGrfBatch> spare;
    return spare;
  }
  static std::unique_ptr<TGrfBatch> FirstBatch() {
    if (std::unique_ptr<TGrfBatch>& s = Spare()) return std::move(s);
    return std::make_unique<TGrfBatch>(GrfFirstBandBatch);
  }
  ~TBandState() {
    if (!Batch || Batch->B.size() != static_cast<std::size_t>(GrfFirstBandBatch)) return;
    Batch->ClearData(0, Batch->Filled);
    if (!Spare()) Spare() = std::move(Batch);
  }
};

namespace {

// One range of a rectangle index: from (A1, B1) to (A2, B2) of its last two key fields, RectY1
// alone on "Rect" (B unused), the band and RectX1 on "BandX".
struct TGrfKeyRange {
  std::uint32_t A1 = 0, B1 = 0, A2 = 0, B2 = 0;
};

}  // namespace

TReadResult TGrfFile::BandRead(TBandState& State, std::uint8_t Kind, std::uint16_t Level, const TMapRectF& R,
                               double W, const TMapRectF& PairRect, const TGrfTallPair* Tall,
                               const std::string& Caption, TProgressMode Progress, const std::string& Filter,
                               TjivTableReadingDirection Direction, const TRecReadProc& ReadProc) {
  if (!Table()) return lrError;
  const Ref<IjivTable>& t = Table();
  TGrfProgressEnd end;
  try {
    State.Used = true;
    t->SetExceptionOnError(true);
    const bool bands = FBandReady;
    t->SetActiveIndex(bands ? "BandX" : "Rect");
    const std::int64_t y1 = RoundThousandths(R.P1.Y), y2 = RoundThousandths(R.P2.Y);
    const std::int64_t x1 = RoundThousandths(R.P1.X), x2 = RoundThousandths(R.P2.X);
    // Every object that can meet R starts no lower than R.Y1 - W, W being the pair's tallest.
    const std::int64_t lo = RoundThousandths(std::max(R.P1.Y - W, 0.0));
    // With a list of the pair's tall objects the reader needs only the height of the others, and
    // reaches each listed object that meets R at its own key. Nothing is read below the band of
    // the pair's tallest object, so a list never hands out more than the whole band would.
    const std::int64_t from = Tall ? std::max(lo, y1 - static_cast<std::int64_t>(Tall->Width)) : lo;
    std::vector<TGrfKeyRange> ranges;
    if (!bands) {
      // The ranges of RectY1, ascending.
      if (Tall)
        for (std::uint32_t s : GrfTallStarts(*Tall, y1, x1, y2, x2, from))
          if (s >= lo) ranges.push_back(TGrfKeyRange{s, 0, s, 0});
      ranges.push_back(TGrfKeyRange{static_cast<std::uint32_t>(from), 0, static_cast<std::uint32_t>(y2), 0});
    } else {
      // Per band of RectY1 from the band of `from` to that of R.Y2, the RectX1 that can meet R:
      // from R.X1 less the pair's widest unlisted object (from 0 while the widths are unknown).
      const std::uint32_t b1 = GrfRectBand(static_cast<std::uint32_t>(from));
      const std::uint32_t b2 = GrfRectBand(static_cast<std::uint32_t>(y2));
      const std::int64_t xlo = Tall && Tall->HasX ? std::max<std::int64_t>(x1 - Tall->WidthX, 0) : 0;
      const std::uint32_t xa = static_cast<std::uint32_t>(xlo), xb = static_cast<std::uint32_t>(x2);
      // When that X range holds every RectX1 of the pair, the bands between are read whole and
      // the bands join in one range: a view of a whole town is one range, not hundreds.
      const bool joined = b1 == b2 || (xlo <= RoundThousandths(PairRect.P1.X) && x2 >= RoundThousandths(PairRect.P2.X));
      if (joined) {
        ranges.push_back(TGrfKeyRange{b1, xa, b2, xb});
      } else {
        for (std::uint32_t b = b1;; ++b) {
          ranges.push_back(TGrfKeyRange{b, xa, b, xb});
          if (b == b2) break;
        }
      }
      const auto covered = [&](std::uint32_t B, std::uint32_t X) {
        if (joined)
          return std::make_pair(B, X) >= std::make_pair(b1, xa) && std::make_pair(B, X) <= std::make_pair(b2, xb);
        return B >= b1 && B <= b2 && X >= xa && X <= xb;
      };
      // The listed objects that meet R outside those ranges, each at its own key.
      if (Tall) {
        for (const TMapRectI& o : GrfListedMeeting(*Tall, y1, x1, y2, x2)) {
          const std::uint32_t b = GrfRectBand(o.P1.Y);
          if (!covered(b, o.P1.X)) ranges.push_back(TGrfKeyRange{b, o.P1.X, b, o.P1.X});
        }
        const auto key = [](const TGrfKeyRange& K) { return std::make_pair(K.A1, K.B1); };
        std::sort(ranges.begin(), ranges.end(),
                  [&](const TGrfKeyRange& A, const TGrfKeyRange& B) { return key(A) < key(B); });
        ranges.erase(std::unique(ranges.begin(), ranges.end(),
                                 [&](const TGrfKeyRange& A, const TGrfKeyRange& B) {
                                   return key(A) == key(B) && A.A2 == B.A2 && A.B2 == B.B2;
                                 }),
                     ranges.end());
      }
    }
    if (Direction != rdForward) std::reverse(ranges.begin(), ranges.end());
    const auto apply = [&](const TGrfKeyRange& K) {
      TGrfRecHolder l, h;
      l.R.Kind = h.R.Kind = Kind;
      l.R.Level = h.R.Level = Level;
      if (!bands) {
        l.R.RectY1 = K.A1;
        h.R.RectY1 = K.A2;
        return t->RangeApply(&l.R, &h.R, 3, 3);
      }
      l.R.RectBand = K.A1;
      l.R.RectX1 = K.B1;
      h.R.RectBand = K.A2;
      h.R.RectX1 = K.B2;
      return t->RangeApply(&l.R, &h.R, 4, 4);
    };
    if (!apply(ranges.front())) return lrError;
    // Nearly every row of a band of Y that fails, fails on X, so X is tested first. Alone, the
    // rectangle goes to the table as bounds, which the engine tests in the records without a
    // condition to translate at every read; with the caller's filter it is one condition, as a
    // file that keeps a single filter needs.
    TjivFieldBoundsList bounds{{"RectX2", x1}, {"RectX1", std::numeric_limits<std::int64_t>::min(), x2},
                               {"RectY2", y1}, {"RectY1", std::numeric_limits<std::int64_t>::min(), y2}};
    if (Filter.empty()) {
      if (!State.Filter.empty() || bounds != State.Bounds) {
        State.Filter.clear();
        State.Bounds.clear();
        if (!t->FilterApplyBounds("Rect", bounds)) return lrError;
        State.Bounds = std::move(bounds);
      }
    } else {
      std::string f = JivBoundsCondition(bounds) + " and (" + Filter + ")";
      if (f != State.Filter) {
        State.Filter.clear();
        State.Bounds.clear();
        if (!t->FilterApply("Rect", f)) return lrError;
        State.Filter = std::move(f);
      }
    }
    // The nested progress counts the records of every range.
    int total = 0;
    if (Progress == pmProgress) {
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i > 0 && !apply(ranges[i])) return lrError;
        total += t->GetRecordCount();
      }
      if (ranges.size() > 1 && !apply(ranges.front())) return lrError;
    }
    t->SetExceptionOnError(false);
    ProgressStart(Progress, total, Caption, GrfInterruptQuestion);
    end.Started = true;
    if (!State.Batch) State.Batch = TBandState::FirstBatch();
    const bool overSlots = t->RecordsReadWriteEverySlot();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (i > 0) {
        t->SetExceptionOnError(true);
        if (!apply(ranges[i])) return lrError;
        t->SetExceptionOnError(false);
      }
      if (Direction == rdForward)
        t->First();
      else
        t->Last();
      int got = 0;
      for (;;) {
        TGrfBatch& batch = *State.Batch;
        if (!batch.Read(*t, got, true, Direction) || got <= 0) break;
        for (int j = 0; j < got; ++j) {
          if (ReadProc) ReadProc(&batch.B[static_cast<std::size_t>(j)]);
          ProgressIncrement(1);
          if (ProgressInterrupted()) {
            batch.ClearData(0, got);
            return lrAbort;
          }
        }
        // Where the source writes every slot, the rows' streams stay in their slots until the
        // next batch reads over them: a stream nothing took takes the next row's BLOB in place
        // (the band state gives back the rest). Elsewhere a slot left unwritten would hand a
        // row's stream to the next row.
        if (!overSlots) batch.ClearData(0, got);
        const int size = static_cast<int>(batch.B.size());
        if (got < size) break;
        if (size < GrfBatch) State.Batch = std::make_unique<TGrfBatch>(std::min(2 * size, GrfBatch));
      }
    }
    return lrOK;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in ReadRecordsInternal_B (NX: %s; Exception: %s) [%s]", std::string("TGrfFile"),
                t->LastErrorStr(), std::string(e.what()), FTableName);
    return lrError;
  }
}

TReadResult TGrfFile::ReadRecordsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                      const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                      TGrfReadingOrder ReadingOrder, const TMapRectF& Rect, const std::string& Filter,
                                      const TMapSpread& Spread, TjivTableReadingDirection Direction,
                                      const TRecReadProc& ReadProc) {
  TWork w(*this);
  TBandState band;
  // However the read ends, the table is left as the other readers expect it: on its primary
  // index, with neither a range nor the rectangle filter.
  struct TUndo {
    TGrfFile& F;
    const TBandState& S;
    ~TUndo() {
      if (!S.Used || !F.Table()) return;
      try {
        const Ref<IjivTable>& t = F.Table();
        t->SetExceptionOnError(false);
        t->ActivatePrimaryIndex();
        t->RangeClear();
        t->FilterRemove("Rect");
      } catch (...) {
      }
    }
  } undo{*this, band};
  try {
    Ref<IGrfSystemInfo> info = SystemInfo();
    if (!info) return lrError;
    if (Kinds.empty() || Levels.empty()) return lrOK;
    if (std::fabs(Rect.P1.Y) < 0.0001 && std::fabs(Rect.P1.X) < 0.0001 && std::fabs(Rect.P2.Y) < 0.0001 &&
        std::fabs(Rect.P2.X) < 0.0001)
      return lrOK;
    const double s = std::max({Spread.Point, Spread.Text, Spread.LineStyle});
    if (!RectIntersect(MapRectInflate(Rect, s, s), info->GlobalRect())) return lrOK;
    const TGrfTallObjects* tall = TallObjects(*info);
    ProgressStart(Progress, static_cast<int>(Kinds.size() * Levels.size()), ProgressCaption, GrfInterruptQuestion);
    TGrfProgressEnd end{true};
    const auto step = [&](std::uint8_t k, std::uint16_t l) {
      const double sp = k == 1 ? Spread.Point : (k == 4 ? Spread.Text : Spread.LineStyle);
      const TMapRectF r = MapRectInflate(Rect, sp, sp);
      if (!RectIntersect(r, info->GetObjRect(k, l))) return lrOK;
      const std::string kind = GrfKindName(k);
      const std::string caption = ReadingOrder == roLevel ? "vrstva č. " + std::to_string(l) + " / " + kind
                                                          : kind + " / vrstva č. " + std::to_string(l);
      return BandRead(band, k, l, r, info->GetObjWidth(k, l), info->GetObjRect(k, l), tall ? tall->Find(k, l) : nullptr,
                      caption, Progress, Filter, Direction, ReadProc);
    };
    const std::size_t outer = ReadingOrder == roLevel ? Levels.size() : Kinds.size();
    const std::size_t inner = ReadingOrder == roLevel ? Kinds.size() : Levels.size();
    for (std::size_t i = 0; i < outer; ++i)
      for (std::size_t j = 0; j < inner; ++j) {
        const std::uint8_t k = ReadingOrder == roLevel ? Kinds[j] : Kinds[i];
        const std::uint16_t l = ReadingOrder == roLevel ? Levels[i] : Levels[j];
        const TReadResult r = step(k, l);
        if (r != lrOK) return r;
        ProgressIncrement(1);
        if (ProgressInterrupted()) return lrAbort;
      }
    return lrOK;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Exception in Read (text: %s) [%s]", std::string("TGrfFile"), std::string(e.what()),
                FTableName);
    return lrError;
  }
}

TReadResult TGrfFile::ReadObjectsRect(TProgressMode Progress, const std::string& ProgressCaption,
                                      const TGrfKinds& Kinds, const std::vector<std::uint16_t>& Levels,
                                      TGrfReadingOrder ReadingOrder, const TMapRectF& Rect, const std::string& Filter,
                                      const TMapSpread& Spread, const TGrfReadProc& ReadProc) {
  return ReadRecordsRect(Progress, ProgressCaption, Kinds, Levels, ReadingOrder, Rect, Filter, Spread, rdForward,
                         [&, cast = TGrfObjectCast()](void* p) mutable {
                           const TGrfFileRecBuf& rec = *static_cast<const TGrfFileRecBuf*>(p);
                           if (rec.Kind < 1 || rec.Kind > 9) return;
                           std::string err;
                           if (Ref<IMapObject> obj = LoadObject(rec, err)) {
                             if (auto g = cast(obj); g && ReadProc) ReadProc(g);
                           } else {
                             ProgressError(GrfIdtText(rec.Idt()) + ": " + err);
                           }
                         });
}

// --- deletes ---

bool TGrfFile::DeleteRecords(const TGrfIdt& Idt1, const TGrfIdt& Idt2, const std::string& Filter) {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IjivTable>& t = Table();
  struct TUndo {
    const Ref<IjivTable>& T;
    ~TUndo() {
      try {
        T->FilterRemove("TGrfFile.DeleteRecordsInternal");
        T->RangeClear();
        T->SetExceptionOnError(false);
      } catch (...) {
      }
    }
  } undo{t};
  try {
    t->SetExceptionOnError(true);
    t->ActivatePrimaryIndex();
    if (!(Idt1.IsNull() && Idt2.IsNull())) {
      TGrfRecHolder lo, hi;
      lo.R.SetIdt(Idt1);
      hi.R.SetIdt(Idt2);
      if (!t->RangeApply(&lo.R, &hi.R, 4, 4)) return false;
    }
    if (!Filter.empty() && !t->FilterApply("TGrfFile.DeleteRecordsInternal", Filter)) return false;
    // Deleted objects leave a summary that is too wide at worst; the file recalculates it when it
    // closes, as after any other write.
    if (!FUpdated && !FSysInfo) LoadSystemInfo();
    FUpdated = true;
    return t->Clear();
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in DeleteRecordsInternal (NX: %s) [%s]", std::string("TGrfFile"),
                std::string(e.what()), FTableName);
    return false;
  }
}

bool TGrfFile::DeleteObjects() { return DeleteRecords(TGrfIdt{}, TGrfIdt{}, ""); }

bool TGrfFile::DeleteObjects(const TGrfIdt& Idt1, const TGrfIdt& Idt2, const std::string& Filter) {
  return DeleteRecords(Idt1, Idt2, Filter);
}

bool TGrfFile::DeleteDroObjects() {
  return DeleteRecords(
      TGrfIdt::Make(1, 0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()),
      TGrfIdt::Make(9, 65535, IdtMax, IdtMax), "");
}

}  // namespace korvi
