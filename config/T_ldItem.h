#pragma once
// Layer display items: one tree per map window that tells which layers and which of their parts
// are drawn and identified, which member of a group is the active one and in which order the
// parts follow. The layer manager builds it: a root, one item per layer and per map decoration,
// and below them what each layer defines. Items hold no switch values of their own: each reads
// and writes its switches and the order of its children through the callbacks of the component
// that defined it, caches the values of the window it last loaded, and derives the enabled and
// mixed states from its ancestors and descendants.
//
// An item's identifier is the ELF hash of its path ("/" + name + "-" + tag of every item from
// the root down, in the system's 8-bit code page), so it is the same from run to run:
// «/Root-/Layer-GRF» is 162174854.
//
// The XML form "ld-item": every datum is a child element of the caller's element: "id" (not for
// the root), "name", "tag", "caption", "caption2" (when not empty), "draw", "ident" (Booleans,
// when the item has the switch and can read it), "order" (the children's tags joined by ", ")
// and one "ld-item" element per child.

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Xml.h"
#include "mapview/I_MapServices.h"
#include "mapview/T_MapTypes.h"
#include "rtl/Interfaces.h"
#include "rtl/Variant.h"

namespace korvi {

using TWinID = int;  // map window 0 to 3 (as the window canvas declares it)
enum TWdaActionType : std::uint8_t { atDraw, atIdent, atActive };
// The tags of the children of one item in display order (strings or integers).
using TWdaOrder = std::vector<TVariant>;
using TLayerTypeSet = std::bitset<32>;

class IldItem;
using TWdaLoadValueEvent = std::function<bool(TWdaActionType ActionType, IldItem* Item, TWinID WinID)>;
using TWdaSaveValueEvent = std::function<void(TWdaActionType ActionType, IldItem* Item, TWinID WinID, bool Value)>;
using TWdaLoadOrderEvent = std::function<void(IldItem* Item, TWinID WinID, TWdaOrder& Order)>;
using TWdaSaveOrderEvent = std::function<void(IldItem* Item, TWinID WinID, const TWdaOrder& Value)>;
using TWdaCompare = std::function<int(IldItem* Item1, IldItem* Item2)>;

struct TldItemState {
  std::uint32_t IID = 0;
  std::string Path;
  bool Draw = false;
  bool Ident = false;
};
using TldItemStateArray = std::vector<TldItemState>;

class IldItem : public virtual IInterface {
public:
  virtual std::uint32_t IID() = 0;
  virtual int ItemCount() = 0;
  virtual Ref<IldItem> Items(int Index) = 0;
  virtual std::string Name() = 0;

  virtual void SetActiveEnabled(bool Value) = 0;
  virtual void SetIdentVisible(bool Value) = 0;
  virtual void SetDrawVisible(bool Value) = 0;
  virtual bool ActiveEnabled() = 0;
  virtual bool IdentEnabled() = 0;
  virtual bool IdentChecked() = 0;
  virtual bool IdentVisible() = 0;
  virtual bool DrawEnabled() = 0;
  virtual bool DrawChecked() = 0;
  virtual bool DrawVisible() = 0;

  virtual std::string Text() = 0;
  virtual void SetText(const std::string& Value) = 0;
  virtual std::string StaticText() = 0;
  virtual void SetStaticText(const std::string& Value) = 0;
  virtual std::uint32_t TextColor() = 0;
  virtual void SetTextColor(std::uint32_t Value) = 0;
  virtual std::uint32_t StaticTextColor() = 0;
  virtual void SetStaticTextColor(std::uint32_t Value) = 0;
  virtual TMapFontStyles TextStyle() = 0;
  virtual void SetTextStyle(TMapFontStyles Value) = 0;
  virtual TMapFontStyles StaticTextStyle() = 0;
  virtual void SetStaticTextStyle(TMapFontStyles Value) = 0;
  virtual bool ChangeOrderEnabled() = 0;
  virtual void SetChangeOrderEnabled(bool Value) = 0;
  virtual TVariant Tag() = 0;
  virtual void SetTag(const TVariant& Value) = 0;
  virtual std::int32_t Id() = 0;
  virtual void SetId(std::int32_t Value) = 0;
  // The parent (not held: releasing the root releases the tree), or none for the root.
  virtual IldItem* Parent() = 0;
  virtual int ParentIndex() = 0;
  virtual void SetParentIndex(int Value) = 0;
  virtual IldItem* GetRoot() = 0;

  virtual TWdaLoadValueEvent OnLoadValue() = 0;
  virtual TWdaSaveValueEvent OnSaveValue() = 0;
  virtual void SetOnLoadValue(TWdaLoadValueEvent Value) = 0;
  virtual void SetOnSaveValue(TWdaSaveValueEvent Value) = 0;
  virtual TWdaLoadOrderEvent OnLoadOrder() = 0;
  virtual TWdaSaveOrderEvent OnSaveOrder() = 0;
  virtual void SetOnLoadOrder(TWdaLoadOrderEvent Value) = 0;
  virtual void SetOnSaveOrder(TWdaSaveOrderEvent Value) = 0;

  virtual bool ActiveChecked() = 0;
  virtual bool ActiveVisible() = 0;
  virtual void SetActiveVisible(bool Value) = 0;
  virtual bool DrawGrayed() = 0;
  virtual bool IdentGrayed() = 0;
  virtual std::string CfgFrame() = 0;
  virtual void SetCfgFrame(const std::string& Value) = 0;

  virtual void Clear() = 0;
  virtual Ref<IldItem> AddItem(const std::string& Name, const TVariant& Tag) = 0;
  virtual Ref<IldItem> Find(const std::string& Name, const TVariant& Tag) = 0;
  virtual Ref<IldItem> Find(std::uint32_t IID) = 0;
  virtual void Sort(const TWdaCompare& OnCompare, bool SubTree) = 0;
  virtual void SortByOrder(const TWdaOrder& Order) = 0;

  virtual void UpdateData(TWinID WinId, bool DrawEnabled, bool IdentEnabled, bool ActiveEnabled) = 0;
  virtual void UpdateGrayed() = 0;
  virtual void CopyData(TWinID SourceId, TWinID DestId) = 0;

  virtual void LoadFromXmlByName(const Ref<IXmlNode>& Xml, TWinID WinId) = 0;
  virtual void LoadFromXmlById(const Ref<IXmlNode>& Xml, TWinID WinId) = 0;
  virtual void SaveToXml(TWinID WinId, const Ref<IXmlNode>& Xml) = 0;
  // Leaves out every child (with its subtree) tagged with the sign of a layer kind not in Layers.
  virtual void SaveToXml(TWinID WinId, const Ref<IXmlNode>& Xml, const TLayerTypeSet& Layers) = 0;

  virtual void SaveState(TldItemStateArray& Data) = 0;
  virtual void RestoreState(const TldItemStateArray& Data) = 0;
  virtual void DoState1Click(bool Recursive, bool ApplyToAllWnd) = 0;
  virtual void DoState2Click(bool Recursive, bool ApplyToAllWnd) = 0;
  virtual void DoActiveClick() = 0;
  virtual void DoChangeOrder(const TWdaOrder& Order, bool ApplyToAllWnd) = 0;
};

class TldItem : public virtual IldItem, public virtual TInterfacedObject {
public:
  static Ref<IldItem> CreateRoot();
  TldItem(TldItem* Parent, const TVariant& Tag, const std::string& Name);
  ~TldItem() override;

  std::uint32_t IID() override { return FIID; }
  int ItemCount() override { return FChildItemsCount; }
  Ref<IldItem> Items(int Index) override;
  std::string Name() override { return FName; }

  void SetActiveEnabled(bool Value) override { FActiveEnabled = Value; }
  void SetIdentVisible(bool Value) override { FIdentVisible = Value; }
  void SetDrawVisible(bool Value) override { FDrawVisible = Value; }
  bool ActiveEnabled() override { return FActiveEnabled; }
  bool IdentEnabled() override { return FIdentEnabled; }
  bool IdentChecked() override { return FIdentChecked; }
  bool IdentVisible() override { return FIdentVisible; }
  bool DrawEnabled() override { return FDrawEnabled; }
  bool DrawChecked() override { return FDrawChecked; }
  bool DrawVisible() override { return FDrawVisible; }

  std::string Text() override { return FText; }
  void SetText(const std::string& Value) override { FText = Value; }
  std::string StaticText() override { return FStaticText; }
  void SetStaticText(const std::string& Value) override { FStaticText = Value; }
  std::uint32_t TextColor() override { return FTextColor; }
  void SetTextColor(std::uint32_t Value) override { FTextColor = Value; }
  std::uint32_t StaticTextColor() override { return FStaticTextColor; }
  void SetStaticTextColor(std::uint32_t Value) override { FStaticTextColor = Value; }
  TMapFontStyles TextStyle() override { return FTextStyle; }
  void SetTextStyle(TMapFontStyles Value) override { FTextStyle = Value; }
  TMapFontStyles StaticTextStyle() override { return FStaticTextStyle; }
  void SetStaticTextStyle(TMapFontStyles Value) override { FStaticTextStyle = Value; }
  bool ChangeOrderEnabled() override { return FChangeOrderEnabled; }
  void SetChangeOrderEnabled(bool Value) override { FChangeOrderEnabled = Value; }
  TVariant Tag() override { return FTag; }
  void SetTag(const TVariant& Value) override { FTag = Value; }
  std::int32_t Id() override { return FId; }
  void SetId(std::int32_t Value) override { FId = Value; }
  IldItem* Parent() override { return FParent; }
  int ParentIndex() override { return FParentIndex; }
  void SetParentIndex(int Value) override { FParentIndex = Value; }
  IldItem* GetRoot() override;

  TWdaLoadValueEvent OnLoadValue() override { return FOnLoadValue; }
  TWdaSaveValueEvent OnSaveValue() override { return FOnSaveValue; }
  void SetOnLoadValue(TWdaLoadValueEvent Value) override { FOnLoadValue = std::move(Value); }
  void SetOnSaveValue(TWdaSaveValueEvent Value) override { FOnSaveValue = std::move(Value); }
  TWdaLoadOrderEvent OnLoadOrder() override { return FOnLoadOrder; }
  TWdaSaveOrderEvent OnSaveOrder() override { return FOnSaveOrder; }
  void SetOnLoadOrder(TWdaLoadOrderEvent Value) override { FOnLoadOrder = std::move(Value); }
  void SetOnSaveOrder(TWdaSaveOrderEvent Value) override { FOnSaveOrder = std::move(Value); }

  bool ActiveChecked() override { return FActiveChecked; }
  bool ActiveVisible() override { return FActiveVisible; }
  void SetActiveVisible(bool Value) override { FActiveVisible = Value; }
  bool DrawGrayed() override { return FDrawGrayed; }
  bool IdentGrayed() override { return FIdentGrayed; }
  std::string CfgFrame() override { return FCfgFrame; }
  void SetCfgFrame(const std::string& Value) override { FCfgFrame = Value; }

  void Clear() override;
  Ref<IldItem> AddItem(const std::string& Name, const TVariant& Tag) override;
  Ref<IldItem> Find(const std::string& Name, const TVariant& Tag) override;
  Ref<IldItem> Find(std::uint32_t IID) override;
  void Sort(const TWdaCompare& OnCompare, bool SubTree) override;
  void SortByOrder(const TWdaOrder& Order) override;

  void UpdateData(TWinID WinId, bool DrawEnabled, bool IdentEnabled, bool ActiveEnabled) override;
  void UpdateGrayed() override;
  void CopyData(TWinID SourceId, TWinID DestId) override;

  void LoadFromXmlByName(const Ref<IXmlNode>& Xml, TWinID WinId) override;
  void LoadFromXmlById(const Ref<IXmlNode>& Xml, TWinID WinId) override;
  void SaveToXml(TWinID WinId, const Ref<IXmlNode>& Xml) override;
  void SaveToXml(TWinID WinId, const Ref<IXmlNode>& Xml, const TLayerTypeSet& Layers) override;

  void SaveState(TldItemStateArray& Data) override;
  void RestoreState(const TldItemStateArray& Data) override;
  void DoState1Click(bool Recursive, bool ApplyToAllWnd) override;
  void DoState2Click(bool Recursive, bool ApplyToAllWnd) override;
  void DoActiveClick() override;
  void DoChangeOrder(const TWdaOrder& Order, bool ApplyToAllWnd) override;

  // The capacity of the child list (it grows to twice, at least 8, when full).
  int Capacity() const { return static_cast<int>(FChildItems.size()); }
  // The item path and its hash.
  std::string Path();
  static std::uint32_t PathIID(const std::string& Path);

private:
  TldItem* Child(int Index) const;
  void SaveXml(TWinID WinId, const Ref<IXmlNode>& Xml, const TLayerTypeSet* Layers);
  void ToggleSwitch(TWdaActionType Switch, bool Recursive, bool ApplyToAllWnd);
  void LogNull(const char* What);

  std::uint32_t FIID = 0;
  std::vector<Ref<IldItem>> FChildItems;
  int FChildItemsCount = 0;
  std::string FName;
  TVariant FTag;
  std::int32_t FId = 0;
  TWinID FWinId = 0;
  TldItem* FParent = nullptr;
  int FParentIndex = 0;
  std::string FText, FStaticText;
  std::uint32_t FTextColor = 0xFF000000u;
  std::uint32_t FStaticTextColor = 0xFF0000FFu;
  TMapFontStyles FTextStyle = 0, FStaticTextStyle = 0;
  std::string FCfgFrame;
  bool FDrawVisible = false, FDrawChecked = true, FDrawGrayed = false, FDrawEnabled = false;
  bool FIdentVisible = false, FIdentEnabled = false, FIdentChecked = true, FIdentGrayed = false;
  bool FChangeOrderEnabled = false;
  bool FActiveVisible = false, FActiveChecked = false, FActiveEnabled = false;
  TWdaLoadValueEvent FOnLoadValue;
  TWdaSaveValueEvent FOnSaveValue;
  TWdaLoadOrderEvent FOnLoadOrder;
  TWdaSaveOrderEvent FOnSaveOrder;
};

// The text of a tag: decimal for an integer, the string unchanged, empty for null.
std::string LdTagText(const TVariant& Tag);
// Tags compare as variants: numbers by value, strings exactly, null equals null; a text that is
// no number does not compare with a number (LdTagCompare gives -1 then, else 0 unequal, 1 equal).
int LdTagCompare(const TVariant& A, const TVariant& B);
std::string WdaOrderToText(const TWdaOrder& Order);
TWdaOrder TextToWdaOrder(const std::string& Text);

}  // namespace korvi
