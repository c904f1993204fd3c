#pragma once
// Settings pages. TCfgFrame is the base of every page: a heading panel and the section, tree
// caption and heading the dialog gives it; it does nothing with values. TCfgUniFrm is the
// universal page: the registering component adds items in rows and two columns in its
// activation callback, each item one key of the page's section with a state indicator (the
// value is in the store edited; the item is changed and will be saved), a caption and the
// controls of its kind. Only changed items are saved.
//
// Controls are found by name: item n = row × 2 + column; indicator "VS<n>", caption "CPT<n>",
// main control "ED<n>", second control "ED<n>b", k-th control of a group "ED<n>_<k>", units
// label "LB<n>", the dash of a scale range "LB<n>b".
//
// Text items with a password are stored enciphered with the configuration's password key (the
// base library's cipher); without a key they are not stored at all, never in clear.

#include <QFrame>

#include <array>
#include <string>
#include <vector>

#include "config/I_CfgFrame.h"
#include "rtl/Variant.h"

class QLabel;
class QWidget;

namespace korvi {

class TValueState;

// The key with which password items are enciphered in the configuration (set by the shell for
// the installation); empty: password items are not stored.
std::string CfgPasswordKey();
void SetCfgPasswordKey(const std::string& Key);

class TCfgFrame : public QFrame, public virtual ICfgFrame {
public:
  explicit TCfgFrame(QWidget* Parent = nullptr);
  ~TCfgFrame() override;

  std::string Section() override { return FSection; }
  void SetSection(const std::string& Value) override { FSection = Value; }
  std::string Description() override { return FDescription; }
  void SetDescription(const std::string& Value) override { FDescription = Value; }
  std::string Caption() override { return FCaption; }
  void SetCaption(const std::string& Value) override { FCaption = Value; }
  TOnActivateCfgFrame OnActivate() const { return FOnActivate; }
  void SetOnActivate(TOnActivateCfgFrame Value) { FOnActivate = std::move(Value); }

  void Activate() override;
  void Deactivate() override {}
  void Load(const Ref<IMapCfgStore>& Cfg) override {}
  void Default(const Ref<IMapCfgStore>& Cfg) override {}
  void Select() override {}
  void Save(const Ref<IMapCfgStore>& Cfg) override {}
  bool Validate(QWidget*& Focus, std::string& Msg) override { return true; }

  QLabel* HeadPnl() const { return FHeadPnl; }

protected:
  // The heading spans the page, however wide it is made.
  void resizeEvent(QResizeEvent* Event) override;

private:
  std::string FSection, FDescription, FCaption;
  TOnActivateCfgFrame FOnActivate;
  QLabel* FHeadPnl = nullptr;
};

class TCfgUniFrm : public TCfgFrame, public virtual ICfgUniFrame {
public:
  explicit TCfgUniFrm(QWidget* Parent = nullptr);

  void Activate() override;
  void Load(const Ref<IMapCfgStore>& Cfg) override;
  void Default(const Ref<IMapCfgStore>& Cfg) override;
  void Select() override;
  void Save(const Ref<IMapCfgStore>& Cfg) override;
  bool Validate(QWidget*& Focus, std::string& Msg) override;

  void Check(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
             bool Default) override;
  void WindowCheck(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                   bool Default) override;
  void ScaleRange(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                  const TMapScaleRange& Default) override;
  void Radio(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
             const Strings& Items, int Default) override;
  void Combo(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
             const Strings& Items, int Width, int Default) override;
  void ComboEdit(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                 TCfgOnComboEdit OnEdit, int Width, const std::string& Default, bool AllowUserInput) override;
  void CheckGroup(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                  const Strings& Items, const Strings& Signs, const std::string& Default) override;
  void Float(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
             double Min, double Max, double Increment, int DecimalPlaces, int Width, const std::string& Units,
             double Default) override;
  void Numeric(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
               int Min, int Max, int Increment, int Width, const std::string& Units, int Default) override;
  void Text(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
            int TextLength, int Width, bool Password, const std::string& Default) override;
  void MapSize(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
               TCfgMapSizeRange Range, const TMapSize& Default) override;
  void McColor(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
               std::uint32_t Default, bool EnableOpacity) override;
  void Opacity(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
               std::uint8_t Default) override;
  void MapAngle(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                float Default) override;
  void HatchStyle(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                  TMCHatchStyle Default) override;
  void DashStyle(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                 TMCDashStyle Default) override;
  void PaletteColor(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                    const TPalette& Palette, std::uint16_t Default) override;
  void ComboList(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                 const Strings& Items, int Width, const std::string& Default) override;
  void CodeEdit(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                TCfgOnCodeShow OnShow, TCfgOnCodeEdit OnEdit, int Width, std::int64_t Default) override;
  void Date(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
            int Width, double Default) override;
  void Memo(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
            int TextLength, int Width, int Height, const std::string& Default) override;
  void FontName(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                const std::string& Default) override;
  void Directory(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                 int Width, const std::string& Default) override;
  void ComboButtons(int Row, int Column, const std::string& Name, const std::string& Caption,
                    const std::vector<int>& Images, const Strings& Hints, int Default) override;
  void GroupButtons(int Row, int Column, const std::string& Name, const std::string& Caption,
                    const std::vector<int>& Images, const Strings& Signs, const Strings& Hints,
                    const std::string& Default) override;
  // The palette read again at every load.
  void PaletteColor(int Row, int Column, const std::string& Name, const std::string& Caption, const std::string& Hint,
                    TGetPalette GetPalette, std::uint16_t Default);

  // The indicator of an item, or none.
  TValueState* Indicator(int Row, int Column) const;
  // The control of item n by its name suffix ("" the main control, "b", "_0", ...).
  QWidget* ItemControl(int Row, int Column, const std::string& Suffix = "") const;
  int MaxHeight() const { return FMaxHeight; }

  struct TItem {
    TCfgUniType UniType = cutNone;
    std::string Name;
    TVariant Default;
    TWindowCheck WinCheck{};
    std::vector<std::string> Signs;
    TCfgMapSizeRange MapSizeRange = msrUnlimited;
    TMapSize DefaultSize;
    TMapScaleRange DefaultRange;
    TCfgOnComboEdit OnComboEdit;
    bool Password = false;
    std::uint32_t Color = 0;
    bool HasOpacity = false;
    TGetPalette GetPalette;
    std::int64_t CodeValue = 0;
    TCfgOnCodeShow OnCodeShow;
    TCfgOnCodeEdit OnCodeEdit;
  };

private:
  static constexpr int RowCount = 20;
  TItem& Cell(int Row, int Column);
  int ItemNo(int Row, int Column) const { return Row * 2 + Column; }
  QLabel* AddItemBase(int Row, int Column, TCfgUniType Type, const std::string& Name, const std::string& Caption,
                      const TVariant& Default);
  // Hint, tag, and the change mark for a control of the item.
  void Wire(QWidget* Control, int Row, int Column, const std::string& Hint);
  void MarkChanged(int Row, int Column);
  void ReadItem(int Row, int Column, const Ref<IMapCfgStore>& Cfg, bool FromDefault);
  void WriteItem(int Row, int Column, const Ref<IMapCfgStore>& Cfg);
  void WindowCheckChanged(int Row, int Column);
  void ShowColor(int Row, int Column);
  // The buttons of a button item, named "_0", "_1", ...; exclusive ones form one group.
  void AddItemButtons(int Row, int Column, const std::vector<int>& Images, const Strings& Hints, bool Exclusive);
  void AddStyleCombo(int Row, int Column, TCfgUniType Type, const std::string& Name, const std::string& Caption,
                     const std::string& Hint, int Count, int Default);

  std::array<std::array<TItem, 2>, RowCount + 1> FParams{};
  std::array<int, 2> FTab{};
  int FMaxHeight = 0;
  bool FUpdate = false;
};

}  // namespace korvi
