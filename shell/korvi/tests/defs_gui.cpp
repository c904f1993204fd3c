// The definitions table in the running program, offscreen on a fresh data folder: the vector
// layer's command opens it on the active file, a point definition is added with real keys
// (Insert, its name typed into the input, then drawn in the definition editor that opens on it
// and left with OK), listed and stored in the file, and the table closes;
// the style file's command opens it on the table "Styles", created after its question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "config/Ed_InputEdit.h"
#include "objects/defeditor/ObjDefDlg.h"
#include "objects/dialogs/Dlg_Defs.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "shell/korvi/tests/SittingKit.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using namespace sittingtest;

class DefsInProgram : public TSitting {};

TEST_F(DefsInProgram, TheActiveFileAndTheStyleFileOpenTheirDefinitions) {
  ShowMap();
  QAction* open = Gui->FindAction("A_EditDefs");
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(programtest::RunUntil(
      [&] {
        Gui->UpdateControls();
        return open->isVisible() && open->isEnabled();
      }))
      << "the command that opens the definitions table is hidden or disabled";
  const std::string table = Layer->ActiveTableName();
  std::string caption, typedName, status;
  std::vector<std::string> rows;
  std::string editorCaption;
  bool editVisible = false, attribsVisible = false, findVisible = false;
  test::WhenModal(
      [&](QWidget* w) {
        auto* d = dynamic_cast<TDefsDlg*>(w);
        caption = d->windowTitle().toStdString();
        editVisible = d->Action("A_Edit")->isVisible();
        attribsVisible = d->Action("A_GrfAttribsEdit")->isVisible();
        findVisible = d->Action("A_Find")->isVisible();
        // Insert in the list: the input of number and name, the name typed.
        test::WhenModal(
            [&](QWidget* in) {
              QLineEdit* name = nullptr;
              for (QLineEdit* e : in->findChildren<QLineEdit*>())
                if (e->isVisible() && e->text().isEmpty()) name = e;
              if (name) {
                QTest::keyClicks(name, "Lipa");
                typedName = name->text().toStdString();
              }
              QTest::mouseClick(dynamic_cast<TInputEditDlg*>(in)->OkBtn(), Qt::LeftButton);
            },
            30000, [](QWidget* in) { return dynamic_cast<TInputEditDlg*>(in) != nullptr; });
        // The new definition opens in the editor, which stores it on OK.
        test::WhenModal(
            [&](QWidget* ed) {
              auto* e = dynamic_cast<TObjDefDlg*>(ed);
              editorCaption = e->windowTitle().toStdString();
              e->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "defs-editor.png").string()));
              QTest::mouseClick(e->OkBtn(), Qt::LeftButton);
            },
            30000, [](QWidget* ed) { return dynamic_cast<TObjDefDlg*>(ed) != nullptr; });
        QApplication::setActiveWindow(d);
        d->Tree()->setFocus();
        QTest::keyClick(d->Tree(), Qt::Key_Insert);
        for (PVirtualNode n = d->Tree()->GetFirst(); n; n = d->Tree()->GetNext(n))
          rows.push_back(d->Tree()->CellText(n, 1));
        status = d->StatusPanel()->text().toStdString();
        d->grab().save(QString::fromStdString((fs::path(KORVI_ARTIFACTS) / "defs-table.png").string()));
        QTest::mouseClick(d->CloseBtn(), Qt::LeftButton);
      },
      30000, [](QWidget* w) { return dynamic_cast<TDefsDlg*>(w) != nullptr; });
  open->trigger();
  EXPECT_EQ(caption, "Správce definic - " + table);
  EXPECT_EQ(typedName, "Lipa");
  EXPECT_EQ(rows, std::vector<std::string>{"Lipa"});
  EXPECT_EQ(status, " Počet definic: 1 / 1");
  EXPECT_TRUE(editVisible) << "the program carries the definition editor";
  EXPECT_NE(editorCaption.find("Lipa"), std::string::npos) << editorCaption;
  EXPECT_TRUE(attribsVisible) << "the program carries the graphic attributes frame";
  EXPECT_TRUE(findVisible) << "the program carries the picker by look";
  // The definition is in the active file.
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  int found = 0;
  f->ReadObjects(pmNone, "", TGrfIdt::Make(134, 0, 0, INT32_MIN), TGrfIdt::Make(134, 0, 0, INT32_MAX), "",
                 TMapReadProc([&](const Ref<IMapObject>& O) {
                   auto d = QueryInterface<IObjDef>(O);
                   found += d && d->FetchName() == "Lipa";
                 }));
  EXPECT_EQ(found, 1);

  // The style file's definitions: the same table over the table "Styles" of the layer's database,
  // created after its question when the program has none yet.
  QAction* styles = Gui->FindAction("A_EditStyleDefs");
  ASSERT_NE(styles, nullptr);
  ASSERT_TRUE(programtest::RunUntil(
      [&] {
        Gui->UpdateControls();
        return styles->isVisible() && styles->isEnabled();
      }))
      << "the style file's definitions are hidden or disabled";
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"neexistuje", {"Ano"}}});
  boxes.Leave("Správce definic");  // closed below, whichever timer comes first
  std::string stylesCaption;
  test::WhenModal(
      [&](QWidget* w) {
        auto* d = dynamic_cast<TDefsDlg*>(w);
        stylesCaption = d->windowTitle().toStdString();
        QTest::mouseClick(d->CloseBtn(), Qt::LeftButton);
      },
      30000, [](QWidget* w) { return dynamic_cast<TDefsDlg*>(w) != nullptr; });
  styles->trigger();
  EXPECT_EQ(stylesCaption, "Správce definic - soubor stylů") << boxes.SeenText();
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
