// The commands of "Grafická tvorba/editace": per object kind the sub-modes of the running editing
// mode, the commands on its elements and vertices, the placement of dimension texts, the group's
// commands, the repair by the street network, the information submenu and the point reduction.
// Their marked, enabled and shortcut states follow the mode on every refresh; which of them show
// follows the kind.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "modes/edit/O_EditArc.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditGroup.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditPicture.h"
#include "modes/edit/O_EditPoint.h"
#include "modes/edit/O_EditText.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjDimension.h"
#include "rtl/Format.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

template <class T>
Ref<T> As(IOMEdit* Mode) {
  return Mode ? QueryInterface<T>(Ref<IOMEdit>(Mode)) : nullptr;
}

// Whether the level of the edited object lets objects be made along the street network.
bool LevelAllowsStn(IOMEdit* Mode) {
  Ref<IGrfObject> obj = Mode ? Mode->FetchGrfObject() : nullptr;
  Ref<ILayerGRF> layer = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  return obj && app && app->GetLevel(obj->Level()).PermitActions.test(dbaCreateByStn);
}

// A dimension's text placement with its row (above, below) or its column (left, centre, right)
// changed.
TDimensionPlacement WithRow(TDimensionPlacement P, bool Up) {
  const int column = static_cast<int>(P) % 3;
  return static_cast<TDimensionPlacement>(column + (Up ? 0 : 3));
}
TDimensionPlacement WithColumn(TDimensionPlacement P, int Column) {
  return static_cast<TDimensionPlacement>(Column + (static_cast<int>(P) >= 3 ? 3 : 0));
}

}  // namespace

void TtbGrfEdit::AddCommand(const char* Name, int Kind, const char* Caption, const char* Hint, int Cycle,
                            std::function<bool(IOMEdit*)> Marked, std::function<bool(IOMEdit*)> Enabled,
                            std::function<void(IOMEdit*)> Execute) {
  TCommand c;
  c.Name = Name;
  c.Kind = Kind;
  c.Cycle = Cycle;
  c.Marked = std::move(Marked);
  c.Enabled = std::move(Enabled);
  c.Execute = std::move(Execute);
  c.Action = new QAction(QString::fromUtf8(Caption), this);
  c.Action->setObjectName(QString::fromUtf8(Name));
  c.Action->setToolTip(QString::fromUtf8(Hint && *Hint ? Hint : Caption));
  c.Action->setStatusTip(c.Action->toolTip());
  c.Action->setCheckable(c.Marked != nullptr);
  c.Action->setEnabled(false);
  c.Action->setVisible(false);
  const std::string name = Name;
  QObject::connect(c.Action, &QAction::triggered, this, [this, name] { CommandExecute(name); });
  ToolBar()->addAction(c.Action);
  // The toolbar is hidden until the user shows it, and Qt fires no key of an action whose only
  // widget is hidden: the main window carries the commands too, so Ctrl+Space and Backspace reach
  // the running mode whether the toolbar shows or not.
  if (Ref<IViewGUI> gui = ViewGUIMgr())
    if (QMainWindow* main = gui->MainWindow()) main->addAction(c.Action);
  if (Ref<IMapActions> registry = MapActions()) registry->RegisterAction(c.Action);
  FCommands.push_back(std::move(c));
}

QAction* TtbGrfEdit::Command(const std::string& Name) const {
  for (const TCommand& c : FCommands)
    if (c.Name == Name) return c.Action;
  return nullptr;
}

void TtbGrfEdit::BuildCommands() {
  using M = IOMEdit*;
  auto always = [](M) { return true; };
  // Sub-modes: marked when the mode is in them, chosen by a click; Cycle orders Ctrl+Space.
  auto line = [](M m) { return As<IOMEditLine>(m); };
  auto lineMode = [this, line](const char* Name, const char* Caption, const char* Hint, TEditLineMode V, int Cycle) {
    AddCommand(Name, 2, Caption, Hint, Cycle, [line, V](M m) { auto l = line(m); return l && l->GetMode() == V; },
               nullptr, [line, V](M m) { if (auto l = line(m)) l->SetMode(V); });
  };
  lineMode("A_GrfEditLineBasicMode", "Tvorba čáry", "Základní tvorba a editace čáry", elmBasic, 0);
  lineMode("A_GrfEditLineCutMode", "Rozdělit čáru", "Rozdělit na dvě čáry", elmCut, 1);
  lineMode("A_GrfEditLineEraseMode", "Vymazat čáru", "Vymazat body nebo spojnice", elmErase, 2);
  lineMode("A_GrfEditLinePaintMode", "Kreslení tažením myší", "Malování čáry tažením myši", elmPaint, 3);
  lineMode("A_GrfEditLineEquidistantMode", "Posunout čáru do strany", "Posunout čáru do strany", elmEquidistant, 4);
  lineMode("A_GrfEditLineSplitMode", "Výběr pro rozdělení", "Vybrat prvky pro rozdělení", elmSplit, -1);
  auto area = [](M m) { return As<IOMEditArea>(m); };
  auto areaMode = [this, area](const char* Name, const char* Caption, const char* Hint, TEditAreaMode V, int Cycle) {
    AddCommand(Name, 3, Caption, Hint, Cycle, [area, V](M m) { auto a = area(m); return a && a->FetchMode() == V; },
               nullptr, [area, V](M m) { if (auto a = area(m)) a->PutMode(V); });
  };
  areaMode("A_GrfEditAreaBasicMode", "Tvorba plochy", "Základní tvorba a editace", eamBasic, 0);
  areaMode("A_GrfEditAreaCutMode", "Rozdělit plochu", "Rozdělit na dva prvky", eamCut, 1);
  areaMode("A_GrfEditAreaEquidistantMode", "Rozšířit / zůžit plochu", "Rozšířit / zůžit plochu", eamEquidistant, 2);
  areaMode("A_GrfEditAreaSplitMode", "Výběr pro rozdělení", "Vybrat prvky pro rozdělení", eamSplit, -1);
  auto point = [](M m) { return As<IOMEditPoint>(m); };
  AddCommand("A_GrfEditPointBasicMode", 1, "Zadání bodového objektu", "Posunutí středu / natočení", 0,
             [point](M m) { auto p = point(m); return p && p->GetMode() == epmBasic; }, nullptr,
             [point](M m) { if (auto p = point(m)) p->SetMode(epmBasic); });
  AddCommand("A_GrfEditPointAltermode", 1, "Alternativní zadání bodového objektu",
             "Posunutí středu objektu / posunutí středu rotace", 1,
             [point](M m) { auto p = point(m); return p && p->GetMode() == epmAlter; }, nullptr,
             [point](M m) { if (auto p = point(m)) p->SetMode(epmAlter); });
  auto text = [](M m) { return As<IOMEditText>(m); };
  AddCommand("A_GrfEditTextBasicMode", 4, "Zadání textového objektu", "Posunutí středu / natočení", 0,
             [text](M m) { auto t = text(m); return t && t->GetMode() == etmBasic; }, nullptr,
             [text](M m) { if (auto t = text(m)) t->SetMode(etmBasic); });
  AddCommand("A_GrfEditTextAlterMode", 4, "Alternativní zadání textového objektu",
             "Posunutí středu objektu / posunutí středu rotace", 1,
             [text](M m) { auto t = text(m); return t && t->GetMode() == etmAlter; }, nullptr,
             [text](M m) { if (auto t = text(m)) t->SetMode(etmAlter); });
  auto arc = [](M m) { return As<IOMEditArc>(m); };
  auto arcCommands = [this, arc](int Kind, const char* Prefix, const char* BasicCaption, const char* ThreeCaption,
                                 const char* ThreeHint, const char* LockCaption, const char* UnlockCaption) {
    const std::string p = Prefix;
    AddCommand((p + "BasicMode").c_str(), Kind, BasicCaption, BasicCaption, 0,
               [arc](M m) { auto a = arc(m); return a && a->GetMode() == TEditArcMode::ecmBasic; }, nullptr,
               [arc](M m) { if (auto a = arc(m)) a->SetMode(TEditArcMode::ecmBasic); });
    AddCommand((p + "3pointsMode").c_str(), Kind, ThreeCaption, ThreeHint, 1,
               [arc](M m) { auto a = arc(m); return a && a->GetMode() == TEditArcMode::ecm3Points; }, nullptr,
               [arc](M m) { if (auto a = arc(m)) a->SetMode(TEditArcMode::ecm3Points); });
    AddCommand((p + "LockAxes").c_str(), Kind, LockCaption, LockCaption, -1,
               [arc](M m) { auto a = arc(m); return a && a->GetLockAxes(); }, nullptr,
               [arc](M m) { if (auto a = arc(m)) a->SetLockAxes(true); });
    AddCommand((p + "UnlockAxes").c_str(), Kind, UnlockCaption, UnlockCaption, -1,
               [arc](M m) { auto a = arc(m); return a && !a->GetLockAxes(); }, nullptr,
               [arc](M m) { if (auto a = arc(m)) a->SetLockAxes(false); });
  };
  arcCommands(9, "A_GrfEditArc", "Posun středu oblouku, poloosy", "zadání kružnice pomocí 3 bodů ",
              "zadání kružnice pomocí 3 bodů ", "Osy zamknuty (kružnice)", "Osy odemknuty (elipsa)");
  arcCommands(5, "A_GrfEditEllipse", "Posun středu elipsy, poloosy", "zadání kružnice pomocí 3 bodů ",
              "zadání kruhu pomocí 3 bodů ", "Osy zamknuty (kruh)", "Osy odemknuty (ovál)");
  auto picture = [](M m) { return As<IOMEditPicture>(m); };
  AddCommand("A_GrfEditPictureBasicMode", 7, "Posun, natažení obrázku", "Posunutí, natočení, natažení a zkosení (shift)",
             0, [picture](M m) { auto p = picture(m); return p && p->GetMode() == epimBasic; }, nullptr,
             [picture](M m) { if (auto p = picture(m)) p->SetMode(epimBasic); });
  AddCommand("A_GrfEditPictureMatchMode", 7, "Sesouhlasení obrázku", "Sesouhlasení pomocí 3 bodů", 1,
             [picture](M m) { auto p = picture(m); return p && p->GetMode() == epimMatch; }, nullptr,
             [picture](M m) { if (auto p = picture(m)) p->SetMode(epimMatch); });

  // The element and vertex commands of lines and areas.
  AddCommand("A_GrfEditLineNew", 2, "Nový prvek čáry", "Přidání nového prvku čáry", -1, nullptr,
             [line](M m) { auto l = line(m); return l && l->AllPointsCount() > 0; },
             [line](M m) { if (auto l = line(m)) { l->CreateNewElement(); l->SetMode(elmBasic); } });
  AddCommand("A_GrfEditLineNext", 2, "Další prvek čáry", "Označit další samostatný prvek čáry", -1, nullptr,
             [line](M m) { auto l = line(m); return l && l->AllPointsCount() > 0; },
             [line](M m) { if (auto l = line(m)) l->SelectNextElement(); });
  AddCommand("A_GrfEditLineSpin", 2, "Převrátit orientaci prvku linie", "Převrátit orientaci prvku čáry", -1, nullptr,
             [line](M m) { auto l = line(m); return l && l->SelectElementPointsCount() > 1; },
             [line](M m) { if (auto l = line(m)) l->SpinPoints(); });
  AddCommand("actGrfEditLineCombine", 2, "Spojit prvky čáry", "Spojit prvky čáry", -1, nullptr,
             [line](M m) { auto l = line(m); return l && l->ElementCount() > 1; },
             [line](M m) { if (auto l = line(m)) l->CombineElements(); });
  AddCommand("A_GrfEditLineClearLast", 2, "Vymazat poslední bod čáry", "Vymazat poslední bod čáry", -2, nullptr,
             [line](M m) { auto l = line(m); return l && l->SelectElementPointsCount() > 0; },
             [line](M m) { if (auto l = line(m)) l->DeleteLastPoint(); });
  AddCommand("A_GrfEditLineReduce", 2, "Redukovat body linie", "Redukovat body linie", -1, nullptr,
             [line](M m) { auto l = line(m); return l && l->AllPointsCount() > 2; },
             [this](M m) { ReduceExecute(m, 2); });
  AddCommand("A_GrfEditLineGoToFirst", 2, "Přesun středu výřezu na první bod linie",
             "Přesun středu výřezu na první bod celé linie", -1, nullptr,
             [line](M m) { auto l = line(m); return l && l->AllPointsCount() > 1; },
             [line](M m) { if (auto l = line(m)) l->GoToFirstPoint(); });
  AddCommand("A_GrfEditLineGoToLast", 2, "Přesun výřezu středu na poslední bod linie",
             "Přesun středu výřezu na poslední bod celé linie", -1, nullptr,
             [line](M m) { auto l = line(m); return l && l->AllPointsCount() > 1; },
             [line](M m) { if (auto l = line(m)) l->GoToLastPoint(); });
  AddCommand("A_GrfEditAreaNew", 3, "Nový prvek plochy", "Přidání nového prvku plochy", -1, nullptr,
             [area](M m) { auto a = area(m); return a && a->AllPointsCount() > 0; },
             [area](M m) { if (auto a = area(m)) { a->CreateNewElement(); a->PutMode(eamBasic); } });
  AddCommand("A_GrfEditAreaNext", 3, "Další prvek plochy", "Označit další prvek plochy", -1, nullptr,
             [area](M m) { auto a = area(m); return a && a->AllPointsCount() > 0; },
             [area](M m) { if (auto a = area(m)) a->SelectNextElement(); });
  AddCommand("A_GrfEditAreaSpin", 3, "Převrátit orientaci prvku plochy", "Převrátit orientaci prvku plochy", -1, nullptr,
             [area](M m) { auto a = area(m); return a && a->SelectElementPointsCount() > 1; },
             [area](M m) { if (auto a = area(m)) a->SpinPoints(); });
  AddCommand("A_GrfEditAreaClearLast", 3, "Vymazat poslední bod plochy", "Vymazat poslední bod plochy", -2, nullptr,
             [area](M m) { auto a = area(m); return a && a->SelectElementPointsCount() > 0; },
             [area](M m) { if (auto a = area(m)) a->DeleteLastPoint(); });
  AddCommand("A_GrfEditAreaReduce", 3, "Redukovat počet bodů", "Redukovat počet bodů", -1, nullptr,
             [area](M m) { auto a = area(m); return a && a->AllPointsCount() > 3; },
             [this](M m) { ReduceExecute(m, 3); });
  AddCommand("A_GrfEditAreaUnion", 3, "Sjednocení", "Sloučit (sjednotit) vybraný prvek s kolidujcími prvky", -1, nullptr,
             [area](M m) { auto a = area(m); return a && a->ElementCount() > 1; },
             [area](M m) { if (auto a = area(m)) a->Union(); });
  AddCommand("A_GrfEditAreaDifference", 3, "Rozdíl", "Vyříznout vybraný prvek do ostatních prvků", -1, nullptr,
             [area](M m) { auto a = area(m); return a && a->ElementCount() > 1; },
             [area](M m) { if (auto a = area(m)) a->Difference(); });

  // Dimensions: the kind of the dimension and the row and column of its text.
  auto dim = [](M m) { return As<IOMEditDimension>(m); };
  AddCommand("A_GrfEditDimParallel", 6, "Rovnoběžná kóta", "Kóta je vždy rovnoběžná s kótovaným objektem", -1,
             [dim](M m) { auto d = dim(m); return d && !d->GetSkew(); }, nullptr,
             [dim](M m) { if (auto d = dim(m)) d->SetSkew(false); });
  AddCommand("A_GrfEditDimSkew", 6, "Šikmá kóta", "Kóta může být šikmá a je zadána třemi body", -1,
             [dim](M m) { auto d = dim(m); return d && d->GetSkew(); }, nullptr,
             [dim](M m) { if (auto d = dim(m)) d->SetSkew(true); });
  auto rowCommand = [this, dim](const char* Name, const char* Caption, const char* Hint, bool Up) {
    AddCommand(Name, 6, Caption, Hint, -1,
               [dim, Up](M m) { auto d = dim(m); return d && (static_cast<int>(d->GetTextPlacement()) < 3) == Up; },
               nullptr, [dim, Up](M m) {
                 if (auto d = dim(m)) {
                   const TDimensionPlacement to = WithRow(d->GetTextPlacement(), Up);
                   if (to != d->GetTextPlacement()) d->SetTextPlacement(to);
                 }
               });
  };
  rowCommand("A_GrfEditDimUp", "Text kóty u prvku", "Text kóty je nad vynášecí čárou", true);
  rowCommand("A_GrfEditDimDown", "Text kóty vně prvku", "Text kóty je pod vynášecí čárou", false);
  auto columnCommand = [this, dim](const char* Name, const char* Caption, const char* Hint, int Column) {
    AddCommand(Name, 6, Caption, Hint, -1,
               [dim, Column](M m) { auto d = dim(m); return d && static_cast<int>(d->GetTextPlacement()) % 3 == Column; },
               nullptr, [dim, Column](M m) {
                 if (auto d = dim(m)) {
                   const TDimensionPlacement to = WithColumn(d->GetTextPlacement(), Column);
                   if (to != d->GetTextPlacement()) d->SetTextPlacement(to);
                 }
               });
  };
  columnCommand("A_GrfEditDimLeft", "Text kóty vlevo", "Text kóty je vlevo", 0);
  columnCommand("A_GrfEditDimCenter", "Text kóty je uvnitř", "Text kóty je umístěn uvnitř", 1);
  columnCommand("A_GrfEditDimRight", "Text kóty vpravo", "Text kóty je umístěn vpravo", 2);
  AddCommand("A_GrfEditDimSwap", 6, "Otočení kóty", "Otočení poředí kótových bodů a tím i směru textu", -1, nullptr,
             [dim](M m) { auto d = dim(m); return d && d->Solution(); },
             [dim](M m) { if (auto d = dim(m)) d->SwapPoints(); });

  // The group's commands.
  auto group = [](M m) { return As<IOMEditGroup>(m); };
  AddCommand("A_GrfEditGroupCreation", 8, "Tvorba nového objektu skupiny", "Vytvořit nový objekt skupiny", -1, nullptr,
             always, [group](M m) { if (auto g = group(m)) g->Creatiton(); });
  AddCommand("A_GrfEditGroupEditation", 8, "Editace vybraného objektu skupiny", "Editovat vybraný objekt skupiny", -1,
             nullptr, [group](M m) { auto g = group(m); return g && g->WorkCount() == 1; },
             [group](M m) { if (auto g = group(m)) g->Editation(); });
  AddCommand("A_GrfEditGroupTransformation", 8, "Transformace vybraných objektů  skupiny",
             "Transformovat vybrané objekty skupiny", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->WorkCount() > 0; },
             [group](M m) { GroupTransformationSwitch(group(m), false); });
  AddCommand("A_GrfEditGroupDuplicate", 8, "Duplikace vybraných objektů  skupiny ", "Duplikovat vybrané objekty skupiny",
             -1, nullptr, [group](M m) { auto g = group(m); return g && g->WorkCount() > 0; },
             [group](M m) { GroupTransformationSwitch(group(m), true); });
  AddCommand("A_GrfEditGroupConvert", 8,
             "Zkonvertovat vybrané objekty typu bod, oblouk, kóta na elementární objekty - linie, plocha, text", "", -1,
             nullptr, [group](M m) { auto g = group(m); return g && g->WorkCount() > 0; },
             [group](M m) { if (auto g = group(m)) g->Convert(); });
  AddCommand("A_GrfEditGroupClip", 8, "Ořez vybraných objektů plochou", "", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->WorkCount() > 0; },
             [group](M m) { if (auto g = group(m)) g->Clip(); });
  AddCommand("A_GrfEditGroupAttributes", 8, "Editace grafických atributů",
             "Hromadná editace grafických atributů vybraných objektů", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->WorkCount() > 0; },
             [group](M m) { if (auto g = group(m)) g->Attributes(); });
  AddCommand("A_GrfEditGroupDoGroup", 8, "Sloučit", "Sloučení vybraných objektů do skupiny", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->WorkCount() > 1; },
             [group](M m) { if (auto g = group(m)) g->DoGroup(); });
  AddCommand("A_GrfEditGroupUngroup", 8, "Rozpustit", "Rozpuštění vybraných skupin na jednotlivé objekty", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->CanUngroup(); },
             [group](M m) { if (auto g = group(m)) g->Ungroup(); });
  AddCommand("A_GrfEditGroupBringToTop", 8, "Přesunout nahoru ",
             "Přesunout vybraný objekt skupiny úplně nahoru (nejvyšší index)", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->CanBringToTop(); },
             [group](M m) { if (auto g = group(m)) g->BringToFront(); });
  AddCommand("A_GrfEditGroupBringToUp", 8, "Přesunout o jeden nahoru",
             "Přesunout vybraný objekt skupiny o jedno místo nahoru", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->CanBringToUp(); },
             [group](M m) { if (auto g = group(m)) g->BringToUp(); });
  AddCommand("A_GrfEditGroupBringToDown", 8, "Přesunout o jeden dolu",
             "Přesunout vybraný objekt skupiny o jedno místo dolu", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->CanBringToDown(); },
             [group](M m) { if (auto g = group(m)) g->BringToDown(); });
  AddCommand("A_GrfEditGroupBringToBottom", 8, "Přesunout dolu",
             "Přesunout vybraný objekt skupiny úplně dolu (nejnižší index)", -1, nullptr,
             [group](M m) { auto g = group(m); return g && g->CanBringToBottom(); },
             [group](M m) { if (auto g = group(m)) g->BringToBottom(); });
  // Keys the form gives the group's commands.
  const std::pair<const char*, QKeySequence> groupKeys[] = {
      {"A_GrfEditGroupCreation", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O)},
      {"A_GrfEditGroupEditation", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E)},
      {"A_GrfEditGroupTransformation", QKeySequence(Qt::CTRL | Qt::Key_T)},
      {"A_GrfEditGroupDuplicate", QKeySequence(Qt::CTRL | Qt::Key_D)},
      {"A_GrfEditGroupAttributes", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {"A_GrfEditGroupBringToTop", QKeySequence(Qt::SHIFT | Qt::Key_PageUp)},
      {"A_GrfEditGroupBringToUp", QKeySequence(Qt::SHIFT | Qt::Key_Up)},
      {"A_GrfEditGroupBringToDown", QKeySequence(Qt::SHIFT | Qt::Key_Down)},
      {"A_GrfEditGroupBringToBottom", QKeySequence(Qt::SHIFT | Qt::Key_PageDown)}};
  for (const auto& [name, key] : groupKeys)
    for (TCommand& c : FCommands)
      if (c.Name == name) c.Key = key;

  // Both points and lines: the repair by the street network.
  AddCommand("actGrfEditUpdateByStn", 0, "Opravit podle uliční sítě", "Opraví popis objektu podle definice uliční sítě",
             -1, nullptr, [](M m) { return LevelAllowsStn(m); }, [](M m) {
               if (auto p = As<IOMEditPoint>(m))
                 p->UpdateByStn();
               else if (auto l = As<IOMEditLine>(m))
                 l->UpdateByStn();
             });
  // The lock of the sides of points and pictures.
  AddCommand("A_GrfEditLockAspect", 0, "Zámek stran", "Zámek poměru stran", -1,
             [](M m) {
               if (auto p = As<IOMEditPoint>(m)) return p->GetLockAspect();
               if (auto p = As<IOMEditPicture>(m)) return p->GetLockAspect();
               return false;
             },
             nullptr, [](M m) {
               if (auto p = As<IOMEditPoint>(m))
                 p->SetLockAspect(!p->GetLockAspect());
               else if (auto p = As<IOMEditPicture>(m))
                 p->SetLockAspect(!p->GetLockAspect());
             });
  // The picture's file, chosen in the file dialog.
  AddCommand("A_GrfEditPictureLoad", 7, "Nahrát obrázek ...", "Nahrát obrázek ze souboru", -1, nullptr, always,
             [this](M m) {
               auto p = As<IOMEditPicture>(m);
               if (!p) return;
               const QString file = PictureFileChooser
                                        ? PictureFileChooser()
                                        : QFileDialog::getOpenFileName(
                                              ToolBar(), QString::fromUtf8("Nahrát obrázek"), QString(),
                                              QString::fromUtf8("Obrázky (*.bmp *.png *.gif *.jpg *.jpeg *.tif *.tiff *.wmf "
                                                                "*.emf *.ico);;Všechny soubory (*.*)"));
               if (!file.isEmpty()) p->LoadPicture(file.toStdString());
             });

  // The information submenu with the measures of lines, areas, arcs and ellipses.
  FInfoMenu = new QMenu(ToolBar());
  AddCommand("A_GrfEditShowInfo", 0, "Informace o čáře", "Zobrazit informace o objektu", -1, nullptr, always,
             [this](M m) { FillInfo(m); });
  if (QAction* info = Command("A_GrfEditShowInfo")) info->setMenu(FInfoMenu);
}

void TtbGrfEdit::GroupTransformationSwitch(const Ref<IOMEditGroup>& Group, bool Duplicate) {
  Ref<IMapOMD> omd = ViewOMD();
  if (!Group || !omd) return;
  const TOperatingModeTypes views = ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) |
                                    ModeBit(omRotateView) | ModeBit(omScaleView) | ModeBit(omSkewView) |
                                    ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omGeodetic) |
                                    ModeBit(omPrint) | ModeBit(omCutOut);
  if ((omd->RunningModes() & views) && !omd->ModesDeactivate(views)) return;
  if (omd->GetIsRunning(omGrfTran)) {
    omd->ModeDeactivate(omGrfTran);
    return;
  }
  if (Duplicate)
    Group->Duplicate();
  else
    Group->Transformation();
}

void TtbGrfEdit::ReduceExecute(IOMEdit* Mode, int Kind) {
  bool construct = FElementsConstruct;
  double size = Kind == 2 ? FLineMaxResize : FAreaMaxResize;
  bool ok = false;
  if (ReduceAsker) {
    ok = ReduceAsker(Kind, construct, size);
  } else {
    QDialog dlg(ToolBar()->window());
    dlg.setWindowTitle(QString::fromUtf8(Kind == 2 ? "Redukce bodů čáry" : "Redukce bodů plochy"));
    auto* form = new QFormLayout(&dlg);
    auto* check = new QCheckBox(QString::fromUtf8("Spojit navazující elementy"), &dlg);
    check->setChecked(construct);
    form->addRow(check);
    auto* number = new QDoubleSpinBox(&dlg);
    number->setButtonSymbols(QAbstractSpinBox::NoButtons);
    number->setDecimals(Kind == 2 ? 3 : 2);
    number->setRange(-1e9, 1e9);
    number->setValue(size);
    number->setSuffix(QString::fromUtf8(Kind == 2 ? " m" : " m2"));
    number->setMinimumWidth(60);
    form->addRow(QString::fromUtf8(Kind == 2 ? "Max. změna délky" : "Max. změna výměry"), number);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Zrušit"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    ok = dlg.exec() == QDialog::Accepted;
    construct = check->isChecked();
    size = number->value();
  }
  if (!ok) return;
  FElementsConstruct = construct;
  (Kind == 2 ? FLineMaxResize : FAreaMaxResize) = size;
  if (auto l = As<IOMEditLine>(Mode); l && Kind == 2) l->Reduce(construct, size);
  if (auto a = As<IOMEditArea>(Mode); a && Kind == 3) a->Reduce(construct, size);
}

std::vector<std::string> TtbGrfEdit::InfoTexts(IOMEdit* Mode) {
  std::vector<std::string> out;
  auto add = [&out](bool Visible, const std::string& Text) {
    if (Visible) out.push_back(Text);
  };
  auto len = [](const char* Fmt, double V) { return Format(Fmt, V); };
  auto num = [](const char* Fmt, int V) { return Format(Fmt, V); };
  if (auto l = As<IOMEditLine>(Mode)) {
    add(l->SelectElementPointsCount() > 1, len("Délka poslední úsečky: %0.3f m", l->LastLineLength()));
    add(l->SelectElementPointsCount() >= 2 && l->ElementCount() > 1, len("Délka aktivní čáry: %0.3f m", l->SelectLineLength()));
    add(l->AllPointsCount() > 1, len("Délka čáry: %0.3f m", l->LineLength()));
    add(l->ElementCount() > 1, num("Počet bodů aktivní čáry: %d", l->SelectElementPointsCount()));
    add(true, num("Počet bodů čáry: %d", l->AllPointsCount()));
    add(l->ElementCount() > 1, num("Počet samostatných linií: %d", l->ElementCount()));
  } else if (auto a = As<IOMEditArea>(Mode)) {
    const bool sel = a->SelectElementPointsCount() >= 2 && a->ElementCount() > 1;
    add(sel, len("Obvod aktivní plochy: %0.3f m", a->SelectAreaLength()));
    add(sel, len("Výměra aktivní plochy: %0.3f m²", a->SelectAreaSize()));
    add(a->AllPointsCount() > 1, len("Obvod plochy: %0.3f m", a->AreaLength()));
    add(a->AllPointsCount() > 1, len("Výměra plochy: %0.3f m²", a->AreaSize()));
    add(a->ElementCount() > 1, num("Počet bodů aktivní plochy: %d", a->SelectElementPointsCount()));
    add(true, num("Počet bodů všech ploch: %d", a->AllPointsCount()));
    add(a->ElementCount() > 1, num("Počet samostatných ploch: %d", a->ElementCount()));
  } else if (auto e = As<IOMEditEllipse>(Mode)) {
    add(e->LineLength() > 0, len("Délka oválu: %0.3f m", e->LineLength()));
    add(e->AreaSize() > 0, len("Výměra oválu: %0.3f m²", e->AreaSize()));
    add(e->Focus() > 0, len("Vzdálenost ohniska: %0.3f m", e->Focus()));
  } else if (auto c = As<IOMEditArc>(Mode)) {
    add(c->LineLength() > 0, len("Délka oblouku: %0.3f m", c->LineLength()));
    add(c->Focus() > 0, len("Vzdálenost ohniska: %0.3f m", c->Focus()));
  }
  return out;
}

void TtbGrfEdit::FillInfo(IOMEdit* Mode) {
  FInfoMenu->clear();
  for (const std::string& t : InfoTexts(Mode)) FInfoMenu->addAction(QString::fromStdString(t))->setEnabled(false);
  FInfoMenu->addSeparator();
  QMenu* sizes = FInfoMenu->addMenu(QString::fromUtf8("Zobrazit rozměry"));
  const char* const names[4] = {"nezobrazovat", "malé", "střední", "velké"};
  for (int tag = 0; tag < 4; ++tag) {
    QAction* a = sizes->addAction(QString::fromUtf8(names[tag]));
    a->setObjectName(QStringLiteral("ShowSize%1").arg(tag));
    a->setCheckable(true);
    a->setChecked(Mode && Mode->GetShowSize() == static_cast<TShowSize>(tag));
    Ref<IOMEdit> mode(Mode);
    QObject::connect(a, &QAction::triggered, this, [mode, tag] { if (mode) mode->SetShowSize(static_cast<TShowSize>(tag)); });
  }
}

void TtbGrfEdit::ShowCommands(int Kind) {
  for (TCommand& c : FCommands) {
    bool shown = c.Kind == Kind;
    if (c.Name == "actGrfEditUpdateByStn") shown = Kind == 1 || Kind == 2;
    if (c.Name == "A_GrfEditLockAspect") shown = Kind == 1 || Kind == 7;
    if (c.Name == "A_GrfEditShowInfo") shown = Kind == 2 || Kind == 3 || Kind == 5 || Kind == 9;
    c.Action->setVisible(shown);
    c.Action->setEnabled(false);
  }
}

void TtbGrfEdit::UpdateCommands(bool CanEdit, bool OnTop) {
  IOMEdit* mode = FRunningMode.get();
  // The keys of the sub-modes are given anew on every refresh.
  for (TCommand& c : FCommands)
    if (c.Cycle != -1 || !c.Key.isEmpty()) c.Action->setShortcut(QKeySequence());
  std::vector<TCommand*> cycle;
  TCommand* marked = nullptr;
  for (TCommand& c : FCommands) {
    if (!c.Action->isVisible() && c.Kind != 0) continue;
    const bool isSplit = c.Name == "A_GrfEditLineSplitMode" || c.Name == "A_GrfEditAreaSplitMode";
    if (isSplit) c.Action->setVisible(c.Kind == FKind && CanEdit && mode && mode->GetAllowSplit());
    if (c.Marked) c.Action->setChecked(CanEdit && c.Marked(mode));
    bool enabled = CanEdit && OnTop && (!c.Enabled || c.Enabled(mode));
    if (isSplit) enabled = enabled && mode && mode->GetAllowSplit();
    if (c.Name == "A_GrfEditLockAspect") {
      auto p = As<IOMEditPoint>(mode);
      enabled = CanEdit && (p ? p->GetAllowSizing() : As<IOMEditPicture>(mode) != nullptr);
    }
    if (c.Name == "A_GrfEditShowInfo") enabled = CanEdit;
    c.Action->setEnabled(enabled);
    if (c.Kind == FKind && c.Cycle >= 0) {
      cycle.push_back(&c);
      if (c.Action->isChecked()) marked = &c;
    }
  }
  if (!CanEdit || !OnTop) return;
  // Ctrl+Space steps to the sub-mode after the marked one; Backspace takes the last vertex away.
  std::sort(cycle.begin(), cycle.end(), [](const TCommand* A, const TCommand* B) { return A->Cycle < B->Cycle; });
  if (marked && cycle.size() > 1) {
    const auto at = std::find(cycle.begin(), cycle.end(), marked);
    TCommand* next = (at + 1 == cycle.end()) ? cycle.front() : *(at + 1);
    next->Action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
  }
  for (TCommand& c : FCommands) {
    if (c.Cycle == -2 && c.Kind == FKind) c.Action->setShortcut(QKeySequence(Qt::Key_Backspace));
    // The group's keys are the object actions' keys too: they hold only while the group is edited.
    if (!c.Key.isEmpty() && c.Kind == FKind) c.Action->setShortcut(c.Key);
  }
}

void TtbGrfEdit::CommandExecute(const std::string& Name) {
  for (TCommand& c : FCommands)
    if (c.Name == Name) {
      if (c.Execute && FRunningMode) c.Execute(FRunningMode.get());
      break;
    }
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
  UpdateControls();
}

}  // namespace korvi
