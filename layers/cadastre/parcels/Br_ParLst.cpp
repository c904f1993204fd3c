#include "layers/cadastre/parcels/Br_ParLst.h"

#include <QCoreApplication>
#include <QToolBar>

#include <vector>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/A_LayerPar.h"
#include "layers/cadastre/parcels/R_ParFixture.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/register/Br_Iskn.h"
#include "layers/cadastre/register/F_IsknFind.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "ui/T_AplikRes.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString BrParQ(const char* S) { return QString::fromUtf8(S); }

TWizardField BrParCol(const char* Name, TWizardVisible Visible, std::int32_t Width, TWizardAlignment Align,
                 const char* Link, bool Default, TAgregationType Agregation) {
  TWizardField w;
  w.Name = Name;
  w.Visible = Visible;
  w.Width = Width;
  w.Alignment = Align;
  w.LinkIndex = Link;
  w.DefaultIndex = Default;
  w.Agregation = Agregation;
  return w;
}

std::int64_t BrParInt(IjivDataSource& S, const void* Rec, const char* Name) {
  if (S.FieldIndex(Name) < 0) return 0;
  const TjivValue v = S.GetValue(Rec, Name);
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsInteger();
}

// The register id of a label: its own, else the register's land parcel of its number, else its
// building parcel.
std::string RegisterIdOf(TLayerPar& Layer, const tPlotRec& Rec) {
  if (!Rec.ISKN_ID.empty() || !Layer.ExistsIsknPar()) return Rec.ISKN_ID;
  const Ref<IIsknParFile> par = TIsknParFile::Open(Layer.DatabaseName());
  if (!par) return {};
  std::string id = par->GetISKNPlotID(Rec.PlotID, dcPozemkova);
  if (id.empty()) id = par->GetISKNPlotID(Rec.PlotID, dcStavebni);
  par->Close();
  return id;
}

}  // namespace

TWizardFields PlotBrwWizardFields() {
  return {
      BrParCol("CadName", wvShow, 100, waDefault, "CadName", true, agCase),
      BrParCol("CadNumber", wvHide, 80, waRightJustify, "ID", false, agCase),
      BrParCol("Tribe", wvShow, 80, waLeftJustify, "", false, agList),
      BrParCol("Sap", wvShow, 60, waLeftJustify, "", false, agList),
      BrParCol("Part", wvShow, 40, waLeftJustify, "", false, agList),
      BrParCol("ISKN_ID", wvHide, 100, waDefault, "ISKNID", false, agCase),
      BrParCol("Y", wvHide, 80, waDefault, "", false, agInterval),
      BrParCol("X", wvHide, 80, waDefault, "", false, agInterval),
      BrParCol("CharAscent", wvHide, 60, waDefault, "", false, agList),
      BrParCol("Rotation", wvHide, 60, waDefault, "", false, agList),
      BrParCol("FontStyle", wvHide, 60, waDefault, "", false, agList),
      BrParCol("FontType", wvHide, 60, waDefault, "", false, agList),
      BrParCol("Justify", wvHide, 60, waDefault, "", false, agList),
  };
}

TWizardFields PlotLstWizardFields() {
  return {
      BrParCol("CadNumber", wvShow, 80, waRightJustify, "ID", true, agCase),
      BrParCol("Tribe", wvShow, 80, waLeftJustify, "", false, agList),
      BrParCol("Sap", wvShow, 60, waLeftJustify, "", false, agList),
      BrParCol("Part", wvShow, 40, waLeftJustify, "", false, agList),
      BrParCol("ISKN_ID", wvShow, 100, waDefault, "ISKNID", false, agInterval),
      BrParCol("Y", wvHide, 80, waDefault, "Y", false, agInterval),
      BrParCol("X", wvHide, 80, waDefault, "", false, agInterval),
      BrParCol("CharAscent", wvHide, 60, waDefault, "", false, agList),
      BrParCol("Rotation", wvHide, 60, waDefault, "", false, agList),
      BrParCol("FontStyle", wvHide, 60, waDefault, "", false, agList),
      BrParCol("FontType", wvHide, 60, waDefault, "", false, agList),
      BrParCol("Justify", wvHide, 60, waDefault, "", false, agList),
  };
}

tPlotRec PlotRecOfRow(IjivDataSource& S, const void* Rec) {
  tPlotRec r;
  r.PlotID.CadNumber = static_cast<std::int32_t>(BrParInt(S, Rec, "CadNumber"));
  r.PlotID.PlotNumber.Make(static_cast<std::uint32_t>(BrParInt(S, Rec, "Tribe")),
                           static_cast<std::uint16_t>(BrParInt(S, Rec, "Sap")),
                           static_cast<std::uint8_t>(BrParInt(S, Rec, "Part")));
  r.ISKN_ID = S.FieldIndex("ISKN_ID") >= 0 ? S.GetValueAsString(Rec, "ISKN_ID") : std::string();
  r.Point = TMapCoordI{static_cast<std::uint32_t>(BrParInt(S, Rec, "Y")), static_cast<std::uint32_t>(BrParInt(S, Rec, "X"))};
  r.CharAscent = static_cast<std::int32_t>(BrParInt(S, Rec, "CharAscent"));
  if (S.FieldIndex("Rotation") >= 0) {
    const TjivValue v = S.GetValue(Rec, "Rotation");
    r.Rotation = v.IsNull() || v.IsEmpty() ? 0.0f : static_cast<float>(v.AsDouble());
  }
  r.FontStyle = static_cast<std::uint8_t>(BrParInt(S, Rec, "FontStyle"));
  r.FontType = static_cast<std::uint8_t>(BrParInt(S, Rec, "FontType"));
  r.Justify = static_cast<std::uint16_t>(BrParInt(S, Rec, "Justify"));
  return r;
}

TParLstRelink RelinkPlotList(const std::string& Database, TProgressMode Mode) {
  TParLstRelink r;
  TJivError error;
  const Ref<IPARFile> lst = TParFile::Open(
      Database, ParLstTable, TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices},
      error);
  if (!lst) {
    r.Error = std::string(ParLstTable) + ": " + JivErrorText(error);
    return r;
  }
  const Ref<IIsknParFile> par = TIsknParFile::Open(Database);
  if (!par) {
    lst->Close();
    r.Error = "Chyba otevření tabulky: PAR";
    return r;
  }
  r.Opened = true;
  // The labels first, then the writes: a write moves the list's position.
  std::vector<tPlotRec> labels;
  lst->FetchDataSource()->SetActiveIndex("ID");
  lst->First();
  tPlotRec rec;
  while (lst->RecordRead(rec)) {
    labels.push_back(rec);
    if (!lst->FetchDataSource()->Next()) break;
  }
  ProgressStart(Mode, static_cast<int>(labels.size()), "Aktualizace propojení na ISKN", "Chcete skutečně přerušit průběh?");
  for (tPlotRec& label : labels) {
    ++r.Read;
    const std::string id = par->GetISKNPlotID(label.PlotID, dcPozemkova);
    if (!id.empty() && id != label.ISKN_ID) {
      label.ISKN_ID = id;
      if (lst->RecordWrite(label))
        ++r.Linked;
      else
        ++r.Failed;
    }
    ProgressIncrement(1);
    if (ProgressInterrupted()) {
      r.Interrupted = true;
      break;
    }
  }
  ProgressDone();
  par->Close();
  lst->Close();
  return r;
}

// ---- the browser ---------------------------------------------------------------------------------

TfrmBrPar::TfrmBrPar(TLayerPar* Layer, QWidget* Owner) : TBrowserDlg(Owner), FLayer(Layer) {
  setObjectName("frmBrPar");
  Toolbar()->addSeparator();
  InfoBtn = Tool("InfoBtn", "Informace o parcele z katastru nemovitostí", 5);
  sbtFind = Tool("sbtFind", "Nalezení parcely", 9);
  sbtAktIskn = Tool("sbtAktIskn", "Aktualizace propojení parcelních bodů na data ISKN", 116);
  InfoBtn->setVisible(static_cast<bool>(IsknBrowserHooks().ShowParInfo));
  connect(InfoBtn, &QAction::triggered, this, [this] { InfoBtnClick(); });
  connect(sbtFind, &QAction::triggered, this, [this] { sbtFindClick(); });
  connect(sbtAktIskn, &QAction::triggered, this, [this] { sbtAktIsknClick(); });
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

QAction* TfrmBrPar::Tool(const char* Name, const char* Hint, int Image) {
  QAction* a = Toolbar()->addAction(BrParQ(Hint));
  a->setObjectName(Name);
  a->setToolTip(BrParQ(Hint));
  a->setStatusTip(BrParQ(Hint));
  if (TAplikRes* res = AplikRes(); res && Image >= 0) a->setIcon(res->Images.Icon(Image));
  return a;
}

void TfrmBrPar::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  UpdateActions();
}

bool TfrmBrPar::FocusedRow(tPlotRec& Rec) {
  if (!FDataSource || !Grid()->IsSelected()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
  const bool ok = Grid()->GetSelected(rec.data());
  if (ok) Rec = PlotRecOfRow(*FDataSource, rec.data());
  FDataSource->RecordNull(rec.data());
  return ok;
}

void TfrmBrPar::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const bool focused = Grid()->IsSelected();
  const bool source = FLayer && FLayer->Cfg() && FLayer->Cfg()->SourceInfoPar() != siNONE;
  InfoBtn->setEnabled(focused && source);
  sbtFind->setEnabled(FDataSource && FDataSource->IndexIndex("ID") >= 0);
  sbtAktIskn->setEnabled(FLayer && FLayer->ExistsIsknPar() && HasRight(IsknAktIsknRight) && FDataSource &&
                         !FDataSource->GetFiltered());
}

void TfrmBrPar::InfoBtnClick() {
  tPlotRec rec;
  if (FLayer && FocusedRow(rec)) {
    const std::string id = RegisterIdOf(*FLayer, rec);
    if (id.empty())
      MessageInfo("Identifikátor ISKN nebyl nalezen.");
    else if (IsknBrowserHooks().ShowParInfo)
      IsknBrowserHooks().ShowParInfo(id);
  }
  Grid()->setFocus();
}

void TfrmBrPar::sbtFindClick() {
  if (!FDataSource) return;
  tPlotID plot;
  if (!TfrmFindPar::Execute(0, plot)) return;
  FDataSource->SetActiveIndex("ID");
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
  FDataSource->RecordNull(rec.data());
  FDataSource->SetValue(rec.data(), "CadNumber", TjivValue(static_cast<std::int64_t>(plot.CadNumber)));
  FDataSource->SetValue(rec.data(), "Tribe", TjivValue(static_cast<std::int64_t>(plot.PlotNumber.Tribe)));
  FDataSource->SetValue(rec.data(), "Sap", TjivValue(static_cast<std::int64_t>(plot.PlotNumber.Sap)));
  FDataSource->SetValue(rec.data(), "Part", TjivValue(static_cast<std::int64_t>(plot.PlotNumber.Part)));
  // Only an area was asked for: it must have parcels.
  if (plot.PlotNumber.Tribe == 0 && !FDataSource->SeekF({TjivValue(static_cast<std::int64_t>(plot.CadNumber))}, false))
    MessageInfo("Parcely katastru nebyly nalezeny.");
  Grid()->RereadFromRecord(rec.data());
  FDataSource->RecordNull(rec.data());
  Grid()->setFocus();
}

void TfrmBrPar::sbtAktIsknClick() {
  if (!FLayer) return;
  const TParLstRelink r = RelinkPlotList(FLayer->DatabaseName(), pmProgress);
  Grid()->setFocus();
  if (!r.Opened) return MessageJivTableError(FLayer->DatabaseName(), ParLstTable, r.Error);
  FRelinked = FRelinked || r.Linked > 0;
  if (r.Failed > 0)
    return MessageError("Aktualizováno propojení parcel: %d<br>Propojení se nepodařilo zapsat: %d",
                        {static_cast<int>(r.Linked), static_cast<int>(r.Failed)});
  if (r.Interrupted)
    return MessageWarning("Aktualizace propojení byla přerušena.<br>Aktualizováno propojení parcel: %d",
                          {static_cast<int>(r.Linked)});
  MessageInfo("Aktualizováno propojení parcel: %d", {static_cast<int>(r.Linked)});
}

bool ParListBrowser(TLayerPar& Layer, Ref<IGrfObject>& Obj) {
  Obj = nullptr;
  if (!Layer.FetchExistsLstFile()) {
    MessageWarning("Datový soubor parcel nenalezen!");
    return false;
  }
  const std::string sign = "PAR";
  bool chosen = false;
  bool relinked = false;
  if (const Ref<IjivTable> t = Layer.BrowserTable()) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->RecordNull(rec.data());
    {
      TfrmBrPar dlg(&Layer, MainForm());
      chosen = dlg.Choose(t, PlotBrwWizardFields(), sign, "", "Parcely", rec.data());
      relinked = dlg.Relinked();
    }
    if (chosen) Obj = Layer.GetObject(PlotRecOfRow(*t, rec.data()));
    t->RecordNull(rec.data());
    t->Close();
  } else {
    TJivError error;
    const Ref<IPARFile> lst = TParFile::Open(
        Layer.DatabaseName(), ParLstTable,
        TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices}, error);
    if (!lst) {
      const Ref<IjivManager> jiv = TablesJIV();
      MessageWarning(jiv ? jiv->LastErrorStr() : JivErrorText(error));
      return false;
    }
    const Ref<IjivDataSource> ds = lst->FetchDataSource();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(ds->GetRecordSize()), 0);
    ds->RecordNull(rec.data());
    {
      TfrmBrPar dlg(&Layer, MainForm());
      chosen = dlg.Choose(ds, PlotLstWizardFields(), sign + ".Old", "", "Parcely", rec.data());
    }
    if (chosen) Obj = Layer.GetObject(PlotRecOfRow(*ds, rec.data()));
    ds->RecordNull(rec.data());
    lst->Close();
  }
  // The browse table copies the list: after a relinking it is built again from the list.
  if (relinked)
    if (const Ref<IjivManager> jiv = TablesJIV()) jiv->TableDelete(jiv->DefaultSession(), Layer.DatabaseName(), ParBrwTable);
  return chosen;
}

void FindDefPoint(TLayerPar& Layer) {
  Ref<IGrfObject> obj;
  if (!ParListBrowser(Layer, obj)) return;
  if (!obj) return MessageWarning("Grafický objekt nenalezen!");
  QCoreApplication::processEvents();
  if (ParLocalizeHook()) ParLocalizeHook()(obj);
}

void FindPlot(TLayerPar& Layer) {
  std::uint32_t ent = 0;
  bool current = true;
  if (!SelectIsknPlot("Vyhledat hranice parcel", ent, current)) return;
  // A link of a run that did not end, or older than the drawing, may name another parcel's area.
  if (!current) return MessageWarning("Propojení hranic parcel s informačními daty není aktuální.");
  if (ent == 0 || !Layer.LocalizePlot(static_cast<std::int32_t>(ent))) MessageWarning("Grafický objekt nenalezen!");
}

}  // namespace korvi
