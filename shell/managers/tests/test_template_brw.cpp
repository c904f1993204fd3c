// The template browser over the templates' table on the embedded engine: the content follows
// the focus, a deletion removes exactly the focused template after the question, and a template
// whose rights the user lacks is refused.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "shell/managers/Brw_Template.h"
#include "ui/R_Msg.h"

// The templates' table runs on the embedded engine only: this program starts no korvi-server.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

class TemplateBrowser : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Registry->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
    Store = MakeRef<TTemplate>();
    Store->Activate();
    Registry->SetTemplate(Store);
    File = TTemplateFile::Attach("DATA", "Template");
    ASSERT_TRUE(File);
    // A common template, the active user's private one and another user's of the same name.
    ASSERT_TRUE(File->Write(tmFilter, "Stromy", 0, "vysoké", "<Filter a=\"0\"/>", false));
    ASSERT_TRUE(File->Write(tmFilter, "Stromy", 1, "moje", "<Filter a=\"1\"/>", false));
    ASSERT_TRUE(File->Write(tmFilter, "Stromy", 2, "moje", "<Filter a=\"2\"/>", false));
  }
  void TearDown() override {
    File->Close();
    File = nullptr;
    Store->Deactivate();
    Registry->SetTemplate(nullptr);
    Store = nullptr;
    TablesFixture::TearDown();
  }
  // Runs Body on the browser once it is on screen, then closes it.
  void Browse(const std::function<void(TTemplateBrw&)>& Body) {
    TTemplateBrw dlg;
    dlg.Ask = [this](const std::string& Text) {
      Asked.push_back(Text);
      return true;
    };
    QTimer::singleShot(0, [&dlg, Body] {
      Body(dlg);
      if (dlg.isVisible()) dlg.SetModalResult(mrCancel);
    });
    TTemplateBrw::Run(dlg, File);
  }
  static void Key(TTemplateBrw& D, Qt::Key K) {
    D.Grid()->setFocus();
    QTest::keyClick(D.Grid(), K);
    QApplication::processEvents();
  }

  Ref<TTemplate> Store;
  Ref<ITemplateFile> File;
  std::vector<std::string> Asked;
  TSilentModeScope Silent{true};
};

TEST_F(TemplateBrowser, TheContentFollowsTheFocusAndTheOwnersNameShowsInExports) {
  Browse([](TTemplateBrw& D) {
    EXPECT_EQ(D.Grid()->model()->rowCount(), 3);
    // Every shown column holds its heading and its texts at the browser's default size.
    const QAbstractItemView* view = D.Grid();
    for (int i = 0; i < D.Grid()->header()->count(); ++i) {
      if (D.Grid()->header()->isSectionHidden(i)) continue;
      const int need = std::max(D.Grid()->header()->sectionSizeHint(i), view->sizeHintForColumn(i));
      EXPECT_GE(D.Grid()->header()->sectionSize(i), need) << i;
    }
    Key(D, Qt::Key_Home);
    EXPECT_EQ(D.Memo()->toPlainText(), QStringLiteral("<Filter a=\"0\"/>"));
    EXPECT_TRUE(D.DeleteAction()->isEnabled());
    Key(D, Qt::Key_Down);
    Key(D, Qt::Key_Down);
    EXPECT_EQ(D.Memo()->toPlainText(), QStringLiteral("<Filter a=\"2\"/>"));
  });
  // What printing and export read: the kind's name and the owner's name or "společná".
  struct TProbe : TTemplateBrw {
    using TTemplateBrw::StoredProcedure;
  } probe;
  struct TCase {
    const char* Field;
    TjivValue In;
    std::string Out;
  };
  const TCase cases[] = {{"Mode", TjivValue(std::int64_t{tmFilter}), "Filtry v seznamech"},
                         {"User", TjivValue(std::int64_t{0}), "společná"},
                         {"User", TjivValue(std::int64_t{2}), "Dvořák"},
                         {"TemplateName", TjivValue(std::string("moje")), "moje"}};
  for (const TCase& c : cases) {
    TjivValue v = c.In;
    probe.StoredProcedure(nullptr, 0, c.Field, v);
    EXPECT_EQ(v.AsString(), c.Out) << c.Field;
  }
}

TEST_F(TemplateBrowser, DeleteKeyRemovesOnlyTheFocusedOtherUsersTemplateAfterTheQuestion) {
  Browse([this](TTemplateBrw& D) {
    Key(D, Qt::Key_End);
    EXPECT_EQ(D.Memo()->toPlainText(), QStringLiteral("<Filter a=\"2\"/>"));
    Key(D, Qt::Key_Delete);
    EXPECT_EQ(D.Grid()->model()->rowCount(), 2);
  });
  EXPECT_EQ(Asked, (std::vector<std::string>{"Smazat filtry v seznamech moje?"}));
  EXPECT_FALSE(File->Exists(tmFilter, "Stromy", 2, "moje"));
  EXPECT_TRUE(File->Exists(tmFilter, "Stromy", 1, "moje"));  // the active user's namesake stays
  EXPECT_TRUE(File->Exists(tmFilter, "Stromy", 0, "vysoké"));

  // The common one goes through the store.
  Asked.clear();
  Browse([](TTemplateBrw& D) {
    Key(D, Qt::Key_Home);
    D.DeleteAction()->trigger();
    EXPECT_EQ(D.Grid()->model()->rowCount(), 1);
  });
  EXPECT_EQ(Asked, (std::vector<std::string>{"Smazat filtry v seznamech vysoké?"}));
  EXPECT_FALSE(File->Exists(tmFilter, "Stromy", 0, "vysoké"));
}

TEST_F(TemplateBrowser, WithoutTheRightOfItsLevelATemplateIsNotDeleted) {
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted[TemplateRightKey(tmFilter, tacPrivate)] = true;
  Browse([](TTemplateBrw& D) {
    Key(D, Qt::Key_Home);  // the common template: no right for common filters
    D.DeleteAction()->trigger();
    EXPECT_EQ(D.Grid()->model()->rowCount(), 3);
  });
  EXPECT_TRUE(Asked.empty());
  EXPECT_TRUE(File->Exists(tmFilter, "Stromy", 0, "vysoké"));

  // The plan the refusal comes from, for both levels.
  auto common = PlanTemplateDelete({tmFilter, "Stromy", 0, "vysoké"}, Store.get());
  EXPECT_FALSE(common.Allowed);
  EXPECT_EQ(common.Refusal, "Nemáte právo odebrat společnou šablonu vysoké");
  auto own = PlanTemplateDelete({tmFilter, "Stromy", 1, "moje"}, Store.get());
  EXPECT_TRUE(own.Allowed);
  EXPECT_TRUE(own.ByRecord);  // the row shown, not the store's private table
  EXPECT_FALSE(common.ByRecord);
  auto other = PlanTemplateDelete({tmAnalyse, "Stromy", 2, "a"}, Store.get());
  EXPECT_FALSE(other.Allowed);
  EXPECT_EQ(other.Refusal, "Nemáte právo odebrat soukromou šablonu a");
}

}  // namespace
}  // namespace korvi
