#include "selection/Dlg_EditGrfAttributes.h"

#include <set>

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "rtl/Format.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr TDroKinds DrawableKinds = 0x3FE;  // kinds 1 to 9

// Closes the archive step however the pass ends.
class TArchiveStep {
public:
  TArchiveStep(const std::string& Caption, const std::string& DatabaseName) {
    if ((FArchive = TablesArchive())) FArchive->MemoryBegin(Caption, std::vector<std::string>{DatabaseName}, 0, 0);
  }
  ~TArchiveStep() {
    if (!FArchive) return;
    try {
      FArchive->MemoryEnd();
    } catch (...) {
      // The archive logs its own failures; the step's end must not leave the destructor.
    }
  }
  TArchiveStep(const TArchiveStep&) = delete;
  TArchiveStep& operator=(const TArchiveStep&) = delete;

private:
  Ref<IArchiveMgr> FArchive;
};

}  // namespace

std::string PermittedLevelsFilter(const std::vector<std::uint16_t>& Forbidden) {
  std::set<std::uint16_t> seen;
  std::string list;
  for (std::uint16_t l : Forbidden)
    if (seen.insert(l).second) list += (list.empty() ? "" : ",") + std::to_string(l);
  return list.empty() ? std::string() : "not (source.Level in (" + list + "))";
}

std::string BulkChangeCondition(const std::string& PermittedFilter) {
  std::string c = Format("WHERE (source.Kind >= %d) AND (source.Kind <= %d)", 1, 9);
  if (!PermittedFilter.empty()) c += " AND (" + PermittedFilter + ")";
  return c;
}

std::string BulkChangeFailureText(const TBulkChangeResult& R) {
  if (R.Succeeded()) return {};
  std::string s;
  if (R.Reading == lrAbort)
    s = "Nastavování atributů bylo přerušeno uživatelem.";
  else if (R.Reading == lrError)
    s = "Došlo k chybě při čtení objektů, atributy nebyly nastaveny u všech objektů.";
  const int missed = R.Refused + R.Failed;
  if (missed > 0)
    s += (s.empty() ? "" : "<br>") +
         Format("Atributy %d objektů z %d změněných nebyly uloženy (viz protokol průběhu).", missed, R.Changed);
  return s;
}

TBulkChangeResult WriteGrfAttributes(const TGrfAttrEditSite& Site, const Ref<IGrfFile>& File,
                                     const Ref<ISelectFile>& Selection,
                                     const std::function<bool(const Ref<IGrfObject>& Obj)>& Save) {
  TBulkChangeResult r;
  if (!File) {
    r.Reading = lrError;
    return r;
  }
  const TJivFullName file = File->FetchFullName();
  const std::string filter = PermittedLevelsFilter(Site.ForbiddenLevels ? Site.ForbiddenLevels(file)
                                                                         : std::vector<std::uint16_t>{});
  TArchiveStep step("dávková změna gr. atributů", file.DatabaseName);
  const TGrfReadProc write = [&](const Ref<IGrfObject>& Obj) {
    if (!Obj || Obj->Kind() < 1 || Obj->Kind() > 9) return;
    ++r.Read;
    if (Site.DrawObject) Site.DrawObject(Obj, 2);
    if (Save && Save(Obj)) {
      ++r.Changed;
      std::string why;
      if (Site.Accept && !Site.Accept(Obj, why)) {
        ++r.Refused;
        ProgressWarning("Objekt " + GrfIdtText(Obj->Idt()) + " nelze změnit - " + why);
      } else if (Site.Unlocked && !Site.Unlocked(file, Obj->Idt(), why)) {
        ++r.Refused;
        ProgressWarning("Objekt " + GrfIdtText(Obj->Idt()) + " " + why);
      } else if (File->ObjectReplace(Obj, true)) {
        ++r.Stored;
      } else {
        ++r.Failed;
        ProgressWarning("Objekt " + GrfIdtText(Obj->Idt()) + " se nepodařilo přepsat - " + File->FetchLastErrorStr());
      }
    }
    if (Site.DrawObject) Site.DrawObject(Obj, 0);
  };
  constexpr const char* caption = "Ukládání nastavených atributů";
  if (Selection)
    r.Reading = Selection->ReadObjects(pmProgress, caption, filter, write);
  else
    r.Reading = File->ReadObjectsSQL(pmProgress, caption, BulkChangeCondition(filter), 0, 60000, write);
  if (Site.RedrawSelect) Site.RedrawSelect();
  return r;
}

TfrmGrfAttributes::TfrmGrfAttributes(QWidget* Owner, TGrfAttrEditSite Site, const Ref<IGrfAttrServices>& Services,
                                     const Ref<IGrfFile>& File)
    : TxForm(Owner), FSite(std::move(Site)), FGrfFile(File) {
  setObjectName("frmGrfAttributes");
  resize(460, 560);
  FFile = File->FetchFullName();
  Ref<ISelectFile> current = FSite.Current ? FSite.Current() : nullptr;
  // Only a selection of this very file counts; another file's is no choice of its objects.
  FUsedSelectFile = FFile.DatabaseName == FSite.Active.DatabaseName && FFile.TableName == FSite.Active.TableName &&
                    current && current->Count() > 0;
  if (FUsedSelectFile) FSelection = current;
  setWindowTitle(QString::fromUtf8("Nastavení grafických atributů - ") +
                 QString::fromStdString(FUsedSelectFile ? std::string("Selektivní soubor") : FFile.TableName));

  auto* lay = new QVBoxLayout(this);
  FFrame = new TGrfAttributesFrame(this, Services);
  FFrame->setObjectName("GrfAttributesFrame");
  FFrame->SetLayerType(ltGrf);
  FFrame->SetPassword(FFile.Password);
  FFrame->SetDatabaseName(FFile.DatabaseName);
  FFrame->SetTableName(FFile.TableName);
  FFrame->SetStyleDefinition(false);
  AttachPreviewFrame(FFrame);
  lay->addWidget(FFrame, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FPerform = new QPushButton(QString::fromUtf8("Provést"), this);
  FPerform->setObjectName("sbtPerform");
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("sbtCancel");
  // Return belongs to the attribute tree, where it opens and ends the editors.
  FPerform->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addWidget(FPerform);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  FStatus = new QStatusBar(this);
  FStatus->setObjectName("stbAttributes");
  FStatus->setSizeGripEnabled(false);
  lay->addWidget(FStatus);
  connect(FPerform, &QPushButton::clicked, this, [this] {
    sbtPerformClick();
    SetModalResult(mrOk);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FFrame->OnEdited = [this](PVirtualNode, int) { UpdateStatus(); };
  FFrame->OnFocusChange = [this](PVirtualNode) { UpdateStatus(); };
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) FFrame->LoadConfiguration(dyn, FormStorage().Section());
}

TfrmGrfAttributes::~TfrmGrfAttributes() {
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) FFrame->SaveConfiguration(dyn, FormStorage().Section());
}

bool TfrmGrfAttributes::ModalResultOk(int ModalResult) {
  return ModalResult == mrOk && FPerformed && FResult.Succeeded();
}

void TfrmGrfAttributes::UpdateStatus() { FStatus->showMessage(QString::fromStdString(FFrame->StatusText())); }

std::string TfrmGrfAttributes::Filter() {
  return PermittedLevelsFilter(FSite.ForbiddenLevels ? FSite.ForbiddenLevels(FFile) : std::vector<std::uint16_t>{});
}

TReadResult TfrmGrfAttributes::LoadAttributes(int& Total) {
  FNonGrfLockRecCount = 0;
  const TGrfReadProc load = [&](const Ref<IGrfObject>& Obj) {
    if (!Obj || Obj->Kind() < 1 || Obj->Kind() > 9) return;
    FFrame->LoadAttrFromObject(Obj);
    if (!(FSite.GraphicLock && FSite.GraphicLock(Obj->Level()))) ++FNonGrfLockRecCount;
  };
  constexpr const char* caption = "Načítání atributů";
  if (FUsedSelectFile) {
    Total = FSelection->Count();
    return FSelection->ReadObjects(pmProgress, caption, Filter(), load);
  }
  Total = FGrfFile->DroCount();
  return FGrfFile->ReadObjectsSQL(pmProgress, caption, BulkChangeCondition(Filter()), 0, 60000, load);
}

void TfrmGrfAttributes::LoadDefaults() {
  // A group may hold members of any kind.
  if (FFrame->EditKinds() & KindBit(8)) FFrame->SetEditKinds(DrawableKinds);
  for (int k = 1; k <= 9; ++k)
    if (FFrame->EditKinds() & KindBit(k))
      if (Ref<IGrfObject> obj = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(k))))
        FFrame->LoadAttrFromObject(obj);
}

void TfrmGrfAttributes::FormShow() {
  FFrame->BeginUpdate();
  SetScreenCursor(crHourGlass);
  std::string question;
  if (FUsedSelectFile) {
    FFrame->SetEditKinds(FSelection->GetIncludedKinds() & DrawableKinds);
    question = "Chcete načíst atributy vybraných objektů (" + std::to_string(FSelection->Count()) + ")?";
    FFrame->SetMultiEditing(FSelection->Count() > 1);
  } else {
    Ref<IGrfSystemInfo> info = FGrfFile->SystemInfo();
    FFrame->SetEditKinds(info ? static_cast<TDroKinds>(info->IncludedKinds() & DrawableKinds) : DrawableKinds);
    question = "Chcete načíst atributy existujících objektů (" + std::to_string(FGrfFile->DroCount()) + ")?";
    FFrame->SetMultiEditing(true);
  }
  TReadResult outcome = lrAbort;  // not read counts as interrupted: the defaults of each kind
  int total = 0;
  if (MapMsgConfirm("Editace grafických atributů\\Načtení atributů", question, false)) {
    outcome = LoadAttributes(total);
  }
  if (outcome == lrOK) {
    if (total != FNonGrfLockRecCount) {
      const std::string key = "Editace grafických atributů\\Upozornění na objekty s grafickým zámkem";
      if (FNonGrfLockRecCount == 0)
        MapMsgNotification(key, "Všechny vybrané objekty obsahují grafický zámek.<br>Některé atributy nemohou být "
                                "nastavovány.");
      else
        MapMsgNotification(key, Format("Ve výběru je %d objektů s grafickým zámkem.<br>U těchto objektů některé "
                                       "atributy nemohou být nastavovány.",
                                       total - FNonGrfLockRecCount));
    }
  } else {
    if (outcome == lrError)
      MessageError("Došlo k chybě při načítaní atributů existujících objektů!<br>Některé atributy zřejmě nebudete "
                   "moci nastavovat.");
    LoadDefaults();
  }
  SetScreenCursor(-1);
  UpdateStatus();
  FFrame->EndUpdate();
}

void TfrmGrfAttributes::sbtPerformClick() {
  FPerformed = true;
  FResult = WriteGrfAttributes(FSite, FGrfFile, FUsedSelectFile ? FSelection : nullptr,
                               [this](const Ref<IGrfObject>& Obj) {
                                 bool changed = false;
                                 FFrame->SaveAttrToObject(Obj, changed);
                                 return changed;
                               });
  const std::string failure = BulkChangeFailureText(FResult);
  if (!failure.empty()) MessageError(failure);
}

bool TfrmGrfAttributes::Execute(const TGrfAttrEditSite& Site, const Ref<IGrfAttrServices>& Services,
                                const std::string& DatabaseName, const std::string& TableName,
                                const std::string& Password) {
  if (!Services) return false;
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open(DatabaseName, TableName, Password, false, e);
  if (!file) {
    MessageError(Format("<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis "
                        "chyby: <I>%s</I>",
                        "grafický soubor", DatabaseName, TableName, e.ToString()));
    return false;
  }
  const bool ok = TxForm::ExecuteInstance(
      [&]() -> TxForm* { return new TfrmGrfAttributes(MainForm(), Site, Services, file); }, "TfrmGrfAttributes");
  file->Close();
  return ok;
}

}  // namespace korvi
