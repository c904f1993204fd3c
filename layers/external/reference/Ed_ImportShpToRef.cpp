#include "layers/external/reference/Ed_ImportShpToRef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString RefQ(const char* Text) { return QString::fromUtf8(Text); }

}  // namespace

TfrmImportShpToRef::TfrmImportShpToRef(QWidget* Owner, TShpRefLayerSite Site)
    : TfrmImportShpToRef(Owner, MakeRef<TImportShpToRefController>(), std::move(Site)) {}

TfrmImportShpToRef::TfrmImportShpToRef(QWidget* Owner, Ref<TImportShpToRefController> Controller, TShpRefLayerSite Site)
    : TfrmImport(Owner, Controller), FController(std::move(Controller)) {
  FController->SetLayerSite(std::move(Site));
  setObjectName("frmImportShpToRef");
  setWindowTitle(RefQ("Import ze souboru formátu Shapefile"));
  Build();
  resize(600, 520);
}

TfrmImportShpToRef::~TfrmImportShpToRef() {
  FAttrFrame.reset();
  FPreviewFile = nullptr;
}

void TfrmImportShpToRef::Build() {
  // The definition files under the source file.
  sbtObjLinkTable = new QToolButton(crPage1);
  sbtObjLinkTable->setObjectName("sbtObjLinkTable");
  sbtObjLinkTable->setText(RefQ("Definiční soubory ..."));
  if (auto* v = qobject_cast<QVBoxLayout*>(crPage1->layout())) v->insertWidget(v->count() - 1, sbtObjLinkTable, 0, Qt::AlignLeft);
  connect(sbtObjLinkTable, &QToolButton::clicked, this, [this] { sbtObjLinkTableClick(); });

  crPage2Params = InsertPage(1);
  crPage2Params->setObjectName("crPage2Params");
  auto* v = new QVBoxLayout(crPage2Params);
  v->addWidget(ProcessingPageHeading("Parametry importu", crPage2Params));
  auto* level = new QHBoxLayout;
  level->addWidget(new QLabel(RefQ("Cílová vrstva"), crPage2Params));
  edtGrfNumber = new QSpinBox(crPage2Params);
  edtGrfNumber->setObjectName("edtGrfNumber");
  edtGrfNumber->setRange(1, 65535);
  edtGrfNumber->setValue(1);
  level->addWidget(edtGrfNumber);
  edtGrfName = new QLineEdit(crPage2Params);
  edtGrfName->setObjectName("edtGrfName");
  level->addWidget(edtGrfName, 1);
  v->addLayout(level);
  chbCopyObjDef = new QCheckBox(RefQ("Kopírovat definice objektů do cílového souboru"), crPage2Params);
  chbCopyObjDef->setObjectName("chbCopyObjDef");
  v->addWidget(chbCopyObjDef);
  chbImportDb = new QCheckBox(RefQ("Importovat připojené databáze"), crPage2Params);
  chbImportDb->setObjectName("chbImportDb");
  v->addWidget(chbImportDb);
  auto* form = new QFormLayout;
  cmbCoord = new QComboBox(crPage2Params);
  cmbCoord->setObjectName("cmbCoord");
  cmbCoord->addItems({RefQ("JTSK"), RefQ("WGS84")});
  form->addRow(RefQ("Formát vstupních souřadnic : "), cmbCoord);
  cmbUoM = new QComboBox(crPage2Params);
  cmbUoM->setObjectName("cmbUoM");
  cmbUoM->addItems({RefQ("metr"), RefQ("centimetr"), RefQ("milimetr")});
  cmbUoM->setToolTip(RefQ("Vstupní jednotky souřadnice"));
  lbUoM = new QLabel(RefQ("Jednotky : "), crPage2Params);
  lbUoM->setObjectName("lbUoM");
  form->addRow(lbUoM, cmbUoM);
  v->addLayout(form);
  connect(cmbCoord, &QComboBox::currentIndexChanged, this, [this] { cmbCoordChange(); });
  FAttrFrame = NewDefAttrFrame(crPage2Params);
  if (FAttrFrame && FAttrFrame->Widget()) {
    FAttrFrame->Widget()->setObjectName("GrfAttributesFrame");
    v->addWidget(FAttrFrame->Widget(), 1);
  } else {
    v->addStretch(1);
  }

  // The destination page's notes.
  if (auto* d = qobject_cast<QVBoxLayout*>(crPage2->layout())) {
    const int at = d->count() > 0 ? d->count() - 1 : 0;
    d->insertWidget(at, new QLabel(RefQ("Importované objekty budou přidány jako nové"), crPage2));
    d->insertWidget(at + 1, new QLabel(RefQ("Stávající definice budou  přepsány"), crPage2));
  }
}

void TfrmImportShpToRef::cmbCoordChange() {
  const bool wgs = cmbCoord->currentIndex() == ctWGS;
  if (wgs) cmbUoM->setCurrentIndex(uomtMetre);
  cmbUoM->setEnabled(!wgs);
  lbUoM->setEnabled(!wgs);
}

void TfrmImportShpToRef::sbtObjLinkTableClick() {
  TfrmObjLinkTable::Execute(linDef, FController->DestDatabaseName(), FController->ObjLinkTable());
}

std::string TfrmImportShpToRef::AskSourceFileName(const std::string& Typed) {
  // Extensions match in either case.
  const std::string chosen = QFileDialog::getOpenFileName(this, RefQ("Zdrojový soubor"), QString::fromStdString(Typed),
                                                          RefQ("Shapefile (*.shp *.SHP);;All files (*)"))
                                 .toStdString();
  if (!chosen.empty()) {
    // The destination is proposed after the source, with no password.
    FController->SetDestTableName(std::filesystem::path(chosen).stem().string());
    FController->SetDestPassword("");
  }
  return chosen;
}

bool TfrmImportShpToRef::OpenPreviewFile() {
  if (FPreviewFile) return true;
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const std::string table = "<ImportShpToRef_" + std::to_string(admin ? admin->ActiveUser() : 0) + ">";
  const std::string db = FController->DestDatabaseName();
  const TjivTableOpenOptions options{ooInMemory, ooCanCreate, ooTemporary};
  TJivError e;
  FPreviewFile = TGrfFile::FreeOpen(ltRef, FController->DestSessionName(), db, table, "", 0, "", options, e);
  if (!FPreviewFile) {
    MessageJivTableError(db, table, JivErrorText(e));
    return false;
  }
  // The preview's objects are written as one step of the change archive.
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("Náhled importu ze Shapefile", db);
  struct TEnd {
    Ref<IArchiveMgr> A;
    ~TEnd() {
      if (A) A->MemoryEnd();
    }
  } end{archive};
  if (const Ref<IMapObject> links = QueryInterface<IMapObject>(FController->ObjLinkTable())) {
    links->SetLayerType(ltGrf);
    FPreviewFile->ObjectWrite(links, true);
  }
  auto p = MakeRef<TObjPalette>();
  p->LoadDefault();
  p->SetLayerType(ltRef);
  FPreviewFile->ObjectWrite(p, true);
  if (Ref<IMapObjServices> s = ObjServices())
    if (Ref<IGrfObjectCache> cache = QueryInterface<IGrfObjectCache>(s->GRFCache())) cache->Clear();
  return true;
}

bool TfrmImportShpToRef::LoadOptions(int PageIndex, bool& SkipPage) {
  TImportShpToRefController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page != crPage2Params) return TfrmImport::LoadOptions(PageIndex, SkipPage);
  edtGrfNumber->setValue(std::max<int>(1, c.GrfLevel().Number));
  edtGrfName->setText(QString::fromStdString(c.GrfLevel().Name));
  chbCopyObjDef->setChecked(c.CopyObjDef());
  chbImportDb->setChecked(c.ImportDb());
  cmbCoord->setCurrentIndex(c.CoordType());
  cmbUoM->setCurrentIndex(c.CoordType() != ctJTSK ? uomtMetre : c.UoM());
  cmbCoordChange();
  std::string error;
  const Ref<IShpFile> shp = c.OpenSource(error);
  // The page is entered all the same: the user may still fix the coordinate system.
  if (!shp) {
    MessageError(error);
    return true;
  }
  const TShpKind type = ShpHdrKind(shp->Hdr());
  shp->Close();
  const TGrfKind kind = ShapeTypeGeometryKind(type);
  if (kind == 0) {
    MessageWarning("Soubor obsahuje nepodporovaný typ entity: " + ShapeTypeName(type));
    return true;
  }
  if (!OpenPreviewFile()) return false;
  if (FAttrFrame) {
    FAttrFrame->BeginUpdate();
    FAttrFrame->SetFile(FPreviewFile->FetchDatabaseName(), FPreviewFile->FetchTableName(), "");
    FAttrFrame->SetEditKinds(KindBit(kind));
    for (std::uint8_t i = 0; i < 3; ++i)
      if (const Ref<IGrfObject> t = c.GetGrfAttrObjects(i)) FAttrFrame->LoadAttrFromObject(t);
    FAttrFrame->EndUpdate();
  }
  return true;
}

bool TfrmImportShpToRef::SaveOptions(int PageIndex, bool GoForward) {
  TImportShpToRefController& c = *FController;
  QWidget* page = Page(PageIndex);
  if (page != crPage2Params) return TfrmImport::SaveOptions(PageIndex, GoForward);
  const std::string name = edtGrfName->text().trimmed().toStdString();
  if (name.empty()) {
    MessageWarning("Zadejte prosím název cílové vrstvy.");
    return false;
  }
  c.SetGrfLevel({static_cast<std::uint16_t>(edtGrfNumber->value()), name});
  c.SetCopyObjDef(chbCopyObjDef->isChecked());
  c.SetImportDb(chbImportDb->isChecked());
  const TCoordType coord = cmbCoord->currentIndex() == ctWGS ? ctWGS : ctJTSK;
  c.SetCoordType(coord);
  const int uom = cmbUoM->currentIndex();
  c.SetUoM(coord != ctJTSK || uom < 0 || uom > uomtMillimetre ? uomtMetre : static_cast<TUnitOfMeasureType>(uom));
  if (FAttrFrame)
    for (std::uint8_t i = 0; i < 3; ++i)
      if (const Ref<IGrfObject> t = c.GetGrfAttrObjects(i)) FAttrFrame->SaveAttrToObject(t);
  return true;
}

}  // namespace korvi
