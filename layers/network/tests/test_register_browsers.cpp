// The register's browsers over the engine with the register's layer: the check boxes and the bulk
// commands edit the user's selection, the view of only the selected records, the commands' states
// by filter, layers and open browsers, the crossing editor and the crossings of one street.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QScrollBar>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "layers/network/Br_Crossing.h"
#include "layers/network/Br_CrossingStreet.h"
#include "layers/network/Br_Street.h"
#include "layers/network/Br_StreetLap.h"
#include "layers/network/S_LayerStnRegister.h"
#include "layers/network/Dlg_StnSelect.h"
#include "dbaccess/R_JivCsv.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "layers/network/tests/StnTestKit.h"
#include "base/T_CfgStorage.h"
#include "ui/I_MapInterface.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi::stntest {
namespace {

class TAreaChoice : public TAreaLayerDouble, public virtual ILayerAreaSelect {
public:
  bool Select(std::int32_t& Number) override {
    Number = Chosen;
    return Chosen != 0;
  }
  std::int32_t Chosen = 0;
};

// The register with record dialogs of laps, which it only counts.
class TEditorsLayer : public TLayerStnRegister {
public:
  bool HasStreetEditors() override { return Editors; }
  void EditStreetLap(const TStreetLap& Lap, bool Edit) override { Opened.push_back({Lap.ToString(), Edit}); }
  bool Editors = false;
  std::vector<std::pair<std::string, bool>> Opened;
};

class RegisterBrowsers : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    Editors = MakeRef<TEditorsLayer>();
    Layer = Editors;
    Layer->SetDatabaseName("DATA");
    Reg->LayerMgr->Layers[ltStn] = Layer;
    const struct {
      std::int32_t Street, C1, C2, District;
    } laps[] = {{1, 10, 11, 1}, {1, 11, 12, 1}, {2, 10, 12, 2}, {2, 12, 13, 2}, {3, 13, 14, 3}};
    for (const auto& l : laps) {
      TStreetLapRec r;
      r.Idt = TGrfIdt::Make(2, 10, 0, l.C1 * 100 + l.C2);
      r.StreetNumber = l.Street;
      r.StreetLap = {l.C1, l.C2};
      r.District = l.District;
      ASSERT_TRUE(Layer->StreetLapFile(false)->AddStreetlap(r, false));
    }
    const struct {
      std::int32_t Number, Main, Second;
      const char* Name;
    } crossings[] = {{10, 1, 2, "U kašny"}, {11, 1, 0, ""}, {12, 2, 1, ""}, {13, 3, 2, "Na rohu"}, {14, 3, 0, ""}};
    for (const auto& c : crossings) {
      TCrossingRec r;
      r.Idt = TGrfIdt::Make(1, 11, 0, c.Number);
      r.CrossingNumber = c.Number;
      r.Name = c.Name;
      r.MainStreetNumber = c.Main;
      r.SecondStreetNumber = c.Second;
      ASSERT_TRUE(Layer->CrossingFile(false)->AddCrossing(r, false));
    }
    for (const auto& [n, name] : std::initializer_list<std::pair<int, const char*>>{{1, "Hlavní"}, {2, "Polní"}, {3, "Lesní"}}) {
      TStreetRec r;
      r.StreetNumber = n;
      r.Name = name;
      ASSERT_TRUE(Layer->StreetFile(false)->AddStreet(r, false));
    }
  }
  void TearDown() override {
    Lap.reset();
    Layer->Close();
    Layer = nullptr;
    StnFixture::TearDown();
  }
  void OpenLaps() {
    Lap = std::make_unique<TStreetLapDlg>();
    ASSERT_TRUE(Lap->Prepare());
    Lap->Show(Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns, "Streetlap", "", "Seznam úseků");
    ASSERT_GE(Lap->SelectColumn(), 0);
  }
  std::set<std::string> SelectedLaps() {
    std::set<std::string> keys;
    const Ref<IStreetLapFile> sel = Layer->SelectStreetLapFile(false);
    for (const TStreetLap& k : std::initializer_list<TStreetLap>{{10, 11}, {11, 12}, {10, 12}, {12, 13}, {13, 14}}) {
      TStreetLapRec r;
      if (sel->ReadStreetlap(k, r)) keys.insert(k.ToString());
    }
    return keys;
  }
  std::vector<PVirtualNode> Nodes() {
    std::vector<PVirtualNode> r;
    for (PVirtualNode n = Lap->Grid()->GetFirst(); n; n = Lap->Grid()->GetNext(n)) r.push_back(n);
    return r;
  }
  std::string Key(PVirtualNode Node) {
    std::vector<std::uint8_t> rec(std::size_t(Lap->Grid()->DataSource()->GetRecordSize()));
    if (!Lap->Grid()->GetRecord(Node, rec.data())) return "?";
    const Ref<IjivDataSource> ds = Lap->Grid()->DataSource();
    return TStreetLap{StnFieldInt(ds, rec.data(), "Crossing1"), StnFieldInt(ds, rec.data(), "Crossing2")}.ToString();
  }
  std::string Lk(int A, int B) { return TStreetLap{A, B}.ToString(); }

  Ref<TLayerStnRegister> Layer;
  Ref<TEditorsLayer> Editors;
  std::unique_ptr<TStreetLapDlg> Lap;
};

class TLapList : public TStreetLapDlg {
public:
  using TStreetLapDlg::UpdateActions;
};

TEST_F(RegisterBrowsers, TheLapListOpensTheFocusedLapsRecordWhereTheLayerHasItsDialog) {
  Lap = std::make_unique<TLapList>();
  ASSERT_TRUE(Lap->Prepare());
  Lap->Show(Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns, "Streetlap", "", "Seznam úseků");
  auto* list = static_cast<TLapList*>(Lap.get());
  EXPECT_FALSE(Lap->ShowBtn()->isVisible() || Lap->EditBtn()->isVisible()) << "the register alone has no lap dialog";
  Editors->Editors = true;
  Lap->Grid()->SetFocusedNode(nullptr);
  list->UpdateActions();
  EXPECT_FALSE(Lap->ShowBtn()->isEnabled()) << "no focused row";
  const std::vector<PVirtualNode> nodes = Nodes();
  ASSERT_GE(nodes.size(), 2u);
  Lap->Grid()->SetFocusedNode(nodes[1]);
  Lap->Grid()->SetSelected(nodes[1], true);
  list->UpdateActions();
  ASSERT_TRUE(Lap->ShowBtn()->isEnabled());
  ASSERT_TRUE(Lap->EditBtn()->isEnabled());
  const std::string key = Key(nodes[1]);
  Lap->ShowBtn()->trigger();
  // (The edit refreshes the list: its nodes are gone after it.)
  Lap->EditBtn()->trigger();
  EXPECT_EQ(Editors->Opened, (std::vector<std::pair<std::string, bool>>{{key, false}, {key, true}}));
  // Without module 28 the record is only shown.
  Asc->DisabledModules[28] = true;
  list->UpdateActions();
  EXPECT_FALSE(Lap->EditBtn()->isVisible());
  EXPECT_TRUE(Lap->ShowBtn()->isVisible());
  Asc->DisabledModules.clear();
}

// The visible columns from the left, as the program shows them, and the leftmost column in view.
std::vector<std::string> ShownColumns(TjivBrowser* Grid) {
  std::vector<std::pair<int, std::string>> shown;
  for (int i = 0; i < Grid->Header().ColumnCount(); ++i) {
    const TcrTreeViewColumn* c = Grid->Header().Column(i);
    if (c->Visible()) shown.emplace_back(c->Position(), c->Name());
  }
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> names;
  for (const auto& s : shown) names.push_back(s.second);
  names.resize(std::min<std::size_t>(names.size(), 3));
  return names;
}

// With a configuration store the browser applies its column setup and its sort index when it
// shows; a window narrower than its first columns must still open at the list's left edge, not
// scrolled sideways to the sort column (the lap list's check box and documents columns were out
// of view once the window had grown).
TEST_F(RegisterBrowsers, ListsOpenAtTheirLeftEdgeWithTheirPositionedColumnsFirst) {
  Reg->SetCfg(MakeRef<TCfgMgr>(Ref<IMapCfgStorage>(MakeRef<TMemCfgStorage>())));
  TStreetLapDlg laps;
  ASSERT_TRUE(laps.Prepare());
  TCrossingDlg crossings;
  ASSERT_TRUE(crossings.Prepare());
  const struct {
    const char* What;
    TStnBrowser* Dlg;
    Ref<IjivDataSource> Source;
    const TWizardFields& Columns;
    std::vector<std::string> First;
  } lists[] = {
      {"Streetlap", &laps, Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns,
       {"Select", "Documents", "StreetNumber"}},
      {"Crossing", &crossings, Layer->CrossingFile(false)->FetchDataSource(), CrossingColumns,
       {"Select", "Documents", "CrossingNumber"}},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.What);
    l.Dlg->resize(200, 200);
    l.Dlg->Show(l.Source, l.Columns, l.What, "", l.What);
    l.Dlg->resize(1200, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownColumns(l.Dlg->Grid()), l.First);
    EXPECT_EQ(l.Dlg->Grid()->horizontalScrollBar()->value(), 0);
    l.Dlg->Hide();
  }
  Reg->SetCfg(nullptr);
}

// The lap list names each lap by its own street and tails, in the export's lines as in the cells,
// and a street or crossing renamed shows in the next export and in the cells read again: the
// names a line looks up once are kept for that line alone (lines in one batch buffer share its
// places, laps next to each other share a crossing).
TEST_F(RegisterBrowsers, TheLapListNamesEachLapByItsOwnStreetAndTailsAndFollowsRenames) {
  OpenLaps();
  const std::string file = (std::filesystem::temp_directory_path() / ("korvi-laps-" + std::to_string(getpid()) + ".csv")).string();
  // Per lap "c1-c2": the street, both tails and the lap's name, as the export wrote them.
  const auto exported = [&] {
    ExportBrowserToCsv(file, Lap->Grid(), false);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::string>> lines;
    std::stringstream text(Cp1250ToUtf8(bytes));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> values;
      std::stringstream parts(line);
      for (std::string v; std::getline(parts, v, ';');) values.push_back(v);
      if (!line.empty() && line.back() == ';') values.emplace_back();
      lines.push_back(values);
    }
    std::map<std::string, std::vector<std::string>> laps;
    if (lines.empty()) return laps;
    const auto column = [&](const char* Caption) {
      const auto at = std::find(lines[0].begin(), lines[0].end(), Caption);
      return at == lines[0].end() ? std::size_t(0) : std::size_t(at - lines[0].begin());
    };
    const std::size_t c1 = column("Křižovatka I"), c2 = column("Křižovatka II");
    const std::size_t shown[] = {column("Ulice"), column("Zakončení I"), column("Zakončení II"), column("Název úseku")};
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string>& l = lines[i];
      l.resize(lines[0].size());
      for (std::size_t c : shown) laps[l[c1] + "-" + l[c2]].push_back(l[c]);
    }
    return laps;
  };
  using TNames = std::vector<std::string>;
  std::map<std::string, TNames> want = {
      {"10-11", {"Hlavní", "U kašny", "", "Hlavní (U kašny - )"}},
      {"11-12", {"Hlavní", "", "Polní", "Hlavní ( - Polní)"}},
      {"10-12", {"Polní", "U kašny", "Hlavní", "Polní (U kašny - Hlavní)"}},
      {"12-13", {"Polní", "Hlavní", "Na rohu", "Polní (Hlavní - Na rohu)"}},
      {"13-14", {"Lesní", "Na rohu", "", "Lesní (Na rohu - )"}},
  };
  EXPECT_EQ(exported(), want);

  TStreetRec street;
  ASSERT_TRUE(Layer->StreetFile(false)->ReadStreet(1, street));
  street.Name = "Hlavní třída";
  ASSERT_TRUE(Layer->StreetFile(false)->WriteStreet(street, false));
  TCrossingRec crossing;
  ASSERT_TRUE(Layer->CrossingFile(false)->ReadCrossing(13, crossing));
  crossing.Name = "Na nároží";
  ASSERT_TRUE(Layer->CrossingFile(false)->WriteCrossing(crossing, false));
  want = {
      {"10-11", {"Hlavní třída", "U kašny", "", "Hlavní třída (U kašny - )"}},
      {"11-12", {"Hlavní třída", "", "Polní", "Hlavní třída ( - Polní)"}},
      {"10-12", {"Polní", "U kašny", "Hlavní třída", "Polní (U kašny - Hlavní třída)"}},
      {"12-13", {"Polní", "Hlavní třída", "Na nároží", "Polní (Hlavní třída - Na nároží)"}},
      {"13-14", {"Lesní", "Na nároží", "", "Lesní (Na nároží - )"}},
  };

  // The cells, asked one by one outside an export, read the names anew, the lap the export wrote
  // last first.
  Lap->Grid()->RefreshRecords();
  const Ref<IjivDataSource> source = Lap->Grid()->DataSource();
  const int names[] = {source->FieldIndex("StreetNumber"), source->FieldIndex("Tail1"), source->FieldIndex("Tail2"),
                       source->FieldIndex("StreetLapName")};
  // A blank cell shows a space; each lap's cells are one of the wanted lines, every one of them.
  std::set<TNames> seen;
  std::vector<PVirtualNode> nodes = Nodes();
  std::reverse(nodes.begin(), nodes.end());
  for (PVirtualNode n : nodes) {
    TNames cells;
    for (int c : names) cells.push_back(Trim(Lap->Grid()->Text(n, c)));
    seen.insert(cells);
  }
  std::set<TNames> wanted;
  for (const auto& [key, v] : want) wanted.insert(v);
  EXPECT_EQ(seen, wanted);
  EXPECT_EQ(exported(), want);
  std::filesystem::remove(file);
}

// The documents' picture marks the rows that have documents: a lap without any shows its "0"
// alone (image 0 is a picture of its own, not the absence of one).
TEST_F(RegisterBrowsers, ALapWithoutDocumentsShowsNoDocumentsPicture) {
  OpenLaps();
  int documents = -1;
  for (int i = 0; i < int(StreetLapColumns.size()); ++i)
    if (StreetLapColumns[std::size_t(i)].Name == "Documents") documents = i;
  ASSERT_GE(documents, 0);
  const std::vector<PVirtualNode> nodes = Nodes();
  ASSERT_FALSE(nodes.empty());
  for (PVirtualNode n : nodes) {
    EXPECT_EQ(Lap->Grid()->Text(n, documents), "0");
    EXPECT_EQ(Lap->Grid()->GetNodeImageIndex(n, documents, ikNormal), -1);
  }
}

TEST_F(RegisterBrowsers, CheckBoxesAndBulkCommandsEditTheUsersSelection) {
  TStnBrowserCount open;
  OpenLaps();
  // The user's box on two rows: the selection holds those laps, the status counts them.
  std::vector<PVirtualNode> nodes = Nodes();
  ASSERT_EQ(nodes.size(), 5u);
  const std::string first = Key(nodes[0]), last = Key(nodes[4]);
  Lap->Grid()->SetCheckState(nodes[0], csCheckedNormal);
  Lap->Grid()->SetCheckState(nodes[4], csCheckedNormal);
  EXPECT_EQ(SelectedLaps(), (std::set<std::string>{first, last}));
  EXPECT_EQ(Lap->StatusText(1), " Vybrané: 2  ");
  Lap->Grid()->SetCheckState(nodes[4], csUncheckedNormal);
  EXPECT_EQ(SelectedLaps(), (std::set<std::string>{first}));

  // "Vybrat vše" under a filter selects the filtered laps and keeps the one outside it.
  Lap->Grid()->SetCheckState(nodes[4], csCheckedNormal);
  Lap->ApplyFilter("", "District=1", "");
  EXPECT_FALSE(Lap->SelectStreetMnu()->isEnabled()) << "no bulk statement by streets under a filter";
  Lap->SelectAllClick();
  std::set<std::string> want{Lk(10, 11), Lk(11, 12), last};
  EXPECT_EQ(SelectedLaps(), want);
  EXPECT_EQ(Lap->StatusText(1), " Vybrané: 2/" + std::to_string(want.size()) + "  ");
  // "Vyprázdnit výběr" under the filter leaves the one outside it.
  Lap->DeselectAllClick();
  EXPECT_EQ(SelectedLaps(), (std::set<std::string>{last}));
  // Inverted without a filter: every other lap.
  Lap->ApplyFilter("", "", "");
  Lap->InvertAllClick();
  // Its last records are committed with it, not left in an open transaction.
  const Ref<IjivDataSource> selection = Layer->SelectStreetLapFile(false)->FetchDataSource();
  ASSERT_TRUE(selection && selection->GetDatabase());
  EXPECT_FALSE(selection->GetDatabase()->TransactionInProgress());
  std::set<std::string> others{Lk(10, 11), Lk(11, 12), Lk(10, 12), Lk(12, 13), Lk(13, 14)};
  others.erase(last);
  EXPECT_EQ(SelectedLaps(), others);
  // The boxes follow the selection.
  for (PVirtualNode n : Nodes()) EXPECT_EQ(IsChecked(n->CheckState), Key(n) != last) << Key(n);
}

TEST_F(RegisterBrowsers, OnlySelectedViewEndsWithItsLastRecord) {
  TStnBrowserCount open;
  OpenLaps();
  EXPECT_FALSE(Lap->SelectBtn()->isEnabled()) << "nothing selected yet";
  std::vector<PVirtualNode> nodes = Nodes();
  Lap->Grid()->SetCheckState(nodes[1], csCheckedNormal);
  Lap->Grid()->SetCheckState(nodes[3], csCheckedNormal);
  ASSERT_TRUE(Lap->SelectBtn()->isEnabled());
  Lap->SelectBtnClick();
  ASSERT_TRUE(Lap->OnlySelected());
  EXPECT_TRUE(Lap->SelectBtn()->isChecked());
  EXPECT_FALSE(Lap->SelectAllMnu()->isEnabled());
  EXPECT_EQ(Nodes().size(), 2u);
  EXPECT_EQ(Lap->StatusText(0), "") << "no record counter on the selection";
  for (PVirtualNode n : Nodes()) EXPECT_TRUE(IsChecked(n->CheckState));
  // Unchecked one by one: the last one returns the whole table.
  Lap->Grid()->SetCheckState(Nodes()[0], csUncheckedNormal);
  EXPECT_TRUE(Lap->OnlySelected());
  EXPECT_EQ(Nodes().size(), 1u);
  Lap->Grid()->SetCheckState(Nodes()[0], csUncheckedNormal);
  EXPECT_FALSE(Lap->OnlySelected());
  EXPECT_FALSE(Lap->SelectBtn()->isChecked());
  EXPECT_EQ(Nodes().size(), 5u);
  EXPECT_TRUE(SelectedLaps().empty());
}

TEST_F(RegisterBrowsers, AreaAndChainCommandsNeedTheirLayerOneBrowserAndNoFilter) {
  {
    TStnBrowserCount open;
    OpenLaps();
    EXPECT_FALSE(Lap->SelectDistrictMnu()->isEnabled()) << "no district layer";
    EXPECT_TRUE(Lap->SelectStreetMnu()->isEnabled());
    EXPECT_TRUE(Lap->SelectCrossingMnu()->isEnabled());
    const Ref<TAreaChoice> districts = MakeRef<TAreaChoice>();
    Reg->LayerMgr->Layers[ltDst] = districts;
    Lap->ApplyFilter("", "", "");
    EXPECT_TRUE(Lap->SelectDistrictMnu()->isEnabled());
    EXPECT_FALSE(Lap->SelectCadasterMnu()->isEnabled());
    districts->Chosen = 2;
    Lap->SelectAreaClick(true);
    EXPECT_EQ(SelectedLaps(), (std::set<std::string>{Lk(10, 12), Lk(12, 13)}));
    districts->Chosen = 0;  // a cancelled choice changes nothing
    Lap->SelectAreaClick(true);
    EXPECT_EQ(SelectedLaps().size(), 2u);
    Lap->ApplyFilter("", "StreetNumber=1", "");
    EXPECT_FALSE(Lap->SelectDistrictMnu()->isEnabled());
    Lap.reset();
  }
  // A browser opened from another one offers no further street-network browser.
  TStnBrowserCount first, second;
  OpenLaps();
  EXPECT_FALSE(Lap->SelectStreetMnu()->isEnabled());
  EXPECT_FALSE(Lap->SelectCrossingMnu()->isEnabled());
}

TEST_F(RegisterBrowsers, CrossingEditorTakesItsTextsOnlyWhenEditedAndConfirmed) {
  TCrossingRec rec;
  ASSERT_TRUE(Layer->CrossingFile(false)->ReadCrossing(12, rec));
  {
    TEditCrossingDlg dlg(rec, true);
    EXPECT_EQ(dlg.NameEdi()->text().toStdString(), "");
    dlg.NameEdi()->setText(QString::fromUtf8("Polní x Hlavní"));
    dlg.CommentEdi()->setPlainText("semafor");
    // The shoulders page fills on its first display only.
    dlg.Pages()->setCurrentIndex(1);
    const QString shoulders = dlg.LapsEdi()->toPlainText();
    EXPECT_TRUE(shoulders.startsWith(QString::fromUtf8("Ramena křižovatky: "))) << shoulders.toStdString();
    for (const char* line : {"Hlavní (11 - 12)", "Polní (10 - 12)", "Polní (12 - 13)"})
      EXPECT_TRUE(shoulders.contains(QString::fromUtf8(line))) << line << " in " << shoulders.toStdString();
    dlg.Pages()->setCurrentIndex(0);
    dlg.Pages()->setCurrentIndex(1);
    EXPECT_EQ(dlg.LapsEdi()->toPlainText(), shoulders);
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.Rec().Name, "Polní x Hlavní");
    EXPECT_EQ(dlg.Rec().Comment, "semafor");
    EXPECT_EQ(dlg.Rec().History.UpdateTime, Asc->Time);
    EXPECT_EQ(dlg.Rec().History.CreationUser, SysAdmin->User) << "a record without creation gets it";
  }
  {
    // Shown only: the texts are read-only and OK takes nothing.
    TEditCrossingDlg dlg(rec, false);
    EXPECT_TRUE(dlg.NameEdi()->isReadOnly());
    EXPECT_FALSE(dlg.OKBtn()->isVisibleTo(&dlg));
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.Rec().Name, rec.Name);
    EXPECT_EQ(dlg.Rec().History.UpdateTime, rec.History.UpdateTime);
  }
  // Editing needs module 28 and the right.
  EXPECT_TRUE(StnCanEdit("Tools\\Stn\\EditCrossing"));
  Asc->DisabledModules[28] = true;
  EXPECT_FALSE(StnCanEdit("Tools\\Stn\\EditCrossing"));
  Asc->DisabledModules.clear();
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(StnCanEdit("Tools\\Stn\\EditCrossing"));
}

TEST_F(RegisterBrowsers, CrossingsOfAStreetFollowTheStreetAndTypeAheadFindsTheirStreets) {
  TCrossingStreetDlg dlg(2, true);
  // Street 2: laps 10-12 and 12-13, in their order along the street.
  EXPECT_EQ(dlg.Numbers(), (std::vector<std::int32_t>{10, 12, 13}));
  ASSERT_EQ(dlg.Lines().size(), 3u);
  EXPECT_EQ(dlg.Lines()[0], CrossingStreetLine(10, "Hlavní", "U kašny, Hlavní - Polní"));
  EXPECT_EQ(dlg.Lines()[2].substr(0, 13), "        13   ");

  const std::vector<std::string> lines = {CrossingStreetLine(1, "Hlavní", ""), CrossingStreetLine(2, "Polní", ""),
                                          CrossingStreetLine(3, "hlavní", "x"), CrossingStreetLine(4, "Lesní", "")};
  const struct {
    int From;
    const char* Seek;
    int Want;
  } cases[] = {{0, "h", 0}, {1, "H", 2}, {0, "po", 1}, {0, "HLAV", 0}, {3, "h", -1}, {0, "x", -1}, {0, "", -1},
               {0, "Lesní", 3}, {0, "Lesníx", -1}};
  for (const auto& c : cases) EXPECT_EQ(CrossingStreetSeek(lines, c.From, c.Seek), c.Want) << c.From << " " << c.Seek;
}

}  // namespace
}  // namespace korvi::stntest

namespace korvi::stntest {
namespace {

// The lap list as the choosing tool of map objects: OK follows the ticks, not the focused row, and
// with nothing selected on the map only a new selection can be made.
class TLapChoosing : public TSelectByLapDlg {
public:
  using TSelectByLapDlg::UpdateActions;
};

TEST_F(RegisterBrowsers, TheLapChoosingToolsOkFollowsTheTicks) {
  StnSelectSiteHook() = [] { return TSelectSite{}; };
  TLapChoosing dlg;
  ASSERT_TRUE(dlg.Start());
  dlg.Show(Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns, "Streetlap", "", "Vyhledat");
  dlg.UpdateActions();
  EXPECT_FALSE(dlg.OkButton()->isEnabled()) << "nothing ticked";
  EXPECT_FALSE(dlg.Radios().DisjunctionRad->isEnabled()) << "nothing selected on the map";
  EXPECT_FALSE(dlg.Radios().ConjunctionRad->isEnabled());
  EXPECT_TRUE(dlg.Radios().NewRad->isChecked());
  ASSERT_TRUE(Layer->StreetLapSelect({10, 11}));
  dlg.UpdateActions();
  EXPECT_TRUE(dlg.OkButton()->isEnabled());
  ASSERT_TRUE(Layer->StreetLapDeselect({10, 11}));
  dlg.UpdateActions();
  EXPECT_FALSE(dlg.OkButton()->isEnabled());
  dlg.Hide();
  StnSelectSiteHook() = nullptr;
}

}  // namespace
}  // namespace korvi::stntest

namespace korvi::stntest {
namespace {

// The users' ticks are in-memory working tables of this register alone: a second register of the
// same user (another client) ticks apart, closing one leaves the other's, and nothing stays in
// the database; another user logged in gets his own.
TEST_F(RegisterBrowsers, TicksAreWorkingTablesOfTheirClientAndUser) {
  const Ref<TLayerStnRegister> second = MakeRef<TLayerStnRegister>();
  second->SetDatabaseName("DATA");
  TStreetLapRec lap;
  ASSERT_TRUE(Layer->StreetLapFile(false)->ReadStreetlap({10, 11}, lap));
  const Ref<IStreetLapFile> mine = Layer->SelectStreetLapFile(false), theirs = second->SelectStreetLapFile(false);
  ASSERT_TRUE(mine && theirs);
  const std::string name = mine->FetchTableName();
  EXPECT_EQ(name.rfind("<StreetLap1_", 0), 0u) << name;
  EXPECT_EQ(name.back(), '>');
  EXPECT_NE(theirs->FetchTableName(), name);
  for (const auto& [file, kind] : {std::pair{Ref<IjivFile>(Layer->SelectStreetFile(false)), "<Street1_"},
                                   std::pair{Ref<IjivFile>(Layer->SelectCrossingFile(false)), "<Crossing1_"}})
    EXPECT_EQ(file->FetchTableName().rfind(kind, 0), 0u) << file->FetchTableName();

  ASSERT_TRUE(mine->AddStreetlap(lap, false));
  EXPECT_TRUE(Layer->StreetLapIsSelected({10, 11}));
  EXPECT_FALSE(second->StreetLapIsSelected({10, 11})) << "the other client's ticks are its own";
  ASSERT_TRUE(theirs->AddStreetlap(lap, false));
  second->Close();
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", theirs->FetchTableName())) << "a closed selection leaves nothing";
  EXPECT_TRUE(Layer->StreetLapIsSelected({10, 11})) << "closing the other client's left these";

  SysAdmin->User = 2;
  EXPECT_FALSE(Layer->StreetLapIsSelected({10, 11})) << "another user starts with nothing ticked";
  EXPECT_EQ(Layer->SelectStreetLapFile(false)->FetchTableName().rfind("<StreetLap2_", 0), 0u);
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", name));
}

// The multiple choice of streets: the list opens with the given streets ticked (a number not
// there ticks nothing), and OK answers every ticked one; a cancel leaves the numbers; the working
// table of the ticks goes with the call.
TEST_F(RegisterBrowsers, TheMultipleChoiceOfStreetsStartsWithTheGivenAndAnswersTheTicked) {
  const auto streetOf = [](TbrwMulti& Dlg, PVirtualNode Node) {
    const Ref<IjivDataSource> ds = Dlg.Grid()->DataSource();
    std::vector<std::uint8_t> rec(std::size_t(ds->GetRecordSize()));
    const std::int32_t street = Dlg.Grid()->GetRecord(Node, rec.data()) ? StnFieldInt(ds, rec.data(), "StreetNumber") : -1;
    ds->RecordNull(rec.data());
    return street;
  };
  std::vector<std::int32_t> numbers{3, 9, 1};
  std::set<std::int32_t> tickedAtStart;
  std::string caption;
  int open = 0;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    caption = dlg->windowTitle().toStdString();
    open = TStnBrowserCount::Open();
    for (PVirtualNode n = dlg->Grid()->GetFirst(); n; n = dlg->Grid()->GetNext(n)) {
      const std::int32_t street = streetOf(*dlg, n);
      if (dlg->IsNodeSelected(n)) tickedAtStart.insert(street);
      if (street == 2) dlg->SetNodeSelected(n, true);
      if (street == 1) dlg->SetNodeSelected(n, false);
    }
    dlg->OkBtnClick();
  });
  ASSERT_TRUE(Layer->MultiSelectStreet(numbers));
  EXPECT_EQ(tickedAtStart, (std::set<std::int32_t>{1, 3}));
  EXPECT_EQ(caption, "Uliční síť");
  EXPECT_EQ(open, 1) << "the choice counts as an open browser";
  EXPECT_EQ(TStnBrowserCount::Open(), 0);
  EXPECT_EQ(std::set<std::int32_t>(numbers.begin(), numbers.end()), (std::set<std::int32_t>{2, 3}));
  EXPECT_EQ(numbers.size(), 2u);
  const std::vector<std::int32_t> answered = numbers;

  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    tickedAtStart.clear();
    for (PVirtualNode n = dlg->Grid()->GetFirst(); n; n = dlg->Grid()->GetNext(n))
      if (dlg->IsNodeSelected(n)) tickedAtStart.insert(streetOf(*dlg, n));
    dlg->CancelButton()->click();
  });
  EXPECT_FALSE(Layer->MultiSelectStreet(numbers));
  EXPECT_EQ(tickedAtStart, (std::set<std::int32_t>{2, 3})) << "the earlier call's ticks went with its table";
  EXPECT_EQ(numbers, answered) << "a cancel leaves the numbers";

  // Without the street table nothing opens.
  const Ref<TLayerStnRegister> other = MakeRef<TLayerStnRegister>();
  other->SetDatabaseName("NIKDE");
  {
    TSilentModeScope silent;
    EXPECT_FALSE(other->MultiSelectStreet(numbers));
  }
  EXPECT_EQ(numbers, answered);
}

}  // namespace
}  // namespace korvi::stntest
