#include "dbaccess/tables/F_Browser.h"

#include "dbaccess/tables/Ed_AnalyseWizard.h"
#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tables/F_BrowserSetupWizard.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QScrollBar>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "dbaccess/R_JivCsv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_Analyse.h"
#include "dbaccess/tables/R_BrowserDbf.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/R_TemplateData.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/S_Template.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"
#include "ui/T_AplikRes.h"
#include "ui/R_Msg.h"
#include "ui/R_InputQuery.h"

namespace korvi {

namespace {
const char* const BrowserFilterName = "BrBase";
const char* const BrowserCsvRight = "Brw\\Export\\Csv";
const char* const BrowserDbfRight = "Brw\\Export\\dBase";
const char* const BrowserReportEditRight = "Brw\\FastReportEdit";

QString BrowserQ(const std::string& S) { return QString::fromStdString(S); }
}  // namespace

bool IsCodedWizardDataType(TWizardDataType Type) {
  switch (Type) {
    case wtItems: case wtSet: case wtCodeBook: case wtCodeSet: case wtCodeText: case wtWard: case wtStreet:
    case wtCadaster: case wtDistrict: case wtSector: case wtCreationUser: case wtUpdateUser: case wtGrfKind:
    case wtGrfLevel: case wtLgtCodeFile: case wtTrafficDirection: case wtStnProvider: case wtStnCommunicationType:
    case wtStnStreetNetType: case wtStnAuthority: case wtStnDivision: case wtRdnRoadClass: case wtSpecial:
    case wtIskn: case wtCompany: case wtRegion: case wtTownship: case wtVillage: case wtZUDUKindLocation: case wtUser:
    case wtStnBuildingType:
      return true;
    default:
      return false;
  }
}

TBrowserDlg::TBrowserDlg(QWidget* Owner) : TxForm(Owner), FSelf(std::make_shared<TBrowserDlg*>(this)) {
  setObjectName("BrowserDlg");
  setWindowTitle("Browser");
  setMinimumSize(220, 130);
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("Toolbar");
  FToolbar = toolbar;
  FFilterBtn = new QToolButton(toolbar);
  FFilterBtn->setObjectName("FilterMnu");
  FFilterBtn->setToolTip(BrowserQ("Filtrování položek v seznamu"));
  FFilterBtn->setText(BrowserQ("Filtr"));
  FFilterBtn->setPopupMode(QToolButton::InstantPopup);
  FFilterMenu = new QMenu(FFilterBtn);
  FFilterBtn->setMenu(FFilterMenu);
  connect(FFilterMenu, &QMenu::aboutToShow, this, [this] { BuildFilterMenu(); });
  toolbar->addWidget(FFilterBtn);
  auto* listBtn = new QToolButton(toolbar);
  listBtn->setObjectName("ListMnu");
  listBtn->setText(BrowserQ("Výpis"));
  listBtn->setToolTip(BrowserQ("Výpis sestavy"));
  listBtn->setPopupMode(QToolButton::InstantPopup);
  FListMenu = new QMenu(listBtn);
  listBtn->setMenu(FListMenu);
  connect(FListMenu, &QMenu::aboutToShow, this, [this] { BuildListMenu(); });
  toolbar->addWidget(listBtn);
  auto* setupBtn = new QToolButton(toolbar);
  setupBtn->setObjectName("SetupMnu");
  setupBtn->setText(BrowserQ("Nastavení"));
  setupBtn->setToolTip(BrowserQ("Nastavení seznamu"));
  setupBtn->setPopupMode(QToolButton::InstantPopup);
  FSetupMenu = new QMenu(setupBtn);
  setupBtn->setMenu(FSetupMenu);
  connect(FSetupMenu, &QMenu::aboutToShow, this, [this] { BuildSetupMenu(); });
  toolbar->addWidget(setupBtn);
  auto* reportBtn = new QToolButton(toolbar);
  reportBtn->setText(BrowserQ("Tisk"));
  reportBtn->setToolTip(BrowserQ("Tiskové sestavy seznamu"));
  reportBtn->setPopupMode(QToolButton::InstantPopup);
  FFastReportMenu = new QMenu(reportBtn);
  FFastReportMenu->setObjectName("mniFastReportPopup");
  reportBtn->setMenu(FFastReportMenu);
  connect(FFastReportMenu, &QMenu::aboutToShow, this, [this] { BuildFastReportMenu(); });
  FFastReportAction = toolbar->addWidget(reportBtn);
  FFastReportAction->setObjectName("mniFastReport");
  FExportAction = toolbar->addAction(BrowserQ("Exportovat sestavu"));
  FExportAction->setObjectName("mniExports");
  connect(FExportAction, &QAction::triggered, this, [this] { ExportClick(); });
  layout->addWidget(toolbar);

  FGrid = new TjivBrowser(this);
  FGrid->setObjectName("JivBrowser");
  FGrid->installEventFilter(this);
  FGrid->OnChangeIndex = [this](const std::string&) {
    if (FGrid->DataSource()) RangeApply(FGrid->DataSource());
  };
  // The user's own widening, narrowing and moving of columns becomes the list's setup at once, as
  // the header menu's commands do; the view's own layout changes never do.
  FGrid->OnColumnResized = [this](TcrCustomTreeView*, int) { StoreSetup(); };
  FGrid->OnHeaderDragged = [this](TcrCustomTreeView*, int) { StoreSetup(); };
  connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { OkBtnClick(); });
  layout->addWidget(FGrid, 1);
  FHeaderMenu = new QMenu(this);
  FHeaderMenu->setObjectName("HeaderMnu");
  FGrid->header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FGrid->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const int column = FGrid->header()->logicalIndexAt(p);
    BuildHeaderMenu(column < 0 ? HeaderOutside : column);
    if (!FHeaderMenu->isEmpty()) FHeaderMenu->popup(FGrid->header()->mapToGlobal(p));
  });

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FOkBtn = new QPushButton(BrowserQ("OK"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(BrowserQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  FOkBtn->setAutoDefault(false);
  FCancelBtn->setAutoDefault(false);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);

  FStatus = new QStatusBar(this);
  FStatus->setObjectName("stbBaseBrowser");
  for (int i = 0; i < 4; ++i) {
    FPanels[i] = new QLabel(FStatus);
    FStatus->addWidget(FPanels[i], i == 3 ? 1 : 0);
  }
  FCounterTimer = new QTimer(this);
  FCounterTimer->setInterval(200);
  connect(FCounterTimer, &QTimer::timeout, this, [this] { CounterTimerTimer(); });
  FPanels[1]->setStyleSheet("color: red");
  FPanels[2]->setStyleSheet("color: green");
  layout->addWidget(FStatus);
}

TBrowserDlg::~TBrowserDlg() {
  RecordCounterDeactivate(FRecordCounterId);
  FRecordCounterId = 0;
  *FSelf = nullptr;
  Unbind();
}

std::string TBrowserDlg::MarkCaption(const std::string& Caption, bool Mark) {
  std::string c = Caption;
  if (c.size() >= 2 && c.compare(c.size() - 2, 2, " *") == 0) c.erase(c.size() - 2);
  return Mark ? c + " *" : c;
}

bool TBrowserDlg::CheckWizardFields(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards) {
  const int count = DataSource->GetFieldCount();
  if (count != static_cast<int>(Wizards.size())) {
    MessageError(Format("Počet položek databáze (%d) neodpovídá počtu položek wizardu (%d)", count,
                        static_cast<int>(Wizards.size())));
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const TjivField f = DataSource->GetField(i);
    if (!SameText(f.Name, Wizards[i].Name)) {
      MessageError("Položka databáze " + f.Name + " neodpovídá položce wizardu " + Wizards[i].Name);
      return false;
    }
    if (Wizards[i].Clip) {
      switch (f.DataType) {
        case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32: case jivInt64: case jivSingle:
        case jivDouble: case jivExtended:
          break;
        default:
          MessageError("Položka databáze " + f.Name + " nesmí mít příznak ořezu");
          return false;
      }
    }
  }
  return true;
}

bool TBrowserDlg::Bind(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                       const std::string& BrowserName, const std::string& ConfigName,
                       const std::string& BrowserCaption) {
  if (!DataSource) return false;
  FUsedCodeSet = false;
  TWizardFields copy = Wizards;
  const Ref<IAsc> asc = TablesASC();
  for (TWizardField& w : copy) {
    // Columns of modules and switches that are off are neither shown nor offered.
    if (w.DataType == wtGrfSpecif) w.Visible = wvNever;
    if (w.DataType == wtDocuments && !(asc && asc->GetEnabledModule(AppModuleDocuments))) w.Visible = wvNever;
    if (w.DataType == wtLock && !(asc && asc->GetEnabledModule(AppModuleLocks))) w.Visible = wvNever;
    if (w.DataType == wtCodeSet || w.DataType == wtCodeText) FUsedCodeSet = true;
  }
  if (!CheckWizardFields(DataSource, copy)) return false;
  FWizards = copy;
  FBrowserName = BrowserName;
  FBrowserCaption = BrowserCaption;
  FSection = "Browser\\" + BrowserName + (!BrowserName.empty() && !ConfigName.empty() ? "-" + ConfigName : "");
  FormStorage().SetSection(FSection);
  FUncoded.assign(static_cast<std::size_t>(DataSource->GetFieldCount()), false);
  FClip.assign(FUncoded.size(), false);
  FDataSource = DataSource;
  FOldStoredProc = DataSource->GetStoredProc();
  FOldStoredProcOwnFields = DataSource->StoredProcOwnFields();
  FOldStoredProcAsked = DataSource->StoredProcAsked();
  const std::weak_ptr<TBrowserDlg*> self = FSelf;
  DataSource->SetStoredProc([self](const void* Rec, int FieldIndex, TjivValue& Value, const std::string& FieldName) {
    const auto p = self.lock();
    if (p && *p) (*p)->StoredProcedure(Rec, FieldIndex, FieldName, Value);
  });
  // The handler before this one answers alone, or not at all when there was none.
  DataSource->SetStoredProcOwnFields(StoredProcedureOwnFields() && (!FOldStoredProc || FOldStoredProcOwnFields));
  // Asked for each shown value, a handler that only passes on is asked where the one before it
  // answers, and nowhere when there was none.
  if (StoredProcedurePassesOn())
    DataSource->SetStoredProcAsked(FOldStoredProc ? FOldStoredProcAsked : std::vector<bool>(FUncoded.size(), false));
  FRec.assign(static_cast<std::size_t>(DataSource->GetRecordSize()), 0);
  FGrid->Activate(DataSource, FWizards, true);
  FBound = true;
  return true;
}

void TBrowserDlg::Unbind() {
  if (!FBound) return;
  FBound = false;
  FGrid->Deactivate();
  if (FDataSource) {
    FDataSource->SetStoredProc(FOldStoredProc);
    FDataSource->SetStoredProcOwnFields(FOldStoredProcOwnFields);
    FDataSource->SetStoredProcAsked(FOldStoredProcAsked);
    FDataSource->RecordNull(FRec.data());
    // The browser's filter goes with it; the caller's filters stay.
    try {
      FDataSource->FilterRemove(BrowserFilterName);
    } catch (...) {
    }
  }
  FOldStoredProc = nullptr;
  FOldStoredProcAsked.clear();
  FDataSource = nullptr;
  FRec.clear();
}

void TBrowserDlg::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  if (FieldIndex >= 0 && FieldIndex < static_cast<int>(FUncoded.size()) && FUncoded[FieldIndex]) return;
  if (FOldStoredProc) FOldStoredProc(Rec, FieldIndex, Value, FieldName);
}

void TBrowserDlg::InternalExecute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                                  const std::string& BrowserName, const std::string& ConfigName,
                                  const std::string& BrowserCaption) {
  if (!Bind(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption)) return;
  struct TEnd {
    TBrowserDlg* D;
    ~TEnd() { D->Unbind(); }
  } end{this};
  ShowModalEx();
}

bool TBrowserDlg::InternalSelect(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                                 const std::string& BrowserName, const std::string& ConfigName,
                                 const std::string& BrowserCaption, void* Rec) {
  if (!Bind(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption)) return false;
  FSelectMode = true;
  const auto* start = static_cast<const std::uint8_t*>(Rec);
  const std::size_t size = FRec.size();
  if (start && std::any_of(start, start + size, [](std::uint8_t b) { return b != 0; }))
    FStartRec.assign(start, start + size);
  struct TEnd {
    TBrowserDlg* D;
    ~TEnd() {
      D->FSelectMode = false;
      D->FStartRec.clear();
      D->Unbind();
    }
  } end{this};
  if (!ShowModalEx()) return false;
  // Only a confirmed choice reaches the caller's buffer.
  DataSource->RecordNull(Rec);
  DataSource->RecordCopy(FRec.data(), Rec, true);
  return true;
}

void TBrowserDlg::Show(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                       const std::string& BrowserName, const std::string& ConfigName,
                       const std::string& BrowserCaption) {
  if (!Bind(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption)) return;
  FShowMode = true;
  show();
}

void TBrowserDlg::Hide() {
  hide();
  if (FShowMode) {
    FShowMode = false;
    Unbind();
  }
}

void TBrowserDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!Event->spontaneous()) FormShow();
}

void TBrowserDlg::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) FormHide();
  TxForm::hideEvent(Event);
}

void TBrowserDlg::FormShow() {
  setWindowTitle(BrowserQ(FBrowserCaption));
  if (Ref<IMapCfgStorage> cfg = MapCfgDyn()) LoadConfiguration(*cfg, FSection);
  else if (FDataSource) {
    FGrid->ChangeIndex(DefaultIndexName());
  }
  // A choice opens at the record its caller gave, in the order the list shows.
  if (FSelectMode && !FStartRec.empty()) FGrid->RereadFromRecord(FStartRec.data());
  // Focusing the sort column above scrolls the view to it while the window still has its first,
  // narrow size; the window then grows, the offset stays, and the columns the setup puts first
  // (the check boxes, the documents) are out of view. A list opens at its left edge.
  FGrid->horizontalScrollBar()->setValue(0);
  FOkBtn->setVisible(FSelectMode);
  FCancelBtn->setVisible(!FShowMode);
  FCancelBtn->setText(BrowserQ(FSelectMode ? "Návrat" : "Zavřít"));
  FGrid->setFocus();
  RestartRecordCounter();
  FCounterTimer->start();
  UpdateSelectionStatus();
  UpdateSetupStatus();
  UpdateFilterStatus();
  UpdateActions();
}

void TBrowserDlg::FormHide() {
  if (Ref<IMapCfgStorage> cfg = MapCfgDyn()) SaveConfiguration(*cfg, FSection);
  FCounterTimer->stop();
  // The counter's range hook is withdrawn under the counters' lock: it is never called again.
  RecordCounterDeactivate(FRecordCounterId);
  FRecordCounterId = 0;
}

void TBrowserDlg::RestartRecordCounter() {
  RecordCounterDeactivate(FRecordCounterId);
  FRecordCounterId = 0;
  if (FDataSource && FFilterResult) {
    const std::weak_ptr<TBrowserDlg*> self = FSelf;
    const Ref<IjivDatabase> db = FDataSource->GetDatabase();
    RecordCounterActivate(
        FRecordCounterId, db ? db->GetName() : std::string(), FDataSource->GetName(),
        [self](const Ref<IjivDataSource>& Source) {
          const auto p = self.lock();
          if (p && *p) (*p)->RangeApply(Source);
        },
        FDataSource->GetFilters(), FDataSource->GetActiveIndex(), FDataSource->GetPassword());
  }
  // The panel follows at once: the counter's first text, or without a counter of its own (the
  // program connects none, or it did not start) the count asked here; nothing else would write
  // it again, and it kept the count of the rows listed before the change.
  UpdateCountStatus();
}

void TBrowserDlg::CounterTimerTimer() {
  if (FRecordCounterId <= 0) return;
  std::string total, filtered;
  RecordCounterResult(FRecordCounterId, total, filtered);
  std::string text;
  if (!filtered.empty() && !total.empty())
    text = filtered + " / " + total;
  else
    text = !filtered.empty() ? filtered : total;
  FPanels[0]->setText(BrowserQ(" Počet záznamů: " + text));
}

std::string TBrowserDlg::DefaultIndexName() {
  for (const TWizardField& w : FWizards)
    if (w.DefaultIndex) return w.LinkIndex;
  return FDataSource ? FDataSource->GetPrimaryIndex() : std::string();
}

void TBrowserDlg::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  // The filter of the browser (kept with the browser's settings until the template store holds
  // it): applied when a data source is bound.
  const std::string jiv = Cfg.ReadString(Section + "\\Filter", "Jiv", "");
  if (FDataSource && !jiv.empty())
    ApplyFilter(Cfg.ReadString(Section + "\\Filter", "Name", ""), jiv,
                Cfg.ReadString(Section + "\\Filter", "Description", ""));
  FCurrentRecord = Cfg.ReadBool(Section, "CurrentRecord", false);
  FListNumbered = Cfg.ReadBool(Section, "ListNumbered", true);
  FCodeSetByItems = Cfg.ReadBool(Section, "CodeSetByItems", false);
  if (!FDataSource) return;
  ApplySetup(TemplateLoadCfg(Cfg, Section + "\\Setup", tmBrowserSetup, FBrowserName));
  std::string index = Cfg.ReadString(Section, "ActiveIndex", "");
  // A stored index the data source no longer has: the default one, silently.
  if (index.empty() || FDataSource->IndexIndex(index) < 0) index = DefaultIndexName();
  try {
    FGrid->ChangeIndex(index);
  } catch (...) {
    FGrid->ChangeIndex(DefaultIndexName());
  }
}

void TBrowserDlg::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  Cfg.WriteString(Section + "\\Filter", "Name", FFilterName);
  Cfg.WriteString(Section + "\\Filter", "Jiv", FFilterJiv);
  Cfg.WriteString(Section + "\\Filter", "Description", FFilterDescription);
  Cfg.WriteBool(Section, "CurrentRecord", FCurrentRecord);
  Cfg.WriteBool(Section, "ListNumbered", FListNumbered);
  Cfg.WriteBool(Section, "CodeSetByItems", FCodeSetByItems);
  if (FDataSource) Cfg.WriteString(Section, "ActiveIndex", FDataSource->GetActiveIndex());
  TemplateSaveCfg(Cfg, Section + "\\Setup", FSetup);
}

int TBrowserDlg::TitleWidth(const std::string& Caption) const { return FGrid->TitleWidth(Caption); }

void TBrowserDlg::ApplySetup(const TTemplateCfg& Setup) {
  if (!FDataSource) return;
  FSetup = Setup;
  FSetupUpdate = true;
  const int count = std::min(FDataSource->GetFieldCount(), static_cast<int>(FWizards.size()));
  std::vector<TjivField> fields;
  for (int i = 0; i < count; ++i) fields.push_back(FDataSource->GetField(i));
  TBrowserSetupRows rows;
  BrowserSetupRead(Setup.Data, fields, FWizards, rows);
  // Clip flags are not part of the rows: a stored flag counts only where the definition allows it.
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>();
  Ref<IXmlNode> root;
  if (!Setup.Data.empty() && xml->LoadFromXml(Setup.Data)) root = xml->DocumentElement();
  TcrTreeViewHeader& header = FGrid->Header();
  for (int i = 0; i < count && i < header.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = header.Column(i);
    const TWizardField& w = FWizards[static_cast<std::size_t>(i)];
    const Ref<IXmlNode> node = root ? root->Find(fields[static_cast<std::size_t>(i)].Name) : nullptr;
    FClip[static_cast<std::size_t>(i)] = w.Clip && (!node || node->ReadBoolean("Clip", 0, true));
    FUncoded[static_cast<std::size_t>(i)] = false;
    c->SetOptions(c->Options() & ~coVisible);
  }
  int position = 0;
  for (const TBrowserSetupRow& r : rows) {
    if (r.Field >= header.ColumnCount()) continue;
    TcrTreeViewColumn* c = header.Column(r.Field);
    c->SetName(fields[static_cast<std::size_t>(r.Field)].Name);
    c->SetText(r.Caption);
    c->SetHint(r.Caption);
    // A definition's width never cuts the column's title (with room for the sort mark); a width
    // the user set is his.
    c->SetWidth(r.StoredWidth ? r.Width : std::max(r.Width, TitleWidth(r.Caption)));
    c->SetAlignment(static_cast<TAlignment>(r.Alignment));
    // A stored value shown instead of the decoded one means something only for coded kinds.
    FUncoded[static_cast<std::size_t>(r.Field)] =
        r.TrueValue && IsCodedWizardDataType(FWizards[static_cast<std::size_t>(r.Field)].DataType);
    c->SetOptions(r.Visible ? c->Options() | coVisible : c->Options() & ~coVisible);
    c->SetPosition(position++);
  }
  FGrid->RefreshRecords();
  UpdateSetupStatus();
  FSetupUpdate = false;
}

void TBrowserDlg::StoreSetup() {
  if (!FDataSource || FSetupUpdate) return;
  const int count = std::min(FDataSource->GetFieldCount(), static_cast<int>(FWizards.size()));
  std::vector<TjivField> fields;
  for (int i = 0; i < count; ++i) fields.push_back(FDataSource->GetField(i));
  TcrTreeViewHeader& header = FGrid->Header();
  TBrowserSetupRows rows;
  for (int i = 0; i < count && i < header.ColumnCount(); ++i) {
    if (FWizards[static_cast<std::size_t>(i)].Visible == wvNever) continue;
    const TcrTreeViewColumn* c = header.Column(i);
    TBrowserSetupRow r;
    r.Field = i;
    r.Visible = c->Visible();
    r.Caption = c->Text();
    r.Width = c->Width();
    r.Alignment = static_cast<int>(c->Alignment());
    r.TrueValue = FUncoded[static_cast<std::size_t>(i)];
    rows.push_back(r);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const TBrowserSetupRow& a, const TBrowserSetupRow& b) {
    return header.Column(a.Field)->Position() < header.Column(b.Field)->Position();
  });
  FSetup.Name.clear();
  FSetup.Data = BrowserSetupWrite(rows, fields);
  UpdateSetupStatus();
}

namespace {
TcrTreeViewColumn* BrowserSetupColumn(TjivBrowser* Grid, int Column) {
  return Column >= 0 && Column < Grid->Header().ColumnCount() ? Grid->Header().Column(Column) : nullptr;
}
}  // namespace

void TBrowserDlg::SetupHideField(int Column) {
  if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Column)) c->SetOptions(c->Options() & ~coVisible);
  StoreSetup();
}

void TBrowserDlg::SetupShowAllField() {
  for (int i = 0; i < static_cast<int>(FWizards.size()); ++i)
    if (FWizards[static_cast<std::size_t>(i)].Visible != wvNever)
      if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, i)) c->SetOptions(c->Options() | coVisible);
  StoreSetup();
}

void TBrowserDlg::SetupBringFront(int Column) {
  if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Column)) c->SetPosition(0);
  StoreSetup();
}

void TBrowserDlg::SetupBringBack(int Column) {
  if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Column)) c->SetPosition(FGrid->Header().ColumnCount() - 1);
  StoreSetup();
}

void TBrowserDlg::SetupWideField(int Column) {
  // Rounded to the nearest, halves to even (the default rounding mode).
  if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Column))
    c->SetWidth(static_cast<int>(std::nearbyint(c->Width() * 1.2)));
  StoreSetup();
}

void TBrowserDlg::SetupThinField(int Column) {
  if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Column))
    c->SetWidth(static_cast<int>(std::nearbyint(c->Width() / 1.2)));
  StoreSetup();
}

void TBrowserDlg::SetupAlign(int Column, int Alignment) {
  if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Column); c && Alignment >= 0 && Alignment <= 2)
    c->SetAlignment(static_cast<TAlignment>(Alignment));
  StoreSetup();
}

void TBrowserDlg::SetupCoded(int Column, bool Coded) {
  if (Column < 0 || Column >= static_cast<int>(FUncoded.size())) return;
  FUncoded[static_cast<std::size_t>(Column)] = !Coded;
  FGrid->RefreshRecords();
  StoreSetup();
}

void TBrowserDlg::SetupAddField(int Field) {
  if (TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Field)) {
    c->SetOptions(c->Options() | coVisible);
    c->SetPosition(FGrid->Header().ColumnCount() - 1);
  }
  StoreSetup();
}

void TBrowserDlg::SetupInsertField(int Field, int AtColumn) {
  TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Field);
  const TcrTreeViewColumn* at = BrowserSetupColumn(FGrid, AtColumn);
  if (c) {
    c->SetOptions(c->Options() | coVisible);
    // Moving the chosen column onto the place shifts the columns from there one place right.
    if (at) c->SetPosition(at->Position());
  }
  StoreSetup();
}

void TBrowserDlg::SetupRenameField(int Column) {
  TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Column);
  if (!c) return;
  std::string caption = c->Text();
  if (!AskText("Přejmenovat položku", "Název", caption) || Trim(caption).empty()) return;
  c->SetText(caption);
  c->SetHint(caption);
  StoreSetup();
}

void TBrowserDlg::SetupVisibilityClick(int Field) {
  TcrTreeViewColumn* c = BrowserSetupColumn(FGrid, Field);
  if (!c || Field >= static_cast<int>(FWizards.size()) || FWizards[static_cast<std::size_t>(Field)].Visible == wvNever)
    return;
  c->SetOptions(c->Visible() ? c->Options() & ~coVisible : c->Options() | coVisible);
  StoreSetup();
}

void TBrowserDlg::SetupSetIndexClick(const std::string& Index) {
  if (!FDataSource || FDataSource->IndexIndex(Index) < 0) return;
  FGrid->ChangeIndex(Index);
}

bool TBrowserDlg::SetupApplyClick(int Access, const std::string& Name) {
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  std::string data;
  if (!store || !store->Read(tmBrowserSetup, FBrowserName, static_cast<TTemplateAccess>(Access), Name, data)) return false;
  TTemplateCfg cfg;
  cfg.Make(static_cast<TTemplateAccess>(Access), Name, data);
  ApplySetup(cfg);
  return true;
}

void TBrowserDlg::SetupDefaultClick() {
  ApplySetup(TTemplateCfg{});
  FGrid->horizontalScrollBar()->setValue(0);
}

bool TBrowserDlg::RunSetupWizard(TTemplateCfg& Setup) {
  TjivFields fields;
  for (int i = 0; i < FDataSource->GetFieldCount(); ++i) fields.push_back(FDataSource->GetField(i));
  return TBrowserSetupWizardDlg::Execute(FBrowserName, fields, FWizards, Setup);
}

void TBrowserDlg::SetupEditClick() {
  if (!FDataSource) return;
  TTemplateCfg cfg = FSetup;
  if (!RunSetupWizard(cfg)) return;
  ApplySetup(cfg);
  // A setup whose template was deleted or renamed in the wizard stays on, but without its name.
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  if (store && !FSetup.Name.empty() && !store->Exists(tmBrowserSetup, FBrowserName, FSetup.Access, FSetup.Name)) {
    TTemplateCfg unnamed;
    unnamed.Make(tacPrivate, "", FSetup.Data);
    ApplySetup(unnamed);
  }
}

void TBrowserDlg::BuildHeaderMenu(int Column) {
  FHeaderMenu->clear();
  if (!FDataSource || Column == -1) return;
  TcrTreeViewHeader& header = FGrid->Header();
  // The hidden columns that may be shown, in field order.
  auto fillHidden = [&](QMenu* Menu, std::function<void(int)> Click) {
    for (int i = 0; i < header.ColumnCount() && i < static_cast<int>(FWizards.size()); ++i) {
      const TcrTreeViewColumn* c = header.Column(i);
      if (FWizards[static_cast<std::size_t>(i)].Visible == wvNever || c->Visible()) continue;
      QAction* a = Menu->addAction(BrowserQ(c->Text()));
      QFont f = a->font();
      f.setBold(!FWizards[static_cast<std::size_t>(i)].LinkIndex.empty());
      f.setItalic(FDataSource->GetField(i).Mode == fmCalculated);
      a->setFont(f);
      connect(a, &QAction::triggered, this, [Click, i] { Click(i); });
    }
  };
  if (Column == HeaderOutside) {
    QMenu* add = FHeaderMenu->addMenu(BrowserQ("Přidat položku"));
    add->setObjectName("AddFieldMnu");
    fillHidden(add, [this](int f) { SetupAddField(f); });
    return;
  }
  TcrTreeViewColumn* col = BrowserSetupColumn(FGrid, Column);
  if (!col) return;
  QMenu* insert = FHeaderMenu->addMenu(BrowserQ("Vložit položku"));
  insert->setObjectName("InsertFieldMnu");
  fillHidden(insert, [this, Column](int f) { SetupInsertField(f, Column); });
  insert->setEnabled(!insert->isEmpty());
  if (!insert->isEmpty()) {
    insert->addSeparator();
    connect(insert->addAction(BrowserQ("Zobrazit všechny položky")), &QAction::triggered, this,
            [this] { SetupShowAllField(); });
  }
  auto add = [this](const char* Name, const std::string& Caption, std::function<void()> Click) {
    QAction* a = FHeaderMenu->addAction(BrowserQ(Caption));
    a->setObjectName(Name);
    connect(a, &QAction::triggered, this, [Click] { Click(); });
    return a;
  };
  add("HideFieldMnu", "Skrýt položku - " + col->Text(), [this, Column] { SetupHideField(Column); });
  FHeaderMenu->addSeparator();
  add("RenameFieldMnu", "Přejmenovat", [this, Column] { SetupRenameField(Column); });
  QMenu* move = FHeaderMenu->addMenu(BrowserQ("Přesunout"));
  connect(move->addAction(BrowserQ("Na začátek")), &QAction::triggered, this, [this, Column] { SetupBringFront(Column); });
  connect(move->addAction(BrowserQ("Na konec")), &QAction::triggered, this, [this, Column] { SetupBringBack(Column); });
  FHeaderMenu->addSeparator();
  add("WideFieldMnu", "Rozšířit", [this, Column] { SetupWideField(Column); });
  add("ThinFieldMnu", "Zúžit", [this, Column] { SetupThinField(Column); });
  FHeaderMenu->addSeparator();
  const int align = static_cast<int>(col->Alignment());
  add("AlignLeftMnu", "Zarovnat doleva", [this, Column] { SetupAlign(Column, 0); })->setCheckable(true);
  add("AlignCenterMnu", "Zarovnat doprostřed", [this, Column] { SetupAlign(Column, 2); })->setCheckable(true);
  add("AlignRightMnu", "Zarovnat doprava", [this, Column] { SetupAlign(Column, 1); })->setCheckable(true);
  FHeaderMenu->findChild<QAction*>("AlignLeftMnu")->setChecked(align == 0);
  FHeaderMenu->findChild<QAction*>("AlignCenterMnu")->setChecked(align == 2);
  FHeaderMenu->findChild<QAction*>("AlignRightMnu")->setChecked(align == 1);
  if (Column < static_cast<int>(FWizards.size()) && IsCodedWizardDataType(FWizards[static_cast<std::size_t>(Column)].DataType)) {
    FHeaderMenu->addSeparator();
    const bool uncoded = FUncoded[static_cast<std::size_t>(Column)];
    QAction* coded = add("CodedFieldMnu", "Kódovat", [this, Column] { SetupCoded(Column, true); });
    coded->setToolTip(BrowserQ("Zobrazit hodnotu z číselníku"));
    coded->setCheckable(true);
    coded->setChecked(!uncoded);
    QAction* plain = add("UncodedFieldMnu", "Nekódovat", [this, Column] { SetupCoded(Column, false); });
    plain->setToolTip(BrowserQ("Zobrazit hodnotu uloženou v databázi"));
    plain->setCheckable(true);
    plain->setChecked(uncoded);
  }
}

void TBrowserDlg::BuildSetupMenu() {
  FSetupMenu->clear();
  if (!FDataSource) return;
  TcrTreeViewHeader& header = FGrid->Header();
  QMenu* show = FSetupMenu->addMenu(BrowserQ("Zobrazovat"));
  show->setObjectName("VisibilityMnu");
  for (int i = 0; i < header.ColumnCount() && i < static_cast<int>(FWizards.size()); ++i) {
    if (FWizards[static_cast<std::size_t>(i)].Visible == wvNever) continue;
    const TcrTreeViewColumn* c = header.Column(i);
    QAction* a = show->addAction(BrowserQ(c->Text()));
    a->setCheckable(true);
    a->setChecked(c->Visible());
    a->setToolTip(BrowserQ((c->Visible() ? "Skrýt položku " : "Zobrazit položku ") + c->Text()));
    connect(a, &QAction::triggered, this, [this, i] { SetupVisibilityClick(i); });
  }
  QMenu* sort = FSetupMenu->addMenu(BrowserQ("Třídění"));
  sort->setObjectName("IndexMnu");
  sort->setEnabled(FDataSource->GetIndexCount() > 0);
  auto* group = new QActionGroup(sort);
  const std::string active = FDataSource->GetActiveIndex();
  for (const TWizardField& w : FWizards) {
    if (w.LinkIndex.empty()) continue;
    const int ix = FDataSource->IndexIndex(w.LinkIndex);
    if (ix < 0) continue;
    const TjivIndex index = FDataSource->GetIndex(ix);
    QAction* a = sort->addAction(BrowserQ(index.Caption.empty() ? index.Name : index.Caption));
    a->setCheckable(true);
    a->setActionGroup(group);
    a->setChecked(SameText(index.Name, active));
    QFont f = a->font();
    f.setItalic(!index.Unique);
    a->setFont(f);
    std::string fields;
    for (int k = 0; k < FDataSource->GetIndexFieldCount(ix); ++k) {
      const int fi = FDataSource->FieldIndex(FDataSource->GetIndexField(ix, k));
      const TjivField fd = fi >= 0 ? FDataSource->GetField(fi) : TjivField{};
      fields += (k ? ", " : "") + (fd.Caption.empty() ? FDataSource->GetIndexField(ix, k) : fd.Caption);
    }
    a->setToolTip(BrowserQ(fields));
    const std::string name = index.Name;
    connect(a, &QAction::triggered, this, [this, name] { SetupSetIndexClick(name); });
  }
  FSetupMenu->addSeparator();
  if (const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr) {
    for (TTemplateAccess access : {tacCommon, tacPrivate}) {
      TStringList names;
      store->ListNames(tmBrowserSetup, FBrowserName, access, names);
      for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names[i];
        QAction* a = FSetupMenu->addAction(BrowserQ(name));
        connect(a, &QAction::triggered, this, [this, access, name] { SetupApplyClick(access, name); });
      }
      FSetupMenu->addSeparator();
    }
  }
  if (!FSetup.Data.empty()) {
    QAction* a = FSetupMenu->addAction(BrowserQ("Výchozí nastavení"));
    a->setObjectName("SetupDefaultMnu");
    connect(a, &QAction::triggered, this, [this] { SetupDefaultClick(); });
  }
  QAction* e = FSetupMenu->addAction(
      BrowserQ(!FSetup.Name.empty() ? "Nové nastavení podle " + FSetup.Name + " ..." : std::string("Upravit nastavení ...")));
  e->setObjectName("SetupEditMnu");
  connect(e, &QAction::triggered, this, [this] { SetupEditClick(); });
}

void TBrowserDlg::ApplyFilter(const std::string& Name, const std::string& Jiv, const std::string& Description) {
  FFilterName = Name;
  FFilterJiv = Jiv;
  FFilterDescription = Description;
  FFilterAccess = tacPrivate;
  FFilterData.clear();
  if (!Jiv.empty()) {
    Ref<IXmlDocument> xml = MakeRef<TXmlDocument>("Filter");
    xml->DocumentElement()->WriteStr("Jiv", Jiv);
    xml->DocumentElement()->WriteStr("Description", Description);
    xml->SaveToXml(FFilterData);
  }
  if (!FDataSource) return;
  const TFilterPrecompiled pre = FilterPrecompile(Jiv);
  try {
    FDataSource->FilterRemove(BrowserFilterName);
  } catch (...) {
  }
  if (!pre.Ok) {
    FFilterResult = false;
  } else if (Trim(pre.Text).empty()) {
    FFilterResult = true;
    FGrid->RereadRecords();
  } else {
    FFilterResult = FGrid->FilterApply(BrowserFilterName, pre.Text);
  }
  if (!FFilterResult) {
    // A condition that cannot be used selects nothing: never the whole list.
    const std::string none = QuotedIdent(FDataSource->GetField(0).Name);
    if (!FGrid->FilterApply(BrowserFilterName, none + " IS NULL AND " + none + " IS NOT NULL")) FGrid->Deactivate();
  }
  if (isVisible())
    RestartRecordCounter();
  else
    UpdateCountStatus();
  UpdateSelectionStatus();
  UpdateFilterStatus();
  UpdateActions();
}

int TBrowserDlg::QuickFilterColumn() {
  if (!FDataSource) return -1;
  const std::string active = FDataSource->GetActiveIndex();
  int found = -1;
  for (int i = 0; i < static_cast<int>(FWizards.size()) && i < FDataSource->GetFieldCount(); ++i) {
    const TjivField f = FDataSource->GetField(i);
    if (!FWizards[i].LinkIndex.empty() && SameText(FWizards[i].LinkIndex, active) && f.Mode == fmData &&
        (f.DataType == jivUniString || f.DataType == jivAnsiString))
      found = i;
  }
  return found;
}

void TBrowserDlg::FilterTextClick() {
  const int col = QuickFilterColumn();
  if (col < 0) return;
  const TjivField f = FDataSource->GetField(col);
  const std::string label = f.Caption.empty() ? f.Name : f.Caption;
  std::string text;
  if (!AskText("Položka " + label, "Obsahuje text", text)) return;
  if (text.empty()) {
    ApplyFilter("", "", "");
    return;
  }
  // The typed text is data: a literal with its apostrophes doubled, the field a quoted name.
  ApplyFilter("", QuotedIdent(f.Name) + " like " + QuotedText("%" + text + "%") + " ignore case",
              label + " obsahuje " + text);
}

void TBrowserDlg::FilterClearClick() { ApplyFilter("", "", ""); }

void TBrowserDlg::BuildFilterMenu() {
  FFilterMenu->clear();
  const int col = QuickFilterColumn();
  if (col >= 0) {
    const TjivField f = FDataSource->GetField(col);
    const std::string label = f.Caption.empty() ? f.Name : f.Caption;
    QAction* a = FFilterMenu->addAction(BrowserQ("Filtrovat " + label));
    a->setToolTip(BrowserQ("Filtrovat obsah položky " + label));
    a->setShortcut(QKeySequence(Qt::Key_F2));
    connect(a, &QAction::triggered, this, [this] { FilterTextClick(); });
    FFilterMenu->addSeparator();
  }
  if (const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr) {
    // Common filters, then private ones; factory filters are not offered.
    for (TTemplateAccess access : {tacCommon, tacPrivate}) {
      TStringList names;
      store->ListNames(tmFilter, FBrowserName, access, names);
      for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names[i];
        QAction* a = FFilterMenu->addAction(BrowserQ(name));
        a->setData(static_cast<int>(access));
        connect(a, &QAction::triggered, this, [this, access, name] { FilterApplyTemplate(access, name); });
      }
      FFilterMenu->addSeparator();
    }
  }
  if (!FFilterJiv.empty()) {
    QAction* a = FFilterMenu->addAction(BrowserQ("Vypnout filtr " + FFilterName));
    a->setObjectName("FilterClear");
    connect(a, &QAction::triggered, this, [this] { FilterClearClick(); });
  }
  const std::string edit = !FFilterName.empty() ? "Vytvořit filtr podle " + FFilterName + " ..."
                           : !FFilterJiv.empty() ? std::string("Upravit filtr ...")
                                                 : std::string("Vytvořit nový filtr ...");
  QAction* e = FFilterMenu->addAction(BrowserQ(edit));
  e->setObjectName("FilterEdit");
  connect(e, &QAction::triggered, this, [this] { FilterEditClick(); });
}

bool TBrowserDlg::FilterApplyTemplate(int Access, const std::string& Name) {
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  std::string data;
  if (!store || !store->Read(tmFilter, FBrowserName, static_cast<TTemplateAccess>(Access), Name, data)) return false;
  TTemplateCfg cfg;
  cfg.Make(static_cast<TTemplateAccess>(Access), Name, data);
  ApplyFilterSetting(cfg);
  return true;
}

void TBrowserDlg::ApplyFilterSetting(const TTemplateCfg& Filter) {
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>();
  std::string jiv, description;
  if (xml->LoadFromXml(Filter.Data) && xml->DocumentElement()) {
    jiv = xml->DocumentElement()->ReadStr("Jiv", 0, "");
    description = xml->DocumentElement()->ReadStr("Description", 0, "");
  }
  ApplyFilter(Filter.Name, jiv, description);
  FFilterAccess = Filter.Access;
  FFilterData = Filter.Data;
}

bool TBrowserDlg::RunFilterWizard(TTemplateCfg& Filter) {
  TjivFields fields;
  for (int i = 0; i < FDataSource->GetFieldCount(); ++i) fields.push_back(FDataSource->GetField(i));
  return TFilterWizardDlg::Execute(FBrowserName, fields, FWizards, Filter);
}

void TBrowserDlg::FilterEditClick() {
  if (!FDataSource) return;
  TTemplateCfg cfg;
  cfg.Make(FFilterAccess, FFilterName, FFilterData);
  if (!RunFilterWizard(cfg)) return;
  QCoreApplication::processEvents();
  ApplyFilterSetting(cfg);
  // A filter whose template was deleted or renamed in the wizard stays on, but without its name.
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  if (store && !FFilterName.empty() && !store->Exists(tmFilter, FBrowserName, FFilterAccess, FFilterName)) {
    TTemplateCfg unnamed;
    unnamed.Make(tacPrivate, "", FFilterData);
    ApplyFilterSetting(unnamed);
  }
}

void TBrowserDlg::BuildListMenu() {
  FListMenu->clear();
  QAction* analyse = FListMenu->addAction(BrowserQ("Analýza položek ..."));
  analyse->setObjectName("AnalyseMnu");
  connect(analyse, &QAction::triggered, this, [this] { AnalyseMnuClick(); });
  FListMenu->addSeparator()->setObjectName("AnalyseSep1");
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  if (!store) return;
  for (TTemplateAccess access : {tacCommon, tacPrivate}) {
    TStringList names;
    store->ListNames(tmAnalyse, FBrowserName, access, names);
    for (int i = 0; i < names.Count(); ++i) {
      const std::string name = names[i];
      QAction* a = FListMenu->addAction(BrowserQ(name));
      a->setObjectName(BrowserQ(Format(access == tacCommon ? "AnalayseTemplatePublic%d" : "AnalayseTemplatePrivate%d", i)));
      connect(a, &QAction::triggered, this, [this, access, name] { AnalyseTemplateClick(access, name); });
    }
    FListMenu->addSeparator();
  }
}

bool TBrowserDlg::AnalyseTemplateClick(int Access, const std::string& Name) {
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  std::string data;
  if (!store || !store->Read(tmAnalyse, FBrowserName, static_cast<TTemplateAccess>(Access), Name, data)) {
    MessageError("Chyba při čtení záznamu šablony " + Name);
    return false;
  }
  if (!FDataSource) return false;
  ReportAnalyse(Name, data);
  return true;
}

void TBrowserDlg::ReportAnalyse(const std::string& Name, const std::string& Data) {
  Ref<IXmlDocument> recipe = MakeRef<TXmlDocument>();
  recipe->LoadFromXml(Data);
  THtmlReport report(FBrowserCaption);
  report.Add("<h1>" + XmlEncodeText(FBrowserCaption) + " - " + XmlEncodeText(Name.empty() ? "analýza" : Name) + "</h1>");
  if (!FFilterJiv.empty())
    report.Add("<h2>Filtr: " + XmlEncodeText(FFilterName.empty() ? FFilterDescription : FFilterName) + "</h2>");
  AddAnalyse(report, FDataSource, FWizards, recipe, FListNumbered);
  FGrid->RereadRecords();
  ShowReport(report);
}

bool TBrowserDlg::RunAnalyseWizard(TTemplateCfg& Analyse) {
  TjivFields fields;
  for (int i = 0; i < FDataSource->GetFieldCount(); ++i) fields.push_back(FDataSource->GetField(i));
  return TAnalyseWizardDlg::Execute(FBrowserName, fields, FWizards, Analyse);
}

void TBrowserDlg::AnalyseMnuClick() {
  if (!FDataSource) return;
  // A named common analysis may have been changed by someone else meanwhile: read it again.
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  if (store && !FAnalyse.Name.empty() && FAnalyse.Access == tacCommon) {
    std::string data;
    if (store->Read(tmAnalyse, FBrowserName, tacCommon, FAnalyse.Name, data)) FAnalyse.Data = data;
  }
  if (!RunAnalyseWizard(FAnalyse)) return;
  ReportAnalyse(FAnalyse.Name, FAnalyse.Data);
}

void TBrowserDlg::ShowReport(IHtmlReport& Report) { Report.Show(); }

// --- reports of the list ------------------------------------------------------------------------

namespace {
bool ReportsEnabled() {
  const Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(AppModuleFastReports) && ReportHost();
}
}  // namespace

TReportVariables TBrowserDlg::GetReportVariables(const Ref<IjivDataSource>& DataSource) {
  std::string filter = FFilterName.empty() ? FFilterDescription : FFilterName;
  const std::string fixed = GetFixedFilterText();
  if (!fixed.empty()) filter = Format("(%s) a (%s) ", filter, fixed);
  std::string order;
  if (DataSource) {
    const std::string active = DataSource->GetActiveIndex();
    const int i = active.empty() ? -1 : DataSource->IndexIndex(active);
    if (i >= 0) order = DataSource->GetIndex(i).Caption;
  }
  return {{"Seznam", "Filtr seznamu", filter},
          {"Seznam", "Název seznamu", FBrowserCaption},
          {"Seznam", "Třídění seznamu", order}};
}

TReportArgs TBrowserDlg::ReportArgs(const Ref<IjivDataSource>& DataSource, bool CurrentRecordOnly) {
  TReportArgs a;
  a.GroupName = FBrowserName;
  a.DataSource = DataSource;
  a.CurrentRecordOnly = CurrentRecordOnly;
  a.DataSources = GetReportDataSources();
  a.Variables = GetReportVariables(DataSource);
  a.Functions = GetReportFunctions();
  a.OnUserFunction = [this](const std::string& Name, const std::vector<std::string>& Args) {
    return ReportUserFunction(Name, Args);
  };
  a.OnExportAfter = [this](const std::string& Name, const Ref<IStream>& Data) { ReportExportAfterPrint(Name, Data); };
  a.ExportType = GetReportExportType();
  // The list's visible columns in their order, for templates that print the list as it is shown.
  if (FGrid && DataSource) {
    TcrTreeViewHeader& header = FGrid->Header();
    const int count = std::min(DataSource->GetFieldCount(), header.ColumnCount());
    std::vector<std::pair<int, TReportColumn>> columns;
    for (int i = 0; i < count; ++i) {
      const TcrTreeViewColumn* c = header.Column(i);
      if (!c->Visible()) continue;
      if (i < static_cast<int>(FWizards.size())) {
        const TWizardField& w = FWizards[static_cast<std::size_t>(i)];
        // The selection's ticks and the locks' marks are the list's own state on the screen, not
        // the records' values: a printed list leaves them out.
        if (w.Visible == wvNever || w.DataType == wtSelect || w.DataType == wtLock) continue;
      }
      TReportColumn rc;
      rc.Field = DataSource->GetField(i).Name;
      rc.Caption = c->Text();
      rc.Width = c->Width();
      rc.Alignment = static_cast<int>(c->Alignment());
      columns.emplace_back(c->Position(), rc);
    }
    std::stable_sort(columns.begin(), columns.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& c : columns) a.Columns.push_back(std::move(c.second));
  }
  return a;
}

bool TBrowserDlg::PositionOnFocused(const Ref<IjivDataSource>& DataSource) {
  TBytes bookmark;
  return DataSource && FGrid->GetSelectedBookmark(bookmark) && DataSource->SetToBookmark(bookmark);
}

void TBrowserDlg::BuildFastReportMenu() {
  FFastReportMenu->clear();
  if (!ReportsEnabled()) return;
  const Ref<IReportHost> host = ReportHost();
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  if (store) {
    host->RegisterFactoryTemplates(*store, FBrowserName);
    for (TTemplateAccess access : {tacFactory, tacCommon, tacPrivate}) {
      TStringList names;
      store->ListNames(tmFastReport, FBrowserName, access, names);
      for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names[i];
        QAction* a = FFastReportMenu->addAction(BrowserQ(name));
        // The access's picture of the shared image list (the factory level has none).
        if (TemplateAccesses[access].Image > 0 && AplikRes())
          a->setIcon(AplikRes()->Images.Icon(TemplateAccesses[access].Image));
        a->setData(static_cast<int>(access));
        a->setToolTip(BrowserQ(TemplateAccesses[access].Nominative));
        connect(a, &QAction::triggered, this, [this, access, name] { RunFastReport(access, name); });
      }
      FFastReportMenu->addSeparator();
    }
  }
  if (HasRight(BrowserReportEditRight)) {
    QAction* design = FFastReportMenu->addAction(BrowserQ("Editor tiskových sestav ..."));
    if (AplikRes()) design->setIcon(AplikRes()->Images.Icon(133));
    design->setObjectName("mniFastReportDesign");
    connect(design, &QAction::triggered, this, [this] { DesignFastReport(); });
  }
  FFastReportMenu->addSeparator();
  QAction* current = FFastReportMenu->addAction(BrowserQ("Pouze vybraný záznam"));
  current->setObjectName("mniCurrentRecord");
  current->setCheckable(true);
  current->setChecked(FCurrentRecord);
  connect(current, &QAction::triggered, this, [this](bool Checked) { CurrentRecordClick(Checked); });
  UpdateActions();
}

void TBrowserDlg::CurrentRecordClick(bool Checked) { FCurrentRecord = Checked; }

bool TBrowserDlg::RunFastReport(int Access, const std::string& Name) {
  if (!ReportsEnabled() || !FGrid->DataSource()) return false;
  FFastReport.Make(static_cast<TTemplateAccess>(Access), Name, "");
  const Ref<ITemplateMgr> store = TableMgrs() ? TableMgrs()->Template() : nullptr;
  std::string data;
  if (!store || !store->Read(tmFastReport, FBrowserName, FFastReport.Access, Name, data)) {
    MessageError("Chyba při čtení záznamu šablony " + Name);
    return false;
  }
  FFastReport.Data = data;
  const Ref<IjivDataSource> source = FGrid->DataSource();
  if (!BeforeReport(source)) return false;
  bool shown = false;
  try {
    PositionOnFocused(source);
    TReportArgs args = ReportArgs(source, FCurrentRecord);
    shown = ReportHost()->Preview(args, FFastReport);
  } catch (...) {
    AfterReport(source);
    throw;
  }
  AfterReport(source);
  return shown;
}

void TBrowserDlg::DesignFastReport() {
  if (!ReportsEnabled() || !FGrid->DataSource()) return;
  const Ref<IjivDataSource> source = FGrid->DataSource();
  if (!BeforeReport(source)) return;
  try {
    PositionOnFocused(source);
    FFastReport.Null();
    TReportArgs args = ReportArgs(source, FCurrentRecord);
    // The designer ends asking for the report of what it holds.
    if (ReportHost()->Design(args, FFastReport)) ReportHost()->Preview(args, FFastReport);
  } catch (...) {
    AfterReport(source);
    throw;
  }
  AfterReport(source);
}

void TBrowserDlg::InternalReport(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                                 const std::string& BrowserName, const std::string& BrowserCaption,
                                 const TTemplateCfg& Template) {
  FBrowserName = BrowserName;
  FBrowserCaption = BrowserCaption;
  FFilterDescription = "Výběr";
  if (!ReportHost() || !BeforeReport(DataSource)) return;
  TTemplateCfg t = Template;
  try {
    TReportArgs args = ReportArgs(nullptr, false);
    args.DataSource = DataSource;
    args.Variables = GetReportVariables(DataSource);
    ReportHost()->Preview(args, t);
  } catch (...) {
    AfterReport(DataSource);
    throw;
  }
  AfterReport(DataSource);
}

bool TBrowserDlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FGrid && Event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(Event);
    if (k->key() == Qt::Key_F2 && !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
      FilterTextClick();
      return true;
    }
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && FSelectMode) {
      OkBtnClick();
      return true;
    }
  }
  return TxForm::eventFilter(Watched, Event);
}

void TBrowserDlg::OkBtnClick() {
  if (!FSelectMode || !FDataSource || !FGrid->IsSelected()) return;
  FDataSource->RecordNull(FRec.data());
  if (FGrid->GetSelected(FRec.data()) && AcceptSelected()) SetModalResult(mrOk);
}

bool TBrowserDlg::HasRight(const std::string& KeyPath) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

void TBrowserDlg::ExportClick() {
  const bool csv = HasRight(BrowserCsvRight), dbf = HasRight(BrowserDbfRight);
  if (!csv && !dbf) return;
  const std::string filter = csv && dbf ? "Hodnoty oddělené čárkami (*.csv)|*.csv|dBase (*.dbf)|*.dbf|Všechny soubory (*.*)|*.*"
                             : csv     ? "Hodnoty oddělené čárkami (*.csv)|*.csv|Všechny soubory (*.*)|*.*"
                                       : "dBase (*.dbf)|*.dbf|Všechny soubory (*.*)|*.*";
  std::string file;
  if (!AskExportFile(filter, file) || file.empty()) return;
  const std::size_t dot = file.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : LowerCase(file.substr(dot));
  // The right of the kind written decides, whatever the dialog offered.
  if (ext == ".csv") {
    if (!csv) {
      MessageWarning("Nemáte právo exportovat seznam do formátu CSV!");
      return;
    }
    ExportBrowserToCsv(file, FGrid, FCodeSetByItems);
  } else if (ext == ".dbf") {
    if (!dbf) {
      MessageWarning("Nemáte právo exportovat seznam do formátu dBase!");
      return;
    }
    ExportBrowserToDbf(file, FGrid, FCodeSetByItems);
  } else {
    MessageWarning(Format("Nepodporovaný typ souboru (%s)!", ext));
  }
}

bool TBrowserDlg::AskText(const std::string& Title, const std::string& Prompt, std::string& Value) {
  bool ok = false;
  const QString v = InputText(this, BrowserQ(Title), BrowserQ(Prompt), QLineEdit::Normal, BrowserQ(Value), &ok);
  if (ok) Value = v.toStdString();
  return ok;
}

bool TBrowserDlg::AskExportFile(const std::string& Filter, std::string& FileName) {
  QString qt = BrowserQ(Filter);
  // "caption|pattern|..." pairs become Qt's "caption (pattern);;..." (the caption already names them).
  QStringList parts = qt.split('|'), names;
  for (int i = 0; i + 1 < parts.size(); i += 2) names << parts[i];
  QString chosen;
  const QString f =
      QFileDialog::getSaveFileName(this, BrowserQ("Exportovat sestavu"), BrowserQ(FileName), names.join(";;"), &chosen);
  if (f.isEmpty()) return false;
  const int at = static_cast<int>(names.indexOf(chosen));
  const std::string pattern = at >= 0 ? parts[2 * at + 1].toStdString() : std::string();
  FileName = WithFilterExtension(f.toStdString(), pattern, ".csv");
  return true;
}

std::string TBrowserDlg::WithFilterExtension(const std::string& FileName, const std::string& Pattern,
                                             const std::string& DefaultExt) {
  const std::size_t slash = FileName.rfind('/');
  const std::string base = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  if (base.empty() || base.find('.') != std::string::npos) return FileName;
  // The chosen filter's first pattern names the kind ("*.csv"); "All files" names none.
  const std::string first = Pattern.substr(0, Pattern.find(';'));
  const std::size_t dot = first.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : first.substr(dot);
  return FileName + (ext.size() > 1 && ext.find_first_of("*?") == std::string::npos ? ext : DefaultExt);
}

void TBrowserDlg::UpdateCountStatus() {
  // With a counter running, its texts fill the panel; without one the count is asked here.
  if (FRecordCounterId > 0) {
    CounterTimerTimer();
    return;
  }
  FPanels[0]->setText(FDataSource && FFilterResult ? BrowserQ(Format(" Počet záznamů: %d", FDataSource->GetRecordCount()))
                      : FDataSource ? BrowserQ(" Počet záznamů: 0")
                                    : QString());
}

void TBrowserDlg::UpdateSelectionStatus() { FPanels[1]->clear(); }

void TBrowserDlg::UpdateSetupStatus() { FPanels[2]->clear(); }

void TBrowserDlg::UpdateFilterStatus() {
  // Every search comes here: a style sheet set again, even the same one, polishes the panel anew
  // and a text set again lays it out anew, so only a change is passed on.
  const auto show = [this](const char* Style, const std::string& Text) {
    const QString style = QString::fromLatin1(Style), text = BrowserQ(Text);
    if (FPanels[3]->styleSheet() != style) FPanels[3]->setStyleSheet(style);
    if (FPanels[3]->text() != text) FPanels[3]->setText(text);
  };
  if (FFilterJiv.empty()) {
    if (!FPanels[3]->text().isEmpty()) FPanels[3]->clear();
  } else if (FFilterResult) {
    show("color: blue", " Filtr: " + FFilterName + " (" + FFilterDescription + ")  ");
  } else {
    show("color: red", " Chyba ve fitru: " + FFilterName + " (" + FFilterDescription + ")  ");
  }
}

void TBrowserDlg::UpdateActions() {
  const bool focused = FGrid->IsSelected();
  FOkBtn->setEnabled(focused);
  const bool right = HasRight(BrowserCsvRight) || HasRight(BrowserDbfRight);
  FExportAction->setVisible(right);
  FExportAction->setEnabled(right && focused);
  FFastReportAction->setVisible(ReportsEnabled());
  FFastReportAction->setEnabled(focused);
}

void TBrowserDlg::SetStatusPanel(int Panel, const std::string& Text) {
  if (Panel >= 0 && Panel < 4) FPanels[Panel]->setText(BrowserQ(Text));
}

std::string TBrowserDlg::StatusText(int Panel) const {
  return Panel >= 0 && Panel < 4 ? FPanels[Panel]->text().toStdString() : std::string();
}

}  // namespace korvi
