#include "greenery/Korvi_Actions.h"

#include "base/I_SysAdmin.h"
#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_TaxonBrw.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
constexpr const char* TaxonView = "Brw\\Taxon\\View";
constexpr const char* TaxonEdit = "Brw\\Taxon\\Edit";
}  // namespace

TKorviActions::TKorviActions(QObject* Owner) : TMapActionModule(Owner) {
  FBrwTaxon = AddAction("A_BrwTaxon", "Taxony ...");
  FBrwTaxon->setProperty("category", QString::fromUtf8("Browser"));
  FBrwTaxon->setToolTip(QString::fromUtf8("Správa taxonů"));
  FBrwTaxon->setStatusTip(FBrwTaxon->toolTip());
  connect(FBrwTaxon, &QAction::triggered, this, [this] { A_BrwTaxonExecute(); });
  HasRight = [](const std::string& Right) {
    const Ref<ISysAdminMgr> sys = TablesSysAdmin();
    const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
    return rights && rights->HasRight(Right);
  };
  BrwTaxon = [](bool Edit) { TTaxonBrw::Execute(Edit); };
}

void TKorviActions::UpdateActions() {
  FBrwTaxon->setEnabled(FBrwTaxon->isVisible() && !TestGlobalFlag(gfProcessRunning));
}

void TKorviActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight(TaxonView, "Seznamy\\Taxony\\Prohlížení", sgUsers);
  Rights->RegisterRight(TaxonEdit, "Seznamy\\Taxony\\Editace", sgUsers);
}

void TKorviActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  FBrwTaxon->setVisible(Rights && Rights->HasRight(TaxonView));
}

void TKorviActions::Activate() {
  if (PlaceInMenu) PlaceInMenu(*this);
}

void TKorviActions::A_BrwTaxonExecute() {
  if (!HasRight(TaxonView)) {
    MessageWarning("Nemáte právo prohlížet databázi taxonů");
    return;
  }
  BrwTaxon(HasRight(TaxonEdit));
}

}  // namespace korvi
