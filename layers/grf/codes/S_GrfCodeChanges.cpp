#include "layers/grf/codes/S_GrfCodeChanges.h"

#include <cstring>
#include <exception>
#include <memory>

#include "base/R_Conv.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/grf/codes/R_CodeChangeRules.h"
#include "rtl/Format.h"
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
              const std::string fieldName = source->GetField(J).Name;
              TNestedProgress fieldProgress(static_cast<int>(list.size()), fieldName);
              for (const TCodeChangesRec& K : list) {
                const std::string pair = CodeChangesNumber(K.OldCode) + " -> " + CodeChangesNumber(K.NewCode);
                // A bit set has no bit for such a code: rewriting would lose a member or add none.
                if (w.DataType == wtCodeSet && (!CodeSetCodeValid(K.OldCode) || !CodeSetCodeValid(K.NewCode))) {
                  lines.Add(cclWarning, fieldName + ": " + pair + " .. kód mimo rozsah 0 až 62 množiny, přeskočeno");
                  ProgressIncrement();
                  if (ProgressInterrupted()) break;
                  continue;
                }
                std::int64_t changed = 0;
                const std::string filter = (w.DataType == wtCodeBook || w.DataType == wtCompany)
                                               ? CodeFieldFilter(fieldName, K.OldCode)
                                               : std::string();
                const TReadResult rr = TJivFile::ReadRecords(
                    pmProgress, pair, source, filter, true, rdForward, [&](void* Rec) {
                      source->RecordNullDynFields(old.Data());
                      source->RecordCopy(Rec, old.Data(), true);
                      bool modified = false;
                      switch (w.DataType) {
                        case wtCodeBook:
                        case wtCompany:
                          source->SetValue(Rec, J, TjivValue(K.NewCode));
                          modified = true;
                          break;
                        case wtCodeSet: {
                          const TjivValue v = source->GetTrueValue(Rec, J);
                          std::int64_t bits = v.IsNull() || v.IsEmpty() ? 0 : v.Variant().AsInt64();
                          if (CodeSetApply(bits, K.OldCode, K.NewCode)) {
                            source->SetValue(Rec, J, TjivValue(bits));
                            modified = true;
                          }
                          break;
                        }
                        case wtCodeText: {
                          const TjivValue v = source->GetTrueValue(Rec, J);
                          const std::string text = v.IsNull() || v.IsEmpty() ? std::string() : v.Variant().AsString();
                          bool textChanged = false;
                          const std::string next = CodeTextApply(text, K.OldCode, K.NewCode, textChanged);
                          if (textChanged) {
                            source->SetValue(Rec, J, TjivValue(next));
                            modified = true;
                          }
                          break;
                        }
                        default:
                          break;
                      }
                      if (!modified) return;
                      if (!table->Seek(Rec, true, 0, rdForward) || !table->RecordModify(Rec, true)) {
                        lines.Add(cclError, "Chyba při zápisu záznamu");
                        return;
                      }
                      if (archive) archive->MemoryDb(table, TGrfIdt{}, old.Data(), Rec);
                      ++changed;
                    });
                if (rr == lrAbort) ProgressInterrupt();
                if (rr == lrError) lines.Add(cclError, "Chyba cyklu");
                lines.Add(cclMessage, fieldName + ": " + pair + " .. " + CodeChangesNumber(changed) + " změn");
                R.Total += changed;
                ProgressIncrement();
                if (ProgressInterrupted()) break;
              }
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
