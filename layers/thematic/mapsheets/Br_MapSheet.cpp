#include "layers/thematic/mapsheets/Br_MapSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "layers/thematic/mapsheets/Dlg_MSHHelp.h"
#include "mapview/I_MapViewMgrs.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

constexpr const char* BrowserName = "MSH";

// A buffer of one record of the list; its texts go back with it.
struct TMshListBuf {
  explicit TMshListBuf(const Ref<IjivDataSource>& S) : Source(S), Data(static_cast<std::size_t>(S->GetRecordSize()), 0) {}
  ~TMshListBuf() { Source->RecordNull(Data.data()); }
  Ref<IjivDataSource> Source;
  std::vector<std::uint8_t> Data;
};

long Km(double Metres) { return std::lround(Metres / 1000.0); }

}  // namespace

TMapSheetBrw::TMapSheetBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("MapSheetBrw");
  auto* panel = new QWidget(this);
  panel->setObjectName("NumberPnl");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(QString::fromUtf8("Číslo listu"), panel);
  FNumberEdi = new QLineEdit(panel);
  FNumberEdi->setObjectName("NumberEdi");
  FNumberEdi->setToolTip(QString::fromUtf8("Číslo mapového listu mapř: 7-3/2244"));
  // A required field has the program's mark of one.
  FNumberEdi->setProperty("Required", true);
  label->setBuddy(FNumberEdi);
  FLocalEdi = new QCheckBox(QString::fromUtf8("Jen místní setice"), panel);
  FLocalEdi->setObjectName("LocalEdi");
  FLocalEdi->setChecked(true);
  auto* help = new QToolButton(panel);
  help->setObjectName("HelpBtn");
  help->setToolTip(QString::fromUtf8("Nápověda kladu mapových listů "));
  if (AplikRes()) help->setIcon(AplikRes()->Images.Icon(40));
  if (help->icon().isNull()) help->setText("?");
  row->addWidget(label);
  row->addWidget(FNumberEdi, 1);
  row->addWidget(FLocalEdi);
  row->addWidget(help);
  if (auto* box = qobject_cast<QVBoxLayout*>(layout())) box->insertWidget(1, panel);
  connect(FLocalEdi, &QCheckBox::clicked, this, [this] { LocalClick(); });
  connect(help, &QToolButton::clicked, this, [] { TMSHHelpDlg::Execute(); });
}

TWizardFields TMapSheetBrw::Wizards() {
  TWizardFields w(3);
  w[0].Name = "Name";
  w[0].Width = 200;
  w[0].LinkIndex = "Name";
  w[0].DefaultIndex = true;
  w[0].Find = wfContainText;
  w[1].Name = "Y";
  w[1].Visible = wvHide;
  w[1].Width = 50;
  w[1].LinkIndex = "Coord";
  w[2].Name = "X";
  w[2].Visible = wvHide;
  w[2].Width = 50;
  return w;
}

std::string TMapSheetBrw::LocalFilter(const TMapRectF& R) {
  // A base sheet reaches 20 km along X and 25 km along Y from its origin: one whose origin lies
  // that far before the area still covers part of it.
  const long a = Km(R.P1.X - MapSheetBaseSizeX), b = Km(R.P2.X), c = Km(R.P1.Y - MapSheetBaseSizeY), d = Km(R.P2.Y);
  return "(X>=" + std::to_string(a) + ")AND(X<=" + std::to_string(b) + ")AND(Y>=" + std::to_string(c) +
         ")AND(Y<=" + std::to_string(d) + ")";
}

bool TMapSheetBrw::FindSheet(const std::string& BaseName, const std::string& WantedName, TMapSheetRec& Rec) {
  for (int s = ss50000; s <= ss250; ++s) {
    const auto scale = static_cast<TMapSheetScale>(s);
    const int n = MapSheetScaleInfo(scale).N;
    for (std::int32_t i = 0; i < n * n; ++i)
      if (AnsiCompareText(MapSheetName(BaseName, scale, i), WantedName) == 0) {
        Rec = TMapSheetRec{scale, BaseName, i};
        return true;
      }
  }
  return false;
}

bool TMapSheetBrw::Select(const std::string& DatabaseName, TMapSheetRec& Rec) {
  TJivError error;
  Ref<IMSHFile> file = TMSHFile::Open(DatabaseName, error);
  if (!file) {
    MessageWarning("Soubor kladu mapových listů nenalezen!");
    return false;
  }
  TMapSheetBrw dlg(MainForm());
  const bool chosen = dlg.RunSelect(file, Rec);
  file->Close();
  return chosen;
}

bool TMapSheetBrw::RunSelect(const Ref<IMSHFile>& File, TMapSheetRec& Rec) {
  const Ref<IjivDataSource> list = File->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Name");
  TMshListBuf chosen(list);
  if (!InternalSelect(list, Wizards(), BrowserName, "", "Mapové listy", chosen.Data.data())) return false;
  Rec = FResult;
  return true;
}

void TMapSheetBrw::AfterShow() {
  TBrowserDlg::AfterShow();
  LocalClick();
}

void TMapSheetBrw::LocalClick() {
  if (!FDataSource) return;
  if (FLocalEdi->isChecked()) {
    Grid()->FilterApply("Local", LocalFilter(WorkingRect()));
  } else {
    try {
      FDataSource->FilterRemove("Local");
    } catch (...) {
    }
    Grid()->RereadRecords();
  }
  UpdateActions();
  RestartRecordCounter();
}

bool TMapSheetBrw::AcceptSelected() {
  const std::string base = Trim(FDataSource->GetTrueValue(FRec.data(), "Name").AsString());
  const std::string number = Trim(FNumberEdi->text().toStdString());
  if (number.empty() && !AskWholeBaseSheet()) {
    FNumberEdi->setFocus();
    return false;
  }
  const std::string wanted = Trim(base + " " + number);
  if (FindSheet(base, wanted, FResult)) return true;
  Info("Mapový list " + wanted + " není správně zadán!");
  return false;
}

void TMapSheetBrw::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::LoadConfiguration(Cfg, Section);
  FLocalEdi->setChecked(Cfg.ReadBool(Section, "LocalEdi", true));
  FNumberEdi->setText(QString::fromStdString(Cfg.ReadString(Section, "NumberEdi", "")));
}

void TMapSheetBrw::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::SaveConfiguration(Cfg, Section);
  Cfg.WriteBool(Section, "LocalEdi", FLocalEdi->isChecked());
  Cfg.WriteString(Section, "NumberEdi", FNumberEdi->text().toStdString());
}

TMapRectF TMapSheetBrw::WorkingRect() {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewAsc> asc = mgrs ? mgrs->ViewAsc() : nullptr;
  return asc ? asc->WorkingRect() : TMapRectF{};
}

bool TMapSheetBrw::AskWholeBaseSheet() {
  return MapMsgConfirm("Vyhledání mapových listů\\Vyhledání setice",
                       "Není zadáno číslo mapového listu. <br>Vyhledat celou setici?", false);
}

void TMapSheetBrw::Info(const std::string& Text) { MessageInfo(Text); }

}  // namespace korvi
