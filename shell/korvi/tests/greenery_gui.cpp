// The greenery register in the running program, offscreen on a fresh data folder, driven by real
// key and mouse events: a taxon added to the catalogue, a solitary tree created on the map with
// Ctrl+O and a click, its mask filled (the taxon picked in the catalogue the mask opens), the
// register listing it, its record edited, the level's find centring the map on it, and its
// symbol and label drawn where the tree is; after the program ends and a new log-in the tree's
// record reads back equal.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/R_GlobalFlags.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "cmake/ProgramPaths.h"
#include "dbaccess/JIV.h"
#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_MapLogin.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_StromDlg.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonBrw.h"
#include "greenery/Korvi_TaxonDlg.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/edit/I_OMEdit.h"
#include "appserver/server/S_AppServer.h"
#include "shell/dialogs/Ed_UserLogin.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/korvi/tests/ProgramTestKit.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/managers/M_Localization.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "ui/crNumericEdit.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"
#include "ui/tests/crTestUtils.h"

namespace fs = std::filesystem;

namespace korvi {
namespace {

// Runs Work on the modal dialog of class T once it is the one shown on top (dialogs nest: the
// catalogue opened from a mask is looked for while the mask stays open). Our forms carry no
// meta-object of their own, so the class is told by dynamic_cast.
template <class T>
void WhenDialog(std::function<void(T*)> Work) {
  test::WhenModal([Work](QWidget* W) { Work(dynamic_cast<T*>(W)); }, 30000,
                  [](QWidget* W) { return dynamic_cast<T*>(W) != nullptr; });
}

// The texts of the program's message boxes that showed, each confirmed as a user who reads it
// does ("OK", a question "Ano").
class TMessageWatch {
public:
  TMessageWatch() {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start();
  }
  std::vector<std::string> Seen;

private:
  void Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<TAniDialog*>(w);
      if (!box || !box->isVisible()) continue;
      for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        const QString t = b->text().remove(QLatin1Char('&'));
        if (b->isVisible() && (t == QStringLiteral("OK") || t == QStringLiteral("Ano"))) {
          Seen.push_back(box->Text());
          b->click();
          return;
        }
      }
    }
  }
  QTimer FTimer;
};

// Replaces an edit's text as a user does: focus, select all, type.
void Retype(QWidget* W, const char* Text) {
  W->setFocus(Qt::TabFocusReason);
  QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(W, Qt::Key_Backspace);
  test::Type(W, Text);
}

// A click on the map as a mouse makes it: the pointer moves there, then the button goes down and up.
void ClickMap(QWidget* Map, QPoint At) {
  QTest::mouseMove(Map, At);
  QTest::mousePress(Map, Qt::LeftButton, Qt::NoModifier, At);
  QTest::mouseRelease(Map, Qt::LeftButton, Qt::NoModifier, At);
}

class GreeneryInProgram : public programtest::TFreshProgram {
protected:
  void SetUp() override {
    TFreshProgram::SetUp();
    fs::create_directories(fs::path(KORVI_ARTIFACTS));
    InstallKorviModule();
    programtest::TAnswerYes answer;
    TMapInit::MapInitialization();
    Main = MapMainForm();
    ASSERT_NE(Main, nullptr);
    ASSERT_TRUE(programtest::RunUntil([&] { return Main->LoggedIn(); }, 120000));
    answer.Stop();
    Attach();
  }
  // The managers the test holds go before the program's finalization, as the program's own
  // parts let go of them at the log-out.
  void TearDown() override {
    Gui = nullptr;
    Pr = nullptr;
    Reg = nullptr;
    TFreshProgram::TearDown();
  }
  // The managers of the session that runs now (a log-in makes new ones).
  void Attach() {
    Reg = MapRegistry();
    Gui = Reg->As<TMapGUI>(msGUI);
    ASSERT_TRUE(Gui);
    Layer = dynamic_cast<TLayerGRF*>(Reg->As<TLayerMgr>(msLayers)->GetLayer(ltGrf).get());
    ASSERT_NE(Layer, nullptr);
    Main->resize(1200, 800);
    Main->show();
    QApplication::setActiveWindow(Main);
    W = Gui->MapWindows()->Active();
    ASSERT_NE(W, nullptr);
    Map = W->Widget();
    Pr = W->GetProjection();
  }
  // The main window active again and the map holding the keys, as the window manager leaves them
  // when a dialog closes.
  void FocusMap() {
    QApplication::setActiveWindow(Main);
    Map->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }
  QAction* Action(const char* Name) {
    QAction* a = Gui->FindAction(Name);
    EXPECT_NE(a, nullptr) << Name;
    return a;
  }
  // The trees' table of the active file and the record of a tree, read as the register reads it.
  std::vector<std::uint8_t> StoredTree(std::int32_t Number, bool& Found) {
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(30, true, true);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(30)->Rec.RecordSize), 0);
    Found = db && db->Read(TGrfIdt::Make(1, 30, 0, Number), buf.data(), false);
    return buf;
  }

  // The actions the change archive holds in the file's database.
  int StoredActions() {
    Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) return -1;
    Ref<IjivQuery> q =
        jiv->ExecQuery(jiv->DefaultSession(), Layer->ActiveDatabaseName(), "", "SELECT COUNT(*) FROM Archive_Act", 60000);
    if (!q) return -1;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(q->GetRecordSize()));
    q->First();
    if (!q->RecordRead(rec.data(), false)) return -1;
    return std::stoi(q->GetValueAsString(rec.data(), 0));
  }

  // The tree's record as the register writes it out as XML.
  std::string StoredTreeXml(std::int32_t Number) {
    Ref<IDbFile> db = Layer->AppEx()->PrimaryWorkDatabase(30, true, true);
    return db ? db->ReadXml(TGrfIdt::Make(1, 30, 0, Number)) : std::string();
  }

  TMapMainForm* Main = nullptr;
  Ref<TMapInterface> Reg;
  Ref<TMapGUI> Gui;
  TLayerGRF* Layer = nullptr;
  IMapWindow* W = nullptr;
  QWidget* Map = nullptr;
  Ref<IMapProjection> Pr;
};

// The count the register's status bar shows.
std::string CountOf(TBrowserDlg* B) {
  QApplication::processEvents();
  return B->StatusText(0);
}

TEST_F(GreeneryInProgram, ATreeIsCreatedListedEditedFoundAndDrawn) {
  TMessageWatch messages;

  // The register's code book of tree types, filled as its browser fills it (the embedded default
  // brings the books empty: their items are the town's own).
  auto books = Ref<ICodeBookTableMgr>(dynamic_cast<ICodeBookTableMgr*>(CurrentCodeBookMgr().get()));
  ASSERT_TRUE(books);
  for (const auto& [code, text] : {std::pair<int, const char*>{1, "listnatý"}, {2, "jehličnatý"}}) {
    TCodeBookRec item;
    item.CodeBookName = "TYPSTROMU";
    item.Code = code;
    item.Order = code;
    item.Text = text;
    ASSERT_TRUE(books->Write(item)) << text;
  }
  books->UpdateAll();

  // A taxon added to the catalogue ("Seznamy \ Taxony ...").
  WhenDialog<TTaxonBrw>([&](TTaxonBrw* b) {
    EXPECT_EQ(b->windowTitle().toStdString(), "Seznam taxonů");
    WhenDialog<TTaxonDlg>([](TTaxonDlg* d) {
      Retype(d->edNzvLatinsky(), "Tilia cordata");
      Retype(d->edNzvCesky(), "lípa srdčitá");
      QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
    });
    ASSERT_TRUE(b->InsertBtn()->isEnabled());
    b->InsertBtn()->trigger();
    EXPECT_EQ(b->Grid()->model()->rowCount(), 1);
    b->close();
  });
  Action("A_BrwTaxon")->trigger();

  // The level's find on the empty register makes no table: it says that there is nothing to find.
  ASSERT_TRUE(programtest::RunUntil([&] { return Action("L30")->isEnabled(); }));
  Action("L30")->trigger();
  ASSERT_TRUE(programtest::RunUntil([&] { return !messages.Seen.empty(); })) << "the find said nothing";
  EXPECT_NE(messages.Seen[0].find("zatím nemá žádné záznamy"), std::string::npos) << messages.Seen[0];
  EXPECT_FALSE(Layer->AppEx()->PrimaryActiveDatabase(30, false, false)) << "the find made the level's table";
  messages.Seen.clear();

  // The register is empty.
  std::string before;
  WhenDialog<TBrowserDlg>([&](TBrowserDlg* b) {
    before = CountOf(b);
    b->close();
  });
  ASSERT_TRUE(programtest::RunUntil([&] { return Action("B30")->isEnabled(); })) << Action("B30")->statusTip().toStdString();
  Action("B30")->trigger();
  EXPECT_EQ(before, " Počet záznamů: 0");

  // The level "Solitérní strom", Ctrl+O, a click in the map and Enter: the mask opens creating.
  Pr->SetProjection(96, TMapCoordF{742000, 1045000}, 500, 0);
  W->RedrawMap();
  QApplication::processEvents();
  Action("Level30")->trigger();
  const QPoint at(600, 380);
  const TMapCoordF place = Pr->TransformW2R(at);
  Ref<IMapOMD> omd = ViewOMD();
  ASSERT_TRUE(omd);
  // The first start chooses the selection as the basic mode once the log-in made the file.
  ASSERT_TRUE(programtest::RunUntil([&] { return omd->ActiveMode() == omGrfSelect; }));
  FocusMap();
  QTest::keyClick(Map, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(omd->ActiveMode(), omEditPoint) << "Ctrl+O starts the creation";
  if (omd->ActiveMode() != omEditPoint) Action("A_Create")->trigger();
  ASSERT_EQ(omd->ActiveMode(), omEditPoint);
  // The creation's toolbars came with the mode and took their rows: the map window is smaller and
  // keeps its centre, so the place is clicked where the map shows it now.
  QApplication::processEvents();
  ClickMap(Map, Pr->TransformR2W(place));
  std::string caption;
  WhenDialog<TStromDlg>([&](TStromDlg* d) {
    caption = d->windowTitle().toStdString();
    Retype(d->Typ.Num, "2");
    Retype(d->edtVyska, "12,5");
    Retype(d->edtObvodKmene, "140");
    Retype(d->edtInvCislo, "S-17");
    // The catalogue opens as a choice; the taxon added above is chosen by a double click.
    WhenDialog<TTaxonBrw>([](TTaxonBrw* b) {
      EXPECT_EQ(b->windowTitle().toStdString(), "Volba taxonu");
      b->Grid()->setCurrentIndex(b->Grid()->model()->index(0, 0));
      b->JivBrowserDblClick();
    });
    QTest::mouseClick(d->cbTaxonBtn, Qt::LeftButton);
    EXPECT_EQ(d->cbTaxon->Text(), "lípa srdčitá - Tilia cordata");
    d->grab().save(QString::fromStdString(std::string(KORVI_ARTIFACTS) + "/maska_strom.png"));
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
  });
  // Enter is the command "Ukončit režim", which the idle update enables once the point is placed.
  ASSERT_TRUE(programtest::RunUntil([&] { return Action("A_AcceptMode")->isEnabled(); })) << "the point is placed";
  QTest::keyClick(Map, Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !caption.empty() && omd->ActiveMode() != omEditPoint; }, 20000))
      << "the mask did not open or the mode did not end: mode " << int(omd->ActiveMode()) << ", caption " << caption
      << ", messages " << messages.Seen.size() << (messages.Seen.empty() ? "" : ": " + messages.Seen.back());
  EXPECT_EQ(caption.rfind("Solitérní strom - zakládání", 0), 0u) << caption;

  bool found = false;
  std::vector<std::uint8_t> rec = StoredTree(1, found);
  ASSERT_TRUE(found) << "the new tree's record";
  EXPECT_EQ(KorviRecDouble(rec.data(), 30, "Vyska"), 12.5);
  EXPECT_EQ(KorviRecDouble(rec.data(), 30, "ObvodKmene"), 140);
  EXPECT_EQ(KorviRecInt32(rec.data(), 30, "Typ"), 2);
  EXPECT_EQ(KorviRecInt32(rec.data(), 30, "Taxon"), 1);

  // The register lists it.
  std::string after;
  WhenDialog<TBrowserDlg>([&](TBrowserDlg* b) {
    after = CountOf(b);
    b->grab().save(QString::fromStdString(std::string(KORVI_ARTIFACTS) + "/seznam_stromu.png"));
    b->close();
  });
  Action("B30")->trigger();
  EXPECT_EQ(after, " Počet záznamů: 1");

  // Its record edited: the tree selected by a click, Shift+Ctrl+E, the height changed; the change
  // archive keeps the edit as one step of its own.
  ASSERT_TRUE(programtest::RunUntil([&] { return omd->ActiveMode() == omGrfSelect; }));
  const int actionsBefore = StoredActions();
  ASSERT_GT(actionsBefore, 0) << "the creation is a step of the archive";
  QApplication::processEvents();
  ClickMap(Map, Pr->TransformR2W(place));
  WhenDialog<TStromDlg>([&](TStromDlg* d) {
    EXPECT_EQ(d->edtVyska->Text(), "12,50");
    Retype(d->edtVyska, "14");
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
  });
  FocusMap();
  QTest::keyClick(Map, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  rec = StoredTree(1, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(KorviRecDouble(rec.data(), 30, "Vyska"), 14);
  EXPECT_EQ(StoredActions(), actionsBefore + 1) << "the mask's edit is one step";
  ASSERT_TRUE(Reg->Archive());
  EXPECT_TRUE(Reg->Archive()->CanUndo());

  // The level's find: the map is elsewhere, the tree chosen in the list, the map centred on it.
  Pr->SetProjection(96, TMapCoordF{741000, 1046000}, 500, 0);
  W->RedrawMap();
  std::vector<std::string> findColumns;
  WhenDialog<TBrowserDlg>([&](TBrowserDlg* b) {
    TcrTreeViewHeader& header = b->Grid()->Header();
    for (int i = 0; i < header.ColumnCount(); ++i)
      if (header.Column(i)->Visible()) findColumns.push_back(header.Column(i)->Text());
    b->Grid()->setCurrentIndex(b->Grid()->model()->index(0, 0));
    QTest::mouseClick(b->OkButton(), Qt::LeftButton);
  });
  Action("L30")->trigger();
  // Choosing one record shows neither the selection's check nor the lock column.
  ASSERT_FALSE(findColumns.empty());
  for (const char* hidden : {"Výběr", "Zámek"})
    EXPECT_EQ(std::count(findColumns.begin(), findColumns.end(), std::string(hidden)), 0) << hidden;
  QApplication::processEvents();
  EXPECT_LT(CoordDistance(Pr->Center(), place), 0.01) << "the map is centred on the tree";
  // The localisation shows the tree no closer than the closest scale of its range.
  EXPECT_NEAR(Pr->Scale(), 200, 1e-6);

  // Its symbol and label drawn where the tree is, at the localisation's scale (the symbol is
  // drawn in map units: a view fitted to its contour would show only the inside of its circle).
  W->RedrawMap();
  QApplication::processEvents();
  const QImage shot = Map->grab().toImage();
  shot.save(QString::fromStdString(std::string(KORVI_ARTIFACTS) + "/strom_na_mape.png"));
  const QPoint c = Pr->TransformR2W(place);
  // The tree stays selected from its edit and is marked as found: the selection's and the find's
  // highlight draw its mark and its inventory number in red (the register's own look is judged
  // after the next log-in, where nothing is selected or found); the number stands under the mark.
  const auto red = [&](int X, int Y) {
    const QColor p = shot.pixelColor(X, Y);
    return p.red() > 180 && p.green() < 80 && p.blue() < 80;
  };
  int marked = 0, labelled = 0;
  for (int dy = -10; dy <= 10; ++dy)
    for (int dx = -10; dx <= 10; ++dx) marked += red(c.x() + dx, c.y() + dy);
  for (int dy = 20; dy <= 120; ++dy)
    for (int dx = -100; dx <= 100; ++dx) labelled += red(c.x() + dx, c.y() + dy);
  EXPECT_GT(marked, 20) << "the mark at the tree";
  EXPECT_GT(labelled, 40) << "the inventory number under the tree";
  int elsewhere = 0;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4)
      if (std::abs(x - c.x()) > 150 || std::abs(y - c.y()) > 150) elsewhere += red(x, y);
  EXPECT_EQ(elsewhere, 0) << "nothing red away from the tree";

  // The boxes the walk met: the creation says once that the file has no greenery area yet, and
  // what to do.
  EXPECT_EQ(messages.Seen, std::vector<std::string>{TKorviGrfAppInterface::NoAreaText});

  const std::string treeXml = StoredTreeXml(1);
  ASSERT_NE(treeXml.find("S-17"), std::string::npos) << treeXml;

  // Log-out and log-in. The operating-system account the first start logged in with is offered
  // no log-out of its own, so the user ends the program (its log-out) and starts it again on the
  // same data folder; a later start of the process offers no name, so the log-in dialog opens and
  // the account's name is typed. The tree's record reads back equal, field by field, and the
  // register lists it.
  messages.Seen.clear();
  Main->OnCloseQuery = [] { return true; };
  Main->close();
  EXPECT_FALSE(Main->LoggedIn());
  // What the walk holds of the session goes with it, as the program's own parts let go at the
  // log-out.
  books = nullptr;
  omd = nullptr;
  Gui = nullptr;
  Pr = nullptr;
  Reg = nullptr;
  Layer = nullptr;
  W = nullptr;
  TMapInit::MapFinalization();
  ClearGlobalFlag(gfClosing);
  bool dialogShown = false;
  WhenDialog<TfrmAppLogin>([&](TfrmAppLogin* d) {
    dialogShown = true;
    EXPECT_EQ(d->windowTitle().toStdString(), "Přihlášení uživatele");
    Retype(d->edLoginName, OsUserOfUid(::geteuid()).c_str());
    QTest::keyClick(d->edLoginName, Qt::Key_Return);
  });
  TMapInit::MapInitialization();
  Main = MapMainForm();
  ASSERT_NE(Main, nullptr);
  const bool loggedIn = programtest::RunUntil([&] { return Main->LoggedIn(); }, 60000);
  if (!loggedIn)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) ADD_FAILURE() << "shown: " << w->metaObject()->className() << " " << w->windowTitle().toStdString();
  ASSERT_TRUE(loggedIn) << "the second log-in, dialog " << dialogShown;
  EXPECT_TRUE(dialogShown);
  Attach();
  const std::vector<std::uint8_t> again = StoredTree(1, found);
  ASSERT_TRUE(found) << "the tree after the log-in";
  // Texts in a record buffer are handles of the session that read them: the record is compared
  // as the register writes it out, every field by its value.
  EXPECT_EQ(StoredTreeXml(1), treeXml) << "the record after the log-in";
  EXPECT_EQ(KorviRecDouble(again.data(), 30, "Vyska"), 14);
  std::string relisted;
  WhenDialog<TBrowserDlg>([&](TBrowserDlg* b) {
    relisted = CountOf(b);
    b->close();
  });
  Action("B30")->trigger();
  EXPECT_EQ(relisted, " Počet záznamů: 1");

  // With nothing selected or found the tree is drawn in the register's look, which the style file
  // got at the first log-in: its trunk mark dark green, its inventory number green under it, and
  // nothing red on the map.
  Pr->SetProjection(96, place, 200, 0);
  W->RedrawMap();
  QApplication::processEvents();
  const QImage look = Map->grab().toImage();
  look.save(QString::fromStdString(std::string(KORVI_ARTIFACTS) + "/strom_ve_stylu.png"));
  const QPoint t = Pr->TransformR2W(place);
  const auto trunkGreen = [&](int X, int Y) {
    const QColor p = look.pixelColor(X, Y);
    return std::abs(p.red() - 0x1E) < 30 && std::abs(p.green() - 0x6B) < 30 && std::abs(p.blue() - 0x1E) < 30;
  };
  const auto greenish = [&](int X, int Y) {
    const QColor p = look.pixelColor(X, Y);
    return p.green() - p.red() > 25 && p.green() - p.blue() > 25;
  };
  int trunk = 0, numbered = 0, redAnywhere = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) trunk += trunkGreen(t.x() + dx, t.y() + dy);
  for (int dy = 10; dy <= 60; ++dy)
    for (int dx = -60; dx <= 60; ++dx) numbered += greenish(t.x() + dx, t.y() + dy);
  for (int y = 0; y < look.height(); ++y)
    for (int x = 0; x < look.width(); ++x) {
      const QColor p = look.pixelColor(x, y);
      redAnywhere += p.red() > 150 && p.red() - p.green() > 60 && p.red() - p.blue() > 60;
    }
  EXPECT_GT(trunk, 40) << "the trunk's dark green at the tree";
  EXPECT_GT(numbered, 20) << "the inventory number in green under the tree";
  EXPECT_EQ(redAnywhere, 0) << "red on the map: a look that is not the register's";
  EXPECT_TRUE(messages.Seen.empty()) << messages.Seen.front();
}

}  // namespace
}  // namespace korvi
