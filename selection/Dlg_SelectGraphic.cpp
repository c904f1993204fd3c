#include "selection/Dlg_SelectGraphic.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "selection/R_DrawnArea.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/crNumericEdit.h"

namespace korvi {

namespace {

constexpr const char* CollectCaption = "Počítám průniky";

std::string FloatValue(double V) { return FloatToStr(V, InvariantFormatSettings()); }
double ReadFloatValue(const Ref<IMapCfgStorage>& St, const std::string& Section, const std::string& Ident,
                      double Default) {
  return StrToFloatDef(St->ReadString(Section, Ident, FloatValue(Default)), Default, InvariantFormatSettings());
}

Ref<IGrfArea> AreaOf(const Ref<IGrfObject>& Obj) { return QueryInterface<IGrfArea>(Obj); }

bool HasContour(const Ref<IGrfObject>& Obj) {
  Ref<IGrfArea> a = AreaOf(Obj);
  if (!a) return false;
  for (const auto& e : a->Elements())
    if (!e.empty()) return true;
  return false;
}

}  // namespace

TDrawnAreaStore DrawnAreaSection(const Ref<IMapCfgStorage>& St, const std::string& Section) {
  TDrawnAreaStore a;
  if (!St) return a;
  a.Exists = [St, Section](const std::string& Ident) { return St->KeyExists(Section, Ident); };
  a.Integer = [St, Section](const std::string& Ident) { return St->ReadInteger(Section, Ident, 0); };
  a.Text = [St, Section](const std::string& Ident) { return St->ReadString(Section, Ident, ""); };
  a.WriteInteger = [St, Section](const std::string& Ident, int V) { St->WriteInteger(Section, Ident, V); };
  a.WriteText = [St, Section](const std::string& Ident, const std::string& V) { St->WriteString(Section, Ident, V); };
  return a;
}

bool GraphicShareAccepted(int PercentIndex, double Share) {
  switch (PercentIndex) {
    case 0: return Share > 1e-9;
    case 1: return Share >= 0.01;
    case 2: return Share >= 0.1;
    case 3: return Share >= 0.5;
    case 4: return Share >= 0.9;
    case 5: return Share >= 0.99;
    case 6: return Share > 0.999999999;
    default: return false;
  }
}

double GraphicShare(const Ref<IGrfObject>& Obj, const TLines& Area) {
  if (!Obj) return 0;
  // A district of thousands of vertices is cut to the object's surroundings first: the share
  // depends only on the area near the object, and the cut runs a metre off the object's extent,
  // where the millimetre grid of the area queries moves nothing the object touches.
  const TLines near = ClipAreasToRect(Area, MapRectInflate(Obj->Rect(0), 1, 1));
  return near.empty() ? 0 : Obj->InArea(near);
}

double GraphicShare(const Ref<IGrfObject>& Obj, const TAreaCutter& Area) {
  if (!Obj) return 0;
  const TLines near = Area.Cut(MapRectInflate(Obj->Rect(0), 1, 1));
  return near.empty() ? 0 : Obj->InArea(near);
}

TLines StreetBands(const TLines& Elements, double Distance, bool FirstOnly) {
  TLines out;
  for (const TDynCoordFArray& e : Elements) {
    TDynCoordFArray band = PolylineBand(e, -Distance, Distance);
    if (!band.empty()) out.push_back(std::move(band));
    if (FirstOnly) break;
  }
  return out;
}

const TGrfKinds& GraphicCandidateKinds() {
  static const TGrfKinds kinds = {8, 7, 3, 5, 2, 9, 6, 4, 1};
  return kinds;
}

TReadResult CollectByArea(const TSelectSite& Site, const TLines& Area, int PercentIndex, bool FromCurrent,
                          const Ref<ISelectFile>& Found, const Ref<IGrfFile>& File) {
  Ref<INVLevels> levelObj = Site.ActiveLevels ? Site.ActiveLevels() : nullptr;
  const std::vector<std::uint16_t> levels = levelObj ? levelObj->AllLevels() : std::vector<std::uint16_t>{};
  if (levels.empty() || Area.empty()) return lrOK;
  const TMapRectF rect = LinesRect(Area, 0);
  const TMapSpread spread{};
  const TAreaCutter cutter(Area);
  const TGrfReadProc test = [&](const Ref<IGrfObject>& Obj) {
    if (!Obj) return;
    const double share = GraphicShare(Obj, cutter);
    if (GraphicShareAccepted(PercentIndex, share)) Found->Insert(Obj->Idt(), share);
  };
  if (FromCurrent) {
    Ref<ISelectFile> current = Site.Current ? Site.Current() : nullptr;
    if (!current || current->Count() == 0) return lrOK;
    return current->ReadObjectsRect(pmProgress, CollectCaption, GraphicCandidateKinds(), levels, rect, spread, test);
  }
  if (File) return File->ReadObjectsRect(pmProgress, CollectCaption, GraphicCandidateKinds(), levels, roLevel, rect, "",
                                        spread, test);
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open(Site.Active.DatabaseName, Site.Active.TableName, Site.Active.Password, false, e);
  if (!file) return lrError;
  const TReadResult r =
      file->ReadObjectsRect(pmProgress, CollectCaption, GraphicCandidateKinds(), levels, roLevel, rect, "", spread, test);
  file->Close();
  return r;
}

TSelectGraphicDlg::TSourceRow TSelectGraphicDlg::SourceRow(QWidget* Parent, const char* Name, const char* Caption,
                                                           const char* EdiName) {
  TSourceRow r;
  r.Chk = new QRadioButton(QString::fromUtf8(Caption), Parent);
  r.Chk->setObjectName(Name);
  if (EdiName) {
    r.Edi = new QLineEdit(Parent);
    r.Edi->setObjectName(EdiName);
    r.Edi->setReadOnly(true);
    r.Edi->setMinimumWidth(220);
    r.Btn = new QToolButton(Parent);
    r.Btn->setObjectName(QString::fromUtf8(EdiName) + "Btn");
    r.Btn->setText("...");
  }
  return r;
}

TSelectGraphicDlg::TSelectGraphicDlg(QWidget* Owner, TGraphicSelectSite Site, const Ref<IGrfObject>& Area)
    : TxForm(Owner), FSite(std::move(Site)) {
  setObjectName("SelectGraphicDlg");
  setWindowTitle(QString::fromUtf8("Grafický výběr uživatelských objektů"));
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this);
  lay->addWidget(FRadios.Panel);

  auto* sources = new QGroupBox(this);
  sources->setObjectName("SourceGrp");
  auto* grid = new QGridLayout(sources);
  auto* group = new QButtonGroup(this);
  int row = 0;
  auto place = [&](const TSourceRow& R) {
    group->addButton(R.Chk);
    grid->addWidget(R.Chk, row, 0);
    if (R.Edi) {
      grid->addWidget(R.Edi, row, 1);
      grid->addWidget(R.Btn, row, 2);
    }
    ++row;
    return R;
  };
  const TSourceRow district = place(SourceRow(sources, "DistrictChk", "Městská část", "DistrictEdi"));
  const TSourceRow cadaster = place(SourceRow(sources, "CadasterChk", "Katastr", "CadasterEdi"));
  const TSourceRow region = place(SourceRow(sources, "RegionChk", "Oblast", "RegionEdi"));
  const TSourceRow street = place(SourceRow(sources, "StreetChk", "Ulice", "StreetEdi"));
  const TSourceRow lap = place(SourceRow(sources, "StreetLapChk", "Uliční úsek", "StreetLapEdi"));
  const TSourceRow grf = place(SourceRow(sources, "GrfChk", "Aktivní soubor", "GrfEdi"));
  grf.Edi->setToolTip(QString::fromUtf8("Musí být vybrán pouze plošný objekt!"));
  grf.Btn->setToolTip(grf.Edi->toolTip());
  const TSourceRow selected = place(SourceRow(sources, "SelectedChk", "Předem vybraná plocha", nullptr));
  const TSourceRow area = place(SourceRow(sources, "AreaChk", "Ručně zadaná plocha", nullptr));
  FAreaBtn = new QPushButton(QString::fromUtf8("Zadat plochu ..."), sources);
  FAreaBtn->setObjectName("AreaBtn");
  grid->addWidget(FAreaBtn, row - 1, 1, Qt::AlignLeft);
  FDistrictChk = district.Chk, FDistrictEdi = district.Edi;
  FCadasterChk = cadaster.Chk, FCadasterEdi = cadaster.Edi;
  FRegionChk = region.Chk, FRegionEdi = region.Edi;
  FStreetChk = street.Chk, FStreetEdi = street.Edi;
  FStreetLapChk = lap.Chk, FStreetLapEdi = lap.Edi;
  FGrfChk = grf.Chk, FGrfEdi = grf.Edi;
  FSelectedChk = selected.Chk;
  FAreaChk = area.Chk;
  lay->addWidget(sources);

  auto* test = new QGridLayout;
  test->addWidget(new QLabel(QString::fromUtf8("Zařadit objekt"), this), 0, 0);
  FPercentEdi = new QComboBox(this);
  FPercentEdi->setObjectName("PercentEdi");
  for (const char* t : {"každý zasažený", "když zasaženo alespoň 1% plochy", "když zasaženo alespoň 10% plochy",
                        "když zasaženo alespoň 50% plochy", "když zasaženo alespoň 90% plochy",
                        "když zasaženo alespoň 99% plochy", "když zasažena celá plocha"})
    FPercentEdi->addItem(QString::fromUtf8(t));
  test->addWidget(FPercentEdi, 0, 1, 1, 2);
  test->addWidget(new QLabel(QString::fromUtf8("Vzdálenost od linie"), this), 1, 0);
  FDistanceEdi = new TcrNumericEdit(this);
  FDistanceEdi->setObjectName("DistanceEdi");
  FDistanceEdi->SetNumberType(ntFloat);
  FDistanceEdi->SetDecimal(2);
  FDistanceEdi->SetValue(TVariant(10.0));
  test->addWidget(FDistanceEdi, 1, 1);
  test->addWidget(new QLabel("[m]", this), 1, 2);
  lay->addLayout(test);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOkBtn = new QPushButton(QString::fromUtf8("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);

  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FAreaBtn, &QPushButton::clicked, this, [this] { AreaBtnClick(); });
  connect(group, &QButtonGroup::buttonClicked, this, [this] { UpdateOk(); });
  // Each picker does nothing when cancelled; a pick names its value and checks its source.
  auto pickNumber = [this](QToolButton* Btn, QRadioButton* Chk, std::int32_t* Value, const TAreaSourceLayer* L) {
    connect(Btn, &QToolButton::clicked, this, [this, Chk, Value, L] {
      if (!L->Select(*Value)) return;
      Chk->setChecked(true);
      ShowNames();
      UpdateOk();
    });
  };
  pickNumber(district.Btn, FDistrictChk, &FDistrict, &FSite.District);
  pickNumber(cadaster.Btn, FCadasterChk, &FCadaster, &FSite.Cadaster);
  pickNumber(region.Btn, FRegionChk, &FRegion, &FSite.Region);
  connect(street.Btn, &QToolButton::clicked, this, [this] {
    if (!FSite.Streets.SelectStreet(FStreet)) return;
    FStreetChk->setChecked(true);
    ShowNames();
    UpdateOk();
  });
  connect(lap.Btn, &QToolButton::clicked, this, [this] {
    if (!FSite.Streets.SelectStreetLap || !FSite.Streets.SelectStreetLap(FStreetLap)) return;
    FStreetLapChk->setChecked(true);
    ShowNames();
    UpdateOk();
  });
  connect(grf.Btn, &QToolButton::clicked, this, [this] {
    TGrfIdt idt = FGrfIdt;
    if (!FSite.PickActiveObject || !FSite.PickActiveObject(idt)) return;
    SetGrfIdt(idt);
  });

  // Which sources the program offers: each only with its layer.
  auto enable = [](const TSourceRow& R, bool On) {
    R.Chk->setEnabled(On);
    if (R.Edi) R.Edi->setEnabled(On), R.Btn->setEnabled(On);
  };
  enable(district, FSite.District.Exists());
  enable(cadaster, FSite.Cadaster.Exists());
  enable(region, FSite.Region.Exists());
  enable(street, FSite.Streets.Exists());
  enable(lap, FSite.Streets.Exists() && FSite.Streets.SelectStreetLap && FSite.Streets.StreetLapElements);
  enable(grf, static_cast<bool>(FSite.PickActiveObject));
  const int count = FSite.Select.Current && FSite.Select.Current() ? FSite.Select.Current()->Count() : 0;
  FRadios.EnableByCurrent(count);
  FSelectedChk->setEnabled(FSite.WorkKinds && FSite.WorkKinds() == KindBit(3));
  LoadSettings(Area);
  UpdateOk();
}

void TSelectGraphicDlg::SetGrfIdt(const TGrfIdt& Idt) {
  FGrfIdt = Idt;
  FGrfChk->setChecked(true);
  ShowNames();
  UpdateOk();
}

void TSelectGraphicDlg::ShowNames() {
  auto name = [](const std::function<std::string(std::int32_t)>& F, std::int32_t N) {
    const std::string s = F ? F(N) : std::string();
    return QString::fromStdString(s.empty() ? "???" : s);
  };
  if (FSite.District.Exists() && FDistrict != 0) FDistrictEdi->setText(name(FSite.District.Name, FDistrict));
  if (FSite.Cadaster.Exists() && FCadaster != 0) FCadasterEdi->setText(name(FSite.Cadaster.Name, FCadaster));
  if (FSite.Region.Exists() && FRegion != 0) FRegionEdi->setText(name(FSite.Region.Name, FRegion));
  if (FSite.Streets.Exists() && FStreet != 0) FStreetEdi->setText(name(FSite.Streets.StreetName, FStreet));
  if (FSite.Streets.StreetLapName && !FStreetLap.IsNull())
    FStreetLapEdi->setText(QString::fromStdString(FSite.Streets.StreetLapName(FStreetLap)));
  if (!FGrfIdt.IsNull())
    FGrfEdi->setText(QString::fromStdString(FSite.ObjectName ? FSite.ObjectName(FGrfIdt) : GrfIdtText(FGrfIdt)));
}

void TSelectGraphicDlg::LoadSettings(const Ref<IGrfObject>& Area) {
  Ref<IMapCfgStorage> st = MapCfgDyn();
  const std::string s = FormStorage().Section();
  auto check = [&](QRadioButton* Chk, const char* Key) {
    if (st && Chk->isEnabled() && st->ReadBool(s, Key, false)) Chk->setChecked(true);
  };
  if (st) {
    if (FSite.District.Exists()) FDistrict = st->ReadInteger(s, "District", 0);
    if (FSite.Cadaster.Exists()) FCadaster = st->ReadInteger(s, "Cadaster", 0);
    if (FSite.Region.Exists()) FRegion = st->ReadInteger(s, "Region", 0);
    if (FSite.Streets.Exists()) {
      FStreet = st->ReadInteger(s, "Street", 0);
      FStreetLap.Crossing1 = st->ReadInteger(s, "StreetLap.Crossing1", 0);
      FStreetLap.Crossing2 = st->ReadInteger(s, "StreetLap.Crossing2", 0);
    }
    if (FGrfChk->isEnabled())
      FGrfIdt = TGrfIdt::Make(static_cast<TGrfKind>(st->ReadInteger(s, "GrfKind", 0)),
                              static_cast<std::uint16_t>(st->ReadInteger(s, "GrfLevel", 0)),
                              st->ReadInteger(s, "GrfSpecif", 0), st->ReadInteger(s, "GrfNumber", 0));
    check(FDistrictChk, "CheckDistrict");
    check(FCadasterChk, "CheckCadaster");
    check(FRegionChk, "CheckRegion");
    check(FStreetChk, "CheckStreet");
    check(FStreetLapChk, "CheckStreetLap");
    check(FGrfChk, "CheckGrf");
    check(FSelectedChk, "CheckSelected");
    check(FAreaChk, "CheckArea");
  }
  FArea = Area;
  if (!FArea) {
    auto a = MakeRef<tObjArea>();
    a->SetLayerType(ltGrf);
    a->SetTable(FSite.Select.Active);
    a->SetElements(ReadDrawnArea(DrawnAreaSection(st, s)));
    FArea = a;
  }
  if (st) {
    const int percent = st->ReadInteger(s, "Percent", 0);
    FPercentEdi->setCurrentIndex(percent >= 0 && percent < FPercentEdi->count() ? percent : 0);
    FDistanceEdi->SetValue(TVariant(ReadFloatValue(st, s, "Distance", 10.0)));
  }
  ShowNames();
}

void TSelectGraphicDlg::SaveSettings() {
  Ref<IMapCfgStorage> st = MapCfgDyn();
  if (!st) return;
  const std::string s = FormStorage().Section();
  st->WriteInteger(s, "District", FDistrict);
  st->WriteInteger(s, "Cadaster", FCadaster);
  st->WriteInteger(s, "Region", FRegion);
  st->WriteInteger(s, "Street", FStreet);
  st->WriteInteger(s, "StreetLap.Crossing1", FStreetLap.Crossing1);
  st->WriteInteger(s, "StreetLap.Crossing2", FStreetLap.Crossing2);
  st->WriteInteger(s, "GrfKind", FGrfIdt.Kind);
  st->WriteInteger(s, "GrfLevel", FGrfIdt.Level);
  st->WriteInteger(s, "GrfSpecif", FGrfIdt.Specif);
  st->WriteInteger(s, "GrfNumber", FGrfIdt.Number);
  st->WriteBool(s, "CheckDistrict", FDistrictChk->isChecked());
  st->WriteBool(s, "CheckCadaster", FCadasterChk->isChecked());
  st->WriteBool(s, "CheckRegion", FRegionChk->isChecked());
  st->WriteBool(s, "CheckStreet", FStreetChk->isChecked());
  st->WriteBool(s, "CheckStreetLap", FStreetLapChk->isChecked());
  st->WriteBool(s, "CheckGrf", FGrfChk->isChecked());
  st->WriteBool(s, "CheckSelected", FSelectedChk->isChecked());
  st->WriteBool(s, "CheckArea", FAreaChk->isChecked());
  WriteDrawnArea(DrawnAreaSection(st, s), AreaOf(FArea) ? AreaOf(FArea)->Elements() : TLines{});
  st->WriteInteger(s, "Percent", FPercentEdi->currentIndex());
  st->WriteString(s, "Distance", FloatValue(FDistanceEdi->AsDouble()));
}

void TSelectGraphicDlg::hideEvent(QHideEvent* Event) {
  SaveSettings();
  TxForm::hideEvent(Event);
}

void TSelectGraphicDlg::UpdateOk() {
  bool ok = true;
  if (FDistrictChk->isChecked() && FDistrict == 0) ok = false;
  if (FCadasterChk->isChecked() && FCadaster == 0) ok = false;
  if (FRegionChk->isChecked() && FRegion == 0) ok = false;
  if (FStreetChk->isChecked() && FStreet == 0) ok = false;
  if (FStreetLapChk->isChecked() && FStreetLap.IsNull()) ok = false;
  if (FAreaChk->isChecked() && !HasContour(FArea)) ok = false;
  if (FGrfChk->isChecked() && (FGrfIdt.IsNull() || FGrfIdt.Kind != 3)) ok = false;
  FOkBtn->setEnabled(ok);
}

void TSelectGraphicDlg::AreaBtnClick() {
  FEditArea = true;
  FAreaChk->setChecked(true);
  SetModalResult(mrOk);
}

TLines TSelectGraphicDlg::ReferenceArea(bool& Stop) {
  Stop = false;
  TLines lines;
  const double d = FDistanceEdi->AsDouble();
  if (FDistrictChk->isChecked() && FSite.District.Exists()) lines = FSite.District.Contour(FDistrict);
  if (FCadasterChk->isChecked() && FSite.Cadaster.Exists()) lines = FSite.Cadaster.Contour(FCadaster);
  if (FRegionChk->isChecked() && FSite.Region.Exists()) lines = FSite.Region.Contour(FRegion);
  if (FStreetChk->isChecked() && FSite.Streets.Exists()) lines = StreetBands(FSite.Streets.StreetElements(FStreet), d, false);
  if (FStreetLapChk->isChecked() && FSite.Streets.StreetLapElements)
    lines = StreetBands(FSite.Streets.StreetLapElements(FStreetLap), d, true);
  if (FGrfChk->isChecked()) {
    if (FGrfIdt.Kind != 3) {
      Stop = true;
      return {};
    }
    TJivError e;
    Ref<IGrfFile> file = TGrfFile::Open(FSite.Select.Active.DatabaseName, FSite.Select.Active.TableName,
                                        FSite.Select.Active.Password, false, e);
    if (!file) {
      Stop = true;
      return {};
    }
    Ref<IGrfArea> a = AreaOf(file->ObjectReadGrf(FGrfIdt));
    file->Close();
    if (!a) {
      MessageError("Chyba při načtení objektu!");
      Stop = true;
      return {};
    }
    lines = a->BasicContour();
  }
  if (FSelectedChk->isChecked()) {
    lines.clear();
    Ref<ISelectFile> current = FSite.Select.Current ? FSite.Select.Current() : nullptr;
    const TReadResult r = current ? current->ReadObjects(pmNone, "", "", [&](const Ref<IGrfObject>& Obj) {
      if (Ref<IGrfArea> a = AreaOf(Obj)) lines = JoinLines(lines, a->BasicContour());
    })
                                  : lrOK;
    if (r == lrError) {
      MessageError("Chyba při načtení objektů!");
      Stop = true;
      return {};
    }
  }
  if (FAreaChk->isChecked())
    if (Ref<IGrfArea> a = AreaOf(FArea)) lines = a->BasicContour();
  return lines;
}

void TSelectGraphicDlg::OkBtnClick() {
  bool stop = false;
  const TLines lines = ReferenceArea(stop);
  if (stop) {
    SetModalResult(mrOk);
    return;
  }
  if (lines.empty()) {
    MessageError("Grafický objekt nenalezen!");
    SetModalResult(mrOk);
    return;
  }
  if (FSite.Select.Active.TableName.empty()) {
    SetModalResult(mrOk);
    return;
  }
  const TSetOperation op = FRadios.Operation();
  Ref<ISelectFile> current = FSite.Select.Current ? FSite.Select.Current() : nullptr;
  if (op == TSetOperation::Conjunction && current && current->FetchClipped())
    MapMsgWarning("Výběr objektů\\Ořez",
                  "Při průniku výběrů nebudou akceptovány původní informace o ořezu!<br>Všechny objekty budou "
                  "zastoupeny v plné velikosti.");
  Ref<ISelectFile> found = NewFoundSet(FSite.Select, FSite.Select.Active);
  const TReadResult r = CollectByArea(FSite.Select, lines, FPercentEdi->currentIndex(), op == TSetOperation::Conjunction,
                                      found, FSite.ActiveFile ? FSite.ActiveFile() : nullptr);
  if (r == lrAbort) {
    MessageInfo("Výběr přerušen uživatelem.");
    return;
  }
  if (r == lrError) {
    MessageError("Chyba při vykonávání výběru objektů!");
    return;
  }
  found->PutClipped(true);
  // The intersection is already in the candidates; only a union meets the current selection.
  if (!ApplyFoundSet(FSite.Select, found, op == TSetOperation::Disjunction ? op : TSetOperation::New)) return;
  SetModalResult(mrOk);
}

void TSelectGraphicDlg::Execute(const TGraphicSelectSite& Site, Ref<IGrfObject>& Area, bool& EditArea) {
  EditArea = false;
  if (Site.Select.Active.TableName.empty()) return;
  TSelectGraphicDlg* dlg = nullptr;
  Ref<IGrfObject> area;
  bool edit = false;
  TxForm::ExecuteInstance(
      [&]() -> TxForm* {
        dlg = new TSelectGraphicDlg(MainForm(), Site, Area);
        QObject::connect(dlg, &QDialog::finished, [&, dlg](int) {
          area = dlg->Area();
          edit = dlg->EditArea();
        });
        return dlg;
      },
      "TSelectGraphicDlg");
  Area = area;
  EditArea = edit;
}

}  // namespace korvi
