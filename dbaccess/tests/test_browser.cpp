// The record browser grid: a window of records, moving past its edges, sorting by index,
// the incremental search over the active index, and the column setup.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>

#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tests/MemBackEnd.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "ui/I_MapCfg.h"

using namespace korvi;
using namespace korvi::memtest;

namespace {

const std::vector<std::string> kStreets = {"Nádražní", "Nová", "Novákova", "Staré náměstí"};

class BrowserTest : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    BaseRefs = JivRefLiveCount();
    Session = Ref<IjivSession>(new TMemSession("mem", stVizer4));
    Db = Session->DatabaseOpen("d");
  }
  void TearDown() override {
    Browser.reset();
    T = nullptr;
    Db = nullptr;
    Session->Close();
    Session = nullptr;
    EXPECT_EQ(JivRefLiveCount(), BaseRefs);  // the nodes gave back their records' texts
  }

  // A table of n records: street names cycling through kStreets, numbers 1..; indices by id and
  // by street and number.
  void MakeTable(int n) {
    const TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo záznamu"),
                                        TjivField::Make("Ulice", "", jivUniString, 30, fmData, "Ulice"),
                                        TjivField::Make("Cislo", "", jivInt32, 0, fmData, "Číslo"),
                                        TjivField::Make("Den", "", jivDate, 0, fmData, "Den")});
    const TjivIndices ix = MakeJivIndices({TjivIndex::Make("PK", "Id", "Pořadí", true, true, false, false),
                                           TjivIndex::Make("Adresa", "Ulice;Cislo", "Adresa", false, false, false, false)});
    ASSERT_TRUE(Db->TableCreate("T", "", f, ix, EmptyJivTableInfo, true, ""));
    T = Db->TableOpen("T", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(T->GetRecordSize()), 0);
    for (int i = 0; i < n; ++i) {
      T->SetValue(rec.data(), 0, TjivValue(i));
      T->SetValue(rec.data(), 1, TjivValue(kStreets[static_cast<std::size_t>(i) % kStreets.size()]));
      T->SetValue(rec.data(), 2, TjivValue(1 + i / static_cast<int>(kStreets.size())));
      ASSERT_TRUE(T->RecordAdd(rec.data()));
    }
    T->RecordNull(rec.data());
    Mem = dynamic_cast<TMemTable*>(T.get());
  }

  TjivBrowser* MakeBrowser(const TWizardFields& wizards = {}) {
    Browser = std::make_unique<TjivBrowser>();
    Browser->SetName("Grid");
    Browser->resize(400, 20 * 19 + Browser->header()->sizeHint().height() + 4);
    Browser->SetIncrementalSearch(isAll);
    Browser->show();
    QApplication::processEvents();
    Browser->Activate(Ref<IjivDataSource>(T), wizards, true);
    return Browser.get();
  }

  int FocusedId() {
    const void* data = nullptr;
    if (!Browser->GetSelectedPointer(data)) return -1;
    return T->GetValue(data, 0).AsInteger();
  }

  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(Browser.get(), &e);
  }
  void Type(const QString& text) {
    for (QChar c : text) {
      QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(Browser.get(), &e);
    }
  }

  std::size_t BaseRefs = 0;
  Ref<IjivSession> Session;
  Ref<IjivDatabase> Db;
  Ref<IjivTable> T;
  TMemTable* Mem = nullptr;
  std::unique_ptr<TjivBrowser> Browser;
};

}  // namespace

TEST_F(BrowserTest, ASmallSourceFitsTheWindow) {
  MakeTable(3);
  MakeBrowser();
  EXPECT_EQ(Browser->Header().ColumnCount(), 4);
  EXPECT_EQ(Browser->Header().Column(1)->Text(), "Ulice");
  EXPECT_EQ(Browser->RootNodeCount(), 0u);  // reading waits for the index
  Browser->ChangeIndex("");
  EXPECT_EQ(T->GetActiveIndex(), "PK");  // the primary index is the default
  EXPECT_EQ(Browser->RootNodeCount(), 3u);
  EXPECT_EQ(Browser->RecordCount(), 3);
  EXPECT_EQ(Browser->Text(Browser->GetFirst(), 1), "Nádražní");
  EXPECT_EQ(Browser->Text(Browser->GetFirst(), 3), " ");  // an empty cell shows a blank
  EXPECT_EQ(FocusedId(), 0);
}

// A list whose commands follow the current row relays its window when they show or hide: the grid
// is resized while it is still handling the change of its current cell (the columns set up before
// the first reading, then the sort column focused). The nodes its caller holds must outlive that
// resize; the taller window is read once the event loop comes back.
TEST_F(BrowserTest, AResizeWhileTheCurrentCellChangesFreesNoNodeInUse) {
  MakeTable(200);
  MakeBrowser();
  Browser->ChangeIndex("PK");
  const int rows = static_cast<int>(Browser->RootNodeCount());
  const int id = FocusedId();
  bool resized = false, nodeKept = false;
  Browser->OnFocusChanged = [&](TcrCustomTreeView*, PVirtualNode Node, int) {
    if (resized) return;
    resized = true;
    Browser->resize(Browser->width(), Browser->height() + 10 * Browser->DefaultNodeHeight());
    for (PVirtualNode n = Browser->GetFirst(); n; n = Browser->GetNext(n)) nodeKept = nodeKept || n == Node;
  };
  Browser->SetFocusedColumn(2);
  EXPECT_TRUE(resized);
  EXPECT_TRUE(nodeKept) << "the resize freed the focused node while its change was handled";
  EXPECT_EQ(static_cast<int>(Browser->RootNodeCount()), rows);
  Browser->OnFocusChanged = nullptr;
  QApplication::processEvents();
  EXPECT_GT(static_cast<int>(Browser->RootNodeCount()), rows) << "the taller window was not read";
  EXPECT_EQ(FocusedId(), id);
}

TEST_F(BrowserTest, OnlyAWindowIsReadAndMovedAtTheEdges) {
  MakeTable(2000);
  MakeBrowser();
  Browser->ChangeIndex("PK");
  const int rows = static_cast<int>(Browser->RootNodeCount());
  EXPECT_GE(rows, Browser->WindowRows());
  EXPECT_LE(rows, Browser->WindowRows() + 1);
  EXPECT_EQ(Browser->RecordCount(), -1);
  EXPECT_LT(Mem->RecordReads, 60);

  // Home on the first row of the first window reads nothing.
  Mem->RecordReads = 0;
  Key(Qt::Key_Home);
  EXPECT_EQ(Mem->RecordReads, 0);
  EXPECT_EQ(FocusedId(), 0);

  // Down on the last row reads exactly one record and keeps the number of rows.
  Key(Qt::Key_End, Qt::ControlModifier);  // within the window only
  Browser->SetFocusedNode(Browser->GetLast());
  const int lastId = FocusedId();
  Mem->RecordReads = 0;
  Key(Qt::Key_Down);
  EXPECT_EQ(Mem->RecordReads, 1);
  EXPECT_EQ(static_cast<int>(Browser->RootNodeCount()), rows);
  EXPECT_EQ(FocusedId(), lastId + 1);

  // Page Down on the last row moves the window by up to a window and focuses the last row.
  Mem->RecordReads = 0;
  Key(Qt::Key_PageDown);
  EXPECT_EQ(Mem->RecordReads, rows);
  EXPECT_EQ(FocusedId(), lastId + 1 + rows);
  EXPECT_EQ(Browser->FocusedNode(), Browser->GetLast());
  EXPECT_EQ(static_cast<int>(Browser->RootNodeCount()), rows);

  // Page Up on the first row goes back.
  Browser->SetFocusedNode(Browser->GetFirst());
  const int firstId = FocusedId();
  Key(Qt::Key_PageUp);
  EXPECT_EQ(FocusedId(), firstId - rows);

  // End reads the last window; Up on its first row reads one record before it.
  Key(Qt::Key_End);
  EXPECT_EQ(FocusedId(), 1999);
  EXPECT_EQ(Browser->FocusedNode(), Browser->GetLast());
  EXPECT_EQ(static_cast<int>(Browser->RootNodeCount()), rows);
  EXPECT_EQ(Browser->RecordScrollBar()->value(), 2);
  Key(Qt::Key_Down);  // nothing after the last record
  EXPECT_EQ(FocusedId(), 1999);
  Key(Qt::Key_Home);
  EXPECT_EQ(FocusedId(), 0);
  EXPECT_EQ(Browser->RecordScrollBar()->value(), 0);

  // The records of the nodes are copies with the data source's bookmarks.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(T->GetRecordSize()), 0);
  ASSERT_TRUE(Browser->GetSelected(rec.data()));
  EXPECT_EQ(T->GetValue(rec.data(), 1).AsString(), "Nádražní");
  T->RecordNull(rec.data());
  TBytes mark;
  ASSERT_TRUE(Browser->GetSelectedBookmark(mark));
  ASSERT_TRUE(T->SetToBookmark(mark));
}

// A window read again around a record holds the records in order around it, as many as the window
// shows: at the start of the list from the first record, near its end topped up from above, and
// a list shorter than the window whole.
TEST_F(BrowserTest, AWindowReadAroundARecordIsFilledInOrderAtEitherEnd) {
  const struct {
    int Records, At;
  } cases[] = {{2000, 0}, {2000, 1}, {2000, 1000}, {2000, 1997}, {2000, 1999}, {3, 0}, {3, 2}, {1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("records " + std::to_string(c.Records) + ", at " + std::to_string(c.At));
    Browser.reset();
    T = nullptr;
    if (&c != &cases[0]) {
      ASSERT_TRUE(Db->TableDelete("T"));
    }
    MakeTable(c.Records);
    MakeBrowser();
    Browser->ChangeIndex("PK");
    const int rows = std::min(c.Records, static_cast<int>(Browser->RootNodeCount()));
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(T->GetRecordSize()), 0);
    T->SetValue(rec.data(), 0, TjivValue(c.At));
    Browser->RereadFromRecord(rec.data());
    T->RecordNull(rec.data());
    EXPECT_EQ(FocusedId(), c.At);
    std::vector<int> ids;
    for (PVirtualNode n = Browser->GetFirst(); n; n = Browser->GetNext(n)) {
      const void* data = nullptr;
      ASSERT_TRUE(Browser->GetRecordPointer(n, data));
      ids.push_back(T->GetValue(data, 0).AsInteger());
    }
    ASSERT_EQ(static_cast<int>(ids.size()), rows);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
    EXPECT_TRUE(ids.front() <= c.At && c.At <= ids.back());
    // The window reaches the list's ends it can: its first row is the first record when the
    // record is near the start, its last the last record when near the end.
    if (c.At < rows / 2) {
      EXPECT_EQ(ids.front(), 0);
    }
    if (c.At >= c.Records - rows / 2) {
      EXPECT_EQ(ids.back(), c.Records - 1);
    }
    EXPECT_EQ(Browser->RecordCount(), c.Records <= rows ? c.Records : -1);
  }
}

TEST_F(BrowserTest, IncrementalSearchTakesOverCompletedFields) {
  MakeTable(40);  // each street with the numbers 1 to 10
  MakeBrowser();
  Browser->ChangeIndex("Adresa");
  Browser->SetFocusedColumn(1);
  Type("Nov");
  EXPECT_EQ(Browser->SearchBuffer(), "Nov");
  EXPECT_TRUE(Browser->SearchTimer().isActive());
  Browser->RunIncrementalSearch();
  const void* data = nullptr;
  ASSERT_TRUE(Browser->GetSelectedPointer(data));
  EXPECT_EQ(T->GetValue(data, 1).AsString(), "Nová");
  EXPECT_EQ(T->GetValue(data, 2).AsInteger(), 1);

  Key(Qt::Key_Tab);
  ASSERT_EQ(Browser->AutoSearchBuffer().size(), 1u);
  EXPECT_EQ(Browser->AutoSearchBuffer()[0], "Nová");  // the street of the record found so far
  Type("2");
  EXPECT_EQ(Browser->BuildSearchHint(), "Ulice: Nová\nČíslo: 2_");
  const TjivValues values = Browser->BuildSearchValues();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].AsString(), "Nová");
  Browser->RunIncrementalSearch();
  ASSERT_TRUE(Browser->GetSelectedPointer(data));
  EXPECT_EQ(T->GetValue(data, 1).AsString(), "Nová");
  EXPECT_EQ(T->GetValue(data, 2).AsInteger(), 2);

  // A Tab when every field is typed is ignored.
  Key(Qt::Key_Tab);
  EXPECT_EQ(Browser->SearchBuffer(), "Nov\t2");
  // Backspace cuts the taken-over values to the fields left.
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Browser->SearchBuffer(), "Nov");
  EXPECT_TRUE(Browser->AutoSearchBuffer().empty());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Browser->Searching());
  // A Tab before any key is no search.
  Key(Qt::Key_Tab);
  EXPECT_FALSE(Browser->Searching());
  EXPECT_EQ(Browser->SearchBuffer(), "");
}

TEST_F(BrowserTest, ColumnSetupLinksIndices) {
  MakeTable(10);
  TWizardFields w(4);
  for (int i = 0; i < 4; ++i) w[static_cast<std::size_t>(i)].Name = T->GetField(i).Name;
  w[1].LinkIndex = "Adresa";
  w[0].LinkIndex = "PK";
  w[0].DefaultIndex = true;
  w[3].Visible = wvNever;
  w[2].Width = 77;
  w[2].Position = 1;
  MakeBrowser(w);
  EXPECT_TRUE(Browser->Header().Column(1)->Sortable());
  EXPECT_FALSE(Browser->Header().Column(2)->Sortable());
  Browser->ChangeIndex("Adresa");
  EXPECT_EQ(T->GetActiveIndex(), "Adresa");
  EXPECT_EQ(Browser->Header().SortColumn(), 1);
  // A column that links no index switches to the default index.
  emit Browser->header()->sectionClicked(2);
  EXPECT_EQ(T->GetActiveIndex(), "PK");
  emit Browser->header()->sectionClicked(1);
  EXPECT_EQ(T->GetActiveIndex(), "Adresa");

  Browser->RestoreDefaultHeaderLayout();
  EXPECT_FALSE(Browser->Header().Column(3)->Visible());
  EXPECT_EQ(Browser->Header().Column(2)->Width(), 77);
  EXPECT_EQ(Browser->Header().Column(1)->Width(), 200);  // a text of 30 characters
  EXPECT_EQ(Browser->Header().Column(0)->Alignment(), taRightJustify);
  EXPECT_EQ(Browser->Header().Column(1)->Alignment(), taLeftJustify);
  EXPECT_EQ(Browser->Header().Column(2)->Position(), 0);

  TMemCfgStorage ini;
  Browser->SaveHeaderLayout(ini, "Form");
  EXPECT_EQ(ini.ReadString("Form", "Grid\\ActiveIndex", ""), "Adresa");
  ini.WriteString("Form", "Grid\\ActiveIndex", "PK");
  Browser->LoadHeaderLayout(ini, "Form");
  EXPECT_EQ(T->GetActiveIndex(), "PK");
  EXPECT_FALSE(Browser->Header().Column(3)->Visible());  // never shown, whatever was stored
  Browser->SaveBodyLayout(ini, "Form", false);
  EXPECT_TRUE(ini.ReadBool("Form", "Grid\\RecordPos", false));
  EXPECT_EQ(ini.ReadInteger("Form", "Grid\\RecordSize", 0), T->GetRecordSize());

  // The sort menu lists the linked indices only.
  auto* menu = dynamic_cast<TjivBrowserHeaderMenu*>(Browser->HeaderPopupMenu());
  ASSERT_NE(menu, nullptr);
  menu->UpdateChecks();
  int visible = 0;
  for (QAction* a : menu->SortMenuItem()->actions()) visible += a->isVisible() ? 1 : 0;
  EXPECT_EQ(visible, 2);
}

TEST_F(BrowserTest, WithoutColumnSetupEverythingShows) {
  MakeTable(5);
  MakeBrowser();
  for (int i = 0; i < Browser->Header().ColumnCount(); ++i) {
    EXPECT_TRUE(Browser->Header().Column(i)->Visible());
    EXPECT_FALSE(Browser->Header().Column(i)->Sortable());
  }
  auto* menu = dynamic_cast<TjivBrowserHeaderMenu*>(Browser->HeaderPopupMenu());
  ASSERT_NE(menu, nullptr);
  int visible = 0;
  for (QAction* a : menu->SortMenuItem()->actions()) visible += a->isVisible() ? 1 : 0;
  EXPECT_EQ(visible, 2);
  Browser->ChangeIndex("Adresa");
  menu->UpdateChecks();
  EXPECT_TRUE(menu->SortMenuItem()->actions()[1]->isChecked());

  // A filter reads the window again; deactivation removes it.
  ASSERT_TRUE(Browser->FilterApply("f", "Cislo = 2"));
  EXPECT_EQ(Browser->RecordCount(), 1);
  Browser->Deactivate();
  EXPECT_FALSE(T->GetFiltered());
  EXPECT_EQ(Browser->Header().ColumnCount(), 0);
  EXPECT_EQ(Browser->RootNodeCount(), 0u);
}
