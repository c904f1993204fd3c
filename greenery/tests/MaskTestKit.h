#pragma once
// The record masks driven offscreen by widget events, on a graphic file and its tables on the
// engine: the events a user sends, the doubles of the rights registry, the taxa catalogue and the
// code books, and the fixture that opens the file and the greenery application on it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <map>

#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_ApplClib.h"
#include "greenery/Korvi_BioKinds.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_MaskDlg.h"
#include "greenery/Korvi_MaskRuns.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_StromDlg.h"
#include "greenery/Korvi_SvazitostDlg.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonCatalogue.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"
#include "ui/crCodeSet.h"
#include "ui/crDateEdit.h"
#include "ui/crEdit.h"
#include "ui/crMemo.h"
#include "ui/crNumericEdit.h"
#include "ui/tests/crTestCodeBook.h"

namespace korvi::masktest {

// --- widget events ----------------------------------------------------------------------------

inline void Click(QWidget* W) {
  ASSERT_TRUE(W->isEnabled()) << W->objectName().toStdString();
  const QPointF at = QRectF(W->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, W->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, W->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(W, &press);
  QApplication::sendEvent(W, &release);
}

inline void Key(QWidget* W, int K, Qt::KeyboardModifiers M = Qt::NoModifier, const QString& Text = {}) {
  QKeyEvent press(QEvent::KeyPress, K, M, Text);
  QKeyEvent release(QEvent::KeyRelease, K, M, Text);
  QApplication::sendEvent(W, &press);
  QApplication::sendEvent(W, &release);
}

// Replaces an edit's text as a user does: select all, erase, type.
inline void Retype(QWidget* W, const char* Text) {
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(W, &in);
  Key(W, Qt::Key_A, Qt::ControlModifier);
  Key(W, Qt::Key_Backspace);
  for (QChar c : QString::fromUtf8(Text)) Key(W, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

inline void Leave(QWidget* W) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(W, &out);
}

// Picks an item of a code-book box by its text with the arrow keys, as a user does.
inline void Pick(TcrCodeBook* Box, const char* Text) {
  Box->FillList();
  const QString want = QString::fromUtf8(Text);
  if (Box->currentText() != want) Key(Box, Qt::Key_Home);
  for (int i = 0; i < Box->count() && Box->currentText() != want; ++i) Key(Box, Qt::Key_Down);
  ASSERT_EQ(Box->currentText(), want);
}

// Runs Work on the first modal dialog of class T once it is shown (dialogs nest: a dialog opened
// from a mask is looked for while the mask stays open).
template <class T>
void WhenShown(std::function<void(T*)> Work, std::function<bool()> Ready = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, Work, Ready] {
    auto* f = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (!f || !f->isVisible() || (Ready && !Ready())) return;
    timer->stop();
    timer->deleteLater();
    Work(f);
  });
  timer->start();
}

// --- doubles ----------------------------------------------------------------------------------

class TRightsRecorder : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  std::vector<std::pair<std::string, std::string>> Rights;
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    EXPECT_EQ(Group, sgUsers);
    Rights.emplace_back(Key, Caption);
  }
};

// The tree mask whose message boxes are collected.
class TTestStromDlg : public TStromDlg {
public:
  using TStromDlg::TStromDlg;
  std::vector<std::string> Messages;
  bool Answer = true;

protected:
  void Warning(const std::string& Text) override { Messages.push_back("W: " + Text); }
  void Error(const std::string& Text) override { Messages.push_back("E: " + Text); }
  bool Question(const std::string& Text) override {
    Messages.push_back("Q: " + Text);
    return Answer;
  }
  // The save question's answers in turn ('A' Ano, 'N' Ne, 'Z' Zrušit); none left cancels.
public:
  std::string SaveAnswers;

protected:
  bool SaveQuestion(const std::string& Text, bool& Yes) override {
    Messages.push_back("S: " + Text);
    const char a = SaveAnswers.empty() ? 'Z' : SaveAnswers.front();
    if (!SaveAnswers.empty()) SaveAnswers.erase(0, 1);
    Yes = a == 'A';
    return a != 'Z';
  }
};

class TTaxa : public IKorviTaxonCatalogue {
public:
  std::int32_t Chosen = 0;
  std::string VratNazevCS_Lat(std::int32_t Taxon) override {
    if (Taxon == 0) return "nezadáno";
    if (Taxon == 12) return "lípa srdčitá - Tilia cordata";
    return "";
  }
  bool Vyber(std::int32_t& Taxon) override {
    if (Chosen == 0) return false;
    Taxon = Chosen;
    return true;
  }
  void View(std::int32_t) override {}
};

inline Ref<test::TTestCodeBookMgr> Books() {
  auto m = MakeRef<test::TTestCodeBookMgr>();
  m->Item("TYPSTROMU", 1, "listnatý").Item("TYPSTROMU", 2, "jehličnatý").Item("TYPSTROMU", 6, "šestý");
  m->Item("TYPSTROMU", 8, "osmý");
  m->Item("FYZIO", 1, "mladý").Item("FYZIO", 2, "dospělý");
  m->Item("TVAROVANI", 2, "volně rostoucí");
  m->Item("UMISTENISTROMU", 1, "v trávníku");
  m->Item("VSTUPKEKORENUM", 1, "volný");
  m->Item("PRISLUSNOSTSTROMU", 0, "nepřísluší").Item("PRISLUSNOSTSTROMU", 1, "stromořadí");
  m->Item("PerspektivaStrom", 3, "dlouhodobá");
  m->Item("NalehavostStrom", 1, "nízká");
  m->Item("TypZasahuStrom", 5, "řez");
  m->Item("VitalitaStrom", 2, "mírně snížená");
  m->Item("BezpecnostStrom", 1, "bezpečný");
  m->Item("DoporucenoStrom", 4, "zdravotní řez");
  m->Item("SPRAVCE", 3, "Město").Item("SPRAVCE", 9, "Kraj");
  m->Item("UDRZOVATEL", 4, "Technické služby");
  m->Item("TRIDA", 1, "I").Item("TRIDA", 2, "II");
  m->Item("STAV", 1, "nový").Item("STAV", 5, "zničený");
  m->Item("ZDRAVSTAV", 1, "zdravý").Item("ZDRAVSTAV", 2, "poškozený");
  m->Item("ZAMERENI", 1, "geodeticky");
  m->Item("PORIZENI", 2, "vlastní");
  m->Item("KONTAKT", 0, "neurčeno").Item("KONTAKT", 1, "chodník");
  m->Item("DEFEKTY", 0, "dutina").Item("DEFEKTY", 3, "rozlomení");
  m->Item("RUSTY", 1, "výmladky");
  m->Item("SVAZITOST", 1, "rovina").Item("SVAZITOST", 3, "svah 1:2 - 1:1");
  return m;
}


inline bool IsReadOnly(QWidget* W) {
  if (auto* b = dynamic_cast<TcrCodeBook*>(W)) return b->ReadOnly();
  if (auto* e = dynamic_cast<TcrCustomEdit*>(W)) return e->ReadOnly();
  ADD_FAILURE() << "no read-only state";
  return false;
}

// --- fixture ----------------------------------------------------------------------------------

class Masks : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    TJivError E;
    File = TGrfFile::Open("DATA", "PARK", "", true, E);
    ASSERT_TRUE(File) << E.ToString();
    Env->Layer->File = File;
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TKorviGrfAppInterface>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->DoRegisterStyles();
    App->DoRegisterLabels();
    App->CDbFile = &TKorviGrfDbFile::Open;
    App->MaskDlgForLevel = [a = App.get()](std::uint16_t L) { return KorviMaskDlgForLevel(a, L); };
    SetCurrentCodeBookMgr(Books());
    Taxa = std::make_shared<TTaxa>();
    SetKorviTaxa(Taxa);
    TStromDlg::Clipboard() = TStromClip{};
    // The common items outlive every mask; a test starts with none given (a new mask would
    // otherwise open their dialog at once). Before its first use the store does not exist.
    if (TfrmAplClib::Exists()) TfrmAplClib::FillApplClib(tApplClibRec{}, 0);
  }
  void TearDown() override {
    SetKorviTaxa(nullptr);
    SetCurrentCodeBookMgr(nullptr);
    App = nullptr;
    Env->Layer->File = nullptr;
    File = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IGrfObject> Tree(std::int32_t Number) {
    auto p = MakeRef<TObjPoint>();
    p->SetIdt(TGrfIdt::Make(1, 30, 0, Number));
    p->SetOrigin(TMapCoordF{2000.0 + Number, 1000.0 + Number});
    EXPECT_TRUE(File->ObjectInsert(Ref<IMapObject>(p), true));
    return p;
  }
  Ref<IKorviGrfDbFile> Table() {
    Ref<IDbFile> db = App->PrimaryWorkDatabase(30, true, true);
    return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  }
  // The stored record of a tree, as the table reads it (texts released when it goes).
  struct TRec {
    Ref<IKorviGrfDbFile> Db;
    std::vector<std::uint8_t> Buf;
    ~TRec() {
      if (Db) Db->RecordNull(Buf.data());
    }
    std::int32_t Int(const char* F) const { return KorviRecInt32(Buf.data(), 30, F); }
    double Dbl(const char* F) const { return KorviRecDouble(Buf.data(), 30, F); }
    std::string Text(const char* F) const {
      return JivSlotText(Buf.data() + KorviRecordOffset(KorviDatabase(30)->Rec, F));
    }
  };
  std::unique_ptr<TRec> Stored(std::int32_t Number) {
    auto r = std::make_unique<TRec>();
    r->Db = Table();
    r->Buf.assign(static_cast<std::size_t>(KorviDatabase(30)->Rec.RecordSize), 0);
    if (!r->Db->Read(TGrfIdt::Make(1, 30, 0, Number), r->Buf.data(), true)) return nullptr;
    return r;
  }
  // Writes a record of the tree through the table, with a few values set by the caller.
  void Store(std::int32_t Number, const std::function<void(std::uint8_t*)>& Fill) {
    Ref<IKorviGrfDbFile> db = Table();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(KorviDatabase(30)->Rec.RecordSize), 0);
    SetDbRecIdt(buf.data(), TGrfIdt::Make(1, 30, 0, Number));
    Fill(buf.data());
    ASSERT_TRUE(db->Write(buf.data()));
    db->RecordNull(buf.data());
  }
  // Runs the tree mask in a mode; Work runs on the shown dialog (none in carry mode).
  bool Run(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry,
           std::function<void(TTestStromDlg*)> Work, std::vector<std::string>* Messages = nullptr,
           std::function<bool()> Ready = nullptr) {
    TTestStromDlg dlg(App.get());
    dlg.Answer = QuestionAnswer;
    if (Work) WhenShown<TTestStromDlg>(Work, Ready);
    const bool r = dlg.Execute(Action, Obj, Carry);
    if (Messages) *Messages = dlg.Messages;
    return r;
  }
  static void Shot(QWidget* W, const std::string& Name) {
    W->grab().save(QCoreApplication::applicationDirPath() + "/" + QString::fromStdString(Name) + ".png");
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<IGrfFile> File;
  Ref<TKorviGrfAppInterface> App;
  std::shared_ptr<TTaxa> Taxa;
  bool QuestionAnswer = true;  // what the mask's questions are answered
};


// --- the kinds' objects and records --------------------------------------------------------------

// A graphic object of a kind's shape, numbered apart from the others: a point, a line of 50 m
// (3 and 4 times 10) or an area of 256 m² (a square of 16 m); Scale stretches the line and area.
inline Ref<IGrfObject> KindObject(int GrfKind, std::uint16_t Level, std::int32_t Number, double Scale = 1) {
  Ref<IGrfObject> o;
  const double x = 2000.0 + 100 * Number, y = 1000.0;
  if (GrfKind == 1) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{x, y});
    o = p;
  } else if (GrfKind == 2) {
    auto l = MakeRef<TObjLine>();
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{x, y}, TMapCoordF{x + 30 * Scale, y + 40 * Scale}});
    o = l;
  } else {
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    const double s = 16 * Scale;
    a->SetElementCoords(0, {TMapCoordF{x, y}, TMapCoordF{x + s, y}, TMapCoordF{x + s, y + s}, TMapCoordF{x, y + s}});
    o = a;
  }
  o->SetIdt(TGrfIdt::Make(static_cast<std::uint8_t>(GrfKind), Level, 0, Number));
  return o;
}

// A kind's record read back from its table; its texts are freed with it.
struct TKindRecord {
  Ref<IKorviGrfDbFile> Db;
  std::uint16_t Level;
  std::vector<std::uint8_t> Buf;
  ~TKindRecord() {
    if (Db) Db->RecordNull(Buf.data());
  }
  std::int32_t Int(const char* F) const { return KorviRecInt32(Buf.data(), Level, F); }
  double Dbl(const char* F) const { return KorviRecDouble(Buf.data(), Level, F); }
  std::uint16_t Word(const char* F) const { return KorviRecWord(Buf.data(), Level, F); }
  std::string Text(const char* F) const {
    return JivSlotText(Buf.data() + KorviRecordOffset(KorviDatabase(Level)->Rec, F));
  }
};

}  // namespace korvi::masktest
