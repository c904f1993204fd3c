#include "economics/F_WCEBatchDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

#include "base/I_SysAdmin.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/A_WCE.h"
#include "economics/F_WCEPresetDlg.h"
#include "economics/R_WCECodeBookKit.h"
#include "economics/R_WCEEntry.h"
#include "rtl/DateTime.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// The lock of a row: closed when the row is checked, open when not.
QIcon LockIcon(bool Checked) {
  QPixmap pm(14, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  // The shackle: closed over the body, or lifted to one side.
  if (Checked)
    p.drawArc(QRect(3, 1, 8, 10), 0, 180 * 16);
  else
    p.drawArc(QRect(6, 0, 8, 10), 0, 180 * 16);
  p.fillRect(QRect(1, 7, 12, 8), QColor(200, 150, 20));
  p.setPen(QColor(60, 40, 0));
  p.drawRect(QRect(1, 7, 11, 8));
  return QIcon(pm);
}

}  // namespace

TWCEBatchHooks& WCEBatchHooks() {
  static TWCEBatchHooks H;
  return H;
}

TSettingWCEHistoryDlg::TSettingWCEHistoryDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("SettingWCEHistoryDlg");
  Build();
  LoadLayers();
  ShowSelection();
  SpreadChanged();
}

TSettingWCEHistoryDlg::~TSettingWCEHistoryDlg() = default;

void TSettingWCEHistoryDlg::Build() {
  setWindowTitle(WQ("Dávkové nastavení historie PKU"));
  setMinimumSize(360, 420);
  resize(420, 480);
  auto* root = new QVBoxLayout(this);
  FLayerBox = new QGroupBox(WQ(" Požadované vrstvy "), this);
  auto* ll = new QHBoxLayout(FLayerBox);
  FList = new QListWidget(FLayerBox);
  FList->setObjectName("clbLayers");
  FList->setIconSize(QSize(14, 16));
  ll->addWidget(FList, 1);
  auto* lb = new QVBoxLayout();
  FPresetBtn = new QToolButton(FLayerBox);
  FPresetBtn->setObjectName("btnPreset");
  FPresetBtn->setText("...");
  FPresetBtn->setToolTip(WQ("Požadované údaje historie PKU pro \ndoplnění do objektů vybrané vrstvy"));
  FLockBtn = new QToolButton(FLayerBox);
  FLockBtn->setObjectName("btnLock");
  FLockBtn->setIcon(LockIcon(true));
  FLockBtn->setToolTip(WQ("Uzamčení / odemčení vrstvy pro rozpočítávání ceny\n( při uzamčení vrstvy bude cena počítána "
                          "přesně\n dle hodnot v ceníku MJ )"));
  lb->addWidget(FPresetBtn);
  lb->addWidget(FLockBtn);
  lb->addStretch(1);
  ll->addLayout(lb);
  root->addWidget(FLayerBox, 1);
  connect(FPresetBtn, &QToolButton::clicked, this, [this] { EditPreset(); });
  connect(FList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { EditPreset(); });
  connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem* I) { RowChanged(I); });
  connect(FLockBtn, &QToolButton::clicked, this, [this] { LockClick(); });

  FPriceBox = new QGroupBox(this);
  auto* pg = new QGridLayout(FPriceBox);
  const auto amount = [this](const char* Name, bool ReadOnly) {
    auto* e = new QLineEdit(FPriceBox);
    e->setObjectName(Name);
    e->setMaxLength(12);
    e->setAlignment(Qt::AlignRight);
    e->setReadOnly(ReadOnly);
    // Digits, a decimal comma or point and at most two decimals.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(R"([0-9 ]{0,12}([,.][0-9]{0,2})?)"), e));
    e->setText(WQ(WCEPriceText(0)));
    return e;
  };
  FRequestedLabel = new QLabel(WQ("Celková cena požadovaná :"), FPriceBox);
  FRequested = amount("edtRequested", false);
  FCalculatedLabel = new QLabel(WQ("Celková cena vypočítaná :"), FPriceBox);
  FCalculated = amount("edtCalculated", true);
  pg->addWidget(FRequestedLabel, 0, 0);
  pg->addWidget(FRequested, 0, 1);
  pg->addWidget(new QLabel(WQ("[Kč]"), FPriceBox), 0, 2);
  pg->addWidget(FCalculatedLabel, 1, 0);
  pg->addWidget(FCalculated, 1, 1);
  pg->addWidget(new QLabel(WQ("[Kč]"), FPriceBox), 1, 2);
  FSpread = new QCheckBox(WQ("Rozpočítání požadované ceny"), FPriceBox);
  FSpread->setObjectName("chbSpread");
  pg->addWidget(FSpread, 2, 0, 1, 3);
  FOnlyDetermine = new QRadioButton(WQ("Pouze zjistit cenu"), FPriceBox);
  FOnlyDetermine->setObjectName("rbOnlyDetermine");
  FOnlyDetermine->setChecked(true);
  FDoSpread = new QRadioButton(WQ("Provést rozpočítání ceny"), FPriceBox);
  FDoSpread->setObjectName("rbSpread");
  pg->addWidget(FOnlyDetermine, 3, 0);
  pg->addWidget(FDoSpread, 3, 1, 1, 2);
  root->addWidget(FPriceBox);
  connect(FSpread, &QCheckBox::clicked, this, [this] { SpreadChanged(); });

  FArchive = new QCheckBox(WQ("Archivovat operaci naplnění historie PKU"), this);
  FArchive->setObjectName("chbArchivovat");
  FArchive->setToolTip(WQ("Při zpracování archivuje zapis do historie PKU"));
  root->addWidget(FArchive);

  auto* bottom = new QHBoxLayout();
  FObjectList = new QToolButton(this);
  FObjectList->setObjectName("btnObjectList");
  FObjectList->setText("...");
  FObjectList->setToolTip(WQ("Zobrazení seznamu všech grafických objektů,\ns možností zobrazit jen vybrané objekty"));
  FObjectList->setEnabled(false);
  connect(FObjectList, &QToolButton::clicked, this, [this] { ObjectListClick(); });
  bottom->addWidget(FObjectList);
  FCountPanel = new QLabel(this);
  FCountPanel->setObjectName("pnlCount");
  FCountPanel->setToolTip(WQ("Počet vybraných objektů"));
  FCountPanel->setMinimumWidth(60);
  FCountPanel->setFrameShape(QFrame::StyledPanel);
  bottom->addWidget(FCountPanel);
  bottom->addStretch(1);
  FRun = new QPushButton(WQ("Spustit"), this);
  FRun->setObjectName("btnRun");
  FBack = new QPushButton(WQ("Návrat"), this);
  FBack->setObjectName("btnCancel");
  connect(FRun, &QPushButton::clicked, this, [this] { RunClick(); });
  connect(FBack, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(FRun);
  bottom->addWidget(FBack);
  root->addLayout(bottom);
}

void TSettingWCEHistoryDlg::LoadLayers() {
  HistoriePKU.clear();
  FLoading = true;
  FList->clear();
  if (WCECodeBookHooks().Levels)
    for (const TWCELevelItem& l : WCECodeBookHooks().Levels()) {
      TWCEBatchLayer layer;
      layer.Level = l.Number;
      layer.Name = l.Name;
      layer.Preset.WCE.IdPrice.Level = l.Number;
      HistoriePKU.push_back(layer);
      auto* item = new QListWidgetItem(WQ(std::to_string(l.Number) + "\t" + l.Name), FList);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
      item->setSizeHint(QSize(0, 20));
    }
  FLoading = false;
  if (FList->count() > 0) FList->setCurrentRow(0);
}

void TSettingWCEHistoryDlg::ShowSelection() {
  const int selected = WCEBatchHooks().SelectCount ? WCEBatchHooks().SelectCount() : 0;
  const bool any = selected > 0;
  for (QWidget* w : {static_cast<QWidget*>(FLayerBox), static_cast<QWidget*>(FPriceBox),
                     static_cast<QWidget*>(FObjectList), static_cast<QWidget*>(FRun)})
    w->setEnabled(any);
  FObjectList->setVisible(static_cast<bool>(WCEBatchHooks().ObjectList));
  FCountPanel->setText(any ? QString::number(selected) : QString());
  if (HistoriePKU.empty()) FRun->setEnabled(false);
}

void TSettingWCEHistoryDlg::SpreadChanged() {
  const bool on = FSpread->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(FOnlyDetermine), static_cast<QWidget*>(FDoSpread),
                     static_cast<QWidget*>(FRequested), static_cast<QWidget*>(FCalculated),
                     static_cast<QWidget*>(FRequestedLabel), static_cast<QWidget*>(FCalculatedLabel)})
    w->setEnabled(on);
}

void TSettingWCEHistoryDlg::ResetCalculated() {
  // A changed preset or choice needs a new determination before a spreading run.
  if (FSpread->isChecked()) FCalculated->setText(WQ(WCEPriceText(0)));
}

double TSettingWCEHistoryDlg::Calculated() const {
  double v = 0;
  return WCEPriceFromText(WS(FCalculated->text()), v) ? v : 0;
}

void TSettingWCEHistoryDlg::SetRequested(double Value) { FRequested->setText(WQ(WCEPriceText(Value))); }

void TSettingWCEHistoryDlg::PaintLock(int Row) {
  QListWidgetItem* item = FList->item(Row);
  if (!item || Row >= static_cast<int>(HistoriePKU.size())) return;
  const bool wasLoading = FLoading;
  FLoading = true;
  item->setIcon(HistoriePKU[static_cast<std::size_t>(Row)].Preset.Lock
                    ? LockIcon(item->checkState() == Qt::Checked)
                    : QIcon());
  FLoading = wasLoading;
}

bool TSettingWCEHistoryDlg::EditPresetRec(TPresetWCEHistoryRec& Rec) { return TPresetWCEHistoryDlg::Execute(Rec); }

void TSettingWCEHistoryDlg::EditPreset() {
  const int row = FList->currentRow();
  if (row < 0 || row >= static_cast<int>(HistoriePKU.size())) return;
  TWCEBatchLayer& layer = HistoriePKU[static_cast<std::size_t>(row)];
  layer.Preset.WCE.IdPrice.Level = layer.Level;
  const bool ok = EditPresetRec(layer.Preset.WCE);
  FLoading = true;
  if (ok)
    FList->item(row)->setCheckState(Qt::Checked);
  else if (layer.Preset.WCE.IdPrice.Firm == 0)
    FList->item(row)->setCheckState(Qt::Unchecked);
  layer.Checked = FList->item(row)->checkState() == Qt::Checked;
  FLoading = false;
  PaintLock(row);
  ResetCalculated();
}

void TSettingWCEHistoryDlg::RowChanged(QListWidgetItem* Item) {
  if (FLoading || !Item) return;
  const int row = FList->row(Item);
  if (row < 0 || row >= static_cast<int>(HistoriePKU.size())) return;
  const bool checked = Item->checkState() == Qt::Checked;
  if (checked == HistoriePKU[static_cast<std::size_t>(row)].Checked) return;
  HistoriePKU[static_cast<std::size_t>(row)].Checked = checked;
  if (checked) {
    FList->setCurrentRow(row);
    EditPreset();
  } else {
    PaintLock(row);
    ResetCalculated();
  }
}

void TSettingWCEHistoryDlg::LockClick() {
  const int row = FList->currentRow();
  if (row < 0 || row >= static_cast<int>(HistoriePKU.size())) return;
  bool& lock = HistoriePKU[static_cast<std::size_t>(row)].Preset.Lock;
  lock = !lock;
  PaintLock(row);
}

void TSettingWCEHistoryDlg::ObjectListClick() {
  if (WCEBatchHooks().ObjectList) WCEBatchHooks().ObjectList();
  const int selected = WCEBatchHooks().SelectCount ? WCEBatchHooks().SelectCount() : 0;
  FCountPanel->setText(QString::number(selected));
}

void TSettingWCEHistoryDlg::Info(const std::string& Text) { MessageInfo(Text); }

void TSettingWCEHistoryDlg::EnableAll(bool Enabled) {
  for (QWidget* w : {static_cast<QWidget*>(FLayerBox), static_cast<QWidget*>(FPriceBox),
                     static_cast<QWidget*>(FArchive), static_cast<QWidget*>(FObjectList),
                     static_cast<QWidget*>(FRun), static_cast<QWidget*>(FBack)})
    w->setEnabled(Enabled);
}

void TSettingWCEHistoryDlg::RunClick() {
  bool any = false;
  for (const TWCEBatchLayer& l : HistoriePKU) any = any || l.Checked;
  if (!any) {
    Info(" Není vybrána žádná vrstva pro doplnění ! ");
    return;
  }
  const bool spread = FSpread->isChecked();
  const bool determine = spread && FOnlyDetermine->isChecked();
  if (spread && !determine) {
    double requested = 0;
    WCEAmountFromText(WS(FRequested->text()), requested);
    if (Calculated() == 0) {
      Info(" Nebyla vypočítána celková cena\nnebo má nulovou hodnotu ! ");
      return;
    }
    if (requested == 0) {
      Info(" Není zadána hodnota požadované ceny ! ");
      return;
    }
    FKoeficient = WCESpreadFactor(HistoriePKU, requested);
    if (FKoeficient == 0) {
      Info(" Nelze provést rozpočítání ceny na požadovanou hodnotu ! ");
      return;
    }
  }
  EnableAll(false);
  struct TEnable {
    TSettingWCEHistoryDlg* D;
    ~TEnable() {
      D->EnableAll(true);
      D->SpreadChanged();
    }
  } enable{this};
  const TWCEBatchHooks& h = WCEBatchHooks();
  std::string database, table, password;
  FCount = 0;
  FNaplneno = 0;
  if (h.ActiveFile && h.ActiveFile(database, table, password) && h.ReadObjects) {
    TJivError error;
    const Ref<IWCEHistoryFile> db =
        determine ? nullptr : TWCEHistoryFile::Open(WCEHistoryOpenOptions(), database, table, password, error);
    if (!determine && !db) {
      MessageJivOpenError("databáze historie PKU", database, table + WCEHistorySuffix, JivErrorText(error));
    } else {
      ProgressStart(pmLog, 0, "Doplnění historie PKU", "Chcete skutečně přerušit průběh?");
      ProgressMessage("Doplnění historie PKU objektů selektivního souboru:");
      TWCEBatchEnd end = wbeFailed;
      {
        std::optional<TWCEArchiveStep> step;
        if (FArchive->isChecked() && !determine) step.emplace("dávkové doplnění historie PKU", database);
        try {
          std::vector<TWCEBatchObject> objects;
          bool interrupted = false;
          if (!h.ReadObjects(objects, interrupted)) {
            end = interrupted ? wbeInterrupted : wbeFailed;
          } else {
            TWCEBatchOptions o;
            o.Mode = determine ? wbmDetermine : spread ? wbmSpread : wbmWrite;
            o.Factor = FKoeficient;
            o.Levels.EventLevel = WCEActionHooks().EventLevel;
            o.Levels.SlopeLevel = [](std::uint16_t Level) { return WCESlopeLevel(Level); };
            if (!spread) o.Hook = FModifySettingWCEHistory;
            const Ref<ISysAdminMgr> sys = TablesSysAdmin();
            o.User = sys ? sys->ActiveUser() : 0;
            o.Now = Now();
            end = WCEBatchRun(
                db.get(), HistoriePKU, o, objects,
                [] {
                  ProgressIncrement();
                  return ProgressInterrupted();
                },
                [](int Kind, const std::string& Text) {
                  if (Kind == 1)
                    ProgressWarning(Text);
                  else if (Kind == 2)
                    ProgressError(Text);
                  else
                    ProgressMessage(Text);
                },
                FCount, FNaplneno);
          }
        } catch (const std::exception& e) {
          ProgressError(e.what());
          end = wbeFailed;
        }
      }
      if (FNaplneno > 0) {
        ProgressMessage(" ");
        ProgressMessage("Celkově přidáno záznamů do historie PKU : " + std::to_string(FNaplneno));
      }
      ProgressMessage(" ");
      if (end == wbeCompleted)
        ProgressInfo("Zpracováno " + std::to_string(FCount) + " objektů");
      else if (end == wbeInterrupted)
        ProgressWarning("Přerušeno uživatelem");
      else
        ProgressError("Neznámá chyba zpracovacího cyklu");
      ProgressMessage(" ");
      ProgressDone();
      if (db) db->Close();
    }
  }
  if (determine) {
    double sum = 0;
    for (const TWCEBatchLayer& l : HistoriePKU) sum += l.Preset.Price;
    FCalculated->setText(WQ(WCEPriceText(sum)));
  }
}

std::string TSettingWCEHistoryDlg::Section() { return FormStorage().Section() + "\\SettingWCEHistory"; }

void TSettingWCEHistoryDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn())
    FArchive->setChecked(cfg->ReadBool(Section(), "Archivovat", FArchive->isChecked()));
}

void TSettingWCEHistoryDlg::hideEvent(QHideEvent* Event) {
  if (FShown)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) cfg->WriteBool(Section(), "Archivovat", FArchive->isChecked());
  TxForm::hideEvent(Event);
}

void TSettingWCEHistoryDlg::Execute(const TModifySettingWCEHistoryFunc& aModifySettingWCEHistory) {
  TSettingWCEHistoryDlg dlg(MainForm());
  dlg.FModifySettingWCEHistory = aModifySettingWCEHistory;
  dlg.ShowModalEx();
}

}  // namespace korvi
