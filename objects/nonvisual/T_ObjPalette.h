#pragma once
// TObjPalette (kind 130): the colour palette of a graphic file. Graphic objects store colours as
// palette indices; the palette turns an index into a 32-bit ARGB colour with a name. At most
// 65535 entries (indices and the stored count are 16-bit); a colour asked for beyond the last
// entry is FF000000.
//
// Payload (data version 2): a 16-bit count, per entry the colour and its name as wide text, then
// the column count of a colour picker. Versions 0 and 1 (short ANSI names; version 0 without the
// column count) are read.
//
// INVPalette is the full interface; it extends the object model's contract IObjPalette
// (objects/T_GrfTypes.h), through which drawing asks for colours.

#include "base/T_CfgStorage.h"
#include "objects/T_GrfTypes.h"
#include "objects/nonvisual/T_NVObject.h"

namespace korvi {

class TColorPaletteButton;

class INVPalette : public virtual INVObject, public virtual IObjPalette {
public:
  // The entries (a copy) and their replacement.
  virtual TPalette Palette() = 0;
  virtual void SetPalette(const TPalette& Value) = 0;
  virtual void SetColorCount(int Value) = 0;
  virtual std::string GetColorName(int Index) = 0;
  virtual void SetColor(int Index, TARGB Color) = 0;
  virtual void SetColorName(int Index, const std::string& Name) = 0;
  virtual int ColumnCount() = 0;
  virtual void SetColumnCount(int Value) = 0;
  virtual void LoadDefault() = 0;
  virtual void LoadDefault16() = 0;
  virtual int ColorIndex(TARGB Color) = 0;
  virtual int ColorIndexMax255(TARGB Color) = 0;
  virtual int ColorAdd(TARGB Color, const std::string& Name) = 0;
  virtual void ColorInsert(TARGB Color, const std::string& Name, int Index) = 0;
  virtual void ColorRemove(int Index) = 0;
  virtual void ColorChange(int Index1, int Index2) = 0;
  virtual bool ColorExists(TARGB Color) = 0;
  virtual void CopyToComponent(TColorPaletteButton* Button) = 0;
  virtual void SaveToStorage(const std::string& Section, const Ref<ICfgStorage>& Storage) = 0;
  virtual void LoadFromStorage(const std::string& Section, const Ref<ICfgStorage>& Storage) = 0;
};

class TObjPalette : public TNVObject, public virtual INVPalette {
public:
  TObjPalette() { Clear(); }

  std::string ClassName() override { return "TObjPalette"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  // Both the map object and the drawing contract name the table.
  TJivFullName Table() override { return FTable; }

  TPalette Palette() override { return FPalette; }
  TPalette Colors() override { return FPalette; }
  void SetPalette(const TPalette& Value) override;
  int ColorCount() override { return static_cast<int>(FPalette.size()); }
  void SetColorCount(int Value) override;
  TARGB GetColor(int Index) override;
  std::string GetColorName(int Index) override;
  void SetColor(int Index, TARGB Color) override;
  void SetColorName(int Index, const std::string& Name) override;
  int ColumnCount() override { return FColumnCount; }
  void SetColumnCount(int Value) override {
    if (Value > 0) FColumnCount = Value;
  }
  void LoadDefault() override;
  void LoadDefault16() override;
  int ColorIndex(TARGB Color) override { return FindColor(Color, FPalette.size()); }
  int ColorIndexMax255(TARGB Color) override { return FindColor(Color, 256); }
  int ColorAdd(TARGB Color, const std::string& Name) override;
  void ColorInsert(TARGB Color, const std::string& Name, int Index) override;
  void ColorRemove(int Index) override;
  void ColorChange(int Index1, int Index2) override;
  bool ColorExists(TARGB Color) override { return ColorIndex(Color) >= 0; }
  void CopyToComponent(TColorPaletteButton* Button) override;
  void SaveToStorage(const std::string& Section, const Ref<ICfgStorage>& Storage) override;
  void LoadFromStorage(const std::string& Section, const Ref<ICfgStorage>& Storage) override;

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override { return !FPalette.empty(); }
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjPalette()); }

private:
  int FindColor(TARGB Color, std::size_t Limit);
  // A palette beyond 65535 entries cannot be stored: adding past it is refused, never wrapped.
  void CheckRoom();

  TPalette FPalette;
  std::int32_t FColumnCount = 8;
};

}  // namespace korvi
