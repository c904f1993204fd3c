#include "layers/cadastre/parcels/Dlg_ParSeleSave.h"

#include <filesystem>

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportGrfController.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString SaveQ(const std::string& S) { return QString::fromStdString(S); }
QString SaveQ(const char* S) { return QString::fromUtf8(S); }

// The database layer kind of the reference files in the application record.
constexpr TAscLayerType RefDbLayer = static_cast<TAscLayerType>(8);

bool RefLayerExists() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers && layers->GetLayer(ltRef);
}

bool DefaultSessionTakes(const std::string& Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || Table.empty()) return false;
  Ref<IjivSession> s = jiv->Session(jiv->DefaultSession());
  if (!s) s = jiv->SessionOpen(jiv->DefaultSession());
  return s && s->ValidTableName(Table);
}

}  // namespace

TfrmSeleSave::TfrmSeleSave(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmSeleSave");
  setWindowTitle(SaveQ("Uložení selektivních parcel"));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(SaveQ("Způsob připojení :"), this));
  FLokalRad = new QRadioButton(SaveQ("lokální"), this);
  FLokalRad->setObjectName("rbtLokal");
  FSitRad = new QRadioButton(SaveQ("síťové (databáze referenčních souborů)"), this);
  FSitRad->setObjectName("rbtSit");
  FLokalRad->setChecked(true);
  FSitRad->setEnabled(RefLayerExists());
  lay->addWidget(FLokalRad);
  lay->addWidget(FSitRad);
  lay->addWidget(new QLabel(SaveQ("Soubor:"), this));
  auto* row = new QHBoxLayout;
  FSourceFileName = new QComboBox(this);
  FSourceFileName->setObjectName("cbeSourceFileName");
  // A name may be typed as well as chosen: Ok checks it the same way.
  FSourceFileName->setEditable(true);
  FSourceFileName->setMinimumWidth(420);
  row->addWidget(FSourceFileName, 1);
  FBrowseBtn = new QToolButton(this);
  FBrowseBtn->setObjectName("SourceFileBtn");
  FBrowseBtn->setText(SaveQ("..."));
  row->addWidget(FBrowseBtn);
  lay->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(SaveQ("Ok"), this);
  ok->setObjectName("OkBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton(SaveQ("Návrat"), this);
  cancel->setObjectName("CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  // Another kind of target makes the name mean something else.
  connect(FLokalRad, &QRadioButton::toggled, this, [this] { FSourceFileName->setEditText(QString()); });
  connect(FBrowseBtn, &QToolButton::clicked, this, [this] { SourceFileButtonClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // The name is what is asked for: it takes the keys as the dialog opens.
  FSourceFileName->setFocus();
}

bool TfrmSeleSave::LocalNameAccepted(const std::string& FileName) {
  const std::string stem = std::filesystem::path(FileName).stem().string();
  return DefaultSessionTakes(stem);
}

void TfrmSeleSave::SourceFileButtonClick() {
  if (FSitRad->isChecked()) {
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IAsc> asc = TablesASC();
    if (!jiv) return;
    TJivFullName t = ParseJivFullName(FSourceFileName->currentText().toStdString());
    if (asc) t.DatabaseName = asc->GetDbProxy(RefDbLayer);
    if (!TOpenTableDlg::Execute(jiv->DefaultSession(), t, true, TjivFileTypes{}, false, true)) return;
    FSourceFileName->setEditText(SaveQ(JivTableText(t.DatabaseName, t.TableName)));
    return;
  }
  QFileDialog d(this, SaveQ("Výstupní grafický soubor"), FSourceFileName->currentText(),
                SaveQ("Grafický soubor Qeld (*.nx3);;Vše soubory (*.*)"));
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setDefaultSuffix("nx3");
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  const std::string file = d.selectedFiles().first().toStdString();
  if (!LocalNameAccepted(file)) {
    MessageWarning("Název souboru obsahuje nepovolené znaky!");
    FSourceFileName->setEditText(QString());
    return;
  }
  FSourceFileName->setEditText(SaveQ(file));
}

void TfrmSeleSave::OkBtnClick() {
  const std::string name = Trim(FSourceFileName->currentText().toStdString());
  if (name.empty()) return MessageWarning("Výstupní soubor nebyl zadán !");
  // A typed name passes the same check as a chosen one: it becomes a table of the engine.
  if (FLokalRad->isChecked() && !LocalNameAccepted(name)) return MessageWarning("Název souboru obsahuje nepovolené znaky!");
  SetModalResult(mrOk);
}

bool TfrmSeleSave::Execute(std::uint8_t& ConnType, std::string& TableName) {
  try {
    TfrmSeleSave dlg(MainForm());
    if (!dlg.ShowModalEx()) return false;
    ConnType = dlg.FSitRad->isChecked() ? SeleSaveNetwork : SeleSaveLocal;
    TableName = Trim(dlg.FSourceFileName->currentText().toStdString());
    return true;
  } catch (const std::exception& e) {
    MessageError("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", {std::string("TfrmSeleSave"), std::string(e.what())});
    return false;
  }
}

bool SeleGrfTargetNames(std::uint8_t ConnType, const std::string& Text, std::string& Session, std::string& Database,
                        std::string& Table) {
  Session.clear();
  Database.clear();
  Table.clear();
  if (ConnType == SeleSaveLocal) {
    const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(Text));
    Database = file.parent_path().string();
    Table = file.stem().string();
    Session = GrfLocalSessionName();
  } else {
    const TJivFullName t = ParseJivFullName(Text);
    Database = t.DatabaseName;
    Table = t.TableName;
    if (const Ref<IjivManager> jiv = TablesJIV()) Session = jiv->DefaultSession();
  }
  return !Session.empty() && !Database.empty() && !Table.empty();
}

TSeleGrfResult SaveSelePlotsToGrf(TLayerPar& Layer, const std::string& Session, const std::string& Database,
                                  const std::string& Table, TProgressMode Mode) {
  TSeleGrfResult result;
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<tSelectPlotFile> sel = Layer.FetchSelectPlotFile();
  if (!jiv) return result;
  try {
    if (jiv->TableExists(Session, Database, Table)) jiv->TableDelete(Session, Database, Table);
  } catch (const std::exception& e) {
    result.OpenError = e.what();
    return result;
  }
  const Ref<IAsc> asc = TablesASC();
  TJivError error;
  const Ref<IGrfFile> file =
      TGrfFile::FreeOpen(ltGrf, Session, Database, Table, "", asc ? asc->AppOwner() : 0, asc ? asc->AppName() : "",
                         TjivTableOpenOptions{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                              ooTestIndices},
                         error);
  if (!file) {
    result.OpenError = JivErrorText(error);
    return result;
  }
  result.Opened = true;
  const TJivFullName full = TJivFullName::Make(Database, Table, "");
  const auto own = [&](const Ref<IMapObject>& Obj) {
    Obj->SetLayerType(ltGrf);
    Obj->SetTable(full);
  };
  const Ref<IMapObject> palette = Layer.GetDrawPalette();
  own(palette);
  result.PaletteWritten = file->ObjectInsert(palette, true);
  auto levels = MakeRef<TObjLevels>();
  levels->SetLayerType(ltPar);
  levels->AddLevel(3, "Hranice parcel");
  own(levels);
  result.LevelsWritten = file->ObjectInsert(levels, true);
  if (sel && sel->Count() > 0) {
    ProgressStart(Mode, sel->Count(), "Výstup parcel do grafického souboru", "Chcete skutečně přerušit průběh?");
    try {
      const int r = sel->ReadObjectsRect(
          [&](const Ref<IGrfObject>& Obj, bool& Stop) {
            Layer.SetDisplaySeleObj(Obj);
            const std::string name = Layer.ObjectName(Obj);
            own(Obj);
            if (file->ObjectAdd(Obj, true)) {
              ++result.Saved;
            } else {
              Obj->SetLayerType(ltPar);
              result.Failed.push_back(name);
              ProgressError("Chyba uložení parcely: " + name);
            }
            ProgressIncrement(1);
            Stop = ProgressInterrupted();
          },
          TMapRectF{});
      result.Read = r != 2;
    } catch (...) {
      ProgressDone();
      file->Close();
      throw;
    }
    ProgressDone();
  }
  file->CalcSystemInfo();
  file->Close();
  return result;
}

bool SeleGrfTargetFree(const std::string& Session, const std::string& Database, const std::string& Table,
                       const std::function<bool()>& Ask) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  bool exists = true;
  try {
    exists = jiv->TableExists(Session, Database, Table);
  } catch (...) {
    exists = true;
  }
  return !exists || (Ask && Ask());
}

void SaveSelePlotGrf(const Ref<TLayerPar>& Layer) {
  const Ref<tSelectPlotFile> sel = Layer ? Layer->FetchSelectPlotFile() : nullptr;
  if (!sel || sel->Count() == 0) return;
  std::uint8_t conn = SeleSaveLocal;
  std::string text;
  if (!TfrmSeleSave::Execute(conn, text)) return;
  std::string session;
  std::string database;
  std::string table;
  if (!SeleGrfTargetNames(conn, text, session, database, table))
    return MessageJivTableError(database, table, "Výstupní soubor nelze založit.");
  // Another file of that name would be lost without a word.
  if (!SeleGrfTargetFree(session, database, table, [&] {
        return MessageQuestion("Výstupní soubor %s již existuje.<br>Přejete si jej přepsat ?", {database + "->" + table});
      }))
    return;
  const TSeleGrfResult r = SaveSelePlotsToGrf(*Layer, session, database, table, pmProgress);
  if (!r.Opened) return MessageJivTableError(database, table, r.OpenError);
  if (!r.PaletteWritten) MessageWarning("Chyba při zápisu palety do výstupního souboru !");
  if (!r.LevelsWritten) MessageWarning("Chyba při vrstev do výstupního souboru !");
  // A failed read of the selection otherwise ends as if every parcel had been written.
  if (!r.Read) MessageError("Chyba čtení vybraných parcel (%d uloženo) !", {r.Saved});
}

}  // namespace korvi
