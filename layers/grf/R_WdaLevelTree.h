#pragma once
// The display tree's items of one graphic file that the layers of graphic files share: its labels
// and levels, each level inside the group items of its "\"-separated path, and its nine kinds.
// The layer gives each item its handlers; a group's tag is WdaGroupTagBase plus the group's
// number, a level's its number, a kind's its kind.

#include <cstdint>
#include <functional>
#include <string>

#include "config/T_ldItem.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi {

constexpr std::int32_t WdaGroupTagBase = 100000;

// The item's tag as a number; -1 for a tag that is none.
std::int32_t WdaItemTag(IldItem* Item);

// Adds the levels under Top, each inside the group items of its path (a group of the same text,
// letter case aside, is shared). Handlers gets each new item and whether it is a group that
// orders its children. Ident: the items take the identification switch and the order; Active:
// the levels take the active switch too.
void AddWdaLevelTree(const Ref<IldItem>& Top, const Ref<INVLevels>& Levels, const std::string& GroupName,
                     const std::string& LevelName, bool Ident, bool Active,
                     const std::function<void(const Ref<IldItem>&, bool)>& Handlers);

// The "Labels", "Levels" and "Kinds" branches below a file's item. SetHandlers(Item, Values,
// Orders) gives an item the value handlers, the order handlers or both.
void AddWdaFileLevelsAndKinds(const Ref<IldItem>& File, const Ref<INVLevels>& Levels, bool Active,
                              const std::function<void(const Ref<IldItem>&, bool, bool)>& SetHandlers);

// A new order of a file's "Kinds", "Levels" or a level group (other items are passed by): the
// kinds as given; the levels as the tree below the outermost group now stands, after the item's
// children were sorted by Value.
void WdaSaveFileItemOrder(IGrfFileCfg& File, IldItem* Item, int WinId, const TWdaOrder& Value);

}  // namespace korvi
