#include "objects/dialogs/Dlg_DefParams.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/Ed_InputEdit.h"
#include "objects/dialogs/R_DefsCommon.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// Attributes that cannot be parameters: the style reference and those of user lines and hatches.
bool CanBeParameter(TGrfAttrKind Kind) {
  const TGrfAttrGroup g = GrfAttrDefs[Kind].AttrGroup;
  return Kind != akStyle && Kind != akNone && g != agLineCustom && g != agFillingCustom;
}

}  // namespace

TDefParamsDlg::TDefParamsDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("DefParamsDlg");
  setWindowTitle(DefsQ("Parametry definice bodového objektu"));
  resize(560, 420);
  auto* main = new QVBoxLayout(this);
  auto* trees = new QHBoxLayout;
  FParamTree = new TcrTreeView(this);
  FParamTree->setObjectName("ParamTree");
  FParamTree->Header().AddColumn("Parametr", 100);
  FParamTree->Header().AddColumn("Typ", 109);
  FParamTree->Header().SetOptions(FParamTree->Header().Options() | hoVisible);
  TcrTreeViewOptions po = FParamTree->TreeOptions();
  po.SelectionOptions |= toFullRowSelect;
  po.MiscOptions |= toReadOnly;
  po.MiscOptions &= ~toEditOnClick;
  po.PaintOptions &= ~(toShowTreeLines | toShowButtons | toShowRoot);
  FParamTree->SetTreeOptions(po);
  FParamTree->OnGetText = [this](TcrCustomTreeView*, PVirtualNode Node, int Column, TVSTTextType, std::string& Text) {
    const TParamRow* p = Param(Node);
    if (!p) return;
    Text = Column == 0 ? p->Name : std::string(GrfAttrTypeCaptions[p->Type]);
  };
  FParamTree->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) {
    ShowBindings(true);
    UpdateActions();
  };
  trees->addWidget(FParamTree, 1);
  FAttrTree = new TcrTreeView(this);
  FAttrTree->setObjectName("AttrTree");
  FAttrTree->Header().AddColumn("Atribut", 240);
  FAttrTree->Header().SetOptions(FAttrTree->Header().Options() | hoVisible);
  TcrTreeViewOptions ao = FAttrTree->TreeOptions();
  ao.AnimationOptions &= ~toAnimatedToggle;
  // Not read-only, or its boxes would not tick; its texts are never edited.
  ao.MiscOptions |= toCheckSupport;
  ao.MiscOptions &= ~toEditOnClick;
  FAttrTree->SetTreeOptions(ao);
  FAttrTree->OnEditing = [](TcrCustomTreeView*, PVirtualNode, int, bool& Allowed) { Allowed = false; };
  FAttrTree->OnGetText = [this](TcrCustomTreeView*, PVirtualNode Node, int, TVSTTextType, std::string& Text) {
    const TAttrNode* a = Attr(Node);
    if (!a || !FDef) return;
    switch (a->Level) {
      case 0: {
        Ref<IGrfObject> o = FDef->GetObjects(a->ObjIndex);
        Text = std::to_string(a->ObjIndex + 1) + ". " + (o ? GrfKindName(o->Kind()) : std::string());
        break;
      }
      case 1: Text = std::string(GrfAttrGroupCaptions[a->Group]); break;
      default: Text = std::string(GrfAttrDefs[a->Kind].Caption); break;
    }
  };
  FAttrTree->OnChecked = [this](TcrCustomTreeView*, PVirtualNode Node) { AttrChecked(Node); };
  trees->addWidget(FAttrTree, 1);
  main->addLayout(trees, 1);
  auto* buttons = new QHBoxLayout;
  FAddBtn = new QPushButton(DefsQ("Přidat nový parametr"), this);
  FAddBtn->setObjectName("AddBtn");
  FRenameBtn = new QPushButton(DefsQ("Přejmenovat parametr"), this);
  FRenameBtn->setObjectName("RenameBtn");
  FRemoveBtn = new QPushButton(DefsQ("Odebrat parametr"), this);
  FRemoveBtn->setObjectName("RemoveBtn");
  FOkBtn = new QPushButton(DefsQ("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(DefsQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  for (QPushButton* b : {FAddBtn, FRenameBtn, FRemoveBtn}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  main->addLayout(buttons);
  QObject::connect(FAddBtn, &QPushButton::clicked, this, [this] { AddParam(); });
  QObject::connect(FRenameBtn, &QPushButton::clicked, this, [this] { RenameParam(); });
  QObject::connect(FRemoveBtn, &QPushButton::clicked, this, [this] { RemoveParam(); });
  QObject::connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  QObject::connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  AskName = [](std::string& Name) {
    return TInputEditDlg::Execute("Upravit parametr", "Jméno", 150, Name, 0, ipRequired | ipFocused);
  };
}

void TDefParamsDlg::SetDef(const Ref<INVPointDef>& Def) {
  FDef = Def;
  FParamTree->BeginUpdate();
  FParamTree->Clear();
  if (FDef)
    for (int i = 0; i < FDef->GetParametersCount(); ++i) {
      TParamRow r;
      r.Name = FDef->GetParameterName(i);
      r.Targets = FDef->GetParameter(r.Name);
      r.Type = FDef->GetParameterType(r.Name);
      FParamTree->AddChild(nullptr, std::any(std::move(r)));
    }
  FParamTree->EndUpdate();
  BuildAttrTree();
  if (PVirtualNode first = FParamTree->GetFirst()) FocusParam(first);
  ShowBindings(false);
  UpdateActions();
}

void TDefParamsDlg::BuildAttrTree() {
  FAttrTree->BeginUpdate();
  FAttrTree->Clear();
  const int count = FDef ? FDef->FetchObjectCount() : 0;
  for (int i = 0; i < count; ++i) {
    Ref<IGrfObject> o = FDef->GetObjects(i);
    if (!o) continue;
    PVirtualNode objNode = FAttrTree->AddChild(nullptr, std::any(TAttrNode{0, i, agNone, akNone}));
    const TGrfAttrKinds kinds = AttrKindsOfKind(o->Kind());
    std::vector<std::pair<TGrfAttrGroup, PVirtualNode>> groups;
    for (int k = 0; k < GrfAttrKindCount; ++k) {
      const auto kind = static_cast<TGrfAttrKind>(k);
      if (!kinds.test(k) || !CanBeParameter(kind)) continue;
      const TGrfAttrGroup g = GrfAttrDefs[kind].AttrGroup;
      PVirtualNode parent = objNode;
      if (g != agNone) {
        auto it = std::find_if(groups.begin(), groups.end(), [g](const auto& p) { return p.first == g; });
        if (it == groups.end()) {
          groups.emplace_back(g, FAttrTree->AddChild(objNode, std::any(TAttrNode{1, i, g, akNone})));
          it = groups.end() - 1;
        }
        parent = it->second;
      }
      PVirtualNode n = FAttrTree->AddChild(parent, std::any(TAttrNode{2, i, g, kind}));
      FAttrTree->SetCheckType(n, ctCheckBox);
    }
  }
  FAttrTree->EndUpdate();
}

std::vector<TDefParamsDlg::TParamRow> TDefParamsDlg::Rows() const {
  std::vector<TParamRow> rows;
  for (PVirtualNode n = FParamTree->GetFirst(); n; n = FParamTree->GetNext(n))
    if (const TParamRow* p = Param(n)) rows.push_back(*p);
  return rows;
}

PVirtualNode TDefParamsDlg::AttrNode(int ObjIndex, TGrfAttrKind Kind) const {
  for (PVirtualNode n = FAttrTree->GetFirst(); n; n = FAttrTree->GetNext(n))
    if (const TAttrNode* a = Attr(n); a && a->Level == 2 && a->ObjIndex == ObjIndex && a->Kind == Kind) return n;
  return nullptr;
}

PVirtualNode TDefParamsDlg::ParamNode(const std::string& Name) const {
  for (PVirtualNode n = FParamTree->GetFirst(); n; n = FParamTree->GetNext(n))
    if (const TParamRow* p = Param(n); p && p->Name == Name) return n;
  return nullptr;
}

void TDefParamsDlg::ShowBindings(bool FromUser) {
  FShowing = true;
  const TParamRow* p = Param(FParamTree->FocusedNode());
  for (PVirtualNode n = FAttrTree->GetFirst(); n; n = FAttrTree->GetNext(n)) {
    const TAttrNode* a = Attr(n);
    if (!a) continue;
    if (!p) {
      FAttrTree->SetIsDisabled(n, true);
      if (a->Level == 2) FAttrTree->SetCheckState(n, csUncheckedNormal);
      continue;
    }
    FAttrTree->SetIsDisabled(n, false);
    if (a->Level != 2) continue;
    const bool ticked = std::any_of(p->Targets.begin(), p->Targets.end(), [a](const TPointParamItem& t) {
      return t.ObjIndex == a->ObjIndex && t.AttrKind == a->Kind;
    });
    FAttrTree->SetCheckState(n, ticked ? csCheckedNormal : csUncheckedNormal);
    if (p->Type != atNone && GrfAttrDefs[a->Kind].AttrType != p->Type) FAttrTree->SetIsDisabled(n, true);
    if (ticked && FromUser)
      for (PVirtualNode up = n->Parent; up && up != FAttrTree->RootNode(); up = up->Parent)
        FAttrTree->SetExpanded(up, true);
  }
  FShowing = false;
  FAttrTree->viewport()->update();
}

void TDefParamsDlg::AttrChecked(PVirtualNode Node) {
  if (FShowing) return;
  TParamRow* p = Param(FParamTree->FocusedNode());
  const TAttrNode* a = Attr(Node);
  if (!a || a->Level != 2) return;
  if (!p) {
    // No parameter to bind to: the box goes back.
    ShowBindings(false);
    return;
  }
  const TPointParamItem item{a->ObjIndex, a->Kind};
  const bool ticked = IsChecked(FAttrTree->CheckState(Node));
  auto it = std::find(p->Targets.begin(), p->Targets.end(), item);
  if (ticked) {
    if (p->Type != atNone && GrfAttrDefs[a->Kind].AttrType != p->Type) {
      // A binding of another type is refused: one parameter sets values of one type.
      ShowBindings(false);
      return;
    }
    p->Type = GrfAttrDefs[a->Kind].AttrType;
    if (it == p->Targets.end()) p->Targets.push_back(item);
  } else {
    if (it != p->Targets.end()) p->Targets.erase(it);
    if (p->Targets.empty()) p->Type = atNone;
  }
  FParamTree->InvalidateNode(FParamTree->FocusedNode());
  ShowBindings(true);
}

bool TDefParamsDlg::NameTaken(const std::string& Name, PVirtualNode Except) const {
  for (PVirtualNode n = FParamTree->GetFirst(); n; n = FParamTree->GetNext(n))
    if (const TParamRow* p = Param(n); p && n != Except && AnsiCompareText(p->Name, Name) == 0) return true;
  return false;
}

void TDefParamsDlg::FocusParam(PVirtualNode Node) {
  FParamTree->ClearSelection();
  FParamTree->SetFocusedNode(Node);
  if (Node) FParamTree->SetSelected(Node, true);
}

void TDefParamsDlg::UpdateActions() {
  const bool focused = FParamTree->FocusedNode() != nullptr;
  FRemoveBtn->setEnabled(focused);
  FRenameBtn->setEnabled(focused);
  FAddBtn->setEnabled(true);
}

void TDefParamsDlg::AddParam() {
  std::string name;
  if (!AskName || !AskName(name)) return;
  if (NameTaken(name, nullptr)) {
    MessageWarning("Jméno parametru se nesmí opakovat!");
    return;
  }
  TParamRow r;
  r.Name = name;
  FocusParam(FParamTree->AddChild(nullptr, std::any(std::move(r))));
  ShowBindings(true);
  UpdateActions();
}

void TDefParamsDlg::RenameParam() {
  PVirtualNode node = FParamTree->FocusedNode();
  TParamRow* p = Param(node);
  if (!p) return;
  std::string name = p->Name;
  if (!AskName || !AskName(name)) return;
  if (NameTaken(name, node)) {
    MessageWarning("Jméno parametru se nesmí opakovat!");
    return;
  }
  p->Name = name;
  FParamTree->InvalidateNode(node);
}

void TDefParamsDlg::RemoveParam() {
  PVirtualNode node = FParamTree->FocusedNode();
  const TParamRow* p = Param(node);
  if (!p) return;
  if (!MessageQuestion("Odebrat parametr " + p->Name + "?")) return;
  PVirtualNode next = FParamTree->GetNextSibling(node);
  if (!next) next = FParamTree->GetPreviousSibling(node);
  FocusParam(next);
  FParamTree->DeleteNode(node);
  ShowBindings(true);
  UpdateActions();
}

void TDefParamsDlg::OkBtnClick() {
  if (FDef) {
    FDef->ParametersClear();
    auto* plain = dynamic_cast<tObjPointDef*>(FDef.get());
    for (const TParamRow& r : Rows()) {
      if (!r.Targets.empty())
        FDef->SetParameter(r.Name, r.Targets);
      else if (plain)
        // A parameter bound to nothing yet is kept, with no targets.
        plain->AddParameterLine(r.Name + "=");
    }
  }
  SetModalResult(mrOk);
}

void TDefParamsDlg::Execute(const Ref<INVPointDef>& Def) {
  try {
    TDefParamsDlg dlg(MainForm());
    dlg.SetDef(Def);
    dlg.ShowModalEx();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowUnexpectedException("TDefParamsDlg", e);
  }
}

}  // namespace korvi
