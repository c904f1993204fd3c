#include "layers/network/road/Br_Rdn.h"

#include <QShowEvent>
#include <QToolBar>

#include "base/R_Conv.h"
#include "dbaccess/R_JIV.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/Br_StnBase.h"
#include "layers/network/road/S_LayerRdn.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

// The history columns every list carries hidden.
#define RDN_HISTORY_COLUMNS                                                                                       \
  {.Name = "CreationTime", .Type = wtCreationTime, .Visible = wvHide, .Width = 120, .Agg = agInterval},           \
      {.Name = "CreationUser", .Type = wtCreationUser, .Visible = wvHide, .Width = 100, .Align = waLeftJustify,   \
       .Agg = agCase},                                                                                            \
      {.Name = "UpdateTime", .Type = wtUpdateTime, .Visible = wvHide, .Width = 120, .Agg = agInterval},          \
      {.Name = "UpdateUser", .Type = wtUpdateUser, .Visible = wvHide, .Width = 100, .Align = waLeftJustify,      \
       .Agg = agCase}

QString RdnBrQ(const char* S) { return QString::fromUtf8(S); }

void RdnTableError(const std::string& Database, const char* Table, const TJivError& Error) {
  MessageJivTableError(Database, Table, JivErrorText(Error));
}

}  // namespace

const TWizardFields RoadColumns = StnColumns({
    {.Name = "RoadNumber", .Link = "RoadNumber", .Default = true, .Find = wfEqualText},
    {.Name = "RoadClass", .Type = wtRdnRoadClass, .Width = 200, .Agg = agCase},
    {.Name = "Comment", .Visible = wvHide},
    RDN_HISTORY_COLUMNS,
    {.Name = "Documents", .Width = 20, .Agg = agCase, .Position = 2, .ReadOnly = true},
    {.Name = "LengthInv", .Visible = wvHide, .Agg = agSum},
    {.Name = "LengthTotal", .Visible = wvHide, .Agg = agSum},
    {.Name = "LengthMap", .Visible = wvHide, .Agg = agSum},
    {.Name = "Select", .Type = wtSelect, .Visible = wvNever, .Agg = agCase, .Position = 1, .ReadOnly = true},
});

const TWizardFields RoadLapColumns = StnColumns({
    {.Name = "Kind", .Type = wtGrfKind, .Visible = wvNever, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Level", .Type = wtGrfLevel, .Visible = wvNever, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Specif", .Type = wtGrfSpecif, .Visible = wvNever},
    {.Name = "Number", .Type = wtGrfNumber, .Visible = wvNever, .Link = "Idt"},
    {.Name = "Junction1", .Link = "Junction1", .Find = wfEqualNumber},
    {.Name = "Junction2", .Link = "Junction2", .Find = wfEqualNumber},
    {.Name = "RoadNumber", .Link = "Road", .Default = true, .Agg = agCase},
    {.Name = "RoadChar", .Width = 30},
    {.Name = "RoadDirection", .Type = wtTrafficDirection, .Agg = agCase},
    {.Name = "RoadClass", .Type = wtRdnRoadClass, .Agg = agCase},
    {.Name = "Tail1"},
    {.Name = "Tail2"},
    {.Name = "Inter1"},
    {.Name = "Inter2"},
    {.Name = "Inter3"},
    {.Name = "Inter4"},
    {.Name = "RoadOrder"},
    {.Name = "StatInclude", .Agg = agCase},
    {.Name = "StatSwap", .Agg = agCase},
    {.Name = "Stat1", .Agg = agMin},
    {.Name = "Stat2", .Agg = agMax},
    {.Name = "MapLength", .Agg = agSum},
    {.Name = "Length", .Agg = agSum},
    {.Name = "StnLengthInv", .Agg = agSum},
    {.Name = "StnLengthStan", .Agg = agSum},
    {.Name = "StnLengthTotal", .Agg = agSum},
    {.Name = "StnLengthMap", .Agg = agSum},
    {.Name = "Comment", .Visible = wvHide},
    RDN_HISTORY_COLUMNS,
    {.Name = "Documents", .Width = 20, .Agg = agCase, .Position = 2, .ReadOnly = true},
});

const TWizardFields JunctionColumns = StnColumns({
    {.Name = "Kind", .Type = wtGrfKind, .Visible = wvNever, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Level", .Type = wtGrfLevel, .Visible = wvNever, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Specif", .Type = wtGrfSpecif, .Visible = wvNever},
    {.Name = "Number", .Type = wtGrfNumber, .Visible = wvNever, .Link = "Idt"},
    {.Name = "JunctionNumber", .Link = "JunctionNumber", .Default = true, .Find = wfEqualNumber},
    {.Name = "JunctionCharacter", .Type = wtRdnJunctionCharacter, .Width = 150, .Agg = agCase},
    {.Name = "JunctionNumRD"},
    {.Name = "MainRoadNumber", .Agg = agCase},
    {.Name = "SecondRoadNumber", .Agg = agCase},
    {.Name = "Comment", .Visible = wvHide},
    RDN_HISTORY_COLUMNS,
    {.Name = "Documents", .Width = 20, .Agg = agCase, .Position = 2, .ReadOnly = true},
});

#undef RDN_HISTORY_COLUMNS

// ---- what the three share ------------------------------------------------------------------------

TRdnBrowser::TRdnBrowser(const char* Name, const char* Kind, TLayerRdn* Layer, QWidget* Owner)
    : TBrowserDlg(Owner), FLayer(Layer), FKind(Kind) {
  setObjectName(Name);
  const auto tool = [this](const char* ObjName, const char* Hint) {
    QAction* a = Toolbar()->addAction(RdnBrQ(Hint));
    a->setObjectName(ObjName);
    a->setToolTip(RdnBrQ(Hint));
    a->setStatusTip(RdnBrQ(Hint));
    return a;
  };
  FShowBtn = tool("ShowBtn", "Prohlížení databáze");
  FEditBtn = tool("EditBtn", "Editace databáze");
  FDocumentsShowBtn = tool("DocumentsShowBtn", "Prohlížení dokumentace");
  FDocumentsEditBtn = tool("DocumentsEditBtn", "Editace dokumentace");
  if (TAplikRes* res = AplikRes()) {
    FShowBtn->setIcon(res->Images.Icon(3));
    FEditBtn->setIcon(res->Images.Icon(4));
    Grid()->SetImages(&res->Images);
  }
  connect(FShowBtn, &QAction::triggered, this, [this] { ShowBtnClick(); });
  connect(FEditBtn, &QAction::triggered, this, [this] { EditBtnClick(); });
  connect(FDocumentsShowBtn, &QAction::triggered, this, [this] { DocumentsShowBtnClick(); });
  connect(FDocumentsEditBtn, &QAction::triggered, this, [this] { DocumentsEditBtnClick(); });
  // Choosing, a double click on a row confirms it; browsing, it opens the row's record. (Taken
  // from the grid's own double-click event: the item view's signal does not come for its rows.)
  Grid()->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (!Node) return;
    if (FSelectMode) return OkBtnClick();
    if (FEditBtn->isVisible() && FEditBtn->isEnabled())
      EditBtnClick();
    else if (FShowBtn->isVisible() && FShowBtn->isEnabled())
      ShowBtnClick();
  };
  Grid()->OnGetImageIndex = [this](TcrCustomTreeView*, PVirtualNode Node, TVTImageKind Kind, int Column, bool&,
                                   int& ImageIndex) {
    if ((Kind != ikNormal && Kind != ikSelected) || Column < 0 || Column != FDocumentsColumn) return;
    const std::string text = Trim(Grid()->Text(Node, Column));
    // Index 0 is a picture too: a row without documents gets none.
    ImageIndex = !text.empty() && text != "0" ? 137 : -1;
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

TRdnBrowser::~TRdnBrowser() {
  // The table's computed columns hold the table itself: closing it lets it go.
  if (FFile) FFile->Close();
}

void TRdnBrowser::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  if (Event->spontaneous()) return;
  FDocumentsColumn = -1;
  for (std::size_t i = 0; i < FWizards.size(); ++i)
    if (FWizards[i].Name == "Documents") FDocumentsColumn = int(i);
  UpdateActions();
}

TRdnRecord::TRdnRecord(const Ref<IjivDataSource>& Source) : FSource(Source) {
  if (!FSource) return;
  FData.assign(std::size_t(FSource->GetRecordSize()), 0);
  FSource->RecordNull(FData.data());
}

TRdnRecord::~TRdnRecord() {
  if (FSource) FSource->RecordNullDynFields(FData.data());
}

bool TRdnBrowser::Focused(TRdnRecord& Rec) {
  return FDataSource && Rec.FSource && Grid()->IsSelected() && Grid()->GetSelected(Rec.Data());
}

std::string TRdnBrowser::Text(const void* Rec, const char* Field) {
  try {
    return FDataSource ? FDataSource->GetValue(Rec, Field).AsString() : std::string();
  } catch (...) {
    return {};
  }
}

std::int32_t TRdnBrowser::Int(const void* Rec, const char* Field) { return StnFieldInt(FDataSource, Rec, Field); }

void TRdnBrowser::UpdateActions() {
  TBrowserDlg::UpdateActions();
  TRdnRecord rec(FDataSource);
  const bool focused = Focused(rec);
  const std::string rights = "Tools\\Rdn\\";
  const bool docs = StnModule(StnModuleDocuments);
  FShowBtn->setVisible(HasRight(rights + "Show" + FKind));
  FShowBtn->setEnabled(FShowBtn->isVisible() && focused);
  FEditBtn->setVisible(!FSelectMode && RdnCanEdit((rights + "Edit" + FKind).c_str()));
  FEditBtn->setEnabled(FEditBtn->isVisible() && focused);
  FDocumentsShowBtn->setVisible(docs && HasRight(rights + "DocumentsShow"));
  FDocumentsShowBtn->setEnabled(FDocumentsShowBtn->isVisible() && focused && Int(rec.Data(), "Documents") != 0);
  FDocumentsEditBtn->setVisible(docs && !FSelectMode && HasRight(rights + "DocumentsEdit"));
  FDocumentsEditBtn->setEnabled(FDocumentsEditBtn->isVisible() && focused);
}

void TRdnBrowser::ShowBtnClick() {
  TRdnRecord rec(FDataSource);
  if (FLayer && Focused(rec)) EditRecord(rec.Data(), false);
}

void TRdnBrowser::EditBtnClick() {
  TRdnRecord rec(FDataSource);
  if (!FLayer || !Focused(rec)) return;
  EditRecord(rec.Data(), true);
  // The list shows the record as written, focused where it was.
  Grid()->RereadFromRecord(rec.Data());
  UpdateActions();
}

void TRdnBrowser::DocumentsShowBtnClick() {
  TRdnRecord rec(FDataSource);
  if (FLayer && Focused(rec)) FLayer->DocumentsEdit(RecordIdt(rec.Data()), false);
}

void TRdnBrowser::DocumentsEditBtnClick() {
  TRdnRecord rec(FDataSource);
  if (!FLayer || !Focused(rec)) return;
  FLayer->DocumentsEdit(RecordIdt(rec.Data()), true);
  Grid()->RereadFromRecord(rec.Data());
  UpdateActions();
}

// ---- roads ---------------------------------------------------------------------------------------

bool TRoadBrw::Prepare() {
  if (!FLayer) return false;
  TJivError error;
  FFile = TRoadFile::Open(FLayer->DatabaseName(), RoadTableName, error);
  if (!FFile) RdnTableError(FLayer->DatabaseName(), RoadTableName, error);
  return FFile != nullptr;
}

void TRoadBrw::Execute(TLayerRdn* Layer) {
  TRoadBrw dlg(Layer, MainForm());
  if (dlg.Prepare()) dlg.InternalExecute(dlg.FFile->FetchDataSource(), RoadColumns, "Road", "", "Seznam silnic");
}

bool TRoadBrw::Select(TLayerRdn* Layer, std::string& RoadNumber) {
  TRoadBrw dlg(Layer, MainForm());
  if (!dlg.Prepare()) return false;
  const Ref<IjivDataSource> ds = dlg.FFile->FetchDataSource();
  TRdnRecord rec(ds);
  if (!dlg.InternalSelect(ds, RoadColumns, "Road", "", "Vyhledat vybranou silnici", rec.Data())) return false;
  RoadNumber = ds->GetValue(rec.Data(), "RoadNumber").AsString();
  return true;
}

void TRoadBrw::EditRecord(const void* Rec, bool Edit) { FLayer->EditRoad(Text(Rec, "RoadNumber"), Edit); }

TGrfIdt TRoadBrw::RecordIdt(const void* Rec) { return RoadNumberToIdt(Text(Rec, "RoadNumber")); }

// ---- road laps -----------------------------------------------------------------------------------

bool TRoadLapBrw::Prepare() {
  if (!FLayer) return false;
  TJivError error;
  FFile = TRoadLapFile::Open(FLayer->DatabaseName(), RoadLapTableName, error);
  if (!FFile) RdnTableError(FLayer->DatabaseName(), RoadLapTableName, error);
  return FFile != nullptr;
}

void TRoadLapBrw::Execute(TLayerRdn* Layer) {
  TRoadLapBrw dlg(Layer, MainForm());
  if (dlg.Prepare())
    dlg.InternalExecute(dlg.FFile->FetchDataSource(), RoadLapColumns, "RoadLap", "", "Seznam úseků silniční sítě");
}

bool TRoadLapBrw::Select(TLayerRdn* Layer, TRoadLap& RoadLap) {
  TRoadLapBrw dlg(Layer, MainForm());
  if (!dlg.Prepare()) return false;
  const Ref<IjivDataSource> ds = dlg.FFile->FetchDataSource();
  TRdnRecord rec(ds);
  if (!dlg.InternalSelect(ds, RoadLapColumns, "RoadLap", "", "Vyhledat vybrané úseky silniční sítě", rec.Data()))
    return false;
  // The list has let its data source go: the values are read from the table's own.
  RoadLapSet(StnFieldInt(ds, rec.Data(), "Junction1"), StnFieldInt(ds, rec.Data(), "Junction2"), RoadLap);
  return true;
}

void TRoadLapBrw::EditRecord(const void* Rec, bool Edit) {
  TRoadLap lap;
  RoadLapSet(Int(Rec, "Junction1"), Int(Rec, "Junction2"), lap);
  FLayer->EditRoadLap(lap, Edit);
}

TGrfIdt TRoadLapBrw::RecordIdt(const void* Rec) {
  return TGrfIdt::Make(TGrfKind(Int(Rec, "Kind")), std::uint16_t(Int(Rec, "Level")), Int(Rec, "Specif"),
                       Int(Rec, "Number"));
}

// ---- junctions -----------------------------------------------------------------------------------

bool TJunctionBrw::Prepare() {
  if (!FLayer) return false;
  TJivError error;
  FFile = TJunctionFile::Open(FLayer->DatabaseName(), JunctionTableName, error);
  if (!FFile) RdnTableError(FLayer->DatabaseName(), JunctionTableName, error);
  return FFile != nullptr;
}

void TJunctionBrw::Execute(TLayerRdn* Layer) {
  TJunctionBrw dlg(Layer, MainForm());
  if (dlg.Prepare())
    dlg.InternalExecute(dlg.FFile->FetchDataSource()->Duplicate(), JunctionColumns, "Junction", "",
                        "Uzly silniční sítě");
}

bool TJunctionBrw::Select(TLayerRdn* Layer, std::int32_t& JunctionNumber) {
  TJunctionBrw dlg(Layer, MainForm());
  if (!dlg.Prepare()) return false;
  const Ref<IjivDataSource> ds = dlg.FFile->FetchDataSource();
  TRdnRecord rec(ds);
  if (!dlg.InternalSelect(ds, JunctionColumns, "Junction", "", "Vybrat uzly sliniční sítě", rec.Data())) return false;
  JunctionNumber = StnFieldInt(ds, rec.Data(), "JunctionNumber");
  return true;
}

void TJunctionBrw::EditRecord(const void* Rec, bool Edit) { FLayer->EditJunction(Int(Rec, "JunctionNumber"), Edit); }

TGrfIdt TJunctionBrw::RecordIdt(const void* Rec) {
  return TGrfIdt::Make(TGrfKind(Int(Rec, "Kind")), std::uint16_t(Int(Rec, "Level")), Int(Rec, "Specif"),
                       Int(Rec, "Number"));
}

}  // namespace korvi
