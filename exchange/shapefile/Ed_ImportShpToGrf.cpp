#include "exchange/shapefile/Ed_ImportShpToGrf.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <filesystem>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/attributes/T_GrfAttributesFrame.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString ShpQ(const char* Text) { return QString::fromUtf8(Text); }
QString ShpQ(const std::string& Text) { return QString::fromStdString(Text); }

Ref<IGrfAppInterfaceEx> ShpGrfApp() {
  Ref<ILayerGrfApp> l = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

Ref<TImportShpToGrfController> NewImportShpController(const std::string& Db, const std::string& Table,
                                                      const std::string& Pw) {
  auto c = MakeRef<TImportShpToGrfController>(Db, Table, Pw);
  c->SetLayer(VectorLayerExchange());
  return c;
}

// The program's site: the levels object of the active file and the application's level kinds.
TShpImportSite ProgramShpImportSite(const Ref<TImportShpToGrfController>& C, const Ref<IGrfAttrServices>& Services) {
  TShpImportSite s;
  s.FileLevels = [C]() {
    try {
      return GrfFileLevels(C->DestFile());
    } catch (const std::exception& e) {
      WriteLog(mtErr, std::string("TfrmImportShpToGrf: ") + e.what());
    }
    return tGrfLevelRecs{};
  };
  s.LevelKinds = [](std::uint16_t Level) -> TDroKinds {
    const Ref<IGrfAppInterfaceEx> a = ShpGrfApp();
    return a ? a->GetLevel(Level).Kinds : TDroKinds(0);
  };
  s.AttrServices = Services;
  return s;
}

// The number in front of the first blank of a level entry; 0 when it is not one.
std::uint16_t ShpLevelOfEntry(const std::string& Text) {
  const std::string head = Text.substr(0, Text.find(' '));
  unsigned v = 0;
  const auto r = std::from_chars(head.data(), head.data() + head.size(), v);
  return r.ec == std::errc() && r.ptr == head.data() + head.size() && v <= 0xFFFF ? static_cast<std::uint16_t>(v) : 0;
}

}  // namespace

TfrmImportShpToGrf::TfrmImportShpToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                                       const std::string& aPassword, const Ref<IGrfAttrServices>& AttrServices)
    : TfrmImportShpToGrf(Owner, NewImportShpController(aDatabaseName, aTableName, aPassword), AttrServices) {}

TfrmImportShpToGrf::TfrmImportShpToGrf(QWidget* Owner, const Ref<TImportShpToGrfController>& Controller,
                                       const Ref<IGrfAttrServices>& AttrServices)
    : TfrmImportShpToGrf(Owner, Controller, VectorLayerExchange(), ProgramShpImportSite(Controller, AttrServices)) {}

TfrmImportShpToGrf::TfrmImportShpToGrf(QWidget* Owner, Ref<TImportShpToGrfController> Controller, TExchangeLayer Layer,
                                       TShpImportSite Site)
    : TfrmActiveFileImport(Owner, Controller, std::move(Layer)), FController(std::move(Controller)),
      FSite(std::move(Site)) {
  setObjectName("frmImportShpToGrf");
  setWindowTitle(ShpQ("Import ze Shapefile do aktivního souboru"));
  Build();
  CollectPermitedLevels();
  resize(560, 460);
}

TfrmImportShpToGrf::~TfrmImportShpToGrf() = default;

void TfrmImportShpToGrf::Build() {
  {
    QVBoxLayout* v = InsertHeadedPage(crPage2, "crPage2", "Parametry importu");
    auto* form = new QFormLayout;
    cmbLevel = new QComboBox(crPage2);
    cmbLevel->setObjectName("cmbLevel");
    form->addRow(ShpQ("Cílová vrstva"), cmbLevel);
    cmbCoord = new QComboBox(crPage2);
    cmbCoord->setObjectName("cmbCoord");
    cmbCoord->addItems({ShpQ("JTSK"), ShpQ("WGS84")});
    form->addRow(ShpQ("Formát vstupních souřadnic : "), cmbCoord);
    cmbUoM = new QComboBox(crPage2);
    cmbUoM->setObjectName("cmbUoM");
    cmbUoM->addItems({ShpQ("metr"), ShpQ("centimetr"), ShpQ("milimetr")});
    cmbUoM->setToolTip(ShpQ("Vstupní jednotky souřadnice"));
    lblUoM = new QLabel(ShpQ("Jednotky : "), crPage2);
    form->addRow(lblUoM, cmbUoM);
    v->addLayout(form);
    connect(cmbCoord, &QComboBox::currentIndexChanged, this, [this] { cmbCoordChange(); });
    if (FSite.AttrServices) {
      GrfAttributesFrame = new TGrfAttributesFrame(crPage2, FSite.AttrServices);
      GrfAttributesFrame->setObjectName("GrfAttributesFrame");
      v->addWidget(GrfAttributesFrame, 1);
    } else {
      v->addStretch(1);
    }
  }

  {
    QVBoxLayout* v = InsertHeadedPage(crPage3, "crPage3", "Řešení kolizí");
    v->addWidget(new QLabel(ShpQ("Importované objekty budou přidány jako nové"), crPage3));
    v->addWidget(new QLabel(ShpQ("Stávající definice nejsou změněny"), crPage3));
    v->addWidget(NewIdtMethodBox(crPage3, {"NewIdtMethod0Edi", "NewIdtMethod1Edi", "NewIdtMethod2Edi"}, nullptr));
    NewIdtMethod0Edi = NewIdtMethodButtons()[nimUnique];
    NewIdtMethod1Edi = NewIdtMethodButtons()[nimRandom];
    NewIdtMethod2Edi = NewIdtMethodButtons()[nimFree];
    v->addStretch(1);
  }
}

void TfrmImportShpToGrf::CollectPermitedLevels() {
  FFileLevels = FSite.FileLevels ? FSite.FileLevels() : tGrfLevelRecs{};
  FPermitedLevels.clear();
  for (const tGrfLevelRec& l : PermittedDestLevels(dbaShpImport, FFileLevels)) FPermitedLevels.push_back(l.Number);
}

void TfrmImportShpToGrf::cmbCoordChange() {
  const bool wgs = cmbCoord->currentIndex() == ctWGS;
  if (wgs) cmbUoM->setCurrentIndex(uomtMetre);
  cmbUoM->setEnabled(!wgs);
  lblUoM->setEnabled(!wgs);
}

// ---- settings and pages ------------------------------------------------------------------------

bool TfrmImportShpToGrf::LoadOptions(int PageIndex, bool& SkipPage) {
  (void)SkipPage;
  TImportShpToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    LoadSourcePage();
    return true;
  }
  if (page == crPage2) {
    std::string error;
    const Ref<IShpFile> shp = c.OpenSource(error);
    if (!shp) {
      ShowError(error);
      return false;
    }
    const TShpKind type = ShpHdrKind(shp->Hdr());
    shp->Close();
    const TGrfKind kind = ShapeTypeGeometryKind(type);
    if (kind == 0) {
      ShowWarning("Soubor obsahuje nepodporovaný typ entity: " + ShapeTypeName(type));
      return false;
    }
    cmbLevel->clear();
    int selected = -1;
    for (std::uint16_t n : FPermitedLevels) {
      if (!FSite.LevelKinds || !(FSite.LevelKinds(n) & KindBit(kind))) continue;
      tGrfLevelRec level{n, std::string()};
      for (const tGrfLevelRec& l : FFileLevels)
        if (l.Number == n) level.Name = l.Name;
      std::string name = ImportLevelName(FLayer, level);
      if (name.empty()) name = "???";
      if (n == c.GrfLevel()) selected = cmbLevel->count();
      cmbLevel->addItem(ShpQ(std::to_string(n) + " " + name));
    }
    if (cmbLevel->count() == 0) {
      ShowWarning("Druh " + ShpImportKindName(kind) + " není povolen v žádné vrstvě");
      return false;
    }
    cmbLevel->setCurrentIndex(selected >= 0 ? selected : 0);
    cmbCoord->setCurrentIndex(c.CoordType());
    cmbUoM->setCurrentIndex(c.CoordType() == ctWGS ? uomtMetre : c.UoM());
    cmbCoordChange();
    if (GrfAttributesFrame) {
      GrfAttributesFrame->SetLayerType(ltGrf);
      GrfAttributesFrame->SetDatabaseName(c.DestDatabaseName());
      GrfAttributesFrame->SetTableName(c.DestTableName());
      GrfAttributesFrame->SetPassword(c.DestPassword());
      GrfAttributesFrame->SetStyleDefinition(false);
      GrfAttributesFrame->SetEditKinds(KindBit(kind));
      GrfAttributesFrame->BeginUpdate();
      for (std::uint8_t i = 0; i < 3; ++i)
        if (const Ref<IGrfObject> t = c.GetGrfAttrObjects(i)) GrfAttributesFrame->LoadAttrFromObject(t);
      GrfAttributesFrame->EndUpdate();
    }
    return true;
  }
  if (page == crPage3) LoadNewIdtMethod();
  return true;
}

bool TfrmImportShpToGrf::SaveOptions(int PageIndex, bool GoForward) {
  TImportShpToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) return SaveSourcePage(GoForward);
  if (page == crPage2) {
    c.SetGrfLevel(ShpLevelOfEntry(cmbLevel->currentText().toStdString()));
    const auto coord = cmbCoord->currentIndex() == ctWGS ? ctWGS : ctJTSK;
    c.SetCoordType(coord);
    const int uom = cmbUoM->currentIndex();
    c.SetUoM(coord == ctWGS || uom < 0 || uom > uomtMillimetre ? uomtMetre : static_cast<TUnitOfMeasureType>(uom));
    if (GrfAttributesFrame)
      for (std::uint8_t i = 0; i < 3; ++i)
        if (const Ref<IGrfObject> t = c.GetGrfAttrObjects(i)) {
          bool changed = false;
          GrfAttributesFrame->SaveAttrToObject(t, changed);
        }
    return true;
  }
  if (page == crPage3) SaveNewIdtMethod();
  return true;
}

std::string TfrmImportShpToGrf::SourceFileFilter() const {
  // Extensions match in either case.
  return "Shapefile (*.shp *.SHP);;All files (*)";
}

}  // namespace korvi
