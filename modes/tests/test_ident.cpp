// Identification: the mode that asks the layers at a click, and the window that lists what they
// gave, layer by layer from the top of the draw order, with its pages, its remembered focus and
// expansion, its command and the escaping of names that come from data.

#include <QLayout>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/StringList.h"

#include "modes/Fr_IdentInfo.h"
#include "modes/O_Ident.h"
#include "modes/Tw_Ident.h"
#include "modes/tests/test_ident_kit.h"

namespace korvi {
namespace {

using namespace identkit;

class IdentMode : public TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    Reg->FOMD = Omd = MakeRef<TStackOmd>();
    Reg->FIdent = MakeRef<TIdentMgr>();
    RegisterIdentModes(*Omd);
    for (TLayerType kind : {ltCad, ltAdr, ltGrf, ltPar}) {
      auto layer = MakeRef<TIdentLayer>();
      Layers->Layers[kind] = layer;
      Layer[kind] = layer;
    }
    Layers->Order = {ltCad, ltPar, ltAdr, ltGrf};  // bottom to top
    Window = new TTWIdent(Main.get());
    Window->Init();
    Window->SetProperties();
    Gui->ToolWindows.push_back(Window);
    for (TLayerType kind : {ltCad, ltAdr, ltGrf}) Window->SetLayerFrame(kind, &IdentFrameClass<TRecordingFrame>);
    TIdentHooks& h = IdentHooks();
    h = {};
    h.GrfExists = [] { return true; };
    h.WorkTableName = [] { return std::string("trees"); };
    h.WorkPassword = [] { return std::string("pw"); };
    h.WorkActivate = [this](const std::string& Work, const std::string& Table, const TGrfIdt& Idt,
                            const std::string& Password) { Works.push_back({Work, Table, Idt, Password}); };
    h.WorkDeactivate = [this](const std::string& Work) { Deactivated.push_back(Work); };
    h.FindText = [this](int, const std::string&) {
      Ref<IMapObjects> list = MakeRef<TMapObjects>();
      for (auto& o : TextResult) list->Add(o);
      return list;
    };
  }
  void TearDown() override {
    Omd->Chain.clear();
    IdentHooks() = {};
    TViewFixture::TearDown();
  }

  TMapWindow* OpenActiveWindow() {
    TMapWindow* w = OpenWindow();
    Gui->FList.SetActive(0);
    return w;
  }
  Ref<IOMIdent> Mode() { return QueryInterface<IOMIdent>(Omd->GetRunningMode(omIdent)); }
  TRecordingFrame* Frame(TLayerType L) { return dynamic_cast<TRecordingFrame*>(Window->LayerFrame(L)); }
  TcrTreeView* Tree() { return Window->trvLayerElements; }
  // The tree as text: layer nodes by name, their objects indented with their list index.
  std::vector<std::string> TreeLines() {
    std::vector<std::string> lines;
    for (PVirtualNode n = Tree()->GetFirst(); n; n = Tree()->GetNext(n)) {
      const auto* d = Tree()->GetNodeData<TIdentNodeData>(n);
      lines.push_back(d->Index < 0 ? Tree()->Text(n, NoColumn)
                                   : "  " + std::to_string(d->Index) + " " + Tree()->Text(n, NoColumn));
    }
    return lines;
  }
  std::string FocusedName() { return Window->trvLayerElementsGetNodeName(Tree()->FocusedNode()); }
  // Fills the mode's list with these objects through the text search.
  void FindObjects(std::vector<Ref<IGrfObject>> Objects) {
    TextResult = std::move(Objects);
    Mode()->FindText("lípa");
  }

  struct TWork {
    std::string Work, Table;
    TGrfIdt Idt;
    std::string Password;
  };
  Ref<TStackOmd> Omd;
  std::map<TLayerType, Ref<TIdentLayer>> Layer;
  TTWIdent* Window = nullptr;
  std::vector<Ref<IGrfObject>> TextResult;
  std::vector<TWork> Works;
  std::vector<std::string> Deactivated;
};

const TMapCoordF Centre{737500, 1042500};

TEST_F(IdentMode, AClickListsEachLayerTopDownWithItsObjectsAndShowsTheFirst) {
  TMapWindow* w = OpenActiveWindow();
  Layer[ltGrf]->Found = {IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4711), Centre),
                         IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4712), Centre)};
  Layer[ltGrf]->Names = {{4711, "Lípa srdčitá"}, {4712, "Javor mléč"}};
  Layer[ltAdr]->Found = {IdentObject(ltAdr, TGrfIdt::Make(1, 0, 0, 9), Centre)};
  Layer[ltAdr]->Names = {{9, "Husova 12"}};
  Layer[ltCad]->Found = {IdentObject(ltCad, TGrfIdt::Make(3, 1, 0, 5), Centre),
                         // far away: outside the search square
                         IdentObject(ltCad, TGrfIdt::Make(3, 1, 0, 6), TMapCoordF{Centre.Y + 50, Centre.X})};
  Layer[ltCad]->Names = {{5, "Brno-střed"}};
  // A layer without a page in the window is left out of the tree.
  Layer[ltPar]->Found = {IdentObject(ltPar, TGrfIdt::Make(3, 1, 0, 77), Centre)};

  Window->A_IdentExecute();
  ASSERT_EQ(Omd->ActiveMode(), omIdent);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));

  ASSERT_TRUE(Mode());
  EXPECT_EQ(Mode()->ObjCount(), 5) << "the manager returns every layer's objects, the page-less too";
  EXPECT_EQ(TreeLines(), (std::vector<std::string>{"Aplikační soubory", "  0 Lípa srdčitá", "  1 Javor mléč",
                                                   "Adresní body", "  2 Husova 12", "Katastry", "  4 Brno-střed"}));
  EXPECT_EQ(FocusedName(), "GRF\\12\\3\\4711") << "a first identification focuses the first object";
  ASSERT_EQ(Frame(ltGrf)->Shown.size(), 1u);
  EXPECT_TRUE(Frame(ltGrf)->isVisibleTo(Window->pnlDocklLayerFrame));
  EXPECT_EQ(Mode()->ActiveObjIndex(), 0);
  EXPECT_EQ(Window->StatusBar->Panel(0)->Text(), " Objektů: 5 ");
  EXPECT_EQ(Window->StatusBar->Panel(1)->Text().rfind(" Souřadnice [Y ", 0), 0u) << Window->StatusBar->Panel(1)->Text();
  EXPECT_TRUE(Window->ToolWin()->isVisible()) << "the window shows itself at an identification";
  EXPECT_EQ(Sound->Beeps, std::vector<TBeepType>{btOK});
  // The draw order was walked top-down and every layer was asked with the same square.
  ASSERT_EQ(Layer[ltGrf]->Asked.size(), 1u);
  ASSERT_EQ(Layer[ltCad]->Asked.size(), 1u);
}

// Pixels of text inside a rectangle of a picture: those far from the colour at its right end.
int TextPixels(const QImage& Image, const QRect& R) {
  const int background = qGray(Image.pixel(std::min(Image.width() - 1, R.right() - 1), R.center().y()));
  int n = 0;
  for (int y = std::max(0, R.top()); y <= std::min(Image.height() - 1, R.bottom()); ++y)
    for (int x = std::max(0, R.left()); x <= std::min(Image.width() - 1, R.right()); ++x)
      n += std::abs(qGray(Image.pixel(x, y)) - background) > 90;
  return n;
}

TEST_F(IdentMode, TheWindowAfterAnIdentificationAsAPicture) {
  TMapWindow* w = OpenActiveWindow();
  Layer[ltGrf]->Found = {IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4711), Centre),
                         IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4712), Centre)};
  Layer[ltGrf]->Names = {{4711, "Lípa srdčitá"}, {4712, "Javor mléč"}};
  Layer[ltAdr]->Found = {IdentObject(ltAdr, TGrfIdt::Make(1, 0, 0, 9), Centre)};
  Layer[ltAdr]->Names = {{9, "Husova 12"}};
  Window->A_IdentExecute();
  Window->ToolWin()->resize(480, 200);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QApplication::processEvents();
  const QImage picture = Window->ToolWin()->grab().toImage();
  // Kept beside the test program for a look at the result.
  picture.save(QCoreApplication::applicationDirPath() + "/ident_window.png");
  ASSERT_FALSE(picture.isNull());

  auto inPicture = [&](QWidget* W, QRect R) { return QRect(W->mapTo(Window->ToolWin(), R.topLeft()), R.size()); };
  // The rows: a bold layer, its two objects, the next layer and its object, each with text.
  std::vector<int> dark;
  for (PVirtualNode n = Tree()->GetFirst(); n; n = Tree()->GetNext(n))
    dark.push_back(TextPixels(picture, inPicture(Tree()->viewport(), Tree()->visualRect(Tree()->IndexOf(n)))));
  ASSERT_EQ(dark.size(), 5u);
  for (int d : dark) EXPECT_GT(d, 20);
  // The page's heading strip: the shadow colour at its right end, behind no text.
  TIdentFrame* page = Frame(ltGrf);
  ASSERT_TRUE(page->isVisible());
  EXPECT_EQ(page->HeadPnl->text().toStdString(), Frame(ltGrf)->Shown.back()->ObjectName());
  const QRect head = inPicture(page->HeadPnl, page->HeadPnl->rect());
  EXPECT_EQ(QColor(picture.pixel(head.right() - 2, head.center().y())).rgb(),
            page->HeadPnl->palette().color(QPalette::Window).rgb());
  EXPECT_GT(TextPixels(picture, head), 20) << "the white heading";
  // The status bar with the count and the clicked point.
  EXPECT_EQ(Window->StatusBar->Panel(0)->Text(), " Objektů: 3 ");
  EXPECT_GT(TextPixels(picture, inPicture(Window->StatusBar, Window->StatusBar->rect())), 30);
}

// The list at the window's default size: entries read whole when the page keeps its room beside
// them, a list with short entries keeps the width it had, and a name too long for both fills only
// what the page leaves.
TEST_F(IdentMode, TheListTakesTheWidthItsEntriesNeedAndThePageKeepsItsRoom) {
  struct TCase {
    const char* Name;
    bool WholeText;   // every entry fits its row unelided
    bool KeepsWidth;  // the list keeps its default width
  };
  const std::vector<TCase> cases{
      {"Husova 12", true, true},
      {"1:50000 (setice) 24-11-2 Žabovřesky", true, false},
      {"1:5000 Brno 7-3/12 Komín, Bystrc, Kníničky, Žebětín, Medlánky, Řečkovice a Mokrá Hora", false, false},
  };
  TMapWindow* w = OpenActiveWindow();
  Window->A_IdentExecute();
  // A first identification shows the window.
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  ASSERT_TRUE(Window->ToolWin()->isVisible());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Window->ToolWin()->resize(480, 200);
    QSplitter* splitter = Window->findChild<QSplitter*>();
    ASSERT_TRUE(splitter);
    splitter->setSizes({150, 326});
    QApplication::processEvents();
    const QList<int> before = splitter->sizes();
    Layer[ltGrf]->Found = {IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4711), Centre)};
    Layer[ltGrf]->Names = {{4711, c.Name}};
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QApplication::processEvents();
    ASSERT_EQ(TreeLines(), (std::vector<std::string>{"Aplikační soubory", std::string("  0 ") + c.Name}));

    const QList<int> after = splitter->sizes();
    EXPECT_EQ(after[0] + after[1], before[0] + before[1]);
    EXPECT_EQ(after[0] == before[0], c.KeepsWidth) << after[0];
    EXPECT_GE(after[0], before[0]) << "the list never narrows below the width it had";
    EXPECT_GE(Window->pnlDocklLayerFrame->width(), IdentPageMinWidth);
    // Each entry's text within the part of its row the list shows, as the style lays it out.
    const int margin = Tree()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Tree()) + 1;
    bool whole = true;
    for (PVirtualNode n = Tree()->GetFirst(); n; n = Tree()->GetNext(n)) {
      const QModelIndex index = Tree()->IndexOf(n);
      const QRect row = Tree()->visualRect(index).intersected(Tree()->viewport()->rect());
      const QFont font = Tree()->model()->data(index, Qt::FontRole).value<QFont>();
      const QString text = QString::fromStdString(Tree()->Text(n, NoColumn));
      // The style elides by the text's width with its fractions.
      whole = whole && QFontMetricsF(font).horizontalAdvance(text) <= row.width() - 2 * margin;
    }
    EXPECT_EQ(whole, c.WholeText);
  }
}

// A list the page kept short widens with the window, unless the user moved the divider himself.
TEST_F(IdentMode, AShortListWidensWithTheWindowUnlessTheUserMovedTheDivider) {
  const std::string name = "1:5000 Brno 7-3/12 Komín, Bystrc, Kníničky, Žebětín, Medlánky, Řečkovice a Mokrá Hora";
  TMapWindow* w = OpenActiveWindow();
  Window->A_IdentExecute();
  Layer[ltGrf]->Found = {IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4711), Centre)};
  Layer[ltGrf]->Names = {{4711, name}};
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  QSplitter* splitter = Window->findChild<QSplitter*>();
  ASSERT_TRUE(splitter);
  for (bool dragged : {false, true}) {
    SCOPED_TRACE(dragged ? "dragged" : "left alone");
    Window->ToolWin()->resize(480, 200);
    QApplication::processEvents();
    splitter->setSizes({150, 326});
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QApplication::processEvents();
    PVirtualNode sheet = Tree()->GetFirstChild(Tree()->GetFirst());
    ASSERT_TRUE(sheet);
    const QFont font = Tree()->model()->data(Tree()->IndexOf(sheet), Qt::FontRole).value<QFont>();
    const qreal text = QFontMetricsF(font).horizontalAdvance(QString::fromStdString(name));
    const int margin = Tree()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Tree()) + 1;
    // The room the style gives the entry's text.
    auto shown = [&] {
      return Tree()->visualRect(Tree()->IndexOf(sheet)).intersected(Tree()->viewport()->rect()).width() - 2 * margin;
    };
    ASSERT_LT(shown(), text) << "too long for the default size";
    const int fitted = splitter->sizes()[0];
    if (dragged) {
      // The user narrows the list by its divider.
      QWidget* handle = splitter->handle(1);
      const QPoint grip = handle->rect().center(), to(grip.x() - 60, grip.y());
      QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
      QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(handle, &move);
      QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to);
      ASSERT_LT(splitter->sizes()[0], fitted) << "the drag narrowed the list";
    }
    const int before = splitter->sizes()[0];
    Window->ToolWin()->resize(900, 200);
    QApplication::processEvents();
    if (dragged) {
      EXPECT_EQ(splitter->sizes()[0], before) << "the user's width is kept";
    } else {
      EXPECT_GE(shown(), text) << "the wider window gives the list what it lacked";
      EXPECT_GE(Window->pnlDocklLayerFrame->width(), IdentPageMinWidth);
    }
  }
}

TEST_F(IdentMode, TheSearchSquareIsTheSnapRadiusOfTheSensitivityInTheWindowsMetres) {
  TMapWindow* w = OpenActiveWindow();  // 1 : 1000 at 96 dots per inch
  Omd->ModeActivate(omIdent, ModeNoAction);
  const double pixel = 0.0254 / 96 * 1000;
  for (auto [sensitivity, pixels] : std::vector<std::pair<int, int>>{{0, 1}, {2, 5}, {4, 15}}) {
    Omd->SensitivityValue = sensitivity;
    Layer[ltGrf]->Asked.clear();
    Omd->GetRunningMode(omIdent)->PointingDeviceClick(w, Centre, false);
    ASSERT_EQ(Layer[ltGrf]->Asked.size(), 1u);
    const TMapRectF r = Layer[ltGrf]->Asked[0];
    EXPECT_NEAR(MapRectSizeY(r), 2 * pixels * pixel, 1e-6) << sensitivity;
    EXPECT_NEAR(MapRectSizeX(r), 2 * pixels * pixel, 1e-6) << sensitivity;
    EXPECT_NEAR(MapRectCentre(r).Y, Centre.Y, 1e-6);
  }
}

TEST_F(IdentMode, NamesFromDataAreEscapedInTheNodesMarkupAndShownAsTheyStandInTheTree) {
  OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  const std::string evil = "<img src=x onerror=1>Lípa & \"spol\" <b>";
  FindObjects({IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 1), Centre, "DB1\\<OBJ>")});
  Layer[ltGrf]->Names = {{1, evil}};
  PVirtualNode obj = Tree()->GetFirstChild(Tree()->GetFirst());
  ASSERT_TRUE(obj);
  EXPECT_EQ(Tree()->Text(obj, NoColumn), evil) << "the tree's cells are plain text";
  const QString hint = Tree()->model()->data(Tree()->IndexOf(obj), Qt::ToolTipRole).toString();
  EXPECT_FALSE(hint.contains("<img")) << hint.toStdString();
  EXPECT_FALSE(hint.contains("<OBJ>"));
  QTextDocument doc;
  doc.setHtml(hint);
  EXPECT_EQ(doc.toPlainText().toStdString(), "Aplikační objekt\nDB1\\<OBJ>\n" + evil)
      << "the mark-up reads back as the names themselves";
  EXPECT_EQ(Window->lblIdentInfo->textFormat(), Qt::PlainText);
}

TEST_F(IdentMode, InterleavedLayersGroupUnderTheirFirstObjectKeepingListIndexes) {
  OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  FindObjects({IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 1), Centre), IdentObject(ltAdr, TGrfIdt::Make(1, 0, 0, 2), Centre),
               IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 3), Centre)});
  EXPECT_EQ(TreeLines(), (std::vector<std::string>{"Aplikační soubory", "  0 ", "  2 ", "Adresní body", "  1 "}));
  EXPECT_EQ(Window->StatusBar->Panel(1)->Text(), " Text lípa ");
}

TEST_F(IdentMode, TheStoredFocusIsFoundAgainOrTheNearestNameAndCollapsedLayersStayCollapsed) {
  OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  auto a = IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4711), Centre);
  auto b = IdentObject(ltGrf, TGrfIdt::Make(2, 12, 9, 1), Centre);
  auto c = IdentObject(ltGrf, TGrfIdt::Make(2, 12, 5, 2), Centre);
  auto adr = IdentObject(ltAdr, TGrfIdt::Make(1, 0, 0, 8), Centre);

  struct TCase {
    const char* What;
    std::string Stored;
    std::vector<Ref<IGrfObject>> Objects;
    std::string Focused;
  };
  const std::vector<TCase> cases{
      {"the stored object again", "GRF\\12\\3\\4711", {b, a, adr}, "GRF\\12\\3\\4711"},
      {"the first of two components", "GRF\\12\\3\\4711", {b, c, adr}, "GRF\\12\\9\\1"},
      {"case does not matter", "adr\\0\\0\\8", {a, adr}, "ADR\\0\\0\\8"},
      {"a layer node gives way to its first object", "ADR", {a, adr}, "ADR\\0\\0\\8"},
      {"nothing stored: the first object", "", {c, adr}, "GRF\\12\\5\\2"},
  };
  for (const auto& k : cases) {
    MapCfgDyn()->WriteString("ToolWins\\TTWIdent", "FocusedNode", k.Stored);
    FindObjects(k.Objects);
    EXPECT_EQ(FocusedName(), k.Focused) << k.What;
    EXPECT_EQ(MapCfgDyn()->ReadString("ToolWins\\TTWIdent", "FocusedNode", ""), k.Stored)
        << k.What << ": the window's own focus is not the user's choice";
  }

  // The user focuses the address and folds the vector layer: both are kept.
  FindObjects({a, b, adr});
  PVirtualNode grf = Tree()->GetFirst();
  PVirtualNode adrNode = Tree()->GetFirstChild(Tree()->GetNextSibling(grf));
  Tree()->SetFocusedNode(adrNode);
  Tree()->SetExpanded(grf, false);
  EXPECT_EQ(MapCfgDyn()->ReadString("ToolWins\\TTWIdent", "FocusedNode", ""), "ADR\\0\\0\\8");
  EXPECT_FALSE(MapCfgDyn()->ReadBool("ToolWins\\TTWIdent", "ExpandedNodes\\GRF", true));
  FindObjects({a, b, adr});
  EXPECT_FALSE(Tree()->Expanded(Tree()->GetFirst())) << "folded by the user, folded again";
  EXPECT_TRUE(Tree()->Expanded(Tree()->GetNextSibling(Tree()->GetFirst()))) << "never touched: expanded";
  EXPECT_EQ(FocusedName(), "ADR\\0\\0\\8");
}

// The mode closes only the work entry it opened: a vector layer that comes (its hooks wired) after
// the mode started has no "ident" entry of the mode's, and a close of an entry the layer never had
// is an error of its stack.
TEST_F(IdentMode, TheModeClosesOnlyTheWorkEntryItOpened) {
  struct TCase {
    const char* Name;
    bool LayerAtStart;
    std::vector<std::string> Closed;
  };
  const TCase cases[] = {{"layer there at the start", true, {"ident"}}, {"layer came later", false, {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenActiveWindow();
    Works.clear();
    Deactivated.clear();
    TIdentHooks& h = IdentHooks();
    const TIdentHooks wired = h;
    if (!c.LayerAtStart) h.GrfExists = [] { return false; };
    ASSERT_TRUE(Omd->ModeActivate(omIdent, ModeNoAction));
    h = wired;  // the layer is there now
    FindObjects({IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4711), Centre, "trees", "secret")});
    // The focused object goes into the mode's own entry only.
    EXPECT_EQ(!Works.empty(), c.LayerAtStart);
    for (const TWork& w : Works) EXPECT_EQ(w.Work, "ident");
    ASSERT_TRUE(Omd->ModeDeactivate(omIdent));
    EXPECT_EQ(Deactivated, c.Closed);
  }
}

TEST_F(IdentMode, FocusChangesSwitchPagesAndTheVectorLayersIdentifiedObject) {
  OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  ASSERT_FALSE(Works.empty());
  EXPECT_EQ(Works[0].Work, "ident");
  EXPECT_EQ(Works[0].Table, "trees") << "the mode opens the work entry on the current work table";
  EXPECT_EQ(Works[0].Password, "pw");
  auto grf = IdentObject(ltGrf, TGrfIdt::Make(2, 12, 3, 4711), Centre, "trees", "secret");
  auto adr = IdentObject(ltAdr, TGrfIdt::Make(1, 0, 0, 8), Centre);
  FindObjects({grf, adr});
  ASSERT_EQ(Works.back().Table, "trees");
  EXPECT_EQ(Works.back().Idt.Number, 4711) << "the focused vector object is the identified one";
  EXPECT_EQ(Works.back().Password, "secret");

  PVirtualNode grfLayer = Tree()->GetFirst();
  PVirtualNode adrLayer = Tree()->GetNextSibling(grfLayer);
  Tree()->SetFocusedNode(Tree()->GetFirstChild(adrLayer));
  EXPECT_EQ(Works.back().Table, "") << "an address point is no vector object";
  EXPECT_TRUE(Works.back().Idt.IsNull());
  EXPECT_TRUE(Frame(ltAdr)->isVisibleTo(Window->pnlDocklLayerFrame));
  EXPECT_FALSE(Frame(ltGrf)->isVisibleTo(Window->pnlDocklLayerFrame)) << "another layer's page goes";

  Tree()->SetFocusedNode(grfLayer);
  EXPECT_EQ(Window->lblIdentInfo->text().toStdString(), "Vyberte prvek vrstvy 'Aplikační soubory' pro podrobné informace");
  EXPECT_FALSE(Frame(ltAdr)->isVisibleTo(Window->pnlDocklLayerFrame));
  EXPECT_EQ(Mode()->ActiveObjIndex(), -1);
  EXPECT_FALSE(Omd->GetRunningMode(omIdent)->IsActiveRect());

  Tree()->SetFocusedNode(Tree()->GetFirstChild(grfLayer));
  EXPECT_TRUE(Omd->GetRunningMode(omIdent)->IsActiveRect());
  const TMapRectF r = Omd->GetRunningMode(omIdent)->ActiveRect(0);
  EXPECT_NEAR(r.P1.Y, Centre.Y, 1e-9);
  EXPECT_NEAR(r.P2.Y, Centre.Y + 0.5, 1e-9);
  EXPECT_TRUE(Omd->GetRunningMode(omIdent)->CanCopySelect());

  Omd->ModeDeactivate(omIdent);
  EXPECT_EQ(Deactivated, std::vector<std::string>{"ident"}) << "the work entry closes with the mode";
  EXPECT_EQ(Tree()->TotalCount(), 0u) << "the tree empties when the mode ends";
  EXPECT_EQ(Window->StatusBar->Panel(0)->Text(), " Objektů: 0 ");
  Deactivated.clear();
  // A dispatcher dropping a running mode without a word (at log-out): the window keeps no hold
  // on it, so the mode closes its work entry there and then, while the layer still exists.
  Omd->ModeActivate(omIdent, ModeNoAction);
  FindObjects({grf});
  Omd->Chain.clear();
  EXPECT_EQ(Deactivated, std::vector<std::string>{"ident"});
}

TEST_F(IdentMode, DeletingTheActiveObjectMovesTheIndexAndEmptiesTheTreeAtTheEnd) {
  OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  FindObjects({IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 1), Centre), IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 2), Centre)});
  Tree()->SetFocusedNode(Tree()->GetFirst()->LastChild());
  ASSERT_EQ(Mode()->ActiveObjIndex(), 1);
  Mode()->DeleteActiveObject();
  EXPECT_EQ(Mode()->ObjCount(), 1);
  EXPECT_EQ(TreeLines(), (std::vector<std::string>{"Aplikační soubory", "  0 "}));
  EXPECT_EQ(Mode()->ActiveObjIndex(), 0) << "the window focuses the remaining object";
  Mode()->DeleteActiveObject();
  EXPECT_EQ(Mode()->ObjCount(), 0);
  EXPECT_EQ(Tree()->TotalCount(), 0u);
  EXPECT_EQ(Mode()->ActiveObjIndex(), -1);
  EXPECT_EQ(Window->lblIdentInfo->text().toStdString(), "Nic neidentifikováno");
  EXPECT_EQ(Window->StatusBar->Panel(0)->Text(), " Objektů: 0 ");
}

TEST_F(IdentMode, TheHintNamesTheObjectKindTheTableAndTheName) {
  struct TCase {
    TLayerType Layer;
    std::string Table, Name, Hint;
  };
  const std::vector<TCase> cases{
      {ltGrf, "DB1\\OBJEKTY", "Lípa", "Aplikační objekt DB1: OBJEKTY Lípa"},
      {ltSgf, "A\\B\\C", "x", "Sdílený objekt A: B: C x"},
      {ltAdr, "ADR\\T", "Husova 12", "Adresa Husova 12"},
      {ltCad, "", "Brno", "Katastr Brno"},
  };
  for (const auto& k : cases) {
    TSnapInfo info;
    info.Layer = k.Layer;
    info.TableName = k.Table;
    EXPECT_EQ(TOMIdent::ObjectHint(info, k.Name), k.Hint);
  }

  // Through the window's quick information over a drawn object.
  TMapWindow* w = OpenActiveWindow();
  Paint->Areas = {Square(ltGrf, 4711, Centre, 20, 0xFF00A000)};
  Paint->Areas[0].Table = "DB1\\OBJEKTY";
  Layer[ltGrf]->Names = {{4711, "Lípa srdčitá"}};
  w->RedrawMap();
  Omd->ModeActivate(omIdent, ModeNoAction);
  EXPECT_EQ(Omd->Hint(), "identifikovat objekty v bodě");
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor) << "the identification's own cross";
  Omd->PointingDeviceMove(w, Centre, 0);
  EXPECT_EQ(Omd->Hint(), "Aplikační objekt DB1: OBJEKTY Lípa srdčitá");
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor) << "over an object that may be identified";
  Layer[ltGrf]->TLayerDouble::Ident = false;
  Omd->PointingDeviceMove(w, Centre, 0);
  EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor) << "the layer does not identify here";
  Omd->PointingDeviceMove(w, TMapCoordF{Centre.Y + 40, Centre.X + 40}, 0);
  EXPECT_EQ(Omd->Hint(), "identifikovat objekty v bodě");
  EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
}

TEST_F(IdentMode, AClickOnNothingLeavesAnEmptyTreeWithTheClickedPoint) {
  TMapWindow* w = OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  Omd->GetRunningMode(omIdent)->PointingDeviceClick(w, TMapCoordF{737500.25, 1042500.125}, false);
  EXPECT_EQ(Mode()->ObjCount(), 0);
  EXPECT_EQ(Tree()->TotalCount(), 0u);
  EXPECT_EQ(Window->StatusBar->Panel(0)->Text(), " Objektů: 0 ");
  EXPECT_EQ(Window->StatusBar->Panel(1)->Text(), " Souřadnice [Y 737 500,25 m, X 1 042 500,125 m] ");
  EXPECT_EQ(Window->lblIdentInfo->text().toStdString(), "Nic neidentifikováno");
  EXPECT_FALSE(Omd->GetRunningMode(omIdent)->CanCopySelect());
  EXPECT_EQ(Sound->Beeps, std::vector<TBeepType>{btOK});
}

TEST_F(IdentMode, ADoubleClickOnAnObjectShowsItInTheMap) {
  OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  std::vector<Ref<IGrfObject>> localized;
  IdentHooks().Localize = [&](const Ref<IGrfObject>& Obj) { localized.push_back(Obj); };
  auto second = IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 2), Centre);
  FindObjects({IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 1), Centre), second});
  Window->ToolWin()->show();
  Window->ToolWin()->resize(480, 200);
  QApplication::processEvents();
  PVirtualNode node = Tree()->GetFirst()->LastChild();
  const QPoint at = Tree()->visualRect(Tree()->IndexOf(node)).center();
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(localized.size(), 1u);
  EXPECT_EQ(localized[0].get(), second.get());
  EXPECT_EQ(Mode()->ActiveObjIndex(), 1);
  // A layer node localises nothing.
  Tree()->SetFocusedNode(Tree()->GetFirst());
  Window->trvLayerElementsDblClick();
  EXPECT_EQ(localized.size(), 1u);
}

TEST_F(IdentMode, CopyingAsksBeforeJoiningWhatTheClipboardHolds) {
  OpenActiveWindow();
  Omd->ModeActivate(omIdent, ModeNoAction);
  auto active = IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 99), Centre);
  FindObjects({active});
  Ref<IMapObjects> held = MakeRef<TMapObjects>();
  for (int i = 1; i <= 3; ++i) held->Add(IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, i), Centre));
  ASSERT_TRUE(held->CopyToClipBoard());

  const auto log = std::filesystem::temp_directory_path() / ("korvi-ident-" + std::to_string(getpid()) + ".log");
  const std::string oldLog = LogFileName();
  SetLogFileName(log.string());
  Ref<IMapObjects> list = MakeRef<TMapObjects>();
  Omd->GetRunningMode(omIdent)->CopySelect(list);
  SetLogFileName(oldLog);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  std::filesystem::remove(log);
  // The log is written in the stored code page.
  EXPECT_NE(Cp1250ToUtf8(text.str()).find("Přidat k stávajícím objektům ve schránce (3)?"), std::string::npos);
  ASSERT_EQ(list->Count(), 1) << "answered no: only the active object";
  EXPECT_EQ(list->GetObject(0)->Idt().Number, 99);

  // The answer remembered as yes joins them.
  MapCfgDyn()->WriteInteger("MapMessages", "Count", 1);
  MapCfgDyn()->WriteString("MapMessages", "MSG0", "Identifikace\\Připojit k vybraným objektům");
  MapCfgDyn()->WriteBool("MapMessages", "MSG0-value", true);
  list = MakeRef<TMapObjects>();
  Omd->GetRunningMode(omIdent)->CopySelect(list);
  ASSERT_EQ(list->Count(), 4);
  EXPECT_EQ(list->GetObject(3)->Idt().Number, 99);
}

// A line that records how it is drawn.
class TDrawnLine : public TObjLine {
public:
  void Draw(IMapCanvas*, TDrawMode Mode) override { Modes.push_back(Mode); }
  std::vector<TDrawMode> Modes;
};

TEST_F(IdentMode, TheActiveObjectIsPaintedHighlightedAndTheWindowMayStayHidden) {
  TMapWindow* w = OpenActiveWindow();
  Window->mniShowOnInfo->setChecked(false);
  Omd->ModeActivate(omIdent, ModeNoAction);
  Ref<TDrawnLine> first(new TDrawnLine), second(new TDrawnLine);
  for (auto& l : {first, second}) {
    l->SetLayerType(ltGrf);
    l->SetElements(TLines{TDynCoordFArray{Centre, TMapCoordF{Centre.Y + 1, Centre.X}}});
  }
  second->SetIdt(TGrfIdt::Make(2, 1, 0, 2));
  FindObjects({first, second});
  EXPECT_FALSE(Window->ToolWin()->isVisible()) << "\"Zobrazit okno při identifikaci\" is off";
  // The map window paints its mode layer on its own too: count this paint's drawings.
  std::size_t before = first->Modes.size();
  Omd->WindowPaint(w, nullptr);
  ASSERT_EQ(first->Modes.size(), before + 1);
  EXPECT_EQ(first->Modes.back(), dmIdent);
  EXPECT_TRUE(second->Modes.empty()) << "only the active object is highlighted";
  Tree()->SetFocusedNode(Tree()->GetFirst());
  before = first->Modes.size();
  Omd->WindowPaint(w, nullptr);
  EXPECT_EQ(first->Modes.size(), before) << "no active object, no highlight";
}

TEST_F(IdentMode, TypedPointsIdentifyButRightButtonSnapsDoNot) {
  TMapWindow* w = OpenActiveWindow();
  Layer[ltGrf]->Found = {IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 1), Centre)};
  Omd->ModeActivate(omIdent, ModeNoAction);
  Ref<IOperatingMode> m = Omd->GetRunningMode(omIdent);
  EXPECT_EQ(m->CanSnap(), SnapBit(stPrecissionInput) | SnapBit(stGpsInput));
  EXPECT_FALSE(m->CanSnap() & SnapBit(stClick));
  m->SnapTo(w, Centre, stPrecissionInput, TSnapInfo{});
  EXPECT_EQ(Mode()->ObjCount(), 1);
  EXPECT_NEAR(m->ActiveCoord().Y, Centre.Y, 1e-9);
}

TEST_F(IdentMode, TheCommandSwitchesTheModeAndWaitsForConstructions) {
  OpenActiveWindow();
  Omd->RegisterMode(omZoom, ModeClass<TOperatingMode>("TOMZoom"));
  Omd->RegisterMode(omInterpolation, ModeClass<TOperatingMode>("TOMInterpolation"));
  Window->UpdateControls();
  EXPECT_TRUE(Window->A_Ident->isEnabled());
  EXPECT_FALSE(Window->A_Ident->isChecked());
  EXPECT_EQ(Window->A_Ident->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_TRUE(Gui->MainMenu("OperatingModesMnu")->actions().contains(Window->A_Ident));

  // Zoom cannot stay beneath: it ends, and the identification starts.
  Omd->ModeActivate(omZoom, ModeNoAction);
  Window->A_Ident->trigger();
  EXPECT_EQ(Omd->Chain.size(), 1u);
  EXPECT_EQ(Omd->ActiveMode(), omIdent);
  EXPECT_TRUE(Window->A_Ident->isChecked());
  EXPECT_EQ(Window->A_Ident->property("ImageIndex").toInt(), 295);
  Window->A_Ident->trigger();
  EXPECT_EQ(Omd->ActiveMode(), omNone);

  // During an interpolation the command may only end an identification that runs.
  Omd->ModeActivate(omInterpolation, ModeNoAction);
  Window->UpdateControls();
  EXPECT_FALSE(Window->A_Ident->isEnabled());
  Omd->ModeActivate(omIdent, ModeNoAction);
  Window->UpdateControls();
  EXPECT_TRUE(Window->A_Ident->isEnabled());

  Omd->Chain.clear();
  SetGlobalFlag(gfProcessRunning);
  Window->UpdateControls();
  EXPECT_FALSE(Window->A_Ident->isEnabled()) << "not while a drawing runs";
  ClearGlobalFlag(gfProcessRunning);
  Gui->FList.SetActive(-1);
}

TEST_F(IdentMode, HidingTheWindowEndsTheModeOnlyWhenItIsTheActiveOne) {
  OpenActiveWindow();
  Omd->RegisterMode(omMeasureDistance, ModeClass<TOperatingMode>("TOMMeasure"));
  Window->ToolWin()->show();
  Omd->ModeActivate(omIdent, ModeNoAction);
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  Window->ToolWin()->hide();
  EXPECT_TRUE(Omd->GetIsRunning(omIdent)) << "beneath another mode it stays";
  EXPECT_GE(Frame(ltGrf)->Hides, 1);
  Omd->ModeDeactivate(omMeasureDistance);
  Window->ToolWin()->show();
  EXPECT_GE(Frame(ltGrf)->Shows, 1);
  Window->mniDeactivateOnHide->setChecked(false);
  Window->ToolWin()->hide();
  EXPECT_TRUE(Omd->GetIsRunning(omIdent)) << "switched off in the menu";
  Window->ToolWin()->show();
  Window->mniDeactivateOnHide->setChecked(true);
  Window->ToolWin()->hide();
  EXPECT_FALSE(Omd->GetIsRunning(omIdent));
}

TEST_F(IdentMode, FramesAreMadeOncePerClassAndTheSettingsRoundTrip) {
  EXPECT_EQ(Frame(ltGrf)->Activations, 1);
  Window->Activate();
  EXPECT_EQ(Frame(ltGrf)->Activations, 1) << "a second activation makes only new classes";
  EXPECT_EQ(Window->GetLayerFrame(ltGrf), &IdentFrameClass<TRecordingFrame>);
  EXPECT_EQ(Window->GetLayerFrame(ltPar), nullptr);
  EXPECT_EQ(Window->LayerFrame(ltPar), nullptr);
  Window->SetLayerFrame(ltPar, &IdentFrameClass<TRecordingFrame>);
  ASSERT_TRUE(Frame(ltPar));
  EXPECT_EQ(Frame(ltPar)->Activations, 1);
  EXPECT_FALSE(Frame(ltPar)->isVisibleTo(Window->pnlDocklLayerFrame));

  EXPECT_EQ(Window->ToolWin()->windowTitle().toStdString(), "Informace k identifikaci");
  EXPECT_EQ(Window->DependentModes(), ModeBit(omIdent));
  EXPECT_EQ(Window->CfgFrame(), "Modes\\Ident");
  auto store = MakeRef<TMemCfgStorage>();
  Window->mniShowOnInfo->setChecked(false);
  Window->SaveConfiguration(store, "ToolWins\\TTWIdent");
  EXPECT_FALSE(store->ReadBool("ToolWins\\TTWIdent", "ShowOnInfo", true));
  EXPECT_TRUE(store->ReadBool("ToolWins\\TTWIdent", "DeactivateOnHide", false));
  EXPECT_TRUE(store->KeyExists("ToolWins\\TTWIdent", "trvLayerElements\\Width"));
  Window->mniShowOnInfo->setChecked(true);
  store->WriteBool("ToolWins\\TTWIdent", "DeactivateOnHide", false);
  Window->LoadConfiguration(store, "ToolWins\\TTWIdent");
  EXPECT_FALSE(Window->mniShowOnInfo->isChecked());
  EXPECT_FALSE(Window->mniDeactivateOnHide->isChecked());
}

TEST_F(IdentMode, TheCommonPageShowsTheKindAndTheObjectsOwnLines) {
  OpenActiveWindow();
  auto fresh = std::make_unique<TTWIdent>(Main.get());
  fresh->Init();
  fresh->SetLayerFrame(ltAdr, &IdentFrameClass<TFrIdentInfo>);
  Gui->ToolWindows.insert(Gui->ToolWindows.begin(), fresh.get());
  Omd->ModeActivate(omIdent, ModeNoAction);
  auto obj = IdentObject(ltAdr, TGrfIdt::Make(2, 4, 5, 6), Centre);
  FindObjects({obj});
  auto* page = dynamic_cast<TFrIdentInfo*>(fresh->LayerFrame(ltAdr));
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->isVisibleTo(fresh->pnlDocklLayerFrame));
  EXPECT_EQ(page->HeadPnl->text().toStdString(), "Adresa");
  TStringList lines;
  obj->Info(lines, true);
  ASSERT_GT(lines.Count(), 0);
  EXPECT_EQ(page->InfoMemo->toPlainText().split('\n').first().toStdString(), lines[0]);
  Gui->ToolWindows.erase(Gui->ToolWindows.begin());
  Omd->Chain.clear();
}

TEST(IdentNames, NodeNamesAndTheirCommonDepth) {
  EXPECT_EQ(IdentLayerNodeName(ltGrf), "GRF");
  EXPECT_EQ(IdentObjectNodeName(ltGrf, TGrfIdt::Make(2, 12, 3, 4711)), "GRF\\12\\3\\4711");
  EXPECT_EQ(IdentObjectNodeName(ltAdr, TGrfIdt::Make(1, 0, -5, -2147483647 - 1)), "ADR\\0\\-5\\-2147483648");
  struct TCase {
    const char *A, *B;
    int Depth;
  };
  for (const TCase& k : std::vector<TCase>{{"GRF", "GRF", 1},
                                           {"GRF\\12\\3\\4711", "GRF\\12\\5\\1", 2},
                                           {"GRF\\12\\3\\4711", "GRF\\12\\3\\4711", 4},
                                           {"grf\\12", "GRF\\12\\3", 2},
                                           {"GRF", "GRF\\12", 1},
                                           {"GRF", "GRF\\\\", 1},
                                           {"GRF\\12\\3\\4711", "GRF\\12\\3\\4711\\\\G", 4},
                                           {"ADR", "GRF", 0},
                                           {"", "GRF", 0},
                                           {"ČÁST\\1", "část\\1", 2}}) {
    EXPECT_EQ(CommonPathDepth(k.A, k.B), k.Depth) << k.A << " / " << k.B;
    EXPECT_EQ(CommonPathDepth(k.B, k.A), k.Depth) << "symmetric: " << k.A << " / " << k.B;
  }
  EXPECT_STREQ(IdentLayerDisplayName(ltVid), "Videopasport");
  EXPECT_STREQ(IdentObjectKindName(ltVid), "Úsek s videopasportem");
  EXPECT_STREQ(IdentObjectKindName(ltSap), "Sdílený objekt");
  EXPECT_STREQ(IdentLayerDisplayName(static_cast<TLayerType>(25)), "");
}

}  // namespace
}  // namespace korvi

namespace {
using namespace korvi;

class TPagedFrame : public TIdentFrame {
public:
  explicit TPagedFrame(QWidget* Parent) : TIdentFrame(Parent) {
    Page = new QWidget(this);
    Page->setFixedHeight(60);
    AddPage(Page);
  }
  void Update(const Ref<IMapObject>&) override {}
  QWidget* Page;
};
}  // namespace

// A layer's page of fields sits right below the heading strip however tall the window is; the
// room left stays below it.
TEST(IdentFrame, APageAddedSitsRightBelowTheHeading) {
  for (int height : {120, 400}) {
    QWidget host;
    auto* frame = new TPagedFrame(&host);
    frame->resize(300, height);
    frame->show();
    frame->layout()->activate();
    EXPECT_EQ(frame->Page->geometry().top(), frame->HeadPnl->geometry().bottom() + 1) << height;
  }
}
