#include "config/T_ldItem.h"

#include <algorithm>

#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "objects/T_GrfTypes.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

bool LdTagIsNull(const TVariant& V) { return V.IsNull() || V.IsEmpty(); }

bool LdTagNumber(const TVariant& V, double& Out) {
  if (V.IsNumeric()) {
    Out = V.AsDouble();
    return true;
  }
  return false;
}

bool LdTextNumber(const std::string& Text, double& Out) {
  std::int64_t i;
  if (TryStrToInt64(Trim(Text), i)) {
    Out = static_cast<double>(i);
    return true;
  }
  return false;
}

int LdPosition(const TWdaOrder& Order, const TVariant& Tag) {
  for (std::size_t i = 0; i < Order.size(); ++i) {
    const int c = LdTagCompare(Order[i], Tag);
    if (c < 0) return -1;  // values that do not compare end the search
    if (c == 1) return static_cast<int>(i);
  }
  return -1;
}

bool LdSameNameAscii(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Every item of a subtree in pre-order.
void LdPreOrder(IldItem* Item, const std::function<void(IldItem*)>& Visit) {
  Visit(Item);
  for (int i = 0; i < Item->ItemCount(); ++i) LdPreOrder(Item->Items(i).get(), Visit);
}

// A child element of an "ld-item" element, matched ignoring the letter case of ASCII.
Ref<IXmlNode> LdXmlChild(const Ref<IXmlNode>& Xml, const std::string& Name) {
  for (int i = 0; i < Xml->ChildCount(); ++i) {
    Ref<IXmlNode> c = Xml->GetChildNodes(i);
    if (c && LdSameNameAscii(c->Name(), Name)) return c;
  }
  return nullptr;
}

bool LdXmlBool(const Ref<IXmlNode>& Xml, const std::string& Name) {
  Ref<IXmlNode> c = LdXmlChild(Xml, Name);
  if (!c) return false;
  const TVariant v = c->Value();
  if (v.IsString()) {
    const std::string t = LowerCase(Trim(v.AsString()));
    return t == "true" || t == "1" || t == "-1" || t == "ano";
  }
  try {
    return !LdTagIsNull(v) && v.AsBoolean();
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

std::string LdTagText(const TVariant& Tag) {
  if (LdTagIsNull(Tag)) return "";
  if (Tag.IsString()) return Tag.AsString();
  if (Tag.IsOrdinal()) return IntToStr(Tag.AsInt64());
  return Tag.AsString();
}

int LdTagCompare(const TVariant& A, const TVariant& B) {
  const bool an = LdTagIsNull(A), bn = LdTagIsNull(B);
  if (an || bn) return an && bn ? 1 : 0;
  if (A.IsString() && B.IsString()) return A.AsString() == B.AsString() ? 1 : 0;
  double a = 0, b = 0;
  const bool aNum = LdTagNumber(A, a), bNum = LdTagNumber(B, b);
  if (aNum && bNum) return a == b ? 1 : 0;
  // A text against a number compares as a number when it reads as one.
  if (aNum && B.IsString()) {
    if (!LdTextNumber(B.AsString(), b)) return -1;
    return a == b ? 1 : 0;
  }
  if (bNum && A.IsString()) {
    if (!LdTextNumber(A.AsString(), a)) return -1;
    return a == b ? 1 : 0;
  }
  return -1;
}

std::string WdaOrderToText(const TWdaOrder& Order) {
  std::string text;
  for (std::size_t i = 0; i < Order.size(); ++i) {
    if (i) text += ", ";
    text += LdTagText(Order[i]);
  }
  return text;
}

TWdaOrder TextToWdaOrder(const std::string& Text) {
  TWdaOrder order;
  std::size_t pos = 0;
  while (pos <= Text.size() && !Trim(Text.substr(pos)).empty()) {
    std::size_t comma = Text.find(',', pos);
    if (comma == std::string::npos) comma = Text.size();
    const std::string piece = Trim(Text.substr(pos, comma - pos));
    std::int64_t v;
    bool digits = !piece.empty();
    for (std::size_t i = 0; i < piece.size(); ++i)
      if (!(piece[i] >= '0' && piece[i] <= '9') && !(i == 0 && piece[i] == '-' && piece.size() > 1)) digits = false;
    if (digits && TryStrToInt64(piece, v) && v != -1 && v >= INT32_MIN && v <= INT32_MAX)
      order.emplace_back(static_cast<int>(v));
    else
      order.emplace_back(piece);
    pos = comma + 1;
  }
  return order;
}

Ref<IldItem> TldItem::CreateRoot() { return Ref<IldItem>(new TldItem(nullptr, TVariant::Null(), "Root")); }

TldItem::TldItem(TldItem* Parent, const TVariant& Tag, const std::string& Name)
    : FName(Name), FTag(Tag), FParent(Parent) {
  FIID = Parent ? PathIID(Path()) : 0;
}

TldItem::~TldItem() {
  // Children held elsewhere outlive their parent: they must not reach it any more.
  for (int i = 0; i < FChildItemsCount; ++i)
    if (TldItem* c = Child(i)) c->FParent = nullptr;
}

std::string TldItem::Path() {
  std::string path;
  for (TldItem* it = this; it; it = it->FParent) path = "/" + it->FName + "-" + LdTagText(it->FTag) + path;
  return path;
}

std::uint32_t TldItem::PathIID(const std::string& Path) { return StrElfHash(Path); }

TldItem* TldItem::Child(int Index) const {
  return dynamic_cast<TldItem*>(FChildItems[static_cast<std::size_t>(Index)].get());
}

Ref<IldItem> TldItem::Items(int Index) {
  if (Index < 0 || Index >= FChildItemsCount) throw EListError("TldItem.Items: index mimo rozsah");
  return FChildItems[static_cast<std::size_t>(Index)];
}

IldItem* TldItem::GetRoot() {
  TldItem* it = this;
  while (it->FParent) it = it->FParent;
  return it;
}

void TldItem::LogNull(const char* What) { WriteLogFmt(mtErr, std::string("%s: ") + What + " (%s)", "TldItem", FName); }

void TldItem::Clear() {
  for (int i = 0; i < FChildItemsCount; ++i)
    if (TldItem* c = Child(i)) c->FParent = nullptr;
  FChildItems.clear();
  FChildItems.shrink_to_fit();
  FChildItemsCount = 0;
}

Ref<IldItem> TldItem::AddItem(const std::string& Name, const TVariant& Tag) {
  Ref<IldItem> item(new TldItem(this, Tag, Name));
  if (FChildItemsCount == static_cast<int>(FChildItems.size()))
    FChildItems.resize(std::max<std::size_t>(8, FChildItems.size() * 2));
  FChildItems[static_cast<std::size_t>(FChildItemsCount)] = item;
  item->SetParentIndex(FChildItemsCount);
  ++FChildItemsCount;
  return item;
}

Ref<IldItem> TldItem::Find(const std::string& Name, const TVariant& Tag) {
  for (int i = 0; i < FChildItemsCount; ++i) {
    const Ref<IldItem>& c = FChildItems[static_cast<std::size_t>(i)];
    if (LdSameNameAscii(c->Name(), Name) && LdTagCompare(c->Tag(), Tag) == 1) return c;
  }
  return nullptr;
}

Ref<IldItem> TldItem::Find(std::uint32_t AIID) {
  if (FIID == AIID) return Ref<IldItem>(this);
  for (int i = 0; i < FChildItemsCount; ++i)
    if (Ref<IldItem> r = FChildItems[static_cast<std::size_t>(i)]->Find(AIID)) return r;
  return nullptr;
}

void TldItem::Sort(const TWdaCompare& OnCompare, bool SubTree) {
  auto first = FChildItems.begin(), last = first + FChildItemsCount;
  std::stable_sort(first, last, [&](const Ref<IldItem>& a, const Ref<IldItem>& b) {
    return OnCompare(a.get(), b.get()) < 0;
  });
  for (int i = 0; i < FChildItemsCount; ++i) FChildItems[static_cast<std::size_t>(i)]->SetParentIndex(i);
  if (SubTree)
    for (int i = 0; i < FChildItemsCount; ++i) FChildItems[static_cast<std::size_t>(i)]->Sort(OnCompare, true);
}

void TldItem::SortByOrder(const TWdaOrder& Order) {
  Sort([&](IldItem* a, IldItem* b) { return LdPosition(Order, a->Tag()) - LdPosition(Order, b->Tag()); }, false);
}

void TldItem::UpdateData(TWinID WinId, bool DrawEnabled, bool IdentEnabled, bool ActiveEnabled) {
  FWinId = WinId;
  auto load = [&](TWdaActionType t, bool Visible, bool& Checked) {
    if (!Visible) {
      // An item without the switch lets its children's switches work.
      Checked = true;
      return;
    }
    if (FOnLoadValue)
      Checked = FOnLoadValue(t, this, WinId);
    else
      LogNull("UpdateData - OnLoadValue is null");
  };
  load(atDraw, FDrawVisible, FDrawChecked);
  FDrawEnabled = DrawEnabled;
  load(atIdent, FIdentVisible, FIdentChecked);
  FIdentEnabled = IdentEnabled;
  load(atActive, FActiveVisible, FActiveChecked);
  FActiveEnabled = ActiveEnabled;

  if (FOnLoadOrder) {
    TWdaOrder order;
    FOnLoadOrder(this, WinId, order);
    for (int i = 0; i < FChildItemsCount; ++i) {
      const TVariant tag = FChildItems[static_cast<std::size_t>(i)]->Tag();
      if (LdPosition(order, tag) < 0) {
        WriteLogFmt(mtErr, "%s: UpdateData - Order " + LdTagText(tag) + " not found error (%s)", "TldItem", FName);
        order.clear();
        FOnLoadOrder(this, WinId, order);
      }
    }
    SortByOrder(order);
  }
  for (int i = 0; i < FChildItemsCount; ++i)
    FChildItems[static_cast<std::size_t>(i)]->UpdateData(WinId, FDrawChecked && FDrawEnabled,
                                                         FIdentChecked && FIdentEnabled,
                                                         FActiveChecked && FActiveEnabled);
}

void TldItem::UpdateGrayed() {
  FDrawGrayed = FDrawVisible && !FDrawChecked;
  FIdentGrayed = FIdentVisible && !FIdentChecked;
  for (int i = 0; i < FChildItemsCount; ++i) {
    IldItem* c = FChildItems[static_cast<std::size_t>(i)].get();
    c->UpdateGrayed();
    if (c->DrawGrayed()) FDrawGrayed = true;
    if (c->IdentGrayed()) FIdentGrayed = true;
  }
}

void TldItem::CopyData(TWinID SourceId, TWinID DestId) {
  auto copy = [&](TWdaActionType t, bool Visible) {
    if (!Visible) return;
    bool value = false;
    if (FOnLoadValue)
      value = FOnLoadValue(t, this, SourceId);
    else
      LogNull("CopyData - OnLoadValue is null");
    if (FOnSaveValue)
      FOnSaveValue(t, this, DestId, value);
    else
      LogNull("CopyData - OnSaveValue is null");
  };
  copy(atDraw, FDrawVisible);
  copy(atIdent, FIdentVisible);
  if (FOnLoadOrder) {
    TWdaOrder order;
    FOnLoadOrder(this, SourceId, order);
    if (FOnSaveOrder)
      FOnSaveOrder(this, DestId, order);
    else
      LogNull("CopyData - OnSaveOrder is null");
  }
  for (int i = 0; i < FChildItemsCount; ++i) FChildItems[static_cast<std::size_t>(i)]->CopyData(SourceId, DestId);
}

void TldItem::SaveXml(TWinID WinId, const Ref<IXmlNode>& Xml, const TLayerTypeSet* Layers) {
  if (!Xml) return;
  if (FIID != 0) Xml->WriteInteger("id", FIID);
  Xml->WriteStr("name", FName, "Druh");
  Xml->Write("tag", LdTagIsNull(FTag) ? TVariant::Null() : FTag, "Jméno");
  Xml->WriteStr("caption", FText, "Popis");
  if (!FStaticText.empty()) Xml->WriteStr("caption2", FStaticText, "Popis2");
  if (FOnLoadValue && FDrawVisible) Xml->WriteBoolean("draw", FOnLoadValue(atDraw, this, WinId), "zobrazit");
  if (FOnLoadValue && FIdentVisible) Xml->WriteBoolean("ident", FOnLoadValue(atIdent, this, WinId), "identifikovat");
  if (FOnLoadOrder) {
    TWdaOrder order;
    FOnLoadOrder(this, WinId, order);
    Xml->WriteStr("order", WdaOrderToText(order), "pořadí");
  }
  for (int i = 0; i < FChildItemsCount; ++i) {
    TldItem* c = Child(i);
    if (Layers && !LdTagIsNull(c->FTag)) {
      const std::string tag = LdTagText(c->FTag);
      bool excluded = false;
      for (int k = 0; k < LayerTypeCount; ++k)
        if (!Layers->test(static_cast<std::size_t>(k)) &&
            LdSameNameAscii(tag, std::string(LayerTypeSigns[static_cast<std::size_t>(k)])))
          excluded = true;
      if (excluded) continue;
    }
    Ref<IXmlNode> node = Xml->Write("ld-item", TVariant());
    c->SaveXml(WinId, node, Layers);
  }
}

void TldItem::SaveToXml(TWinID WinId, const Ref<IXmlNode>& Xml) { SaveXml(WinId, Xml, nullptr); }

void TldItem::SaveToXml(TWinID WinId, const Ref<IXmlNode>& Xml, const TLayerTypeSet& Layers) {
  SaveXml(WinId, Xml, &Layers);
}

void TldItem::LoadFromXmlByName(const Ref<IXmlNode>& Xml, TWinID WinId) {
  if (!Xml) return;
  if (FDrawVisible && FOnSaveValue) FOnSaveValue(atDraw, this, WinId, LdXmlBool(Xml, "draw"));
  if (FIdentVisible && FOnSaveValue) FOnSaveValue(atIdent, this, WinId, LdXmlBool(Xml, "ident"));
  if (FOnSaveOrder) {
    Ref<IXmlNode> o = LdXmlChild(Xml, "order");
    const TVariant v = o ? o->Value() : TVariant();
    FOnSaveOrder(this, WinId, TextToWdaOrder(LdTagIsNull(v) ? std::string() : v.AsString()));
  }
  for (int i = 0; i < Xml->ChildCount(); ++i) {
    Ref<IXmlNode> e = Xml->GetChildNodes(i);
    if (!e || !LdSameNameAscii(e->Name(), "ld-item")) continue;
    Ref<IXmlNode> tagNode = LdXmlChild(e, "Tag");
    Ref<IXmlNode> nameNode = LdXmlChild(e, "Name");
    const TVariant tag = tagNode ? tagNode->Value() : TVariant::Null();
    const TVariant nameValue = nameNode ? nameNode->Value() : TVariant();
    const std::string name = LdTagIsNull(nameValue) ? std::string() : nameValue.AsString();
    if (Ref<IldItem> child = Find(name, tag)) child->LoadFromXmlByName(e, WinId);
  }
}

void TldItem::LoadFromXmlById(const Ref<IXmlNode>& Xml, TWinID WinId) {
  if (!Xml) return;
  if (FDrawVisible && FOnSaveValue) FOnSaveValue(atDraw, this, WinId, LdXmlBool(Xml, "draw"));
  if (FIdentVisible && FOnSaveValue) FOnSaveValue(atIdent, this, WinId, LdXmlBool(Xml, "ident"));
  if (FOnSaveOrder) {
    Ref<IXmlNode> o = LdXmlChild(Xml, "order");
    const TVariant v = o ? o->Value() : TVariant();
    FOnSaveOrder(this, WinId, TextToWdaOrder(LdTagIsNull(v) ? std::string() : v.AsString()));
  }
  for (int i = 0; i < Xml->ChildCount(); ++i) {
    Ref<IXmlNode> e = Xml->GetChildNodes(i);
    if (!e || !LdSameNameAscii(e->Name(), "ld-item")) continue;
    Ref<IXmlNode> idNode = LdXmlChild(e, "Id");
    const TVariant v = idNode ? idNode->Value() : TVariant();
    if (LdTagIsNull(v)) throw EVariantError("TldItem.LoadFromXmlById: prvek ld-item bez identifikátoru");
    std::int64_t id = 0;
    if (v.IsString()) {
      if (!TryStrToInt64(Trim(v.AsString()), id))
        throw EConvertError("'" + v.AsString() + "' není platné celé číslo");
    } else {
      id = v.AsInt64();
    }
    if (Ref<IldItem> item = Find(static_cast<std::uint32_t>(id & 0xFFFFFFFF))) item->LoadFromXmlByName(e, WinId);
  }
}

void TldItem::SaveState(TldItemStateArray& Data) {
  Data.clear();
  const TWinID w = FWinId;
  LdPreOrder(this, [&](IldItem* it) {
    TldItemState s;
    s.IID = it->IID();
    if (TWdaLoadValueEvent load = it->OnLoadValue()) {
      s.Draw = load(atDraw, it, w);
      s.Ident = load(atIdent, it, w);
    }
    Data.push_back(s);
  });
}

void TldItem::RestoreState(const TldItemStateArray& Data) {
  const TWinID w = FWinId;
  LdPreOrder(this, [&](IldItem* it) {
    auto found = std::find_if(Data.begin(), Data.end(), [&](const TldItemState& s) { return s.IID == it->IID(); });
    if (found == Data.end()) return;
    if (TWdaSaveValueEvent save = it->OnSaveValue()) {
      save(atDraw, it, w, found->Draw);
      save(atIdent, it, w, found->Ident);
    }
  });
}

void TldItem::ToggleSwitch(TWdaActionType Switch, bool Recursive, bool ApplyToAllWnd) {
  const bool draw = Switch == atDraw;
  if (!(draw ? FDrawEnabled : FIdentEnabled)) return;
  const bool value = !(draw ? FDrawChecked : FIdentChecked);
  std::vector<TWinID> windows;
  if (ApplyToAllWnd)
    windows = {0, 1, 2, 3};
  else
    windows = {FWinId};
  auto write = [&](IldItem* it) {
    TWdaSaveValueEvent save = it->OnSaveValue();
    if (!save) return;
    if (!(draw ? it->DrawVisible() : it->IdentVisible())) return;
    TWdaLoadValueEvent load = it->OnLoadValue();
    for (TWinID w : windows) {
      save(Switch, it, w, value);
      // Nothing is identified that is not drawn.
      if (draw && !value && it->IdentVisible() && (load ? load(atIdent, it, w) : it->IdentChecked()))
        save(atIdent, it, w, false);
      if (!draw && value && it->DrawVisible() && !(load ? load(atDraw, it, w) : it->DrawChecked()))
        save(atDraw, it, w, true);
    }
  };
  if (Recursive)
    LdPreOrder(this, write);
  else
    write(this);
  UpdateData(FWinId, FDrawEnabled, FIdentEnabled, FActiveEnabled);
  IldItem* top = this;
  while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
  top->UpdateGrayed();
}

void TldItem::DoState1Click(bool Recursive, bool ApplyToAllWnd) { ToggleSwitch(atDraw, Recursive, ApplyToAllWnd); }
void TldItem::DoState2Click(bool Recursive, bool ApplyToAllWnd) { ToggleSwitch(atIdent, Recursive, ApplyToAllWnd); }

void TldItem::DoActiveClick() {
  if (!FOnSaveValue) {
    LogNull("UpdateData - OnSaveValue is null");
    return;
  }
  FOnSaveValue(atActive, this, FWinId, true);
  for (TldItem* it = FParent; it; it = it->FParent)
    if (it->FName == "Groupe") {
      IldItem* p = it->FParent;
      it->UpdateData(FWinId, p ? p->DrawEnabled() : true, p ? p->IdentEnabled() : true,
                     p ? p->ActiveEnabled() : true);
      break;
    }
}

void TldItem::DoChangeOrder(const TWdaOrder& Order, bool ApplyToAllWnd) {
  if (!FOnSaveOrder) {
    LogNull("UpdateData - OnSaveOrder is null");
    return;
  }
  if (ApplyToAllWnd)
    for (TWinID w = 0; w < 4; ++w) FOnSaveOrder(this, w, Order);
  else
    FOnSaveOrder(this, FWinId, Order);
}

}  // namespace korvi
