#pragma once
// The display styles of the numbered levels of a tiled-geometry layer: the page "Atributy
// vrstev" lists the levels (groups numbered from 100 000 up are headings) with the state of
// their style, and the dialog "Nastavení" edits the line, fill and text attributes of one or
// more selected levels at once: an attribute that differs between the levels shows as not
// given, and only the attributes the user sets reach every selected level.
// A level's style is the key "Style" + number of the page's section.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/Fr_CfgUni.h"
#include "objects/R_GrfAttr.h"
#include "ui/T_xForm.h"

class QPushButton;

class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

enum TPileType : std::uint8_t { ptFill, ptDraw, ptText };
using TPileTypes = std::uint8_t;  // bit 1 << TPileType
// Which attributes of a TPileAttr are given, in its field order.
constexpr int PileAttrFieldCount = 15;
using TXPileAttr = std::array<bool, PileAttrFieldCount>;
using TOnDefaultAttr = std::function<void(int Level, TPileAttr& Style)>;

class TPileAttrDlg : public TxForm {
public:
  TPileAttrDlg(QWidget* Owner, const std::string& Description, const TPileAttr& Attributes,
               const TXPileAttr& Given, const TPalette& Palette, TPileTypes Types, const TPileAttr& Default);
  // Runs the dialog; on OK Attributes holds the result and Given says which the user set.
  static bool Execute(const std::string& Description, TPileAttr& Attributes, TXPileAttr& Given,
                      const TPalette& Palette, TPileTypes Types, const TPileAttr& Default);
  TCfgUniFrm* Frame() const { return FFrame; }
  QPushButton* OKBtn() const { return FOKBtn; }
  // What OK gives back (also used by Execute).
  void Result(TPileAttr& Attributes, TXPileAttr& Given);
  // 24 × rows + 65 pixels.
  int DesignedHeight() const { return FHeight; }

private:
  TCfgUniFrm* FFrame = nullptr;
  QPushButton* FOKBtn = nullptr;
  Ref<IMapCfgStore> FCfg;
  TPileAttr FDefault;
  int FHeight = 0;
};

class TCfgAttrListFrm : public TCfgFrame, public virtual ICfgAttrListFrame {
public:
  explicit TCfgAttrListFrm(QWidget* Parent = nullptr);

  std::vector<std::string>& Items() override { return FItems; }
  void SetTypes(TPileTypes Value) { FTypes = Value; }
  void SetPalette(const TPalette& Value) { FPalette = Value; }
  void SetOnDefault(TOnDefaultAttr Value) { FOnDefault = std::move(Value); }
  // The dialog that edits the selected levels (the attribute dialog unless replaced).
  std::function<bool(const std::string&, TPileAttr&, TXPileAttr&, const TPalette&, TPileTypes, const TPileAttr&)>
      EditDialog;

  void Activate() override;
  void Load(const Ref<IMapCfgStore>& Cfg) override;
  void Default(const Ref<IMapCfgStore>& Cfg) override;
  void Select() override;
  void Save(const Ref<IMapCfgStore>& Cfg) override;

  QTreeWidget* Tree() const { return FTree; }
  QTreeWidgetItem* NodeOf(int Number) const;
  // 81 changed, 82 stored, 83 neither, 84 when the page is not enabled; -1 for a group.
  int ImageIndex(QTreeWidgetItem* Node) const;
  TPileAttr StyleOf(QTreeWidgetItem* Node) const;
  void ToggleChanged(QTreeWidgetItem* Node);
  // "Editovat atributy" on the selected levels.
  void EditMnuClick();

  struct TNode {
    int Kind = 0;  // 1 a level, 0 a group
    int Number = 0;
    std::string Name;
    bool Stored = false, Changed = false;
    TPileAttr Style;
  };

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TNode& Data(QTreeWidgetItem* Node) const;
  void LoadFrom(const Ref<IMapCfgStore>& Cfg, bool SetStored);
  void Repaint();

  bool FEnabled = false;
  TPileTypes FTypes = 0;
  TPalette FPalette;
  TOnDefaultAttr FOnDefault;
  std::vector<std::string> FItems;
  std::vector<std::unique_ptr<TNode>> FNodes;
  QTreeWidget* FTree = nullptr;
};

}  // namespace korvi
