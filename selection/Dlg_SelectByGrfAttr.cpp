#include "selection/Dlg_SelectByGrfAttr.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* AttrCaption = "Výběr objektů podle atributů";

bool IsTextAttr(TGrfAttrKind Kind) {
  return Kind == akTextDescription || Kind == akPictureSrcFileName || Kind == akLabelText;
}

// Matching by characters, not bytes: "?" stands for one Czech letter too.
bool WildMatch(const std::u16string& P, std::size_t Pi, const std::u16string& V, std::size_t Vi) {
  // Iterative with one backtrack point per "*": the last star absorbs what the rest cannot match.
  std::size_t starP = std::u16string::npos, starV = 0;
  while (Vi < V.size()) {
    if (Pi < P.size() && (P[Pi] == u'?' || (P[Pi] != u'*' && P[Pi] == V[Vi]))) {
      ++Pi;
      ++Vi;
    } else if (Pi < P.size() && P[Pi] == u'*') {
      starP = Pi++;
      starV = Vi;
    } else if (starP != std::u16string::npos) {
      Pi = starP + 1;
      Vi = ++starV;
    } else {
      return false;
    }
  }
  while (Pi < P.size() && P[Pi] == u'*') ++Pi;
  return Pi == P.size();
}

}  // namespace

bool GrfAttrTextMatches(const std::string& Pattern, const std::string& Value) {
  if (Pattern.empty()) return Value.empty();
  return WildMatch(Utf8ToUtf16(AnsiUpperCase(Pattern)), 0, Utf8ToUtf16(AnsiUpperCase(Value)), 0);
}

bool GrfAttrMatches(const Ref<IGrfObject>& Obj, const TObjChangeGrfAttrs& Attrs) {
  if (!Obj) return false;
  const int kind = Obj->Kind();
  if (kind < 0 || kind >= static_cast<int>(Attrs.size())) return true;
  for (const TChangeGrfAttr& a : Attrs[static_cast<std::size_t>(kind)]) {
    if (a.State != asChanged) continue;
    const TVariant own = Obj->GetAttributeByKind(a.Kind);
    if (IsTextAttr(a.Kind)) {
      if (!GrfAttrTextMatches(VarToStr(a.Value), VarToStr(own))) return false;
    } else if (!SameAttrValue(a.Value, own)) {
      return false;
    }
  }
  return true;
}

std::string GrfAttrSelectFilter(TDroKinds Kinds) { return "source.Kind in (" + FlagSetToText(Kinds, ",") + ")"; }

TReadResult CollectByGrfAttr(const TSelectSite& Site, const TObjChangeGrfAttrs& Attrs, TDroKinds Kinds,
                             const Ref<ISelectFile>& Found) {
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open(Site.Active.DatabaseName, Site.Active.TableName, Site.Active.Password, false, e);
  if (!file) return lrError;
  const TReadResult r =
      file->ReadObjectsSQL(pmProgress, AttrCaption, "WHERE " + GrfAttrSelectFilter(Kinds), 0, 60000,
                           TGrfReadProc([&](const Ref<IGrfObject>& Obj) {
                             if (GrfAttrMatches(Obj, Attrs)) Found->Insert(Obj->Idt(), 1.0);
                           }));
  file->Close();
  return r;
}

TfrmSelectByGrfAttr::TfrmSelectByGrfAttr(QWidget* Owner, TSelectSite Site, const Ref<IGrfAttrServices>& Services)
    : TxForm(Owner), FSite(std::move(Site)) {
  setObjectName("frmSelectByGrfAttr");
  setWindowTitle(QString::fromUtf8("Výběr objektů podle grafických atributů"));
  resize(460, 560);
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this);
  FRadios.NewRad->setObjectName("rbtNew");
  FRadios.DisjunctionRad->setObjectName("rbtDisjunction");
  FRadios.ConjunctionRad->setObjectName("rbtConjunction");
  lay->addWidget(FRadios.Panel);
  FFrame = new TGrfAttributesFrame(this, Services);
  FFrame->setObjectName("GrfAttributesFrame");
  FFrame->SetLayerType(ltGrf);
  AttachPreviewFrame(FFrame);
  lay->addWidget(FFrame, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
  ok->setObjectName("sbtOK");
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("sbtCancel");
  // Return belongs to the attribute tree, where it opens and ends the editors.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  FStatus = new QStatusBar(this);
  FStatus->setObjectName("stbSelectByGrfAttr");
  FStatus->setSizeGripEnabled(false);
  lay->addWidget(FStatus);
  connect(ok, &QPushButton::clicked, this, [this] { sbtOKClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FFrame->OnEdited = [this](PVirtualNode, int) { UpdateStatus(); };
  FFrame->OnFocusChange = [this](PVirtualNode) { UpdateStatus(); };

  FRadios.EnableByCurrent(FSite.Current && FSite.Current() ? FSite.Current()->Count() : 0);
  FormShow();
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) FFrame->LoadConfiguration(dyn, FormStorage().Section());
}

TfrmSelectByGrfAttr::~TfrmSelectByGrfAttr() {
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) FFrame->SaveConfiguration(dyn, FormStorage().Section());
}

void TfrmSelectByGrfAttr::FormShow() {
  SetScreenCursor(crHourGlass);
  FFrame->BeginUpdate();
  FFrame->SetPassword(FSite.Active.Password);
  FFrame->SetDatabaseName(FSite.Active.DatabaseName);
  FFrame->SetTableName(FSite.Active.TableName);
  TDroKinds kinds = 0;
  TJivError e;
  if (Ref<IGrfFile> file =
          TGrfFile::Open(FSite.Active.DatabaseName, FSite.Active.TableName, FSite.Active.Password, false, e)) {
    if (Ref<IGrfSystemInfo> info = file->SystemInfo()) kinds = info->IncludedKinds();
    file->Close();
  }
  // The definitions and the summary's own elements are no drawable kinds.
  kinds &= static_cast<TDroKinds>(~(KindBit(0) | KindBit(15)));
  FFrame->SetEditKinds(kinds);
  FFrame->SetMultiEditing(true);
  FFrame->LoadDefaultAttr();
  FFrame->EndUpdate();
  SetScreenCursor(-1);
  UpdateStatus();
}

void TfrmSelectByGrfAttr::UpdateStatus() { FStatus->showMessage(QString::fromStdString(FFrame->StatusText())); }

void TfrmSelectByGrfAttr::sbtOKClick() {
  TObjChangeGrfAttrs attrs;
  FFrame->SaveAttrToAttrArray(attrs);
  const TDroKinds kinds = FFrame->ChangedKinds();
  if (kinds == 0) {
    MessageWarning("Není zvolen žádný atribut pro výběr");
    return;
  }
  Ref<ISelectFile> found = NewFoundSet(FSite, FSite.Active);
  const TReadResult r = CollectByGrfAttr(FSite, attrs, kinds, found);
  if (r == lrAbort) {
    MessageInfo("Výběr přerušen uživatelem.");
    return;
  }
  if (r == lrError) {
    MessageError("Chyba při vykonávání výběru objektů!");
    return;
  }
  if (!ApplyFoundSet(FSite, found, FRadios.Operation())) return;
  SetModalResult(mrOk);
}

void TfrmSelectByGrfAttr::Execute(const TSelectSite& Site, const Ref<IGrfAttrServices>& Services) {
  if (Site.Active.TableName.empty() || !Services) return;
  TxForm::ExecuteInstance([&]() -> TxForm* { return new TfrmSelectByGrfAttr(MainForm(), Site, Services); },
                          "TfrmSelectByGrfAttr");
}

}  // namespace korvi
