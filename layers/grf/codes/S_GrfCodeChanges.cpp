#include "layers/grf/codes/S_GrfCodeChanges.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_map>

#include "base/R_Conv.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/grf/codes/R_CodeChangeRules.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

const char* const CodeChangesFilesRight = "Tools\\Grf\\Files\\CodeChanges";
const char* const CodeChangesActiveRight = "Tools\\Grf\\ActiveFile\\CodeChanges";

std::string CodeChangesNumber(std::int64_t N) { return FormatNumber(static_cast<double>(N), 3, false); }

namespace {

std::string VersionText(TVersion V) { return Format("%d.%d", static_cast<int>(V.Major), static_cast<int>(V.Minor)); }

// The run's lines go to the shared progress and into the result alike.
class TRunLines {
public:
  explicit TRunLines(TCodeChangesResult& R) : FR(R) {}
  void Add(TCodeChangesLineKind K, const std::string& Text) {
    FR.Lines.push_back({K, Text});
    switch (K) {
      case cclMessage: ProgressMessage(Text); break;
      case cclInfo: ProgressInfo(Text); break;
      case cclWarning: ProgressWarning(Text); break;
      case cclError: ProgressError(Text); break;
    }
  }

private:
  TCodeChangesResult& FR;
};

// Closes the archive block and ends the progress however the run ends.
class TRunBracket {
public:
  TRunBracket(int Steps, const std::string& ChangeFile, const std::string& Database) {
    ProgressStart(pmProgress, Steps, "Aplikace číselníkových změn", "Chcete skutečně přerušit průběh?");
    FArchive = TablesArchive();
    if (FArchive) FArchive->MemoryBegin("Aplikace číselníkových změn " + ChangeFile, Database);
  }
  ~TRunBracket() {
    if (FArchive) FArchive->MemoryEnd();
    ProgressDone();
  }
  TRunBracket(const TRunBracket&) = delete;
  TRunBracket& operator=(const TRunBracket&) = delete;
  const Ref<IArchiveMgr>& Archive() const { return FArchive; }

private:
  Ref<IArchiveMgr> FArchive;
};

// Ends a nested progress level on every way out.
struct TNestedProgress {
  TNestedProgress(int Steps, const std::string& Caption) { ProgressStart(pmProgress, Steps, Caption); }
  ~TNestedProgress() { ProgressDone(); }
  TNestedProgress(const TNestedProgress&) = delete;
  TNestedProgress& operator=(const TNestedProgress&) = delete;
};

// The record as read before the change, with the dynamic fields freed on every way out.
class TOldRecord {
public:
  TOldRecord(const Ref<IjivDataSource>& Source, std::size_t Size) : FSource(Source), FBuf(Size, 0) {}
  ~TOldRecord() {
    if (FSource) FSource->RecordNullDynFields(FBuf.data());
  }
  TOldRecord(const TOldRecord&) = delete;
  TOldRecord& operator=(const TOldRecord&) = delete;
  void* Data() { return FBuf.data(); }

private:
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FBuf;
};


// A record copied with its dynamic fields, freed with them.
class TRecCopy {
public:
  TRecCopy(const Ref<IjivDataSource>& Source, const void* Rec, std::size_t Size) : FSource(Source), FBuf(Size, 0) {
    FSource->RecordCopy(Rec, FBuf.data(), true);
  }
  ~TRecCopy() {
    if (FSource && !FBuf.empty()) FSource->RecordNullDynFields(FBuf.data());
  }
  TRecCopy(TRecCopy&& O) noexcept : FSource(std::move(O.FSource)), FBuf(std::move(O.FBuf)) { O.FBuf.clear(); }
  TRecCopy(const TRecCopy&) = delete;
  TRecCopy& operator=(const TRecCopy&) = delete;
  TRecCopy& operator=(TRecCopy&&) = delete;
  const void* Data() const { return FBuf.data(); }
  void* Data() { return FBuf.data(); }

private:
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FBuf;
};

// The rewrites of a pass, committed in transactions of some thousand records: a transaction of
// its own for every record would make the run wait for the disk (and encipher the record's block
// anew) at every record. A rewrite counts only once its transaction is committed; a commit that
// fails rolls its records back, withdraws what the archive recorded since the transaction began
// and says so. Inside a transaction of the caller the rewrites belong to that transaction.
class TRewriteBatch {
public:
  static constexpr std::int64_t Chunk = 5000;

  TRewriteBatch(const Ref<IjivDatabase>& Db, const Ref<IArchiveMgr>& Archive, TRunLines& Lines, std::size_t Changes)
      : FDb(Db), FArchive(Archive), FLines(Lines), FPending(Changes, 0), FDone(Changes, 0) {}
  ~TRewriteBatch() {
    // Only an exception leaves a transaction open here: what it holds was never counted.
    if (FOwn) try {
        FDb->TransactionRollback();
        if (FArchive) FArchive->MemoryBackToMark();
      } catch (...) {
      }
  }
  TRewriteBatch(const TRewriteBatch&) = delete;
  TRewriteBatch& operator=(const TRewriteBatch&) = delete;

  // Before a rewrite: opens a transaction when none is open.
  void Begin() {
    if (FOwn || !FDb || FDb->TransactionInProgress()) return;
    if (!FDb->TransactionStart(false)) return;  // then every record is written on its own
    FOwn = true;
    if (FArchive) FArchive->MemoryMark();
  }
  // A rewrite of change K was written.
  void Written(std::size_t K) {
    if (!FOwn) {
      ++FDone[K];
      return;
    }
    ++FPending[K];
    ++FCount;
  }
  bool Full() const { return FCount >= Chunk; }
  // Commits the open transaction; false when it failed and its rewrites were rolled back.
  bool Commit() {
    if (!FOwn) return true;
    FOwn = false;
    const std::int64_t count = FCount;
    FCount = 0;
    if (FDb->TransactionCommit()) {
      for (std::size_t k = 0; k < FPending.size(); ++k) FDone[k] += FPending[k];
      std::fill(FPending.begin(), FPending.end(), 0);
      return true;
    }
    FDb->TransactionRollback();
    if (FArchive) FArchive->MemoryBackToMark();
    std::fill(FPending.begin(), FPending.end(), 0);
    FLines.Add(cclError, "Chyba při potvrzení zápisu, " + CodeChangesNumber(count) + " záznamů ponecháno beze změny");
    return false;
  }
  std::int64_t Done(std::size_t K) const { return FDone[K]; }

private:
  Ref<IjivDatabase> FDb;
  Ref<IArchiveMgr> FArchive;
  TRunLines& FLines;
  bool FOwn = false;
  std::int64_t FCount = 0;
  std::vector<std::int64_t> FPending;
  std::vector<std::int64_t> FDone;
};

bool IsIntegerField(TjivFieldType T) {
  switch (T) {
    case jivByte:
    case jivWord16:
    case jivWord32:
    case jivInt8:
    case jivInt16:
    case jivInt32:
    case jivInt64:
      return true;
    default:
      return false;
  }
}

// Whether the field is part of the key the reading cursor follows: a rewrite moves such a record
// ahead of the cursor, which would then read it again.
bool IsReadingKeyField(const Ref<IjivDataSource>& Source, const std::string& FieldName) {
  const std::string active = Source->GetActiveIndex();
  if (active.empty()) return false;
  for (int i = 0; i < Source->GetIndexCount(); ++i) {
    if (!SameText(Source->GetIndex(i).Name, active)) continue;
    for (int c = 0; c < Source->GetIndexFieldCount(i); ++c)
      if (SameText(Source->GetIndexField(i, c), FieldName)) return true;
  }
  return false;
}

// What one field and its changes need in a pass.
struct TFieldPass {
  const Ref<IjivDataSource>& Source;
  const Ref<IjivTable>& Table;
  const Ref<IArchiveMgr>& Archive;
  TRunLines& Lines;
  int J;
  TWizardDataType DataType;
  std::string FieldName;
  const std::vector<TCodeChangesRec>& List;
  TOldRecord& Old;
};

std::string PairText(const TCodeChangesRec& K) {
  return CodeChangesNumber(K.OldCode) + " -> " + CodeChangesNumber(K.NewCode);
}

bool SkippedInCodeSet(TWizardDataType T, const TCodeChangesRec& K) {
  return T == wtCodeSet && (!CodeSetCodeValid(K.OldCode) || !CodeSetCodeValid(K.NewCode));
}

std::int64_t IntValue(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? 0 : V.Variant().AsInt64(); }
std::string TextValue(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? std::string() : V.Variant().AsString(); }

// Change K applied to field J of Rec, as its own pass applies it to a record it reads.
bool ApplyChange(const TFieldPass& P, void* Rec, const TCodeChangesRec& K) {
  switch (P.DataType) {
    case wtCodeBook:
    case wtCompany:
      P.Source->SetValue(Rec, P.J, TjivValue(K.NewCode));
      return true;
    case wtCodeSet: {
      std::int64_t bits = IntValue(P.Source->GetTrueValue(Rec, P.J));
      if (!CodeSetApply(bits, K.OldCode, K.NewCode)) return false;
      P.Source->SetValue(Rec, P.J, TjivValue(bits));
      return true;
    }
    case wtCodeText: {
      bool changed = false;
      const std::string next = CodeTextApply(TextValue(P.Source->GetTrueValue(Rec, P.J)), K.OldCode, K.NewCode, changed);
      if (!changed) return false;
      P.Source->SetValue(Rec, P.J, TjivValue(next));
      return true;
    }
    default:
      return false;
  }
}

// Writes Rec in place of the record read (Old): positioned by the key of the record as it was
// read, so that a changed key field cannot place the rewrite on another record.
bool WriteRecord(const TFieldPass& P, void* Rec) {
  return P.Table->Seek(P.Old.Data(), true, 0, rdForward) && P.Table->RecordModify(Rec, true);
}

// One filtered pass over the table for every change of the field, in the order of the changes.
std::int64_t RewritePerChange(const TFieldPass& P, TRewriteBatch& Batch) {
  std::int64_t total = 0;
  for (std::size_t k = 0; k < P.List.size(); ++k) {
    const TCodeChangesRec& K = P.List[k];
    const std::string pair = PairText(K);
    // A bit set has no bit for such a code: rewriting would lose a member or add none.
    if (SkippedInCodeSet(P.DataType, K)) {
      P.Lines.Add(cclWarning, P.FieldName + ": " + pair + " .. kód mimo rozsah 0 až 62 množiny, přeskočeno");
      ProgressIncrement();
      if (ProgressInterrupted()) break;
      continue;
    }
    const std::string filter =
        (P.DataType == wtCodeBook || P.DataType == wtCompany) ? CodeFieldFilter(P.FieldName, K.OldCode) : std::string();
    const TReadResult rr = TJivFile::ReadRecords(pmProgress, pair, P.Source, filter, true, rdForward, [&](void* Rec) {
      P.Source->RecordNullDynFields(P.Old.Data());
      P.Source->RecordCopy(Rec, P.Old.Data(), true);
      if (!ApplyChange(P, Rec, K)) return;
      Batch.Begin();
      if (!WriteRecord(P, Rec)) {
        P.Lines.Add(cclError, "Chyba při zápisu záznamu");
        return;
      }
      if (P.Archive) P.Archive->MemoryDb(P.Table, TGrfIdt{}, P.Old.Data(), Rec);
      Batch.Written(k);
      if (Batch.Full()) Batch.Commit();
    });
    Batch.Commit();
    if (rr == lrAbort) ProgressInterrupt();
    if (rr == lrError) P.Lines.Add(cclError, "Chyba cyklu");
    const std::int64_t changed = Batch.Done(k);
    P.Lines.Add(cclMessage, P.FieldName + ": " + pair + " .. " + CodeChangesNumber(changed) + " změn");
    total += changed;
    ProgressIncrement();
    if (ProgressInterrupted()) break;
  }
  return total;
}

// Whether one pass over the table may take all changes of the field: each record then goes
// through the changes in their order in memory and is written once. The records, counts, lines
// and archive entries are those of the per-change passes as long as whether a change takes a
// record depends on that record's field alone (so not for a field of the reading key, and for a
// single code only in an integer field, where the filter's "=" is the comparison of integers).
bool OnePassFits(const TFieldPass& P) {
  if (P.List.size() < 2 || IsReadingKeyField(P.Source, P.FieldName)) return false;
  if (P.DataType == wtCodeBook || P.DataType == wtCompany) return IsIntegerField(P.Source->GetField(P.J).DataType);
  return P.DataType == wtCodeSet || P.DataType == wtCodeText;
}

// All changes of the field in one pass over the table.
std::int64_t RewriteInOnePass(const TFieldPass& P, TRewriteBatch& Batch) {
  const std::size_t n = P.List.size();
  std::vector<std::size_t> active;  // the changes that take part, in their order
  for (std::size_t k = 0; k < n; ++k)
    if (!SkippedInCodeSet(P.DataType, P.List[k])) active.push_back(k);
  const bool single = P.DataType == wtCodeBook || P.DataType == wtCompany;
  // For a single code: the changes of each old code, in their order.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> byOld;
  if (single)
    for (std::size_t k : active) byOld[P.List[k].OldCode].push_back(k);
  const std::size_t size = static_cast<std::size_t>(std::max(P.Source->GetRecordSize(), 1));

  // The archive takes every rewrite as its own pass would have recorded it, all rewrites of a
  // change before those of the next; the record between two changes is kept until then.
  struct TChain {
    std::vector<TRecCopy> States;  // before the first change, then after each
    std::vector<std::size_t> Changes;
  };
  std::vector<TChain> committed, pending;
  std::vector<std::int64_t> writeErrors(n, 0);
  std::vector<std::size_t> taken;

  const TReadResult rr = TJivFile::ReadRecords(pmProgress, P.FieldName, P.Source, "", true, rdForward, [&](void* Rec) {
    taken.clear();
    TChain chain;
    // Old holds the record as read: the first archive state and the key the rewrite is placed by.
    const auto keepOld = [&]() {
      P.Source->RecordNullDynFields(P.Old.Data());
      P.Source->RecordCopy(Rec, P.Old.Data(), true);
    };
    const auto take = [&](std::size_t k) {
      if (P.Archive && chain.States.empty()) chain.States.emplace_back(P.Source, P.Old.Data(), size);
      taken.push_back(k);
      if (P.Archive) chain.States.emplace_back(P.Source, Rec, size);
    };
    bool any = false;
    bool hasCode = false;
    std::int64_t code0 = 0;
    if (single) {
      // The filter of a pass reads a record only while it holds the change's old code.
      const TjivValue v0 = P.Source->GetTrueValue(Rec, P.J);
      if (v0.IsNull() || v0.IsEmpty()) return;
      hasCode = true;
      code0 = v0.Variant().AsInt64();
      std::int64_t v = code0;
      std::size_t from = 0;
      for (;;) {
        const auto it = byOld.find(v);
        if (it == byOld.end()) break;
        const auto next = std::lower_bound(it->second.begin(), it->second.end(), from);
        if (next == it->second.end()) break;
        if (!any) keepOld();
        any = true;
        ApplyChange(P, Rec, P.List[*next]);
        take(*next);
        from = *next + 1;
        // The value as the field holds it, which the next pass would have compared.
        const TjivValue now = P.Source->GetTrueValue(Rec, P.J);
        if (now.IsNull() || now.IsEmpty()) break;
        v = now.Variant().AsInt64();
      }
    } else {
      keepOld();
      for (std::size_t k : active)
        if (ApplyChange(P, Rec, P.List[k])) {
          any = true;
          take(k);
        }
    }
    if (!any) return;
    Batch.Begin();
    if (!WriteRecord(P, Rec)) {
      // Each pass would have found the record as it was read and failed to write it again.
      for (std::size_t k : active) {
        bool takes = false;
        if (single) {
          takes = hasCode && code0 == P.List[k].OldCode;
        } else {
          TRecCopy probe(P.Source, P.Old.Data(), size);
          takes = ApplyChange(P, probe.Data(), P.List[k]);
        }
        if (takes) ++writeErrors[k];
      }
      return;
    }
    for (std::size_t k : taken) Batch.Written(k);
    if (P.Archive) {
      chain.Changes = taken;
      pending.push_back(std::move(chain));
    }
    if (Batch.Full()) {
      if (Batch.Commit())
        for (TChain& c : pending) committed.push_back(std::move(c));
      pending.clear();
    }
  });
  if (Batch.Commit())
    for (TChain& c : pending) committed.push_back(std::move(c));
  pending.clear();
  if (rr == lrAbort) ProgressInterrupt();

  if (P.Archive) {
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> byChange(n);
    for (std::size_t r = 0; r < committed.size(); ++r)
      for (std::size_t s = 0; s < committed[r].Changes.size(); ++s) byChange[committed[r].Changes[s]].push_back({r, s});
    for (std::size_t k = 0; k < n; ++k)
      for (const auto& [r, s] : byChange[k])
        P.Archive->MemoryDb(P.Table, TGrfIdt{}, committed[r].States[s].Data(), committed[r].States[s + 1].Data());
  }

  std::int64_t total = 0;
  if (rr == lrError) P.Lines.Add(cclError, "Chyba cyklu");
  for (std::size_t k = 0; k < n; ++k) {
    const std::string pair = PairText(P.List[k]);
    if (SkippedInCodeSet(P.DataType, P.List[k])) {
      P.Lines.Add(cclWarning, P.FieldName + ": " + pair + " .. kód mimo rozsah 0 až 62 množiny, přeskočeno");
    } else {
      for (std::int64_t e = 0; e < writeErrors[k]; ++e) P.Lines.Add(cclError, "Chyba při zápisu záznamu");
      const std::int64_t changed = Batch.Done(k);
      P.Lines.Add(cclMessage, P.FieldName + ": " + pair + " .. " + CodeChangesNumber(changed) + " změn");
      total += changed;
    }
    // All changes went through the one pass: an interruption stops the field after their lines.
    ProgressIncrement();
  }
  return total;
}

}  // namespace

TCodeChangesResult ApplyCodeChanges(const TCodeChangesRun& Run) {
  TCodeChangesResult R;
  TRunLines lines(R);
  const std::string T = Run.TableName;
  // The run rewrites records of every level: the table of attached files checks the right before
  // it calls, and the run checks it again so that no other caller can skip it.
  if (!Run.Right.empty()) {
    Ref<ISysAdminMgr> sys = TablesSysAdmin();
    Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
    if (!rights || !rights->HasRight(Run.Right)) {
      MessageWarning("Nemáte oprávnění k aplikování číselníkových změn");
      return R;
    }
  }
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return R;
  const std::string session = Run.Session.empty() ? jiv->DefaultSession() : Run.Session;
  const std::string chgName = "_CHG_" + Run.ChangeFile;
  TJivError openError;
  Ref<ICodeChanges> changes = TCodeChanges::Open(Run.Database, chgName, false, openError);
  if (!changes) {
    MessageJivTableError(Run.Database, chgName, JivErrorText(openError));
    return R;
  }
  R.Started = true;
  const int count = static_cast<int>(Run.Registrations.size());
  TRunBracket bracket(count, Run.ChangeFile, Run.Database);
  const Ref<IArchiveMgr>& archive = bracket.Archive();

  for (int I = 0; I < count; ++I) {
    const TGrfAppDatabaseRec& reg = Run.Registrations[static_cast<std::size_t>(I)];
    const std::string tableName = T + reg.SuffixName;
    bool anyChanges = false;
    if (jiv->TableExists(session, Run.Database, tableName))
      for (const TWizardField& w : reg.WizardDef)
        if (IsCodeDataType(w.DataType) && changes->Exists(w.Params)) {
          anyChanges = true;
          break;
        }
    if (anyChanges) {
      TjivTableInfo info = EmptyJivTableInfo;
      info.FileType = ftAppDatabase;
      info.Version = reg.Version;
      info.RecordSize = reg.RecordSize;
      info.Owner = Run.Owner;
      info.AppName = Run.AppName;
      TJivError err;
      Ref<IjivFile> file = TJivFile::Open(jiv->Session(session), Run.Database, tableName, Run.Password, reg.FieldDef,
                                          reg.IndexDef, info, TjivTableOpenOptions{ooCanRestructure}, err);
      if (!file) {
        lines.Add(cclError, tableName + ": " + JivErrorText(err));
      } else {
        if (file->FetchStateOptions().Contains(soRestructured))
          lines.Add(cclInfo, tableName + ": restrukturalizováno z verze " + VersionText(file->FetchAuthenticVersion()) +
                                 " na verzi " + VersionText(file->FetchTableInfo().Version));
        const Ref<IjivDataSource> source = file->FetchDataSource();
        const Ref<IjivTable> table = source ? QueryInterface<IjivTable>(source->Duplicate()) : nullptr;
        if (!source || !table) {
          lines.Add(cclError, tableName + ": " + file->FetchLastErrorStr());
        } else {
          lines.Add(cclInfo, tableName + ":");
          TNestedProgress tableProgress(static_cast<int>(reg.WizardDef.size()), tableName);
          TOldRecord old(source, static_cast<std::size_t>(std::max(source->GetRecordSize(), 1)));
          const int fieldCount = std::min<int>(static_cast<int>(reg.WizardDef.size()), source->GetFieldCount());
          for (int J = 0; J < fieldCount; ++J) {
            const TWizardField& w = reg.WizardDef[static_cast<std::size_t>(J)];
            if (IsCodeDataType(w.DataType)) {
              const std::vector<TCodeChangesRec> list = changes->Read(w.Params);
              TNestedProgress fieldProgress(static_cast<int>(list.size()), source->GetField(J).Name);
              const TFieldPass pass{source, table, archive, lines, J, w.DataType, source->GetField(J).Name, list, old};
              TRewriteBatch batch(source->GetDatabase(), archive, lines, list.size());
              R.Total += Run.OnePassPerField && OnePassFits(pass) ? RewriteInOnePass(pass, batch)
                                                                  : RewritePerChange(pass, batch);
            }
            ProgressIncrement();
            if (ProgressInterrupted()) break;
          }
        }
      }
    }
    ProgressIncrement();
    if (ProgressInterrupted()) {
      R.Interrupted = true;
      break;
    }
  }
  if (R.Total > 0) {
    lines.Add(cclMessage, "");
    lines.Add(cclMessage, "Celkem " + CodeChangesNumber(R.Total) + " změn");
  }
  return R;
}

TCodeChangesResult FileCodeChanges(TCodeChangesRun Run, const std::function<bool(const std::string&)>& FileExists,
                                   const std::function<bool(std::string&)>& ChooseFile) {
  if (!FileExists || !FileExists(Run.TableName)) {
    MessageWarning("Aplikační soubor " + Run.TableName + " není v tabulce připojených aplikačních souborů!");
    return {};
  }
  std::string name;
  if (!ChooseFile || !ChooseFile(name) || name.empty()) return {};
  Run.ChangeFile = name;
  return ApplyCodeChanges(Run);
}

}  // namespace korvi
