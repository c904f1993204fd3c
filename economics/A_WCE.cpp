#include "economics/A_WCE.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "economics/F_WCEBatchDlg.h"
#include "economics/F_WCEFirmBrw.h"
#include "economics/F_WCEHistoryBrw.h"
#include "economics/F_WCELegislativeBrw.h"
#include "economics/F_WCEPriceBrw.h"
#include "economics/R_WCECodeBookKit.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* Category = "Seznamy\\Provozní a kapitálové události";

struct TFixedBook {
  const char* Name;
  const char* Caption;
  std::vector<std::pair<std::int64_t, const char*>> Items;
};

const TFixedBook FixedBooks[] = {
    {"PKUTYPLEGISLATIV", "PKU\\Typ legislativního dokumentu", {{0, "Neurčeno"}}},
    {"PKUZDROJFINANCOVANI",
     "PKU\\Zdroj financování PKU",
     {{0, "Neurčeno"}, {1, "Běžné prostředky"}, {2, "Kapitálové prostředky"}}},
};

}  // namespace

TWCEActions::TWCEActions(QObject* Owner) : TMapActionModule(Owner) {
  Add(0, "A_WCEFirm", "Firmy PKU ...", "Správa firem pro PKU", &TWCEActions::A_WCEFirmExecute);
  Add(1, "A_WCEPrice", "Ceny PKU ...", "Správa cen pro PKU", &TWCEActions::A_WCEPriceExecute);
  Add(2, "A_WCELegislative", "Legislativní dokumenty PKU ...", "Správa legislativních dokumentů pro PKU",
      &TWCEActions::A_WCELegislativeExecute);
  Add(3, "A_WCEHistory", "Přehled historie PKU ...", "Přehled historie PKU", &TWCEActions::A_WCEHistoryExecute);
  Add(4, "A_SettingWCEHistory", "Dávkové nastavení historie PKU", "Dávkové nastavení historie PKU",
      &TWCEActions::A_SettingWCEHistoryExecute);
  FA[4]->setProperty("category", QString::fromUtf8("Nástroje"));
  HasRight = [](const std::string& Right) { return WCEHasRight(Right); };
  BrwFirm = [](bool Edit) { TWCEFirmBrw::Execute(Edit); };
  BrwPrice = [](bool Edit) { TWCEPriceBrw::Execute(Edit); };
  BrwLegislative = [](bool Edit) { TWCELegislativeBrw::Execute(Edit); };
  // The review reads the vector layer's work file: without it there is nothing to list.
  if (WCEHistoryMapHooks().WorkFile) BrwHistory = [] { TWCEHistoryBrw::Review(); };
  // The batch reads the map's selection: without it there is nothing to set.
  if (WCEBatchHooks().ReadObjects) BatchSetting = [] { TSettingWCEHistoryDlg::Execute(nullptr); };
  SelectCount = [] { return WCEBatchHooks().SelectCount ? WCEBatchHooks().SelectCount() : 0; };
}

TWCEActionHooks& WCEActionHooks() {
  static TWCEActionHooks H;
  return H;
}

QAction* TWCEActions::Add(int Index, const char* Name, const char* Caption, const char* Hint,
                          void (TWCEActions::*Execute)()) {
  QAction* a = AddAction(Name, Caption);
  a->setProperty("category", QString::fromUtf8(Category));
  a->setToolTip(QString::fromUtf8(Hint));
  a->setStatusTip(a->toolTip());
  connect(a, &QAction::triggered, this, [this, Execute] { (this->*Execute)(); });
  FA[Index] = a;
  return a;
}

void TWCEActions::WarnBox(const std::string& Text) { MessageWarning(Text); }

void TWCEActions::Activate() {
  if (PlaceInMenu) PlaceInMenu(*this);
}

void TWCEActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  const std::string c = "Seznamy\\Provozní a kapitálové události\\";
  Rights->RegisterRight(WCERightView, c + "Prohlížení", sgUsers);
  Rights->RegisterRight(WCERightEdit, c + "Editace číselníků", sgUsers);
  Rights->RegisterRight(WCERightDelete, c + "Mazání číselníků", sgUsers);
  Rights->RegisterRight("Brw\\WCE\\EditHistory", c + "Editace historie", sgAdministrators);
  Rights->RegisterRight("Brw\\WCE\\DeleteHistory", c + "Mazání historie", sgAdministrators);
  Rights->RegisterRight(WCERightSettingHistory,
                        "Nástroje\\Provozní a kapitálové události\\Dávkové nastavení historie", sgAdministrators);
}

void TWCEActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  const bool view = Rights && Rights->HasRight(WCERightView);
  A_WCEFirm()->setVisible(view && bool(BrwFirm));
  A_WCEPrice()->setVisible(view && bool(BrwPrice));
  A_WCELegislative()->setVisible(view && bool(BrwLegislative));
  A_WCEHistory()->setVisible(view && bool(BrwHistory));
  A_SettingWCEHistory()->setVisible(Rights && Rights->HasRight(WCERightSettingHistory) && bool(BatchSetting));
}

void TWCEActions::UpdateActions() {
  const bool base = !(ProcessRunning && ProcessRunning()) && (!HasActiveFile || HasActiveFile());
  for (int i = 0; i < 4; ++i) FA[i]->setEnabled(FA[i]->isVisible() && base);
  A_SettingWCEHistory()->setEnabled(A_SettingWCEHistory()->isVisible() && base &&
                                    (!AnyEventLevel || AnyEventLevel()) &&
                                    !(BlockingModeRunning && BlockingModeRunning()) && SelectCount && SelectCount() != 0);
}

void TWCEActions::OpenList(const std::function<void(bool)>& List) {
  // The menu may be reached by a shortcut or a stale update: the right is asked again.
  if (!HasRight || !HasRight(WCERightView)) {
    WarnBox(WCENoViewRightText);
    return;
  }
  if (List) List(HasRight(WCERightEdit));
}

void TWCEActions::A_WCEFirmExecute() { OpenList(BrwFirm); }
void TWCEActions::A_WCEPriceExecute() { OpenList(BrwPrice); }
void TWCEActions::A_WCELegislativeExecute() { OpenList(BrwLegislative); }
void TWCEActions::A_WCEHistoryExecute() {
  OpenList([this](bool) {
    if (BrwHistory) BrwHistory();
  });
}

void TWCEActions::A_SettingWCEHistoryExecute() {
  if (!HasRight || !HasRight(WCERightSettingHistory)) {
    WarnBox("Nemáte právo pro dávkové nastavení provozní a kapitálové události");
    return;
  }
  if (BatchSetting) BatchSetting();
}

namespace {

void ObjectEvents(int Action, std::uint8_t Type, bool Edit) {
  const TWCEActionHooks& h = WCEActionHooks();
  std::string why;
  if (h.AcceptAction && !h.AcceptAction(Action, why)) {
    MessageWarning(why);
    return;
  }
  TGrfIdt idt;
  std::string table, password;
  if (!h.WorkFirst || !h.WorkFirst(idt, table, password)) return;
  if (!h.EventLevel || !h.EventLevel(idt.Level)) return;
  if (!Edit) {
    if (!WCEHasRight(WCERightView)) {
      MessageWarning(WCENoViewRightText);
      return;
    }
    TWCEHistoryBrw::Execute(Type, idt, table, password, false, nullptr, nullptr, nullptr);
    return;
  }
  if (!WCEHasRight(WCERightEdit)) {
    MessageWarning("Nemáte právo editovat provozní a kapitálové události");
    return;
  }
  // A new event starts from what the object's record says; an object whose record cannot be
  // read has no events to edit.
  TWCEValuesCodebook values{};
  TWCE_CountUnitsMeasure counts{};
  std::uint8_t unit = twceUM_All;
  if (!h.ObjectData || !h.ObjectData(idt, values, counts, unit)) return;
  const tWCE_UnitMeasure u = static_cast<tWCE_UnitMeasure>(unit);
  TWCEHistoryBrw::Execute(Type, idt, table, password, true, &values, &counts, &u);
}

}  // namespace

void TWCEActions::ShowWCEWorkingExecute() { ObjectEvents(dbaShowWCEWorking, WCETypeOperating, false); }
void TWCEActions::EditWCEWorkingExecute() { ObjectEvents(dbaEditWCEWorking, WCETypeOperating, true); }
void TWCEActions::ShowWCECapitalExecute() { ObjectEvents(dbaShowWCECapital, WCETypeCapital, false); }
void TWCEActions::EditWCECapitalExecute() { ObjectEvents(dbaEditWCECapital, WCETypeCapital, true); }

void TWCEActions::ActionExecute(int Action) {
  const TWCEActionHooks& h = WCEActionHooks();
  if (!h.ModuleEnabled || !h.ModuleEnabled()) return;
  switch (Action) {
    case dbaShowWCEWorking: ShowWCEWorkingExecute(); break;
    case dbaEditWCEWorking: EditWCEWorkingExecute(); break;
    case dbaShowWCECapital: ShowWCECapitalExecute(); break;
    case dbaEditWCECapital: EditWCECapitalExecute(); break;
    default: break;
  }
}

namespace {

// The fixed book's items put into the list the users see: a missing item is inserted right after
// the present fixed item of the nearest lower code (at the front without one), so fixed items keep
// their code order where the users have not moved them; the users' arrangement stays as it is.
// The top level only: the items under another item have their own order.
std::vector<TCodeBookRec> WCEFixedBookList(const TFixedBook& Book, const TCodeBookRecs& Stored,
                                           std::vector<bool>& Added) {
  std::vector<TCodeBookRec> list;
  for (const TCodeBookRec& r : Stored)
    if (r.ParentCode == 0) list.push_back(r);
  std::stable_sort(list.begin(), list.end(), [](const TCodeBookRec& A, const TCodeBookRec& B) {
    return A.Order != B.Order ? A.Order < B.Order : A.Code < B.Code;
  });
  Added.assign(list.size(), false);
  for (std::size_t i = 0; i < Book.Items.size(); ++i) {
    const auto& [code, text] = Book.Items[i];
    // A code is the book's key at every level: an item of that code under another item is the
    // users' and is never replaced.
    bool present = false;
    for (const TCodeBookRec& r : Stored) present = present || r.Code == code;
    if (present) continue;
    std::size_t at = 0;
    for (std::size_t j = i; j-- > 0 && at == 0;)
      for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k].Code == Book.Items[j].first) {
          at = k + 1;
          break;
        }
    TCodeBookRec r;
    r.CodeBookName = Book.Name;
    r.CodeBookCaption = Book.Caption;
    r.Code = code;
    r.ParentCode = 0;
    r.Active = true;
    r.Text = text;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), r);
    Added.insert(Added.begin() + static_cast<std::ptrdiff_t>(at), true);
  }
  return list;
}

}  // namespace

bool WCERequiredCodebooks(ICodeBookTableMgr& Books, std::uint32_t ActiveUser) {
  const Ref<IArchiveMgr> archive = TablesArchive();
  bool open = false;
  bool ok = true;
  for (const TFixedBook& book : FixedBooks) {
    TCodeBookRecs stored;
    if (!Books.Read(book.Name, stored)) {
      ok = false;
      continue;
    }
    std::vector<bool> added;
    std::vector<TCodeBookRec> list = WCEFixedBookList(book, stored, added);
    // A complete book is left alone, whatever its order.
    if (std::find(added.begin(), added.end(), true) == added.end()) continue;
    const TDateTime now = Now();
    for (std::size_t i = 0; i < list.size(); ++i) {
      TCodeBookRec& r = list[i];
      bool changed = added[i];
      const auto order = static_cast<std::int32_t>(i);
      if (r.Order != order) {
        r.Order = order;
        changed = true;
      }
      // Only stamps never set are filled; a stamp the users' edit left stays.
      if (r.History.UpdateTime == 0) {
        r.History.UpdateTime = now;
        r.History.UpdateUser = ActiveUser;
        changed = true;
      }
      if (r.History.CreationTime == 0) {
        r.History.CreationTime = r.History.UpdateTime;
        r.History.CreationUser = r.History.UpdateUser;
        changed = true;
      }
      if (!changed) continue;
      if (archive && !open) {
        archive->MemoryBegin("Výchozí položky číselníků", Books.FetchDatabaseName());
        open = true;
      }
      if (!Books.Write(r)) ok = false;
    }
  }
  if (open) archive->MemoryEnd();
  return ok;
}

}  // namespace korvi
