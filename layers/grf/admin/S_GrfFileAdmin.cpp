#include "layers/grf/admin/S_GrfFileAdmin.h"

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Files.h"
#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/GrfSystemInfo.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "ui/R_Progress.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

double Metres(std::uint32_t Thousandths) { return static_cast<double>(Thousandths) / 1000.0; }

std::string RectText(const TMapRectI& R) {
  TAbscissa a;
  a.P1 = TMapCoordF{Metres(R.P1.Y), Metres(R.P1.X)};
  a.P2 = TMapCoordF{Metres(R.P2.Y), Metres(R.P2.X)};
  return AbscissaToStr(a, ObjCoordFormat());
}

std::string RectText(const TMapRectF& R) {
  TAbscissa a;
  a.P1 = R.P1;
  a.P2 = R.P2;
  return AbscissaToStr(a, ObjCoordFormat());
}

std::string Number3(double V) { return FormatNumber(V, 3, false); }

// The layer keeps every attached file open for reading (its read cache, by name and password),
// and the engine renames, re-passwords and packs no open table. The file leaves the list while its
// table changes and comes back, with its settings, its display flag and its being active, under
// the name and password it has afterwards (the old ones when the change failed).
class TDetachedFile {
public:
  TDetachedFile(const Ref<ILayerGrfCfgEx>& Cfg, const std::string& TableName) : FCfg(Cfg) {
    // The graphic-object cache keeps the files it read definitions from open too.
    if (Ref<IMapObjServices> services = ObjServices())
      if (Ref<IGrfObjectCache> cache = QueryInterface<IGrfObjectCache>(services->GRFCache())) cache->EmptyFiles();
    const int i = FCfg ? FCfg->GetFileIndex(TableName) : -1;
    Ref<IGrfFileCfg> f = i >= 0 ? FCfg->GetFileCfg(i) : nullptr;
    if (!f) return;
    FAttached = true;
    FName = f->TableName();
    FPassword = f->Password();
    FRec = f->Cfg();
    FUse = FCfg->GetFileUse(i);
    FActive = FCfg->ActiveFileIndex() == i;
    FCfg->FileDelete(FName);
  }
  ~TDetachedFile() {
    if (!FAttached) return;
    FCfg->FileAdd(FUse, FName, FPassword);
    const int i = FCfg->GetFileIndex(FName);
    if (Ref<IGrfFileCfg> f = i >= 0 ? FCfg->GetFileCfg(i) : nullptr) {
      f->SetCfg(FRec);
      if (FUse) f->Update();
    }
    if (FActive && i >= 0) FCfg->SetActiveFileIndex(i);
    FCfg->UpdateActiveFile();
  }
  TDetachedFile(const TDetachedFile&) = delete;
  TDetachedFile& operator=(const TDetachedFile&) = delete;
  // The file comes back under these.
  void SetName(const std::string& Value) { FName = Value; }
  void SetPassword(const std::string& Value) { FPassword = Value; }
  // The file stays detached.
  void Drop() { FAttached = false; }

private:
  Ref<ILayerGrfCfgEx> FCfg;
  bool FAttached = false;
  std::string FName, FPassword;
  TGrfFileCfgRec FRec;
  bool FUse = false;
  bool FActive = false;
};

}  // namespace

TAdminProgress::TAdminProgress(int Steps, const std::string& Caption) {
  ProgressStart(pmProgress, Steps, Caption, "Chcete skutečně přerušit průběh?");
}

TAdminProgress::~TAdminProgress() { ProgressDone(); }

std::string GrfVersionText(TVersion V) { return std::to_string(V.Major) + "." + std::to_string(V.Minor); }

std::string GrfFilesRight(const std::string& Word) { return "Tools\\Grf\\Files\\" + Word; }

TGrfFileAdmin::TGrfFileAdmin() {
  Message = [](TAniDialogType Kind, const std::string& Text) {
    if (Kind == dtERR)
      MessageError(Text);
    else if (Kind == dtINF)
      MessageInfo(Text);
    else
      MessageWarning(Text);
  };
  ProgressLine = [](TAniDialogType Kind, const std::string& Text) {
    switch (Kind) {
      case dtERR: ProgressError(Text); break;
      case dtWRN: ProgressWarning(Text); break;
      case dtATT: ProgressMessage(Text); break;
      default: ProgressInfo(Text); break;
    }
  };
  ShowReport = [](const std::string& Title, const std::vector<std::string>& Lines) {
    THtmlReport report(Title);
    for (const std::string& l : Lines) report.Add(l);
    report.Show();
  };
}

// ---- common checks ------------------------------------------------------------------------------

bool TGrfFileAdmin::Right(const std::string& Word, const std::string& Refusal) {
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  if (rights && rights->HasRight(GrfFilesRight(Word))) return true;
  Warn(Refusal);
  return false;
}

bool TGrfFileAdmin::Attached(const std::string& TableName, bool Warn) {
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  const bool attached = cfg && cfg->FileExists(TableName);
  if (Warn && !attached)
    this->Warn("Aplikační soubor " + TableName + " není v tabulce připojených aplikačních souborů!");
  return attached;
}

std::string TGrfFileAdmin::Session() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

std::string TGrfFileAdmin::LayerDatabase() {
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

bool TGrfFileAdmin::TableExists(const std::string& TableName) {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv && jiv->TableExists(Session(), LayerDatabase(), TableName);
}

bool TGrfFileAdmin::ValidName(const std::string& TableName) {
  std::string reason;
  if (!GrfAdminHooks().ValidName) {
    Warn("Název aplikačního souboru nelze ověřit!");
    return false;
  }
  if (GrfAdminHooks().ValidName(TableName, reason)) return true;
  Warn(reason);
  return false;
}

std::string TGrfFileAdmin::LastError() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->LastErrorStr() : std::string();
}

bool TGrfFileAdmin::AttachedLoop(const std::vector<std::string>& Tables,
                                 const std::function<bool(const std::string& Table)>& Operation,
                                 const std::string& FailurePiece) {
  for (const std::string& t : Tables) {
    if (!Operation(t)) ProgressLine(dtERR, t + FailurePiece);
    ProgressIncrement(1);
    if (ProgressInterrupted()) return false;
  }
  return true;
}

// ---- the operations -----------------------------------------------------------------------------

void TGrfFileAdmin::FileCreate(const std::string& OldTableName, const std::string& NewTableName,
                               const std::string& NewPassword, const std::vector<std::string>& LevelSections,
                               bool CopyLevels, bool CopyPalette, bool CopyLinkTable, bool CopyPointDefs) {
  if (!Right("New", "Nemáte oprávnění zakládat nový aplikační soubor!")) return;
  if (!ValidName(NewTableName)) return;
  if (Attached(NewTableName, false))
    return Warn("Aplikační soubor " + NewTableName + " již v tabulce připojených aplikačních souborů existuje!");
  if (TableExists(NewTableName)) return Warn("Soubor " + NewTableName + " již existuje!");
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  if (!cfg || !GrfAdminHooks().CreateFile) return;
  Ref<IGrfFile> file = GrfAdminHooks().CreateFile(NewTableName, NewPassword, LevelSections);
  if (!file) return;
  if (!OldTableName.empty()) {
    // The template opens with its own stored password and is never created: a mistyped or
    // vanished template leaves the new file with its defaults.
    TJivError error;
    Ref<IGrfFile> tpl = TGrfFile::Open(LayerDatabase(), OldTableName, cfg->FilePassword(OldTableName), false, error);
    if (tpl) {
      const TJivFullName full{LayerDatabase(), NewTableName, NewPassword};
      auto bind = [&](const Ref<IMapObject>& Obj) {
        Obj->SetLayerType(ltGrf);
        Obj->SetTable(full);
      };
      auto copyOne = [&](std::uint8_t Kind, bool Replace) {
        if (!tpl->ObjectExists(Kind, 0, 0, 0)) return;
        Ref<IMapObject> obj = tpl->ObjectRead(TGrfIdt::Make(Kind, 0, 0, 0));
        if (!obj) return;
        bind(obj);
        if (Replace ? !file->ObjectReplace(obj, true) : !file->ObjectInsert(obj, true))
          WriteLog(mtErr, "TGrfFileAdmin.FileCreate: " + NewTableName + ": " + file->FetchLastErrorStr());
      };
      if (CopyLevels) copyOne(128, true);
      if (CopyPalette) copyOne(130, true);
      if (CopyLinkTable) copyOne(133, file->ObjectExists(133, 0, 0, 0));
      if (CopyPointDefs)
        tpl->ReadObjects(pmNone, "", TGrfIdt::Make(134, 0, 0, 0), TGrfIdt::Make(134, 255, 0, 0), "",
                         TMapReadProc([&](const Ref<IMapObject>& Obj) {
                           bind(Obj);
                           if (!file->ObjectInsert(Obj, true))
                             WriteLog(mtErr, "TGrfFileAdmin.FileCreate: " + NewTableName + ": " +
                                                 file->FetchLastErrorStr());
                         }));
      file->CalcSystemInfo();
    }
  }
  cfg->FileAdd(true, NewTableName, NewPassword);
  cfg->UpdateActiveFile();
}

void TGrfFileAdmin::FileDelete(const std::string& TableName) {
  if (!Right("Delete", "Nemáte oprávnění mazat aplikační soubor!")) return;
  if (!Attached(TableName, true)) return;
  if (!TableExists(TableName)) return Warn("Soubor " + TableName + " neexistuje!");
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  Ref<IjivManager> jiv = TablesJIV();
  if (!cfg || !jiv) return;
  const std::vector<std::string> attached =
      GrfAdminHooks().AttachedDatabases ? GrfAdminHooks().AttachedDatabases(TableName) : std::vector<std::string>{};
  // The file leaves the list for good only once its table is gone: a table that could not be
  // deleted stays attached, with its password, so nothing becomes unreachable.
  {
    TDetachedFile detached(cfg, TableName);
    if (!jiv->TableDelete(Session(), LayerDatabase(), TableName))
      return Fail("Grafický soubor " + TableName + " se nepodařilo smazat!<br>" + LastError());
    detached.Drop();
  }
  cfg->UpdateActiveFile();
  TAdminProgress progress(static_cast<int>(attached.size()), "Mazaní připojených databází k " + TableName);
  const bool whole = AttachedLoop(
      attached,
      [&](const std::string& T) { return jiv->TableDelete(Session(), LayerDatabase(), T); },
      " se nepodařilo smazat!");
  if (!whole) return;
  if (Ref<ILockMgr> locks = GrfLockMgr())
    locks->Clear(LayerDatabase(), TableName, TGrfIdt::Make(0, 0, -2147483647, -2147483647),
                 TGrfIdt::Make(255, 65535, 2147483647, 2147483647));
}

void TGrfFileAdmin::FileRename(const std::string& OldTableName, const std::string& NewTableName) {
  if (!Right("Rename", "Nemáte oprávnění přejmenovat aplikační soubor!")) return;
  if (!Attached(OldTableName, true)) return;
  if (!ValidName(NewTableName)) return;
  if (Attached(NewTableName, false))
    return Warn("Aplikační soubor " + NewTableName + " již v tabulce připojených aplikačních souborů existuje!");
  if (!TableExists(OldTableName)) return Warn("Soubor " + OldTableName + " neexistuje!");
  if (TableExists(NewTableName)) return Warn("Jméno souboru " + NewTableName + " je již použito!");
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  Ref<IjivManager> jiv = TablesJIV();
  if (!cfg || !jiv) return;
  const std::vector<std::string> attached =
      GrfAdminHooks().AttachedDatabases ? GrfAdminHooks().AttachedDatabases(OldTableName) : std::vector<std::string>{};
  {
    TDetachedFile detached(cfg, OldTableName);
    if (!jiv->TableRename(Session(), LayerDatabase(), OldTableName, NewTableName))
      return Fail("Grafický soubor " + OldTableName + " se nepodařilo přejmenovat!<br>" + LastError());
    detached.SetName(NewTableName);
  }
  TAdminProgress progress(static_cast<int>(attached.size()), "Přejmenování připojených databází k " + OldTableName);
  AttachedLoop(
      attached,
      [&](const std::string& T) {
        return jiv->TableRename(Session(), LayerDatabase(), T, NewTableName + ExtractNameSuffix(T));
      },
      " se nepodařilo přejmenovat!");
}

void TGrfFileAdmin::FileDuplicate(const std::string& OldTableName, const std::string& OldPassword,
                                  const std::string& NewTableName, const std::string& NewPassword) {
  if (!Right("Duplicate", "Nemáte oprávnění kopírovat aplikační soubor!")) return;
  if (!Attached(OldTableName, true)) return;
  if (!ValidName(NewTableName)) return;
  if (Attached(NewTableName, false))
    return Warn("Aplikační soubor " + NewTableName + " již v tabulce připojených aplikačních souborů existuje!");
  if (!TableExists(OldTableName)) return Warn("Soubor " + OldTableName + " neexistuje!");
  if (TableExists(NewTableName)) return Warn("Jméno souboru " + NewTableName + " je již použito!");
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  Ref<IjivManager> jiv = TablesJIV();
  if (!cfg || !jiv) return;
  const std::vector<std::string> attached =
      GrfAdminHooks().AttachedDatabases ? GrfAdminHooks().AttachedDatabases(OldTableName) : std::vector<std::string>{};
  const std::string stored = cfg->FilePassword(OldTableName);
  TAdminProgress progress(static_cast<int>(attached.size()) + 1, "Duplikování připojených databází k " + OldTableName);
  if (!jiv->TableDuplicate(Session(), LayerDatabase(), OldTableName, NewTableName, OldPassword, NewPassword))
    return Fail("Grafický soubor " + OldTableName + " se nepodařilo zkopírovat!<br>" + LastError());
  cfg->FileAdd(true, NewTableName, NewPassword);
  cfg->UpdateActiveFile();
  AttachedLoop(
      attached,
      [&](const std::string& T) {
        return jiv->TableDuplicate(Session(), LayerDatabase(), T, NewTableName + ExtractNameSuffix(T), stored,
                                   NewPassword);
      },
      " se nepodařilo zkopírovat!");
}

void TGrfFileAdmin::FileChangePassword(const std::string& TableName, const std::string& OldPassword,
                                       const std::string& NewPassword) {
  if (!Right("ChangePassword", "Nemáte oprávnění měnit heslo aplikačního souboru!")) return;
  if (!Attached(TableName, true)) return;
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  Ref<IjivManager> jiv = TablesJIV();
  if (!cfg || !jiv) return;
  const std::vector<std::string> attached =
      GrfAdminHooks().AttachedDatabases ? GrfAdminHooks().AttachedDatabases(TableName) : std::vector<std::string>{};
  {
    TDetachedFile detached(cfg, TableName);
    if (!jiv->TableChangePassword(Session(), LayerDatabase(), TableName, OldPassword, NewPassword))
      return Fail("Grafický soubor " + TableName + " se nepodařilo zaheslovat!<br>" + LastError());
    detached.SetPassword(NewPassword);
  }
  TAdminProgress progress(static_cast<int>(attached.size()), "Změna hesla připojených databází k " + TableName);
  AttachedLoop(
      attached,
      [&](const std::string& T) {
        return jiv->TableChangePassword(Session(), LayerDatabase(), T, OldPassword, NewPassword);
      },
      " se nepodařilo zaheslovat!");
}

bool TGrfFileAdmin::AdoptTable(const std::string& TableName, const std::string& Password) {
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivTable> t = jiv ? jiv->TableOpen(Session(), LayerDatabase(), TableName, Password) : nullptr;
  if (!t) return false;
  TjivTableInfo info = t->GetTableInfo();
  if (Ref<IAsc> asc = TablesASC()) {
    info.AppName = asc->AppName();
    info.Owner = asc->AppOwner();
  }
  const bool written = t->SetTableInfo(info);
  t->Close();
  return written;
}

void TGrfFileAdmin::FileAdopt(const std::string& TableName) {
  if (!Right("Adopt", "Nemáte oprávnění adoptovat cizí aplikační soubor!")) return;
  if (!Attached(TableName, true)) return;
  Ref<ILayerGrfCfgEx> cfg = AdminLayerCfg();
  if (!cfg) return;
  const std::string password = cfg->FilePassword(TableName);
  const std::vector<std::string> attached =
      GrfAdminHooks().AttachedDatabases ? GrfAdminHooks().AttachedDatabases(TableName) : std::vector<std::string>{};
  if (!AdoptTable(TableName, password))
    return Fail("Grafický soubor " + TableName + " se nepodařilo adoptovat!<br>" + LastError());
  cfg->UpdateActiveFile();
  TAdminProgress progress(static_cast<int>(attached.size()), "Přisvojení připojených databází k " + TableName);
  AttachedLoop(
      attached, [&](const std::string& T) { return AdoptTable(T, password); }, " se nepodařilo adoptopvat!");
}

void TGrfFileAdmin::FilePrimaryDb(const std::string& TableName, bool CanCreate, bool CanRestructure) {
  if (!Right("Db", "Nemáte oprávnění spravovat primární databáze!")) return;
  if (!Attached(TableName, true)) return;
  // A file whose table vanished gets no new primary databases of its own.
  if (!TableExists(TableName)) return Warn("Soubor " + TableName + " neexistuje!");
  Ref<IGrfAppInterfaceEx> app = AdminApp();
  Ref<IjivManager> jiv = TablesJIV();
  if (!app || !jiv) return;
  const std::string password = AdminFilePassword(TableName);
  TjivTableOpenOptions options{ooTestType, ooTestVersion, ooTestApp, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) options.Include(ooCanCreate);
  if (CanRestructure) options.Include(ooCanRestructure);
  const std::string sessionName = jiv->SessionExists("applic") ? std::string("applic") : Session();
  Ref<IjivSession> session = jiv->SessionOpen(sessionName);
  const int count = app->DatabaseCount();
  {
    TAdminProgress progress(count, "Primární databáze souboru " + TableName);
    for (int i = 0; i < count; ++i) {
      const TGrfAppDatabaseRec rec = app->GetDatabaseRec(i);
      TjivTableInfo info;
      info.FileType = ftAppDatabase;
      info.Version = rec.Version;
      info.RecordSize = rec.RecordSize;
      if (Ref<IAsc> asc = TablesASC()) {
        info.Owner = asc->AppOwner();
        info.AppName = asc->AppName();
      }
      const std::string name = TableName + rec.SuffixName;
      TJivError error;
      Ref<IjivFile> f = session ? TJivFile::Open(session, LayerDatabase(), name, password, rec.FieldDef, rec.IndexDef,
                                                 info, options, error)
                                : nullptr;
      if (!session) error = TJivError(jivSessNotFound);
      if (f) {
        const TjivTableStateOptions state = f->FetchStateOptions();
        if (state.Contains(soCreated))
          ProgressLine(dtINF, name + ": založeno");
        else if (state.Contains(soRestructured))
          ProgressLine(dtINF, name + ": restrukturalizováno z verze " + GrfVersionText(f->FetchAuthenticVersion()) +
                                  " na verzi " + GrfVersionText(f->FetchTableInfo().Version));
      } else {
        ProgressLine(dtERR, name + ": " + JivErrorText(error));
      }
      ProgressIncrement(1);
      if (ProgressInterrupted()) break;
    }
  }
  ProgressLine(dtATT, "Zkontrolováno " + std::to_string(count) + " databází");
}

std::vector<std::string> TGrfFileAdmin::FileInfoReport(const std::string& TableName) {
  std::vector<std::string> r;
  if (!Attached(TableName, true)) return r;
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(LayerDatabase(), TableName, AdminFilePassword(TableName), false, error);
  if (!file) {
    Fail("Grafický soubor " + TableName + " se nepodařilo otevřít!<br>" + JivErrorText(error));
    return r;
  }
  std::string why;
  Ref<INVLevels> levels = QueryInterface<INVLevels>(file->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), why));
  if (!levels) {
    Fail(why.empty() ? "Grafický soubor " + TableName + " nemá vrstvy" : why);
    return r;
  }
  Ref<IGrfSystemInfo> si = file->SystemInfo();
  r.push_back("<h1>Informace o souboru " + TableName + "</h1>");
  r.push_back("<table align=\"center\">");
  r.push_back("<tr><th>druh</th><th>vrstva</th><th>počet obj.</th><th>rozsah</th><th>max šířka</th></tr>");
  if (si)
    for (const TGrfSystemInfoItem& it : si->InfoItems())
      r.push_back("<tr><td>" + GrfKindName(it.Kind) + "</td><td>" + levels->GetLevelShortName(it.Level, "???") +
                  "</td><td align=\"right\">" + Number3(it.Count) + "</td><td>" + RectText(it.Rect) +
                  "</td><td align=\"right\">" + Number3(Metres(it.MaxWidth)) + "</td></tr>");
  r.push_back("<tr><th colspan=\"2\">Celkem </th><th align=\"right\">" + Number3(si ? si->GlobalCount() : 0) +
              "</th><th colspan=\"2\">" + (si ? RectText(si->GlobalRect()) : std::string()) + "</th></tr>");
  r.push_back("</table>");
  r.push_back("<p>Vypočteno: " + DateTimeToStr(si ? si->CalculTime() : 0) + "</p>");
  if (si && si->UpdateCount() > 0)
    r.push_back("<p>Aktualizováno: " + std::to_string(si->UpdateCount()) + "x   " + DateTimeToStr(si->UpdateTime()) +
                "</p>");
  const TDateTime tableTime =
      GrfAdminHooks().TableTime ? GrfAdminHooks().TableTime(LayerDatabase(), TableName) : TDateTime(0);
  r.push_back("<p>Datum souboru: " + DateTimeToStr(tableTime) + "</p>");
  r.push_back("<p>Min. verze obj.: " + GrfVersionText(si ? si->GlobalMinVersion() : TVersion{}) + "</p>");
  r.push_back("<p>Max. verze obj.: " + GrfVersionText(si ? si->GlobalMaxVersion() : TVersion{}) + "</p>");
  return r;
}

void TGrfFileAdmin::FileInfo(const std::string& TableName) {
  const std::vector<std::string> lines = FileInfoReport(TableName);
  if (!lines.empty()) ShowReport("Informace o souboru " + TableName, lines);
}

void TGrfFileAdmin::FilePack(const std::string& TableName) {
  if (!Right("Pack", "Nemáte oprávnění ztlačit aplikační soubor!")) return;
  if (!Attached(TableName, true)) return;
  if (!TableExists(TableName)) return Warn("Soubor " + TableName + " neexistuje!");
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  const std::string password = AdminFilePassword(TableName);
  const std::vector<std::string> attached =
      GrfAdminHooks().AttachedDatabases ? GrfAdminHooks().AttachedDatabases(TableName) : std::vector<std::string>{};
  TAdminProgress progress(static_cast<int>(attached.size()) + 1, "Stlačení připojených databází k " + TableName);
  {
    TDetachedFile detached(AdminLayerCfg(), TableName);
    if (!jiv->TablePack(Session(), LayerDatabase(), TableName, password))
      ProgressLine(dtERR, "Grafický soubor " + TableName + " se nepodařilo stlačit");
  }
  ProgressIncrement(1);
  if (ProgressInterrupted()) return;
  AttachedLoop(
      attached, [&](const std::string& T) { return jiv->TablePack(Session(), LayerDatabase(), T, password); },
      " se nepodařilo stlačit");
}

}  // namespace korvi
