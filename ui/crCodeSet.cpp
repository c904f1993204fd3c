#include "ui/crCodeSet.h"

#include "base/R_DynArrays.h"
#include "rtl/SysUtils.h"
#include "ui/crCodeBook.h"

namespace korvi {

void TCodeSetStringList::Changed() {
  TStringList::Changed();
  if (UpdateCount() == 0) FCodeSet->NamesChanged();
}

TcrCodeSet::TcrCodeSet(QWidget* parent) : TcrCustomTreeView(parent), FCodeBookNames(this) {
  TcrTreeViewOptions o = TreeOptions();
  o.MiscOptions |= toCheckSupport;
  SetTreeOptions(o);
  setToolTipDuration(-1);
  Rebuild();
}

void TcrCodeSet::NamesChanged() {
  const std::size_t n = static_cast<std::size_t>(FCodeBookNames.Count());
  FParentCodeArray.resize(n, 0);
  FCodeSetArray.resize(n);
  Rebuild();
}

int TcrCodeSet::BookIndex(const std::string& Name) const { return FCodeBookNames.IndexOf(Name); }

std::string TcrCodeSet::CodeBookName() const {
  return FCodeBookNames.Count() > 0 ? FCodeBookNames[0] : std::string();
}

void TcrCodeSet::SetCodeBookName(const std::string& value) {
  if (FCodeBookNames.Count() > 0 && FCodeBookNames[0] == value) {
    Rebuild();
    return;
  }
  FCodeBookNames.BeginUpdate();
  if (value.empty()) {
    FCodeBookNames.Clear();
  } else if (FCodeBookNames.Count() > 0) {
    FCodeBookNames.SetStrings(0, value);
  } else {
    FCodeBookNames.Add(value);
  }
  FCodeBookNames.EndUpdate();
  FParentCodeArray.resize(value.empty() ? 0 : 1);
  FCodeSetArray.resize(static_cast<std::size_t>(FCodeBookNames.Count()));
  Rebuild();
}

void TcrCodeSet::SetShowCodeBookCaption(bool value) {
  if (FShowCodeBookCaption == value) return;
  FShowCodeBookCaption = value;
  Rebuild();
}

std::int64_t TcrCodeSet::ParentCode() const { return GetParentCodes(CodeBookName()); }
void TcrCodeSet::SetParentCode(std::int64_t value) { SetParentCodes(CodeBookName(), value); }
std::int64_t TcrCodeSet::CodeSet() const { return GetCodeSets(CodeBookName()); }
void TcrCodeSet::SetCodeSet(std::int64_t value) { SetCodeSets(CodeBookName(), value); }
std::string TcrCodeSet::CodeTextSet() const { return GetCodeTextSets(CodeBookName()); }
void TcrCodeSet::SetCodeTextSet(const std::string& value) { SetCodeTextSets(CodeBookName(), value); }

std::int64_t TcrCodeSet::GetParentCodes(const std::string& Name) const {
  int i = BookIndex(Name);
  return i >= 0 && i < static_cast<int>(FParentCodeArray.size()) ? FParentCodeArray[i] : 0;
}

void TcrCodeSet::SetParentCodes(const std::string& Name, std::int64_t Value) {
  int i = BookIndex(Name);
  if (i < 0) return;
  if (i >= static_cast<int>(FParentCodeArray.size())) FParentCodeArray.resize(i + 1, 0);
  FParentCodeArray[i] = Value;
  Rebuild();
}

std::vector<std::int64_t> TcrCodeSet::GetCodes(const std::string& Name) const {
  int i = BookIndex(Name);
  if (i < 0 || i >= static_cast<int>(FCodeSetArray.size())) return {};
  return FCodeSetArray[i];
}

std::int64_t TcrCodeSet::GetCodeSets(const std::string& Name) const {
  // The stored form is 64-bit: codes 0..61 by their bit, every code from 62 up by bit 62.
  std::int64_t set = 0;
  for (std::int64_t c : GetCodes(Name)) {
    if (c < 0) continue;
    set |= std::int64_t(1) << (c < 62 ? c : 62);
  }
  return set;
}

void TcrCodeSet::SetCodeSets(const std::string& Name, std::int64_t Value) {
  int i = BookIndex(Name);
  if (i < 0) return;
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  if (i >= static_cast<int>(FCodeSetArray.size())) FCodeSetArray.resize(i + 1);
  FCodeSetArray[i] = mgr ? mgr->GetCodesOfSet(Name, Value) : std::vector<std::int64_t>{};
  Rebuild();
}

std::string TcrCodeSet::GetCodeTextSets(const std::string& Name) const {
  return CodesToTextSet(GetCodes(Name));
}

void TcrCodeSet::SetCodeTextSets(const std::string& Name, const std::string& Value) {
  int i = BookIndex(Name);
  if (i < 0) return;
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  if (i >= static_cast<int>(FCodeSetArray.size())) FCodeSetArray.resize(i + 1);
  FCodeSetArray[i] = mgr ? mgr->GetCodesOfTextSet(Name, Value) : std::vector<std::int64_t>{};
  Rebuild();
}

int TcrCodeSet::AddItems(ICodeBookMgr& mgr, int book, std::int64_t parent, PVirtualNode under) {
  const std::string& name = FCodeBookNames[book];
  const std::string caption = mgr.GetCodeBookCaption(name);
  const int n = mgr.GetCount(name, parent);
  for (int p = 0; p < n; ++p) {
    TCodeSetNodeData d;
    d.Name = name;
    d.Code = mgr.GetCodeAtPos(name, p, parent);
    d.Text = mgr.GetTextAtPos(name, p, parent);
    d.Hint = caption;
    d.Valid = true;
    const std::int64_t code = d.Code;
    PVirtualNode node = AddChild(under, d);
    SetCheckType(node, ctTriStateCheckBox);
    const auto& set = FCodeSetArray[book];
    ApplyNodeCheck(node, DynArrayExists(set, code) ? csCheckedNormal : csUncheckedNormal, false);
    if (!mgr.GetActive(name, code)) SetIsDisabled(node, true);
    if (parent != 0) {
      TcrTreeViewOptions o = TreeOptions();
      o.PaintOptions |= toShowRoot;
      FOptions = o;
    }
    if (code != 0) AddItems(mgr, book, code, node);
  }
  return n;
}

void TcrCodeSet::Rebuild() {
  if (FBuilding) return;
  FBuilding = true;
  BeginUpdate();
  const bool readOnly = ReadOnly();
  FOptions.MiscOptions &= ~toReadOnly;
  Clear();
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  if (!mgr) {
    AddChild(nullptr, TCodeSetNodeData{"", 0, "chybí propojení na databázi",
                                       "Chyba: není zadáno propojení s databází číselníku - "
                                       "obraťte se na programátora!",
                                       false});
  } else {
    FOptions.PaintOptions &= ~toShowRoot;
    FCodeSetArray.resize(static_cast<std::size_t>(FCodeBookNames.Count()));
    FParentCodeArray.resize(static_cast<std::size_t>(FCodeBookNames.Count()), 0);
    for (int b = 0; b < FCodeBookNames.Count(); ++b) {
      const std::string& name = FCodeBookNames[b];
      const std::string caption = mgr->GetCodeBookCaption(name);
      const std::string shortCaption = mgr->GetCodeBookShortCaption(name);
      PVirtualNode under = nullptr;
      if (FShowCodeBookCaption && caption != shortCaption) {
        under = AddChild(nullptr, TCodeSetNodeData{name, 0, shortCaption, caption, true});
        SetCheckType(under, ctTriStateCheckBox);
        FOptions.PaintOptions |= toShowRoot;
      }
      const int added = AddItems(*mgr, b, FParentCodeArray[b], under);
      if (added == 0) {
        TCodeSetNodeData d{name, 0, "", "", false};
        const std::string reg = mgr->GetCodeBookRegisterCaption(name);
        if (!reg.empty()) {
          d.Text = "číselník nenaplněn!";
          d.Hint = "Číselník \"" + reg + "\" neobsahuje ani jedinou položku!";
        } else {
          d.Text = "číselník nedefinován!";
          d.Hint = "Chyba: číselník \"" + name + "\" není nadefinován - obraťte se na programátora!";
        }
        AddChild(nullptr, d);
        FCodeSetArray[b].clear();
        FOptions.MiscOptions &= ~toCheckSupport;
      } else {
        FOptions.MiscOptions |= toCheckSupport;
      }
    }
    // Parents show whether their items are ticked, partly ticked or not.
    for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
      if (n->Children.empty()) UpdateParentCheckStates(n, false);
  }
  if (readOnly) FOptions.MiscOptions |= toReadOnly;
  OptionsChanged();
  EndUpdate();
  FBuilding = false;
}

void TcrCodeSet::DoChecked(PVirtualNode Node) {
  const TCodeSetNodeData* d = GetNodeData<TCodeSetNodeData>(Node);
  if (d && Node->Children.empty() && !FBuilding) {
    int i = BookIndex(d->Name);
    if (i >= 0 && i < static_cast<int>(FCodeSetArray.size())) {
      if (IsChecked(Node->CheckState))
        ArrayInclude(FCodeSetArray[i], d->Code);
      else
        ArrayExclude(FCodeSetArray[i], d->Code);
    }
  }
  TcrCustomTreeView::DoChecked(Node);
}

void TcrCodeSet::TickedLeaves(PVirtualNode Node, const std::string& prefix,
                              std::vector<std::string>& out) const {
  for (const auto& c : Node->Children) {
    const TCodeSetNodeData* d = GetNodeData<TCodeSetNodeData>(c.get());
    const std::string path = prefix.empty() ? d->Text : prefix + " - " + d->Text;
    if (c->Children.empty()) {
      if (IsChecked(c->CheckState)) out.push_back(path);
    } else {
      TickedLeaves(c.get(), path, out);
    }
  }
}

std::string TcrCodeSet::DoGetText(PVirtualNode Node, int, TVSTTextType) const {
  const TCodeSetNodeData* d = GetNodeData<TCodeSetNodeData>(Node);
  if (!d) return {};
  std::string text = d->Text;
  if (!Node->Children.empty() && !Expanded(Node)) {
    std::vector<std::string> leaves;
    TickedLeaves(Node, "", leaves);
    if (!leaves.empty()) {
      text += " (";
      for (std::size_t i = 0; i < leaves.size(); ++i) text += (i ? ", " : "") + leaves[i];
      text += ")";
    }
  }
  return text;
}

void TcrCodeSet::DoPaintText(PVirtualNode Node, int Column, TVSTTextType TextType,
                             TVTPaintTextInfo& Info) const {
  const TCodeSetNodeData* d = GetNodeData<TCodeSetNodeData>(Node);
  if (d && !d->Valid) Info.Color = clRed;
  TcrCustomTreeView::DoPaintText(Node, Column, TextType, Info);
}

std::string TcrCodeSet::DoGetHint(PVirtualNode Node, int) const {
  const TCodeSetNodeData* d = GetNodeData<TCodeSetNodeData>(Node);
  return d ? d->Hint : std::string();
}

}  // namespace korvi
