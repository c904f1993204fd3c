#pragma once
// The settings pages as the registering components and the dialogs see them. A page is a widget
// owned by its dialog; these contracts are plain abstract classes handed out as pointers that
// live as long as the page (no reference counting, Qt's parent frees the page).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"

class QWidget;

namespace korvi {

class ICfgFrame {
public:
  virtual ~ICfgFrame() = default;
  virtual std::string Section() = 0;
  virtual void SetSection(const std::string& Value) = 0;
  virtual std::string Description() = 0;
  virtual void SetDescription(const std::string& Value) = 0;
  virtual std::string Caption() = 0;
  virtual void SetCaption(const std::string& Value) = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  // Shows the values of the store (keys missing there: the factory values).
  virtual void Load(const Ref<IMapCfgStore>& Cfg) = 0;
  // Shows the values of a standard or empty store and marks them for saving.
  virtual void Default(const Ref<IMapCfgStore>& Cfg) = 0;
  // Marks every item for saving.
  virtual void Select() = 0;
  // Writes the items marked changed.
  virtual void Save(const Ref<IMapCfgStore>& Cfg) = 0;
  // False with the control to focus and the message when an input is refused.
  virtual bool Validate(QWidget*& Focus, std::string& Msg) = 0;
};


// Item kinds of the universal page.
enum TCfgUniType : std::uint8_t {
  cutNone, cutCheck, cutWindowCheck, cutScaleRange, cutRadio, cutCombo, cutComboEdit, cutCodeEdit,
  cutCheckGroup, cutFloat, cutNumeric, cutText, cutMapSize, cutGpColor, cutHatchStyle, cutDashStyle,
  cutPaletteColor, cutOpacity, cutMapAngle, cutFontName, cutDirectory, cutComboButtons, cutComboList,
  cutGroupButtons, cutDate, cutMemo
};
enum TCfgMapSizeRange : std::uint8_t { msrUnlimited, msrZeroPositive, msrPositive };

using TCfgOnComboEdit = std::function<bool(std::string& Text)>;
using TCfgOnCodeShow = std::function<std::string(std::int64_t Code)>;
using TCfgOnCodeEdit = std::function<bool(std::int64_t& Code, std::string& Text)>;
using TGetPalette = std::function<TPalette()>;

// The universal page: the registering component adds up to 40 items in 20 rows and two
// columns; each item is one key of the page's section.
class ICfgUniFrame : public virtual ICfgFrame {
public:
  using Strings = std::vector<std::string>;
  virtual void Check(int Row, int Column, const std::string& Name, const std::string& Caption,
                     const std::string& Hint, bool Default) = 0;
  virtual void WindowCheck(int Row, int Column, const std::string& Name, const std::string& Caption,
                           const std::string& Hint, bool Default) = 0;
  virtual void ScaleRange(int Row, int Column, const std::string& Name, const std::string& Caption,
                          const std::string& Hint, const TMapScaleRange& Default) = 0;
  virtual void Radio(int Row, int Column, const std::string& Name, const std::string& Caption,
                     const std::string& Hint, const Strings& Items, int Default) = 0;
  virtual void Combo(int Row, int Column, const std::string& Name, const std::string& Caption,
                     const std::string& Hint, const Strings& Items, int Width, int Default) = 0;
  virtual void ComboEdit(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, TCfgOnComboEdit OnEdit, int Width, const std::string& Default,
                         bool AllowUserInput) = 0;
  virtual void CheckGroup(int Row, int Column, const std::string& Name, const std::string& Caption,
                          const std::string& Hint, const Strings& Items, const Strings& Signs,
                          const std::string& Default) = 0;
  virtual void Float(int Row, int Column, const std::string& Name, const std::string& Caption,
                     const std::string& Hint, double Min, double Max, double Increment, int DecimalPlaces,
                     int Width, const std::string& Units, double Default) = 0;
  virtual void Numeric(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, int Min, int Max, int Increment, int Width,
                       const std::string& Units, int Default) = 0;
  virtual void Text(int Row, int Column, const std::string& Name, const std::string& Caption,
                    const std::string& Hint, int TextLength, int Width, bool Password,
                    const std::string& Default) = 0;
  virtual void MapSize(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, TCfgMapSizeRange Range, const TMapSize& Default) = 0;
  virtual void McColor(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, std::uint32_t Default, bool EnableOpacity) = 0;
  virtual void Opacity(int Row, int Column, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, std::uint8_t Default) = 0;
  virtual void MapAngle(int Row, int Column, const std::string& Name, const std::string& Caption,
                        const std::string& Hint, float Default) = 0;
  virtual void HatchStyle(int Row, int Column, const std::string& Name, const std::string& Caption,
                          const std::string& Hint, TMCHatchStyle Default) = 0;
  virtual void DashStyle(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, TMCDashStyle Default) = 0;
  virtual void PaletteColor(int Row, int Column, const std::string& Name, const std::string& Caption,
                            const std::string& Hint, const TPalette& Palette, std::uint16_t Default) = 0;
  // Items: "name=value" lines; the values are listed, the name of the chosen line is stored.
  virtual void ComboList(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, const Strings& Items, int Width, const std::string& Default) = 0;
  virtual void CodeEdit(int Row, int Column, const std::string& Name, const std::string& Caption,
                        const std::string& Hint, TCfgOnCodeShow OnShow, TCfgOnCodeEdit OnEdit, int Width,
                        std::int64_t Default) = 0;
  virtual void Date(int Row, int Column, const std::string& Name, const std::string& Caption,
                    const std::string& Hint, int Width, double Default) = 0;
  virtual void Memo(int Row, int Column, const std::string& Name, const std::string& Caption,
                    const std::string& Hint, int TextLength, int Width, int Height, const std::string& Default) = 0;
  virtual void FontName(int Row, int Column, const std::string& Name, const std::string& Caption,
                        const std::string& Hint, const std::string& Default) = 0;
  virtual void Directory(int Row, int Column, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, int Width, const std::string& Default) = 0;
  // One button per image of the shared image list, exactly one of them down: the integer key
  // holds the index of the button that is down.
  virtual void ComboButtons(int Row, int Column, const std::string& Name, const std::string& Caption,
                            const std::vector<int>& Images, const Strings& Hints, int Default) = 0;
  // One toggle button per image, any of them down: the string key holds the signs of the
  // buttons that are down, joined by ", " (as a check group).
  virtual void GroupButtons(int Row, int Column, const std::string& Name, const std::string& Caption,
                            const std::vector<int>& Images, const Strings& Signs, const Strings& Hints,
                            const std::string& Default) = 0;
};

// The page of draw and identify switches of the numbered members of a layer.
class ICfgDrawIdentTreeFrame : public virtual ICfgFrame {
public:
  // "number=path" lines; the path's groups are separated by "\".
  virtual std::vector<std::string>& Items() = 0;
  virtual void SetDefaultDraw(bool Value) = 0;
  virtual void SetDefaultIdent(bool Value) = 0;
  virtual void SetActiveEnabled(bool Value) = 0;
  virtual void SetDrawEnabled(bool Value) = 0;
  virtual void SetIdentEnabled(bool Value) = 0;
  virtual void SetOrderEnabled(bool Value) = 0;
};

// The page of level styles of a layer.
class ICfgAttrListFrame : public virtual ICfgFrame {
public:
  virtual std::vector<std::string>& Items() = 0;
};

using TOnActivateCfgFrame = std::function<void(ICfgFrame* Frame)>;
using TOnActivateCfgUniFrame = std::function<void(ICfgUniFrame* Frame)>;
using TOnActivateDrawIdentTreeFrame = std::function<void(ICfgDrawIdentTreeFrame* Frame)>;
using TOnActivateAttrListFrame = std::function<void(ICfgAttrListFrame* Frame)>;

}  // namespace korvi
