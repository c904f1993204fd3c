#include "layers/external/reference/Br_Ref.h"

#include <QAction>
#include <QShowEvent>
#include <QToolBar>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "layers/external/reference/S_LayerRef.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TRefBrw::TRefBrw(QWidget* Owner) : TGrfTickBrw(Owner) {
  setObjectName("RefBrw");
  setWindowTitle(Q("Grafické objekty"));
  QToolBar* tb = Toolbar();
  tb->addSeparator();
  AddOnlySelectedBtn("tbxSeleRec", "Zobrazovat jen vybrané záznamy");
  tb->addSeparator();
  FInfoBtn = tb->addAction(Q("Informace"));
  FInfoBtn->setObjectName("InfoBtn");
  FInfoBtn->setToolTip(Q("Informace o grafickém objektu"));
  connect(FInfoBtn, &QAction::triggered, this, [this] { InfoBtnClick(); });

  if (TAplikRes* res = AplikRes()) FInfoBtn->setIcon(res->Images.Icon(20));
}

TRefBrw::~TRefBrw() = default;

void TRefBrw::Prepare(TLayerRef* Layer, const std::string& GrfTableName, const std::string& GrfPassword) {
  FLayer = Layer;
  FGrfTableName = GrfTableName;
  FGrfPassword = GrfPassword;
  Grid()->TreeOptions().MiscOptions |= toCheckSupport;
}

bool TRefBrw::Select(TLayerRef* Layer, const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, void* Rec,
                     const std::string& GrfTableName, const std::string& GrfPassword,
                     const std::string& BrowserCaption, const std::string& BrowserName) {
  TRefBrw dlg(MainForm());
  dlg.Prepare(Layer, GrfTableName, GrfPassword);
  return dlg.InternalSelect(DataSource, Wizards, BrowserName, GrfTableName, BrowserCaption, Rec);
}

Ref<IGrfFile> TRefBrw::BrowsedFile() const { return FLayer ? FLayer->BrwGrfFile() : nullptr; }

void TRefBrw::showEvent(QShowEvent* Event) {
  TGrfTickBrw::showEvent(Event);
  if (!Event->spontaneous()) RefFormShow();
}

void TRefBrw::RefFormShow() {
  if (FLayer && !FSelectFile) FSelectFile = FLayer->GetSeleRefFile(FGrfTableName, FGrfPassword, true);
  SetupColumns();
  UpdateActions();
  UpdateSelectionStatus();
}

void TRefBrw::ColumnsSetUp() {
  FKindColumn = FDocumentsColumn = -1;
  for (std::size_t i = 0; i < FWizards.size(); ++i) {
    if (FWizards[i].DataType == wtGrfKind) FKindColumn = static_cast<int>(i);
    if (FWizards[i].DataType == wtDocuments) FDocumentsColumn = static_cast<int>(i);
  }
}

int TRefBrw::CellImage(PVirtualNode Node, int Column) {
  if (Column < 0) return -1;
  if (Column == FKindColumn) {
    TGrfIdt idt;
    if (!NodeIdt(Node, idt)) return -1;
    static constexpr int KindImages[10] = {-1, 165, 166, 167, 168, 169, 170, 171, 270, 172};
    return idt.Kind >= 1 && idt.Kind <= 9 ? KindImages[idt.Kind] : -1;
  }
  if (Column == FDocumentsColumn) return Trim(Grid()->Text(Node, Column)) != "0" ? 137 : 0;
  return -1;
}

void TRefBrw::SeleRecClick() { OnlySelectedClick(); }

// ---- status and actions -------------------------------------------------------------------------

void TRefBrw::UpdateActions() {
  if (!FSelectFile) return;
  TBrowserDlg::UpdateActions();
  TGrfIdt idt;
  const bool focused = FocusedIdt(idt);
  FInfoBtn->setEnabled(focused && BrowsedFile() != nullptr);
  UpdateSelectActions();
}

std::vector<std::string> TRefBrw::InfoLines(std::string& Title) {
  std::vector<std::string> lines;
  Ref<IGrfFile> file = BrowsedFile();
  TGrfIdt idt;
  if (!file || !FocusedIdt(idt)) return lines;
  Ref<IGrfObject> obj = file->ObjectReadGrf(idt);
  if (!obj) return lines;
  const std::string name = GrfIdtText(idt);
  Title = "Objekt " + name;
  lines.push_back("<h1>Objekt " + name + "</h1>");
  TStringList info;
  obj->Info(info, true);
  for (int i = 0; i < info.Count(); ++i)
    lines.push_back(info[i].empty() ? std::string("<p>&nbsp;</p>") : "<p>" + info[i] + "</p>");
  return lines;
}

void TRefBrw::InfoBtnClick() {
  std::string title;
  const std::vector<std::string> lines = InfoLines(title);
  if (lines.empty()) return;
  Ref<THtmlReport> report = MakeRef<THtmlReport>(title);
  for (const std::string& l : lines) report->Add(l);
  report->Show();
}

}  // namespace korvi
