// The vector layer in the running program: logged in on a fresh data folder, the program asks to
// create the application's default file and makes it; objects of every drawable kind written
// into it are drawn in the map window, and switching their level, their kind or the file off, or
// leaving the scale range, hides them; a level switched off by the user in the display tree or on
// the file's settings page is left out of the next drawing; the lists menu shows the file's objects
// with the selection checked, and F2 finds an object and centres the window on it. The picture of
// the window with every kind is kept in the artifacts folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>

#include "base/R_Log.h"
#include "shell/korvi/tests/ProgramTestKit.h"
#include "config/Ed_CfgDlg.h"
#include "config/Fr_CfgDrawIdentTree.h"
#include "rtl/SysUtils.h"
#include "cmake/ProgramPaths.h"
#include "layers/grf/S_GRFCache.h"
#include "greenery/Korvi_MapLogin.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "config/Tw_LayerDisplay.h"
#include "mapview/T_MapWindow.h"
#include <QTreeWidget>
#include <QHeaderView>
#include <QTest>
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"
#include "shell/paint/M_Paint.h"

namespace fs = std::filesystem;

namespace korvi {
namespace {

fs::path Artifacts() { return fs::path(KORVI_ARTIFACTS); }

constexpr double CY = 740000, CX = 1045000;  // the view's centre, national grid metres

// The objects, one of each kind, each in its own cell of a 4 x 3 grid of 20 m cells around the
// centre; the area is on level 2, everything else on level 1.
struct TPlaced {
  Ref<IGrfObject> Obj;
  TMapCoordF Centre;
};

std::vector<TPlaced> MakeObjects() {
  std::vector<TPlaced> out;
  auto cell = [](int i) { return TMapCoordF{CY - 40 + 20.0 * (i % 4) + 10, CX - 30 + 20.0 * (i / 4) + 10}; };
  for (int k = 1; k <= 9; ++k) {
    const TMapCoordF c = cell(k - 1);
    Ref<IGrfObject> r;
    switch (k) {
      case 1: {
        auto p = MakeRef<TObjPoint>();
        p->SetOrigin(c);
        r = p;
        break;
      }
      case 2: {
        auto l = MakeRef<TObjLine>();
        l->SetElementCount(1);
        l->SetElementCoords(0, {TMapCoordF{c.Y - 8, c.X - 8}, TMapCoordF{c.Y + 8, c.X + 8}});
        r = l;
        break;
      }
      case 3: {
        auto a = MakeRef<tObjArea>();
        a->SetElementCount(1);
        a->SetElementCoords(0, {TMapCoordF{c.Y - 8, c.X - 8}, TMapCoordF{c.Y + 8, c.X - 8}, TMapCoordF{c.Y + 8, c.X + 8},
                                TMapCoordF{c.Y - 8, c.X + 8}});
        r = a;
        break;
      }
      case 4: {
        auto t = MakeRef<TObjText>();
        t->SetOrigin(c);
        t->SetText("Lípa");
        r = t;
        break;
      }
      case 5: {
        auto e = MakeRef<tObjEllipse>();
        e->SetOrigin(c);
        e->SetAxisA(8);
        e->SetAxisB(5);
        r = e;
        break;
      }
      case 6: {
        auto d = MakeRef<TObjDimension>();
        d->SetPointA(TMapCoordF{c.Y - 8, c.X});
        d->SetPointB(TMapCoordF{c.Y + 8, c.X});
        r = d;
        break;
      }
      case 7: {
        auto p = MakeRef<TObjPicture>();
        TPictureDescriptionRec d;
        d.Origin = c;  // the picture's centre
        d.Width = 16;
        d.Height = 16;
        p->SetDescription(d);
        QImage green(16, 16, QImage::Format_ARGB32);
        green.fill(QColor(30, 140, 60));
        if (Ref<IGdiPicture> pic = QueryInterface<IGdiPicture>(p->Picture())) pic->LoadFromBitmap(green);
        r = p;
        break;
      }
      case 8: {
        auto line = MakeRef<TObjLine>();
        line->SetElementCount(1);
        line->SetElementCoords(0, {TMapCoordF{c.Y - 8, c.X + 8}, TMapCoordF{c.Y + 8, c.X - 8}});
        line->SetIdt(TGrfIdt::Make(2, 1, 0, 100));
        auto g = MakeRef<tObjGroup>();
        g->SetMembers({line});
        r = g;
        break;
      }
      default: {
        auto a = MakeRef<tObjArc>();
        a->SetOrigin(c);
        a->SetAxisA(8);
        a->SetAxisB(8);
        a->SetStartAngle(0.2);
        a->SetEndAngle(3.0);
        r = a;
        break;
      }
    }
    r->SetIdt(TGrfIdt::Make(static_cast<TGrfKind>(k), k == 3 ? 2 : 1, 0, k));
    out.push_back({r, c});
  }
  return out;
}

class LayerInProgram : public programtest::TFreshProgram {
protected:
  void SetUp() override {
    TFreshProgram::SetUp();
    fs::create_directories(Artifacts());
  }
};

TEST_F(LayerInProgram, TheDefaultFileIsCreatedAfterItsQuestionAndEveryKindIsDrawnAndHidden) {
  InstallKorviModule();  // as the program does
  // The first log-in asks to create the application's file; the user says yes.
  std::string question;
  programtest::TAnswerYes answer([&](QWidget* Box) { question = Box->windowTitle().toStdString(); });
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(programtest::RunUntil([&] { return main->LoggedIn(); }, 120000));
  answer.Stop();
  EXPECT_NE(question.find("Korvi - Potvrzení"), std::string::npos) << question;

  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg->As<TLayerMgr>(msLayers);
  ASSERT_TRUE(layers);
  auto* layer = dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get());
  ASSERT_NE(layer, nullptr) << "the vector layer is not among the program's layers";
  ASSERT_EQ(layer->GrfCfg()->FileCount(), 1);
  EXPECT_EQ(layer->ActiveTableName(), AppIdent);

  // The display tree lists the new file under the layer.
  auto gui = reg->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  auto* display = dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName));
  ASSERT_NE(display, nullptr);
  QTreeWidgetItem* layerNode = display->Tree()->topLevelItemCount() ? display->Tree()->topLevelItem(0) : nullptr;
  ASSERT_NE(layerNode, nullptr);
  EXPECT_EQ(layerNode->text(0).toStdString(), "Aplikační soubory");
  ASSERT_EQ(layerNode->childCount(), 1);
  EXPECT_EQ(layerNode->child(0)->text(0).toStdString(), AppIdent);
  // A click on the node's branch mark opens it and a second closes it.
  {
    QTreeWidget* t = display->Tree();
    t->resize(300, 200);
    const int y = t->visualItemRect(layerNode).center().y();
    const QPoint mark(t->header()->sectionViewportPosition(0) + t->indentation() / 2, y);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, mark);
    EXPECT_TRUE(layerNode->isExpanded());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, mark);
    EXPECT_FALSE(layerNode->isExpanded());
  }

  // The objects written into the new file, its levels named.
  {
    Ref<IGrfFile> f = layer->ActiveFile(false);
    ASSERT_TRUE(f);
    Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    ASSERT_TRUE(levels);
    levels->AddLevel(1, "Stromy");
    levels->AddLevel(2, "Trávníky");
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    for (const TPlaced& p : MakeObjects()) ASSERT_TRUE(f->ObjectInsert(p.Obj, true)) << int(p.Obj->Kind());
  }
  reg->As<IGrfObjectCache>(msGRFCache)->Clear();
  Ref<TLayerGrfCfg> cfg = layer->GrfCfg();
  Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
  fc->Update();
  // A point without a symbol shows the mark of an unknown symbol.
  TGrfObjectCfg oc = fc->ObjectCfg();
  oc.ShowUnknownPointDef = true;
  fc->SetObjectCfg(oc);

  IMapWindow* w = gui->MapWindows()->Active();
  ASSERT_NE(w, nullptr);
  auto show = [&](double Scale) {
    w->GetProjection()->SetProjection(96, TMapCoordF{CY, CX}, Scale, 0);
    w->RedrawMap();
    return w->CreateCachedBitmap();
  };
  const std::vector<TPlaced> objects = MakeObjects();
  // Pixels of a cell that differ from the background: the object of that cell is drawn.
  auto inked = [&](const QImage& Img, const TMapCoordF& Centre) {
    Ref<IMapProjection> pr = w->GetProjection();
    const QPoint c = pr->TransformR2W(Centre);
    const int half = static_cast<int>(9 / pr->OnePixelSize());
    const QRgb bg = Img.pixel(2, 2);
    int n = 0;
    for (int y = c.y() - half; y <= c.y() + half; ++y)
      for (int x = c.x() - half; x <= c.x() + half; ++x)
        if (Img.rect().contains(x, y) && Img.pixel(x, y) != bg) ++n;
    return n;
  };

  QImage all = show(1000);
  ASSERT_FALSE(all.isNull());
  all.save(QString::fromStdString((Artifacts() / "vrstva-vsechny-druhy.png").string()));
  for (const TPlaced& p : objects) EXPECT_GT(inked(all, p.Centre), 3) << "kind " << int(p.Obj->Kind()) << " not drawn";
  // The drawing report holds nothing: every object read and drawn.
  EXPECT_TRUE(reg->As<TPaintMgr>(msPaint)->DrawingReport()->Lines().empty());

  const TMapCoordF areaAt = objects[2].Centre, lineAt = objects[1].Centre;
  fc->SetLevelCfg(2, 0, lcDraw, false);
  QImage img = show(1000);
  EXPECT_EQ(inked(img, areaAt), 0) << "the area's level is off";
  EXPECT_GT(inked(img, lineAt), 3);
  fc->SetLevelCfg(2, 0, lcDraw, true);
  fc->SetKindDraw(2, 0, false);
  img = show(1000);
  EXPECT_EQ(inked(img, lineAt), 0) << "lines are off";
  EXPECT_GT(inked(img, areaAt), 3);
  fc->SetKindDraw(2, 0, true);
  cfg->SetFileUse(0, false);
  img = show(1000);
  for (const TPlaced& p : objects) EXPECT_EQ(inked(img, p.Centre), 0) << "the file is off, kind " << int(p.Obj->Kind());
  cfg->SetFileUse(0, true);
  // Beyond the layer's scale range (to 1:20 000) nothing of the layer is drawn.
  img = show(25000);
  Ref<IMapProjection> pr = w->GetProjection();
  const QPoint centre = pr->TransformR2W(TMapCoordF{CY, CX});
  int inkedFar = 0;
  for (int y = centre.y() - 10; y <= centre.y() + 10; ++y)
    for (int x = centre.x() - 10; x <= centre.x() + 10; ++x)
      if (img.pixel(x, y) != img.pixel(2, 2)) ++inkedFar;
  EXPECT_EQ(inkedFar, 0);
  img = show(1000);
  EXPECT_GT(inked(img, areaAt), 3);

  // A click on the layer's draw switch in "Zobrazení a identifikace" switches the layer off in the
  // window, whose map is drawn again without it.
  display->SetWinId(0);
  display->Redefine();
  layerNode = display->Tree()->topLevelItem(0);
  ASSERT_NE(layerNode, nullptr);
  QTest::mouseClick(display->Tree()->viewport(), Qt::LeftButton, {}, display->StateImageRect(layerNode, 0).center());
  EXPECT_FALSE(cfg->GetDraw(0));
  img = w->CreateCachedBitmap();
  EXPECT_EQ(inked(img, areaAt), 0) << "the window was not drawn again without the layer";
  QTest::mouseClick(display->Tree()->viewport(), Qt::LeftButton, {}, display->StateImageRect(layerNode, 0).center());
  EXPECT_TRUE(cfg->GetDraw(0));
  EXPECT_GT(inked(w->CreateCachedBitmap(), areaAt), 3);
  // With a map window active the tree takes the user's own clicks and keys (disabled, only the
  // switches' clicks came through): a click on a node's name selects it, and the map's redraw
  // leaves the selection where it was.
  display->UpdateControls();
  ASSERT_TRUE(display->Tree()->isEnabled());
  {
    QTreeWidget* t = display->Tree();
    const QPoint name(display->StateImageRect(layerNode, 1).right() + 20, t->visualItemRect(layerNode).center().y());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(t->currentItem(), layerNode);
    w->RedrawMap();
    QApplication::processEvents();
    EXPECT_EQ(t->currentItem(), layerNode);
    EXPECT_TRUE(layerNode->isSelected());
  }

  // A level switched off by the user, once in the display tree "Zobrazení a identifikace" and
  // once on the file's settings page "Vrstvy" (opened by F10 and confirmed by its OK button), is
  // left out of the map's next drawing, while the other level's object stays.
  TMapMainForm* mainForm = main;
  mainForm->resize(1800, 1000);
  mainForm->show();
  QApplication::setActiveWindow(mainForm);
  IMapWindow* W = w;
  const TMapCoordF treeAt = lineAt, lawnAt = areaAt;
  auto Drawn = [&] {
    W->GetProjection()->SetProjection(96, TMapCoordF{CY, CX}, 1000, 0);
    W->RedrawMap();
    QApplication::processEvents();
    return W->CreateCachedBitmap();
  };
  auto Inked = [&](const QImage& Img, const TMapCoordF& Centre) { return inked(Img, Centre); };
  const int win = W->FetchWinID();
  ASSERT_GT(Inked(Drawn(), lawnAt), 3);
  ASSERT_GT(Inked(Drawn(), treeAt), 3);

  // The display tree: the level "Trávníky" under the file's "Vrstvy".
  display->SetWinId(win);
  display->Redefine();
  QTreeWidget* t = display->Tree();
  t->resize(400, 600);
  QTreeWidgetItem* lawn = nullptr;
  std::function<void(QTreeWidgetItem*, bool)> find = [&](QTreeWidgetItem* N, bool UnderLevels) {
    for (int i = 0; !lawn && i < N->childCount(); ++i) {
      QTreeWidgetItem* c = N->child(i);
      const std::string text = c->text(0).toStdString();
      if (UnderLevels && text.find("Trávníky") != std::string::npos) lawn = c;
      find(c, UnderLevels || text == "Vrstvy");
    }
  };
  for (int i = 0; !lawn && i < t->topLevelItemCount(); ++i) find(t->topLevelItem(i), false);
  ASSERT_NE(lawn, nullptr) << "no level node in the display tree";
  t->expandAll();
  t->scrollToItem(lawn);
  auto clickDraw = [&] {
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, display->StateImageRect(lawn, 0).center());
  };
  clickDraw();
  EXPECT_FALSE(fc->GetLevelCfg(2, win, lcDraw));
  img = W->CreateCachedBitmap();
  EXPECT_EQ(Inked(img, lawnAt), 0) << "the level switched off in the display tree was drawn";
  EXPECT_GT(Inked(img, treeAt), 3) << "the other level went with it";
  clickDraw();
  EXPECT_TRUE(fc->GetLevelCfg(2, win, lcDraw));
  EXPECT_GT(Inked(Drawn(), lawnAt), 3);

  // The settings: F10, the file's page "Vrstvy", a click on the level's draw switch, OK.
  std::string seen;
  bool confirmed = false;
  QTimer cfgAnswer;
  cfgAnswer.setInterval(50);
  QObject::connect(&cfgAnswer, &QTimer::timeout, [&] {
    auto* dlg = dynamic_cast<TCfgDlg*>(QApplication::activeModalWidget());
    if (!dlg) return;
    cfgAnswer.stop();
    QTreeWidgetItem* page = nullptr;
    const std::string tail = LowerCase("\\File-" + layer->ActiveTableName() + "\\Levels");
    for (QTreeWidgetItem* n : dlg->NodesInOrder()) {
      const std::string path = LowerCase(dlg->ChapterOf(n)->SectionPath);
      if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0) page = n;
    }
    if (!page) {
      seen = "no levels page";
      return dlg->CancelBtn()->click();
    }
    for (QTreeWidgetItem* p = page->parent(); p; p = p->parent()) p->setExpanded(true);
    dlg->Tree()->scrollToItem(page);
    QTest::mouseClick(dlg->Tree()->viewport(), Qt::LeftButton, {}, dlg->Tree()->visualItemRect(page).center());
    auto* levels = dynamic_cast<TCfgDrawIdentTreeFrm*>(dlg->PageOf(page));
    if (!levels || !levels->isVisible()) {
      seen = "the levels page is not shown";
      return dlg->CancelBtn()->click();
    }
    QTreeWidgetItem* n = levels->NodeOf(2);
    if (!n) {
      seen = "no row of the level";
      return dlg->CancelBtn()->click();
    }
    QTreeWidget* lt = levels->Tree();
    lt->scrollToItem(n);
    const int x = lt->header()->sectionViewportPosition(1) + lt->header()->sectionSize(1) / 2;
    QTest::mouseClick(lt->viewport(), Qt::LeftButton, {}, QPoint(x, lt->visualItemRect(n).center().y()));
    seen = "draw " + std::to_string(levels->DrawState(n));
    confirmed = true;
    QTest::mouseClick(dlg->OKBtn(), Qt::LeftButton);
  });
  cfgAnswer.start();
  if (QApplication::activeWindow() != mainForm) QApplication::setActiveWindow(mainForm);
  gui->UpdateControls();
  QTest::keyClick(W->Widget(), Qt::Key_F10);
  ASSERT_TRUE(programtest::RunUntil([&] { return !cfgAnswer.isActive() && !QApplication::activeModalWidget(); }, 30000))
      << "a dialog stayed open";
  ASSERT_TRUE(confirmed) << seen;
  EXPECT_EQ(seen, "draw 0");
  fc = layer->GrfCfg()->GetFileCfg(0);
  ASSERT_TRUE(fc);
  EXPECT_FALSE(fc->GetLevelCfg(2, win, lcDraw)) << "the page's switch did not reach the file's settings";
  img = Drawn();
  EXPECT_EQ(Inked(img, lawnAt), 0) << "the level switched off on its page was drawn";
  EXPECT_GT(Inked(img, treeAt), 3);

  // "Seznamy > Grafické objekty ...", clicked in the main menu, lists the default file with the
  // selected object checked and the others not; F2 in the map window lets the user pick an object
  // of the active file and centres the window on it.
  {
    fc = layer->GrfCfg()->GetFileCfg(0);
    fc->SetLevelCfg(2, win, lcDraw, true);
    Ref<ISelectFile> sel = layer->SelectFile();
    ASSERT_TRUE(sel);
    sel->Clear();
    const TGrfIdt chosenIdt = objects[2].Obj->Idt();  // the area
    sel->Insert(chosenIdt, 1.0);
    QMenuBar* bar = gui->MainMenuBar() ? gui->MainMenuBar()->MenuBar() : nullptr;
    ASSERT_NE(bar, nullptr);
    gui->UpdateControls();
    QAction* lists = nullptr;
    for (QAction* a : bar->actions())
      if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Seznamy")) lists = a;
    ASSERT_NE(lists, nullptr);
    ASSERT_NE(lists->menu(), nullptr);
    QAction* objectsItem = nullptr;
    for (QAction* a : lists->menu()->actions())
      if (a->isVisible() && a->text().remove(QLatin1Char('&')) == QString::fromUtf8("Grafické objekty ...")) objectsItem = a;
    ASSERT_NE(objectsItem, nullptr) << "no graphic-object list in the lists menu";
    std::string listed;
    int checkedRows = 0, rows = 0;
    bool chosenChecked = false, itemClicked = false;
    QTimer lookAtList;
    lookAtList.setInterval(50);
    QObject::connect(&lookAtList, &QTimer::timeout, [&] {
      auto* brw = dynamic_cast<TGrfBrw*>(QApplication::activeModalWidget());
      if (!brw) {
        // The menu opens first: its item is clicked as the user does, apart from this timer,
        // which must go on to find the list that the click opens modally.
        if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget()); m == lists->menu() && !itemClicked) {
          itemClicked = true;
          QTimer::singleShot(0, m, [m, objectsItem] {
            QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(objectsItem).center());
          });
        }
        return;
      }
      lookAtList.stop();
      listed = brw->Caption();
      for (PVirtualNode n = brw->Grid()->GetFirst(); n; n = brw->Grid()->GetNext(n)) {
        ++rows;
        TGrfIdt idt;
        const bool checked = IsChecked(n->CheckState);
        checkedRows += checked;
        if (brw->NodeIdt(n, idt) && SameGrfIdt(idt, chosenIdt)) chosenChecked = checked;
      }
      QTest::mouseClick(brw->CancelButton(), Qt::LeftButton);
    });
    lookAtList.start();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(lists).center());
    ASSERT_TRUE(programtest::RunUntil([&] { return !lookAtList.isActive() && !QApplication::activeModalWidget(); }, 30000))
        << "the list did not open or stayed open";
    EXPECT_NE(listed.find(AppIdent), std::string::npos) << listed;
    EXPECT_EQ(rows, static_cast<int>(objects.size()));
    EXPECT_EQ(checkedRows, 1);
    EXPECT_TRUE(chosenChecked) << "the check column is not the selection";

    // F2: the map elsewhere, the line picked in the list, the window centred on it.
    W->GetProjection()->SetProjection(96, TMapCoordF{CY + 3000, CX + 3000}, 1000, 0);
    W->RedrawMap();
    const TGrfIdt lineIdt = objects[1].Obj->Idt();
    bool picked = false;
    QTimer pick;
    pick.setInterval(50);
    QObject::connect(&pick, &QTimer::timeout, [&] {
      auto* brw = dynamic_cast<TGrfBrw*>(QApplication::activeModalWidget());
      if (!brw) return;
      pick.stop();
      for (PVirtualNode n = brw->Grid()->GetFirst(); n; n = brw->Grid()->GetNext(n)) {
        TGrfIdt idt;
        if (brw->NodeIdt(n, idt) && SameGrfIdt(idt, lineIdt)) {
          brw->Grid()->SetFocusedNode(n);
          picked = true;
        }
      }
      QTest::mouseClick(picked ? brw->OkButton() : brw->CancelButton(), Qt::LeftButton);
    });
    pick.start();
    if (QApplication::activeWindow() != mainForm) QApplication::setActiveWindow(mainForm);
    gui->UpdateControls();
    QTest::keyClick(W->Widget(), Qt::Key_F2);
    ASSERT_TRUE(programtest::RunUntil([&] { return !pick.isActive() && !QApplication::activeModalWidget(); }, 30000))
        << "F2 opened no list";
    ASSERT_TRUE(picked);
    const QPoint lineOnScreen = W->GetProjection()->TransformR2W(objects[1].Centre);
    const QPoint middle = W->Widget()->rect().center();
    EXPECT_LE((lineOnScreen - middle).manhattanLength(), 4) << "the window is not centred on the object found";
  }
}

}  // namespace
}  // namespace korvi
