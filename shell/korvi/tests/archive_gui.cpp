// The change archive in the running program, offscreen on a fresh data folder with the program's own
// application record (which switches the archive on): every command that stores objects of the free
// drawing level ("Transformace", "Zarovnat", "Duplikovat", the clipboard's copy and paste, "Vymazat")
// leaves exactly one step in the archive, Ctrl+Z in the selection mode takes the steps back one by
// one to the objects as they were, Ctrl+Y brings them all again, and "Archiv změn" lists the steps
// of the objects chosen.
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "archive/D_ArchiveAct.h"
#include "archive/M_Archive.h"
#include "dbaccess/JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_SelectFile.h"
#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/Tb_GrfTran.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t ArchiveFreeLevel = 160;  // "Pomocná kresba": every kind, every command
const TGrfIdt ArchAreaA = TGrfIdt::Make(3, ArchiveFreeLevel, 0, 1), ArchAreaB = TGrfIdt::Make(3, ArchiveFreeLevel, 0, 2),
              ArchLineC = TGrfIdt::Make(2, ArchiveFreeLevel, 0, 3);

class ArchiveInProgram : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    a->SetElementCoords(0, SquareAround(CY - 20, CX - 20, 4));
    a->SetIdt(ArchAreaA);
    auto b = MakeRef<tObjArea>();
    b->SetElementCount(1);
    b->SetElementCoords(0, SquareAround(CY + 15, CX - 5, 3));
    b->SetIdt(ArchAreaB);
    auto c = MakeRef<TObjLine>();
    c->SetElementCount(1);
    c->SetElementCoords(0, {{CY - 5, CX + 35}, {CY + 5, CX + 45}});
    c->SetIdt(ArchLineC);
    WriteFixtures({{ArchiveFreeLevel, "Pomocná kresba"}}, {Ref<IGrfObject>(a), Ref<IGrfObject>(b), Ref<IGrfObject>(c)});
    if (HasFatalFailure()) return;
    ShowMap();
    if (HasFatalFailure()) return;
    Main->resize(2600, 1000);
    QApplication::processEvents();
    View(500);
  }
  void TearDown() override {
    Archive = nullptr;
    TSitting::TearDown();
  }
  // The actions the archive holds in the file's database, read from its table as "Archiv změn"
  // reads them.
  int StoredActions() {
    Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) return -1;
    Ref<IjivQuery> q = jiv->ExecQuery(jiv->DefaultSession(), Layer->ActiveDatabaseName(), "",
                                      std::string("SELECT COUNT(*) FROM ") + TArchiveMgr::ActTableName, 60000);
    if (!q) return -1;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(q->GetRecordSize()));
    q->First();
    if (!q->RecordRead(rec.data(), false)) return -1;
    return std::stoi(q->GetValueAsString(rec.data(), 0));
  }
  // What the file holds on the free level: each object's key with its outline.
  std::map<std::int32_t, TDynCoordFArray> Holding() {
    std::map<std::int32_t, TDynCoordFArray> out;
    for (std::uint8_t kind : {std::uint8_t(2), std::uint8_t(3)})
      for (int k = 1; k <= 60; ++k) {
        const TGrfIdt idt = TGrfIdt::Make(kind, ArchiveFreeLevel, 0, k);
        if (Stored(idt)) out[kind * 1000 + k] = Contour(idt);
      }
    return out;
  }
  // Ends a mode with Enter and waits for the layer's store.
  void AcceptWithEnter(TOperatingModeType Mode, TBoxAnswers& Boxes) {
    Key(Qt::Key_Return);
    ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(Mode); })) << Boxes.SeenText();
  }
  void Pick(std::initializer_list<TGrfIdt> Idts) {
    SelectMode();
    Ref<ISelectFile> sel = Layer->SelectFile();
    ASSERT_TRUE(sel);
    sel->Clear();
    for (const TGrfIdt& i : Idts) sel->Insert(i, 1.0);
    Gui->UpdateControls();
  }
  QAction* Command(const char* Name) {
    Gui->UpdateControls();
    QAction* a = Gui->FindAction(Name);
    EXPECT_NE(a, nullptr) << Name;
    return a;
  }
  // A command's step: the actions stored grow by one and the archive's undo names the step.
  void ExpectOneStep(int Before, const char* What) {
    EXPECT_EQ(StoredActions(), Before + 1) << What;
    ASSERT_TRUE(Archive);
    EXPECT_TRUE(Archive->CanUndo()) << What;
    Steps.push_back(Archive->UndoCaption());
  }

  Ref<IArchiveMgr> Archive;
  std::vector<std::string> Steps;
};

TEST_F(ArchiveInProgram, EveryStoringCommandIsOneStepUndoneAndRedoneAndListed) {
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Vymazat", {"Ano"}}, {"vymazat", {"Ano"}}});
  Archive = Reg->Archive();
  ASSERT_TRUE(Archive) << "the program's record switches the archive on";
  const std::map<std::int32_t, TDynCoordFArray> start = Holding();
  ASSERT_EQ(start.size(), 3u);
  const int stored0 = StoredActions();
  ASSERT_GE(stored0, 0) << "the archive's table in the file's database";
  // The steps the program stored before (the new file's own code-book items): the undo ends there.
  const std::string earlier = Archive->CanUndo() ? Archive->UndoCaption() : std::string();

  // "Transformace": both areas moved by a drag and stored with Enter.
  {
    SCOPED_TRACE("transformation");
    const int n = StoredActions();
    Pick({ArchAreaA, ArchAreaB});
    Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfTran) << boxes.SeenText();
    Drag(Map, At({CY - 20, CX - 20}), At({CY - 12, CX - 20}));
    AcceptWithEnter(omGrfTran, boxes);
    EXPECT_NE(Contour(ArchAreaA), start.at(3001));
    ExpectOneStep(n, "Transformace");
  }
  // "Zarovnat": their left edges aligned.
  {
    SCOPED_TRACE("alignment");
    const int n = StoredActions();
    Pick({ArchAreaA, ArchAreaB});
    Key(Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfAlign) << boxes.SeenText();
    auto* tools = dynamic_cast<TTBGrfAlign*>(Gui->FindToolBar(TTBGrfAlign::StaticClassName));
    ASSERT_NE(tools, nullptr);
    ClickToolButton(Bar(TTBGrfAlign::StaticClassName), tools->Item("A_GrfAlignLeftEdges"));
    AcceptWithEnter(omGrfAlign, boxes);
    ExpectOneStep(n, "Zarovnat");
  }
  // "Duplikovat": the line duplicated beside itself.
  {
    SCOPED_TRACE("duplicate");
    const int n = StoredActions();
    Pick({ArchLineC});
    Key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfTran) << boxes.SeenText();
    Drag(Map, At({CY, CX + 40}), At({CY - 10, CX + 40}));
    AcceptWithEnter(omGrfTran, boxes);
    EXPECT_EQ(Holding().size(), 4u);
    ExpectOneStep(n, "Duplikovat");
  }
  // The clipboard: the line copied, pasted and placed by a drag.
  {
    SCOPED_TRACE("clipboard");
    const int n = StoredActions();
    Pick({ArchLineC});
    QAction* copy = Command("A_Copy");
    ASSERT_TRUE(copy && copy->isEnabled());
    copy->trigger();
    QAction* paste = Command("A_Paste");
    ASSERT_TRUE(paste && paste->isEnabled());
    paste->trigger();
    ASSERT_TRUE(programtest::RunUntil([&] { return Omd->ActiveMode() == omGrfTran; })) << boxes.SeenText();
    Drag(Map, At({CY, CX + 40}), At({CY + 10, CX + 40}));
    AcceptWithEnter(omGrfTran, boxes);
    EXPECT_EQ(Holding().size(), 5u);
    ExpectOneStep(n, "Vložit");
  }
  // "Vymazat": the original line deleted after the question.
  {
    SCOPED_TRACE("deletion");
    const int n = StoredActions();
    Pick({ArchLineC});
    QAction* del = Command("A_Delete");
    ASSERT_TRUE(del && del->isEnabled());
    del->trigger();
    ASSERT_TRUE(programtest::RunUntil([&] { return !Stored(ArchLineC); })) << boxes.SeenText();
    ExpectOneStep(n, "Vymazat");
  }
  const std::map<std::int32_t, TDynCoordFArray> end = Holding();
  EXPECT_EQ(end.size(), 4u);
  for (const std::string& s : Steps) EXPECT_FALSE(s.empty());

  // Ctrl+Z in the selection mode, once per step: the file as it was at the start.
  SelectMode();
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    ASSERT_TRUE(Archive->CanUndo()) << i;
    EXPECT_EQ(Archive->UndoCaption(), Steps[Steps.size() - 1 - i]) << i;
    Key(Qt::Key_Z, Qt::ControlModifier);
  }
  EXPECT_EQ(Holding(), start) << boxes.SeenText();
  EXPECT_EQ(Archive->CanUndo() ? Archive->UndoCaption() : std::string(), earlier);
  // Ctrl+Y as many times: the file as the commands left it.
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    ASSERT_TRUE(Archive->CanRedo()) << i;
    Key(Qt::Key_Y, Qt::ControlModifier);
  }
  EXPECT_EQ(Holding(), end) << boxes.SeenText();

  // "Archiv změn" with the first area chosen lists the steps that changed it: the move and the
  // alignment, each undone and redone (six actions), and nothing of the line's.
  int listed = -1;
  bool loaded = false;
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<TArchiveActDlg*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    loaded = d->Loaded();
    listed = d->Grid()->rowCount();
    d->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "archiv_zmen.png").string()));
    d->reject();
  });
  look.start();
  boxes.Leave("Archiv změn");
  Pick({ArchAreaA});
  QAction* list = Command("A_Archive");
  ASSERT_TRUE(list && list->isVisible() && list->isEnabled()) << "\"Archiv změn\" is offered";
  EXPECT_EQ(list->text().toStdString(), "Archiv změn");
  list->trigger();
  look.stop();
  EXPECT_TRUE(loaded) << boxes.SeenText();
  EXPECT_EQ(listed, 6) << boxes.SeenText();
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
