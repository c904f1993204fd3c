// The submenus of the vector layer's identification page are filled by the layer each time they
// open: the external databases' one through the layer's hook of the object tools.
#include <QMenu>

#include <gtest/gtest.h>

#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "modes/edit/Fr_GrfIdent.h"
#include "modes/edit/Tb_ObjectTools.h"

namespace korvi {
namespace {

TEST(GrfIdentSubmenu, TheExternalDatabasesSubmenuIsFilledByTheLayerEachTimeItOpens) {
  ResetDbActionDefs();
  TObjectToolHooks kept = ObjectToolHooks();
  int fills = 0;
  ObjectToolHooks().ExternalDbPopup = [&](QMenu* M) {
    ++fills;
    M->clear();
    M->addAction("pasport_stromu " + QString::number(fills));
  };
  int reports = 0;
  ObjectToolHooks().ReportPopup = [&](QMenu*) { ++reports; };
  {
    TGrfIdentFrame frame;
    frame.Activate();
    QMenu* sub = nullptr;
    for (QAction* a : frame.Toolbar->actions())
      if (a->objectName() == "A_ExternalDbShow") sub = a->menu();
    ASSERT_NE(sub, nullptr);
    for (int open = 1; open <= 2; ++open) {
      emit sub->aboutToShow();
      EXPECT_EQ(fills, open);
      ASSERT_EQ(sub->actions().size(), 1);
      EXPECT_EQ(sub->actions()[0]->text().toStdString(), "pasport_stromu " + std::to_string(open));
    }
    EXPECT_EQ(reports, 0) << "the reports' hook fills only the reports' submenu";
  }
  ObjectToolHooks() = kept;
  ResetDbActionDefs();
}

}  // namespace
}  // namespace korvi
