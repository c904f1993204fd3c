#pragma once
// The definition editor's tests: two clients of one in-process engine server, each with its own
// database manager, user, registry (whose GUI manager, dispatcher and snap manager the editor may
// replace), real lock manager and graphic-object cache; the caches hear each other's messages
// through a bus that stands for the application server. The graphic file "Zelen" holds point,
// line and hatch definitions. Real mouse, wheel and key events go to the editor's map window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <map>
#include <string>
#include <vector>

#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "mapview/tests/ViewTestKit.h"
#include "config/T_MapCfgStorage.h"
#include "modes/M_OMD.h"
#include "modes/M_Snap.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "objects/dialogs/tests/DialogTestKit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "ui/R_Msg.h"

namespace korvi::defedtest {

// The application server between the clients' caches: a post reaches every other client.
class TBus {
public:
  class TClient : public virtual IGrfCacheMessenger, public virtual TInterfacedObject {
  public:
    explicit TClient(TBus& B) : FBus(B) {}
    void PostToAll(std::uint8_t MsgType, const std::string& MsgData) override {
      for (TClient* c : FBus.Clients)
        if (c != this) {
          auto it = c->Receivers.find(MsgType);
          if (it != c->Receivers.end() && it->second) it->second(MsgData);
        }
    }
    void SetReceiver(std::uint8_t MsgType, std::function<void(const std::string&)> Handler) override {
      Receivers[MsgType] = std::move(Handler);
    }
    std::map<std::uint8_t, std::function<void(const std::string&)>> Receivers;

  private:
    TBus& FBus;
  };
  Ref<TClient> Join() {
    Ref<TClient> c = MakeRef<TClient>(*this);
    Clients.push_back(c.get());
    return c;
  }
  std::vector<TClient*> Clients;
};

// The object model's paint manager: drawing needs one.
class TObjPaintDouble : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

// The registry of one client: the tables' managers, the object model's, the map view's paint
// manager, and the three slots the editor replaces.
class TEditorRegistry : public layertest::TLayerTestRegistry, public virtual IMapManagerSlots {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IMapGUI> GUI() override { return QueryInterface<IMapGUI>(Slot(msGUI)); }
  Ref<IViewGUI> ViewGUI() override { return QueryInterface<IViewGUI>(Slot(msGUI)); }
  Ref<IMapOMD> OMD() override { return QueryInterface<IMapOMD>(Slot(msOMD)); }
  Ref<ISnapMgr> Snap() override { return QueryInterface<ISnapMgr>(Slot(msSnap)); }
  Ref<ICfgMgr> Cfg() override { return CfgMgr; }
  Ref<IInterface> ManagerSlot(TMapSlot S) override { return Slot(S); }
  void SetManagerSlot(TMapSlot S, const Ref<IInterface>& Value) override { Slots[S] = Value; }
  Ref<IInterface> Slot(TMapSlot S) {
    auto it = Slots.find(S);
    return it == Slots.end() ? nullptr : it->second;
  }
  std::map<TMapSlot, Ref<IInterface>> Slots;
  Ref<dlgkit::TLayerMgrDouble> LayerMgr = MakeRef<dlgkit::TLayerMgrDouble>();
  Ref<TMapCfgStorage> Dyn = MakeRef<TMapCfgStorage>();
  Ref<ICfgMgr> CfgMgr = MakeRef<TCfgMgr>(Dyn);
};

struct TClient {
  Ref<TjivManager> Mgr;
  Ref<tablestest::TTestSysAdmin> Admin = MakeRef<tablestest::TTestSysAdmin>();
  Ref<tablestest::TTestArchive> Archive = MakeRef<tablestest::TTestArchive>();
  Ref<TEditorRegistry> Reg = MakeRef<TEditorRegistry>();
  Ref<TLockTools> Tools = MakeRef<TLockTools>();
  Ref<TGrfCache> Cache;
  Ref<IInterface> MainGUI, MainOMD, MainSnap;

  void Start(const Ref<TjivManager>& Manager, const Ref<IAsc>& Asc, std::uint32_t User, TBus& Bus) {
    Mgr = Manager;
    Admin->User = User;
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(Admin);
    Reg->SetArchive(Archive);
    Reg->SetDbTools(Tools);
    Reg->ViewPaintMgr = MakeRef<viewkit::TPaintDouble>();
    Reg->ObjPaint = MakeRef<TObjPaintDouble>();
    Cache = MakeRef<TGrfCache>(Ref<IGrfCacheMessenger>(Bus.Join()));
    Reg->Cache = Ref<IGRFCache>(Cache);
    // The main window's managers as the editor finds them.
    MainGUI = Ref<IInterface>(MakeRef<TMapGUISlots>());
    MainOMD = Ref<IInterface>(MakeRef<viewkit::TOmdDouble>());
    MainSnap = Ref<IInterface>(MakeRef<TSnapMgr>());
    Reg->Slots[msGUI] = MainGUI;
    Reg->Slots[msOMD] = MainOMD;
    Reg->Slots[msSnap] = MainSnap;
    SetMapInterface(Reg);
    Cache->Activate();
    Tools->Locks->Activate();
  }
  void Stop() {
    SetMapInterface(Reg);
    Tools->Locks->Deactivate();
    Cache->Deactivate();
    SetMapInterface(nullptr);
  }
  bool HoldsMainManagers() {
    return Reg->Slot(msGUI) == MainGUI && Reg->Slot(msOMD) == MainOMD && Reg->Slot(msSnap) == MainSnap;
  }
};

// A line object of two points in the definition's coordinates (metres from the origin).
inline Ref<IGrfObject> DefLine(std::vector<TMapCoordF> Points) {
  auto l = MakeRef<TObjLine>();
  TDynCoordFArray e;
  for (const auto& p : Points) e.push_back(TMapCoordF{DefinitionOrigin.Y + p.Y, DefinitionOrigin.X + p.X});
  l->SetElements({e});
  l->SetLayerType(ltGrf);
  l->SetAttributeByKind(akLineColor, TVariant(1));
  return l;
}

// An area (a closed ring) in the definition's coordinates.
inline Ref<IGrfObject> DefArea(std::vector<TMapCoordF> Points) {
  auto a = MakeRef<tObjArea>();
  TDynCoordFArray e;
  for (const auto& p : Points) e.push_back(TMapCoordF{DefinitionOrigin.Y + p.Y, DefinitionOrigin.X + p.X});
  e.push_back(e.front());
  a->SetElements({e});
  a->SetLayerType(ltGrf);
  return a;
}

// Whether the picture holds, within a pixel of P, a pixel of an element: neither the white
// background nor the editor's grey marks (axes, frame, grid, labels).
inline bool DrawnNear(const QImage& Pic, const QPoint& P) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint q = P + QPoint(dx, dy);
      if (!Pic.rect().contains(q)) continue;
      const QRgb c = Pic.pixel(q);
      // The editor's own marks are mid grey (red, green and blue alike, 0x80 or lighter when
      // smoothed); an element has a colour, or is darker.
      if (!(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) || qGray(c) < 0x60) return true;
    }
  return false;
}

inline TMapCoordF At(double Y, double X) { return TMapCoordF{DefinitionOrigin.Y + Y, DefinitionOrigin.X + X}; }

// The comparable part of an object: its XML element without the history (stamped when written).
inline std::string PayloadText(const Ref<IMapObject>& Obj) {
  Ref<IXmlDocument> doc = Obj ? Obj->SaveToXMLDoc() : nullptr;
  std::string t;
  if (doc) doc->SaveToXml(t);
  const std::size_t a = t.find("<history");
  const std::size_t b = t.find("</history>");
  if (a != std::string::npos && b != std::string::npos) t.erase(a, b + 10 - a);
  return t;
}

// Answers the message boxes with the buttons given in order (by caption; once they are used up,
// "OK" or "Ne") and keeps each box's text.
class TBoxAnswers : public QObject {
public:
  explicit TBoxAnswers(std::vector<QString> Buttons = {}) : FButtons(std::move(Buttons)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start(10);
  }
  std::vector<std::string> Texts;

private:
  void Answer() {
    auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == FLast) return;
    const QString want = FNext < FButtons.size() ? FButtons[FNext] : QString();
    for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
      if (b->isVisible() && (b->text() == want || (want.isEmpty() && (b->text() == "OK" || b->text() == "Ne")))) {
        ++FNext;
        FLast = box;
        Texts.push_back(box->Text());
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
  }
  std::vector<QString> FButtons;
  std::size_t FNext = 0;
  QTimer FTimer;
  QPointer<TAniDialog> FLast;
};

class EditorFixture : public tablestest::TablesFixture {
protected:
  EditorFixture() { Route = vizertest::kVizerRoutes[1]; }
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    SetMapInterface(nullptr);
    A.Start(Mgr, Asc, 1, Bus);
    auto other = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    ASSERT_TRUE(other->SessionAdd(cfg));
    other->SetDefaultSession("eng");
    Ref<IjivSession> session = other->SessionOpen("eng");
    ASSERT_TRUE(session) << other->LastErrorStr();
    B.Start(other, Asc, 2, Bus);
    As(A);
    TJivError e;
    File = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(File) << e.ToString();
  }
  void TearDown() override {
    TObjDefDlg::RunHook() = nullptr;
    File = nullptr;
    B.Stop();
    A.Stop();
    SetSilentMode(false);
    SetMapInterface(Registry);
    TablesFixture::TearDown();
  }
  void As(TClient& Client) { SetMapInterface(Client.Reg); }

  // Stores a definition of the kind with the objects given.
  Ref<IObjDef> Store(std::uint8_t Kind, std::int32_t Number, const std::vector<Ref<IGrfObject>>& Objects,
                     const std::function<void(IObjDef&)>& Shape = nullptr) {
    Ref<IObjDef> d = QueryInterface<IObjDef>(CreateMapObjectByKind(Kind));
    d->SetIdt(TGrfIdt::Make(Kind, 0, 0, Number));
    d->SetLayerType(ltGrf);
    d->PutName("definice " + std::to_string(Number));
    for (const auto& o : Objects) d->ObjectAdd(o);
    if (Shape) Shape(*d);
    EXPECT_TRUE(File->ObjectWrite(d, true));
    return d;
  }
  Ref<IObjDef> Stored(std::uint8_t Kind, std::int32_t Number) {
    return QueryInterface<IObjDef>(File->ObjectRead(TGrfIdt::Make(Kind, 0, 0, Number)));
  }

  // Runs the editor on the definition with Body driving the shown dialog.
  bool Edit(std::uint8_t Kind, std::int32_t Number, const std::function<void(TObjDefDlg&)>& Body,
            const std::string& Name = "") {
    TObjDefDlg::RunHook() = [Body](TObjDefDlg& Dlg) {
      Dlg.resize(900, 700);
      Dlg.show();
      QApplication::processEvents();
      Body(Dlg);
      if (Dlg.isVisible()) Dlg.done(mrCancel);
    };
    return TObjDefDlg::Execute("DATA", "Zelen", "", Kind, Number, Name);
  }

  // Real events on the editor's map window.
  static QPoint Pixel(TObjDefDlg& D, const TMapCoordF& P) {
    return D.MapWindow()->GetProjection()->TransformR2WF(P).toPoint();
  }
  static void Mouse(TObjDefDlg& D, QEvent::Type Type, const QPoint& Pos, Qt::MouseButton B, Qt::MouseButtons Held,
                    Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QWidget* w = D.MapWindow();
    QMouseEvent e(Type, QPointF(Pos), w->mapToGlobal(QPointF(Pos)), B, Held, Mods);
    QApplication::sendEvent(w, &e);
  }
  static void Click(TObjDefDlg& D, const QPoint& Pos, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Mouse(D, QEvent::MouseButtonPress, Pos, Qt::LeftButton, Qt::LeftButton, Mods);
    Mouse(D, QEvent::MouseButtonRelease, Pos, Qt::LeftButton, Qt::NoButton, Mods);
  }
  static void Drag(TObjDefDlg& D, const QPoint& From, const QPoint& To, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    Mouse(D, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton, Mods);
    Mouse(D, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton, Mods);
    Mouse(D, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton, Mods);
    Mouse(D, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton, Mods);
  }
  static void Wheel(TObjDefDlg& D, const QPoint& Pos, int Notches) {
    QWidget* w = D.MapWindow();
    QWheelEvent e(QPointF(Pos), w->mapToGlobal(QPointF(Pos)), QPoint(), QPoint(0, 120 * Notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
  static void Key(TObjDefDlg& D, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, Key, Mods);
    QApplication::sendEvent(D.MapWindow(), &press);
  }

  TBus Bus;
  TClient A, B;
  Ref<IGrfFile> File;
};

}  // namespace korvi::defedtest
