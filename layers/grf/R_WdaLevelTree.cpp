#include "layers/grf/R_WdaLevelTree.h"

#include <set>

#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

namespace korvi {

std::int32_t WdaItemTag(IldItem* Item) {
  try {
    return Item->Tag().AsInteger();
  } catch (...) {
    return -1;
  }
}

void AddWdaLevelTree(const Ref<IldItem>& Top, const Ref<INVLevels>& Levels, const std::string& GroupName,
                     const std::string& LevelName, bool Ident, bool Active,
                     const std::function<void(const Ref<IldItem>&, bool)>& Handlers) {
  for (std::uint16_t number : Levels->LevelOrder(lsGroupeNumber)) {
    std::string name = Levels->GetLevelName(number);
    std::string path;
    Ref<IldItem> at = Top;
    for (std::size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\')) {
      const std::string part = name.substr(0, cut);
      name = name.substr(cut + 1);
      path = path.empty() ? part : path + "\\" + part;
      Ref<IldItem> group;
      for (int i = at->ItemCount() - 1; i >= 0 && !group; --i)
        if (Ref<IldItem> c = at->Items(i); c->Name() == GroupName && AnsiSameText(c->Text(), part)) group = c;
      if (!group) {
        group = at->AddItem(GroupName, TVariant(WdaGroupTagBase + static_cast<int>(Levels->GetGroupNumber(path))));
        group->SetText(part);
        group->SetDrawVisible(true);
        group->SetIdentVisible(Ident);
        group->SetChangeOrderEnabled(Ident);
        Handlers(group, Ident);
      }
      at = group;
    }
    Ref<IldItem> level = at->AddItem(LevelName, TVariant(static_cast<int>(number)));
    level->SetText(std::to_string(number) + " " + name);
    level->SetDrawVisible(true);
    level->SetIdentVisible(Ident);
    if (Active) level->SetActiveVisible(Ident);
    level->SetChangeOrderEnabled(Ident);
    Handlers(level, false);
  }
}

void AddWdaFileLevelsAndKinds(const Ref<IldItem>& File, const Ref<INVLevels>& Levels, bool Active,
                              const std::function<void(const Ref<IldItem>&, bool, bool)>& SetHandlers) {
  Ref<IldItem> labels = File->AddItem("Labels", TVariant());
  labels->SetText("Popisky");
  labels->SetDrawVisible(true);
  SetHandlers(labels, true, false);
  AddWdaLevelTree(labels, Levels, "LabelGroupe", "Label", false, Active,
                  [&](const Ref<IldItem>& I, bool) { SetHandlers(I, true, false); });
  Ref<IldItem> levelTop = File->AddItem("Levels", TVariant());
  levelTop->SetText("Vrstvy");
  SetHandlers(levelTop, false, true);
  AddWdaLevelTree(levelTop, Levels, "Groupe", "Level", true, Active,
                  [&](const Ref<IldItem>& I, bool IsGroup) { SetHandlers(I, true, IsGroup); });
  Ref<IldItem> kinds = File->AddItem("Kinds", TVariant());
  kinds->SetText("Druhy");
  SetHandlers(kinds, false, true);
  for (int k = 1; k <= 9; ++k) {
    Ref<IldItem> kind = kinds->AddItem("Kind", TVariant(k));
    kind->SetText(GrfKindName(static_cast<TGrfKind>(k)));
    kind->SetDrawVisible(true);
    kind->SetIdentVisible(true);
    if (Active) kind->SetActiveVisible(true);
    kind->SetChangeOrderEnabled(true);
    SetHandlers(kind, true, false);
  }
}

void WdaSaveFileItemOrder(IGrfFileCfg& File, IldItem* Item, int WinId, const TWdaOrder& Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  if (name == "Kinds") {
    TGrfKinds kinds;
    for (const TVariant& v : Value) kinds.push_back(static_cast<std::uint8_t>(v.AsInteger()));
    File.SetKindOrder(WinId, kinds);
  } else if (name == "Levels" || name == "Groupe") {
    Item->SortByOrder(Value);
    if (Value.empty()) {
      File.SetLevelOrder(WinId, {});
      return;
    }
    // The tree's arrangement below the outermost group is the new order, not the values given.
    IldItem* top = Item;
    while (top->Name() == "Groupe" && top->Parent()) top = top->Parent();
    TIntegerDynArray order;
    std::set<std::int32_t> seen;
    std::function<void(IldItem*)> walk = [&](IldItem* I) {
      for (int i = 0; i < I->ItemCount(); ++i) {
        Ref<IldItem> c = I->Items(i);
        const std::int32_t t = WdaItemTag(c.get());
        if (seen.insert(t).second) order.push_back(t);
        if (c->Name() == "Groupe") walk(c.get());
      }
    };
    walk(top);
    File.SetLevelOrder(WinId, order);
  }
}

}  // namespace korvi
