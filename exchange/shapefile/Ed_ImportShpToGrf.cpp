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

QRadioButton* ShpRadio(const char* Name, const char* Text, const char* Hint, QWidget* Parent) {
  auto* r = new QRadioButton(ShpQ(Text), Parent);
  r->setObjectName(Name);
  r->setToolTip(ShpQ(Hint));
  return r;
}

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
    tGrfLevelRecs r;
    try {
      const Ref<IGrfFile> f = C->DestFile();
      std::string log;
      if (const Ref<INVLevels> levels =
              f ? QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log)) : nullptr)
        for (int i = 0; i < levels->LevelCount(); ++i) r.push_back(levels->GetLevelRec(i));
    } catch (const std::exception& e) {
      WriteLog(mtErr, std::string("TfrmImportShpToGrf: ") + e.what());
    }
    return r;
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
    : TfrmProcessing(Owner), FController(NewImportShpController(aDatabaseName, aTableName, aPassword)),
      FLayer(VectorLayerExchange()) {
  FSite = ProgramShpImportSite(FController, AttrServices);
  setObjectName("frmImportShpToGrf");
  setWindowTitle(ShpQ("Import ze Shapefile do aktivního souboru"));
  Build();
  CollectPermitedLevels();
  resize(560, 460);
}

TfrmImportShpToGrf::TfrmImportShpToGrf(QWidget* Owner, Ref<TImportShpToGrfController> Controller, TExchangeLayer Layer,
                                       TShpImportSite Site)
    : TfrmProcessing(Owner), FController(std::move(Controller)), FLayer(std::move(Layer)), FSite(std::move(Site)) {
  setObjectName("frmImportShpToGrf");
  setWindowTitle(ShpQ("Import ze Shapefile do aktivního souboru"));
  Build();
  CollectPermitedLevels();
  resize(560, 460);
}

TfrmImportShpToGrf::~TfrmImportShpToGrf() = default;

void TfrmImportShpToGrf::Build() {
  {
    auto* v = new QVBoxLayout(crPage1);
    v->addWidget(ProcessingPageHeading("Volba zdrojového souboru", crPage1));
    auto* row = new QHBoxLayout;
    cbeSourceFileName = new QLineEdit(crPage1);
    cbeSourceFileName->setObjectName("cbeSourceFileName");
    cbeSourceFileNameButton = new QToolButton(crPage1);
    cbeSourceFileNameButton->setObjectName("cbeSourceFileNameButton");
    cbeSourceFileNameButton->setText("...");
    row->addWidget(cbeSourceFileName, 1);
    row->addWidget(cbeSourceFileNameButton);
    v->addLayout(row);
    v->addStretch(1);
    connect(cbeSourceFileNameButton, &QToolButton::clicked, this, [this] {
      const std::string chosen = AskSourceFileName(cbeSourceFileName->text().toStdString());
      if (!chosen.empty()) cbeSourceFileName->setText(ShpQ(chosen));
    });
  }

  crPage2 = InsertPage();
  crPage2->setObjectName("crPage2");
  {
    auto* v = new QVBoxLayout(crPage2);
    v->addWidget(ProcessingPageHeading("Parametry importu", crPage2));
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

  crPage3 = InsertPage();
  crPage3->setObjectName("crPage3");
  {
    auto* v = new QVBoxLayout(crPage3);
    v->addWidget(ProcessingPageHeading("Řešení kolizí", crPage3));
    v->addWidget(new QLabel(ShpQ("Importované objekty budou přidány jako nové"), crPage3));
    v->addWidget(new QLabel(ShpQ("Stávající definice nejsou změněny"), crPage3));
    auto* ids = new QGroupBox(ShpQ("Nový identifikátor"), crPage3);
    ids->setToolTip(ShpQ("Způsob přidělení nového identifikátoru při přidávání objektů"));
    auto* il = new QVBoxLayout(ids);
    NewIdtMethod0Edi = ShpRadio("NewIdtMethod0Edi", "Přidělit unikátní identifikátor",
                                "Přidělí první volné číslo v řadě a při sync. otestuje ununikátnost na serveru "
                                "(pomalé pro velké množství)",
                                ids);
    NewIdtMethod1Edi = ShpRadio("NewIdtMethod1Edi", "Přidělit náhodné číslo",
                                "Vygeneruje náhodné (záporné) číslo a ověří, že v souboru neexistuje (vždy rychlé)", ids);
    NewIdtMethod2Edi = ShpRadio("NewIdtMethod2Edi", "Přidělit další číslo volné v pořadí",
                                "Přidělí první volné číslo v řadě a unikátnost netestuje (za unikátnost ručí uživatel)",
                                ids);
    for (QRadioButton* r : {NewIdtMethod0Edi, NewIdtMethod1Edi, NewIdtMethod2Edi}) il->addWidget(r);
    NewIdtMethod0Edi->setChecked(true);
    v->addWidget(ids);
    v->addStretch(1);
  }
}

void TfrmImportShpToGrf::CollectPermitedLevels() {
  FFileLevels = FSite.FileLevels ? FSite.FileLevels() : tGrfLevelRecs{};
  FPermitedLevels.clear();
  const std::string table = FController->DestTableName();
  for (const tGrfLevelRec& l : FFileLevels)
    if (FLayer.LevelActionPermitted && FLayer.LevelActionPermitted(dbaShpImport, l.Number, table))
      FPermitedLevels.push_back(l.Number);
}

void TfrmImportShpToGrf::cmbCoordChange() {
  const bool wgs = cmbCoord->currentIndex() == ctWGS;
  if (wgs) cmbUoM->setCurrentIndex(uomtMetre);
  cmbUoM->setEnabled(!wgs);
  lblUoM->setEnabled(!wgs);
}

// ---- settings and pages ------------------------------------------------------------------------

void TfrmImportShpToGrf::RestorePlacement(const std::string& Section) {
  FController->LoadConfiguration(MapCfgDyn(), Section);
}

void TfrmImportShpToGrf::SavePlacement(const std::string& Section) {
  FController->SaveConfiguration(MapCfgDyn(), Section);
}

void TfrmImportShpToGrf::InitControls() {
  TfrmProcessing::InitControls();
  cbeSourceFileName->setText(ShpQ(FController->SourceFileName()));
}

bool TfrmImportShpToGrf::LoadOptions(int PageIndex, bool& SkipPage) {
  (void)SkipPage;
  TImportShpToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    cbeSourceFileName->setText(ShpQ(c.SourceFileName()));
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
      std::string name = FLayer.LevelShortName ? FLayer.LevelShortName(n) : std::string();
      if (name.empty())
        for (const tGrfLevelRec& l : FFileLevels)
          if (l.Number == n) name = l.Name;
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
  if (page == crPage3) {
    const bool free = HasRight("Tools\\Grf\\ActiveFile\\Import\\AddNewIdt");
    NewIdtMethod2Edi->setEnabled(free);
    TNewIdtMethod m = c.NewIdtMethod();
    if (m == nimFree && !free) m = nimUnique;
    (m == nimRandom ? NewIdtMethod1Edi : m == nimFree ? NewIdtMethod2Edi : NewIdtMethod0Edi)->setChecked(true);
  }
  return true;
}

bool TfrmImportShpToGrf::SaveOptions(int PageIndex, bool GoForward) {
  TImportShpToGrfController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page == crPage1) {
    const std::string name = cbeSourceFileName->text().toStdString();
    c.SetSourceFileName(name);
    if (!GoForward) return true;
    std::error_code ec;
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) {
      ShowWarning(ShpImportNoSourceText);
      return false;
    }
    return true;
  }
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
  if (page == crPage3) {
    c.SetNewIdtMethod(NewIdtMethod1Edi->isChecked()   ? nimRandom
                      : NewIdtMethod2Edi->isChecked() ? nimFree
                                                      : nimUnique);
  }
  return true;
}

void TfrmImportShpToGrf::PerformProcessing() {
  try {
    FController->PerformProcessing(pmProgress);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
}

void TfrmImportShpToGrf::ShowWarning(const std::string& Text) { MessageWarning(Text); }

void TfrmImportShpToGrf::ShowError(const std::string& Text) { MessageError(Text); }

bool TfrmImportShpToGrf::HasRight(const std::string& Path) {
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(Path);
}

std::string TfrmImportShpToGrf::AskSourceFileName(const std::string& Typed) {
  // Extensions match in either case.
  return QFileDialog::getOpenFileName(this, ShpQ("Zdrojový soubor"), ShpQ(Typed),
                                      ShpQ("Shapefile (*.shp *.SHP);;All files (*)"))
      .toStdString();
}

}  // namespace korvi
