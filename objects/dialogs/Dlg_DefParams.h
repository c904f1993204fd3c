#pragma once
// TDefParamsDlg "Parametry definice bodového objektu": the named parameters of a point symbol,
// each bound to chosen attributes of chosen objects of the symbol, all of one attribute type, so
// that every point using the symbol can give those attributes its own value. The dialog edits
// its own copy and writes it into the symbol only on "Ok".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/nonvisual/T_ObjPointDef.h"
#include "ui/T_xForm.h"
#include "ui/crTreeView.h"

class QPushButton;

namespace korvi {

class TDefParamsDlg : public TxForm {
  Q_OBJECT
public:
  explicit TDefParamsDlg(QWidget* Owner = nullptr);

  // Shows the dialog for Def; on "Ok" the parameters of Def are replaced.
  static void Execute(const Ref<INVPointDef>& Def);

  struct TParamRow {
    std::string Name;
    TGrfAttrType Type = atNone;
    TPointParamDef Targets;
  };
  // What a row of the attribute tree stands for: an object (its index), a group of it, or one
  // attribute kind of it (a check box).
  struct TAttrNode {
    int Level = 0;  // 0 object, 1 group, 2 attribute
    int ObjIndex = 0;
    TGrfAttrGroup Group = agNone;
    TGrfAttrKind Kind = akNone;
  };

  void SetDef(const Ref<INVPointDef>& Def);
  // The rows as they stand now.
  std::vector<TParamRow> Rows() const;
  void ShowBindings(bool FromUser);
  void UpdateActions();
  void AddParam();
  void RenameParam();
  void RemoveParam();
  void OkBtnClick();

  // The name input ("Upravit parametr", the required field "Jméno"); false when cancelled. The
  // tests may answer it.
  std::function<bool(std::string& Name)> AskName;

  TcrTreeView* ParamTree() const { return FParamTree; }
  TcrTreeView* AttrTree() const { return FAttrTree; }
  QPushButton* AddBtn() const { return FAddBtn; }
  QPushButton* RenameBtn() const { return FRenameBtn; }
  QPushButton* RemoveBtn() const { return FRemoveBtn; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  // The attribute row of an object's attribute kind, none when the tree has none.
  PVirtualNode AttrNode(int ObjIndex, TGrfAttrKind Kind) const;
  // The parameter row of a name, none when there is none.
  PVirtualNode ParamNode(const std::string& Name) const;

private:
  TParamRow* Param(PVirtualNode Node) const { return FParamTree->GetNodeData<TParamRow>(Node); }
  TAttrNode* Attr(PVirtualNode Node) const { return FAttrTree->GetNodeData<TAttrNode>(Node); }
  void BuildAttrTree();
  void AttrChecked(PVirtualNode Node);
  bool NameTaken(const std::string& Name, PVirtualNode Except) const;
  void FocusParam(PVirtualNode Node);

  Ref<INVPointDef> FDef;
  TcrTreeView* FParamTree = nullptr;
  TcrTreeView* FAttrTree = nullptr;
  QPushButton* FAddBtn = nullptr;
  QPushButton* FRenameBtn = nullptr;
  QPushButton* FRemoveBtn = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  bool FShowing = false;
};

}  // namespace korvi
