#pragma once
// TObjStyleThemes (kind 140) and TObjLabelThemes (kind 141): the numbered, named style themes and
// label themes of a graphic file. Theme 0 "bez tématu" is the theme of everything without one;
// a cleared list holds just it. ThemeAdd keeps numbers unique and ascending and names unique
// (ignoring case); the loads take the stored order as it is.
//
// Payload (data version 1): a 32-bit count, per theme its number as 16 bits and its name as wide
// text (version 0: long ANSI names). Theme numbers outside 0 to 65535 cannot be stored: ThemeAdd
// refuses them, and a list that holds one (read from XML) refuses to be stored.

#include "objects/nonvisual/T_NVObject.h"

namespace korvi {

struct TGrfThemeRec {
  std::int32_t Number = 0;
  std::string Name;
  friend bool operator==(const TGrfThemeRec&, const TGrfThemeRec&) = default;
};
using TGrfThemeRecs = std::vector<TGrfThemeRec>;

class IObjStyleThemes : public virtual INVObject {
public:
  virtual std::string ThemeName(std::int32_t Number) = 0;
  virtual std::string ThemeName(std::int32_t Number, const std::string& Default) = 0;
  virtual void SetThemeName(std::int32_t Number, const std::string& Name) = 0;
  virtual bool ThemeExists(std::int32_t Number) = 0;
  virtual bool ThemeNameExists(const std::string& Name) = 0;
  virtual TGrfThemeRec GetTheme(int Index) = 0;
  virtual int ThemeIndex(std::int32_t Number) = 0;
  virtual int ThemeCount() = 0;
  virtual std::vector<std::int32_t> ThemeNumbers() = 0;
  virtual bool ThemeAdd(std::int32_t Number, const std::string& Name) = 0;
  virtual bool ThemeDelete(std::int32_t Number) = 0;
  virtual void ThemesToStrings(TStringList& List, std::uint8_t SortMode) = 0;
  virtual std::string ThemesCommaText(std::uint8_t SortMode) = 0;
  virtual void ThemesClear() = 0;
};

class IObjLabelThemes : public virtual IObjStyleThemes {};

class TObjStyleThemes : public TNVObject, public virtual IObjStyleThemes {
public:
  TObjStyleThemes() { Clear(); }

  std::string ClassName() override { return "TObjStyleThemes"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;

  std::string ThemeName(std::int32_t Number) override { return ThemeName(Number, ""); }
  std::string ThemeName(std::int32_t Number, const std::string& Default) override;
  void SetThemeName(std::int32_t Number, const std::string& Name) override;
  bool ThemeExists(std::int32_t Number) override { return ThemeIndex(Number) >= 0; }
  bool ThemeNameExists(const std::string& Name) override;
  TGrfThemeRec GetTheme(int Index) override { return FThemes.at(static_cast<std::size_t>(Index)); }
  int ThemeIndex(std::int32_t Number) override;
  int ThemeCount() override { return static_cast<int>(FThemes.size()); }
  std::vector<std::int32_t> ThemeNumbers() override;
  bool ThemeAdd(std::int32_t Number, const std::string& Name) override;
  bool ThemeDelete(std::int32_t Number) override;
  void ThemesToStrings(TStringList& List, std::uint8_t SortMode) override;
  std::string ThemesCommaText(std::uint8_t SortMode) override;
  void ThemesClear() override { FThemes.clear(); }

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override { return !FThemes.empty(); }
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjStyleThemes()); }

  TGrfThemeRecs FThemes;
};

class TObjLabelThemes : public TObjStyleThemes, public virtual IObjLabelThemes {
public:
  TObjLabelThemes() { Clear(); }
  std::string ClassName() override { return "TObjLabelThemes"; }
  void Clear() override {
    TObjStyleThemes::Clear();
    FIdt.Kind = 141;
  }

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjLabelThemes()); }
};

}  // namespace korvi
