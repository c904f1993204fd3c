#include "layers/network/S_LayerStnCfg.h"

#include "config/Fr_CfgAttrList.h"
#include "config/I_CfgFrame.h"
#include "layers/network/T_StreetNet.h"
#include "objects/R_PileStreams.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

#include <cmath>

namespace korvi {

namespace {

const char* const LapCompoundTexts[3] = {"N", "C", "K"};
const char* const CrossingCompoundTexts[3] = {"N", "C", "S"};

std::string CompoundText(std::uint8_t Value, const char* const (&Texts)[3]) {
  std::string text;
  for (int i = 0; i < 3; ++i)
    if (Value & (1u << i)) text += (text.empty() ? "" : ", ") + std::string(Texts[i]);
  return text;
}

std::uint8_t CompoundFromText(const std::string& Text, const char* const (&Texts)[3]) {
  std::uint8_t value = 0;
  std::size_t start = 0;
  while (start <= Text.size()) {
    const std::size_t comma = Text.find(',', start);
    const std::string item = Trim(Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    for (int i = 0; i < 3; ++i)
      if (SameText(item, Texts[i])) value |= std::uint8_t(1u << i);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return value;
}

TPileAttr LineStyle(TMCDashStyle Style, double Width, TPaletteColor Color) {
  TPileAttr a;
  a.LineStyle = Style;
  a.LineWidth = TMapSize{Width, muPoint};
  a.LineColor = Color;
  a.LineOpacity = 255;
  a.FillingUse = false;
  a.TextZoom = 0;
  a.TextColor = 0;
  a.TextOpacity = 0;
  return a;
}

void ReadStnStyle(IMapCfgStore& Cfg, const std::string& Section, const std::string& Key, TPileAttr& Attr,
                  const TPileAttr& Default) {
  const int n = Cfg.GetDataSize(Section, Key);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) Cfg.ReadData(Section, Key, bytes.data(), n);
  TGrfReader r(bytes.data(), bytes.size());
  PileAttrFromBytes(r, Attr, Default);
}

void WriteStnStyle(IMapCfgStore& Cfg, const std::string& Section, const std::string& Key, const TPileAttr& Attr) {
  const std::vector<std::uint8_t> bytes = PileAttrToBytes(Attr);
  Cfg.WriteData(Section, Key, bytes.data(), static_cast<int>(bytes.size()));
}

TTextCfg LabelText(TMapSize Height, TSymbolRotation Rotation, double MoveX) {
  TTextCfg t;
  t.FontName = "Arial";
  t.Height = Height;
  t.FontStyles = 0;
  t.Justification = {jhCenter, jvTop};
  t.Rotation = Rotation;
  t.MoveY = 0;
  t.MoveX = MoveX;
  t.Color = 0;
  t.Opacity = 255;
  return t;
}

// Numbers of stored texts are written with "." whatever the user's locale.
const TFormatSettings& DotNumbers() {
  static const TFormatSettings fs = [] {
    TFormatSettings f = DefaultFormatSettings();
    f.DecimalSeparator = ".";
    f.ThousandSeparator = "";
    return f;
  }();
  return fs;
}

std::string WindowDigits(const TWindowCheck& W) {
  std::string t;
  for (int i = 0; i < 4; ++i)
    if (W[std::size_t(i)]) t += char('0' + i);
  return t;
}

std::string ScaleRangeText(const TMapScaleRange& R) {
  return FloatToStr(R.Min, DotNumbers()) + "—" + FloatToStr(R.Max, DotNumbers());
}

std::string SizeText(const TMapSize& S) {
  static const char* const Units[4] = {"m", "pt", "px", "dn"};
  const double rounded = std::round(S.Size * 1000.0) / 1000.0;
  return FloatToStr(rounded == 0 ? 0.0 : rounded, DotNumbers()) + " " + (S.Units < 4 ? Units[S.Units] : "?");
}

std::string FontStylesText(TMapFontStyles Styles) {
  static const char* const Texts[4] = {"B", "I", "U", "S"};
  std::string t;
  for (int i = 0; i < 4; ++i)
    if (Styles & (1u << i)) t += (t.empty() ? "" : ", ") + std::string(Texts[i]);
  return t;
}

void WriteStyleNodes(const Ref<IXmlNode>& Node, const TPileAttr& A, const TPalette& Palette) {
  Node->WriteInteger("DashStyle", A.LineStyle);
  Node->WriteStr("Width", SizeText(A.LineWidth));
  if (A.LineColor < Palette.size())
    Node->WriteInteger("Color", std::int64_t(std::int32_t((std::uint32_t(A.LineOpacity) << 24) |
                                                          (std::uint32_t(Palette[A.LineColor].Color) & 0xFFFFFFu))));
  else
    Node->Write("Color", TVariant());
  Node->WriteInteger("Opacity", A.LineOpacity);
}

void WriteTextSet(const Ref<IXmlNode>& Node, IObjTextCfg& T) {
  Node->WriteStr("FontName", T.FontName());
  Node->WriteStr("Height", SizeText(T.Height()));
  Node->WriteStr("FontStyles", FontStylesText(T.FontStyle()));
  Node->WriteInteger("JustificationHorz", T.Justification().Horz);
  Node->WriteInteger("JustificationVert", T.Justification().Vert);
  Node->WriteInteger("Color", T.Color());
  Node->WriteInteger("Opacity", T.Opacity());
}

}  // namespace

const std::array<const char*, CommunicationClassCount> CommunicationClassSigns = {
    "Uwn", "DI", "DII", "I", "II", "III", "MK1", "MK2", "MK3", "MK4", "UC1", "UC2", "UC3", "RMK"};

std::string StreetLapCompoundText(TStreetLapCompound Value) { return CompoundText(Value, LapCompoundTexts); }
std::string CrossingCompoundText(TCrossingCompound Value) { return CompoundText(Value, CrossingCompoundTexts); }
TStreetLapCompound StreetLapCompoundFromText(const std::string& Text) { return CompoundFromText(Text, LapCompoundTexts); }
TCrossingCompound CrossingCompoundFromText(const std::string& Text) {
  return CompoundFromText(Text, CrossingCompoundTexts);
}

const std::array<TPileAttr, CommunicationClassCount> DefaultCommunicationClassStyles = {
    LineStyle(dsSolid, 1.0, 12),     LineStyle(dsSolid, 2.0, 11),      LineStyle(dsSolid, 2.0, 0),
    LineStyle(dsSolid, 2.0, 12),     LineStyle(dsSolid, 2.0, 9),       LineStyle(dsSolid, 2.0, 4),
    LineStyle(dsSolid, 1.0, 13),     LineStyle(dsThickDash, 1.0, 13),  LineStyle(dsDashDot, 1.0, 13),
    LineStyle(dsThickDot, 1.0, 13),  LineStyle(dsSolid, 1.0, 6),       LineStyle(dsThickDashDot, 1.0, 6),
    LineStyle(dsDash, 1.0, 6),       LineStyle(dsSolid, 2.0, 13),
};
const TPileAttr DefaultCommunicationTypeStyle = LineStyle(dsSolid, 1.2, 0);

TLayerStnCfg::TLayerStnCfg() : TLayerConfig(ltStn) {
  FStreetlapDisplay[ctLap] = MakeRef<TObjLineCfg>(TLineCfg{dsSolid, {1.0, muPoint}, 9, 255}, ltStn, "");
  FStreetlapDisplay[ctNN] = MakeRef<TObjLineCfg>(TLineCfg{dsSolid, {1.0, muPoint}, 12, 255}, ltStn, "");
  FStreetlapLabelDisplay = MakeRef<TObjTextCfg>(LabelText({4.0, muDynamic}, srObject, 1.0), ltStn,
                                                ObjTextHideBit(thHideRotation), "");
  FCrossingDisplay[ctCrossing] = MakeRef<TObjPointCfg>(TPointCfg{srNonZeroAngle, {2.5, muDynamic}, 14, 255}, ltStn, "");
  FCrossingDisplay[ctIntermediate] =
      MakeRef<TObjPointCfg>(TPointCfg{srNonZeroAngle, {2.5, muDynamic}, 10, 255}, ltStn, "");
  FCrossingLabelDisplay = MakeRef<TObjTextCfg>(LabelText({4.0, muDynamic}, srNonZeroAngle, 1.0), ltStn, 0, "");
  FOwnLabelDisplay = MakeRef<TObjTextCfg>(LabelText({5.0, muMeter}, srObject, 0), ltStn, ObjTextHideBit(thHideMove), "");
}

void TLayerStnCfg::SetClassDisplay(int CommunicationClass, const TPileAttr& Value) {
  if (CommunicationClass >= 0 && CommunicationClass < CommunicationClassCount)
    FStreetlapClassDisplay[std::size_t(CommunicationClass)] = Value;
}

void TLayerStnCfg::SetCommTypeDisplay(std::int32_t Code, const TPileAttr& Value) {
  for (TStreetLapCommTypeEntry& e : FStreetLapCommType)
    if (e.Code == Code) {
      e.Display = Value;
      return;
    }
}

TPileAttr TLayerStnCfg::GetStreetlapClassDisplay(int CommunicationClass) {
  // A class past the list (a foreign byte) is drawn as an unclassified lap.
  return FStreetlapClassDisplay[CommunicationClass >= 0 && CommunicationClass < CommunicationClassCount
                                    ? std::size_t(CommunicationClass)
                                    : 0];
}

TPileAttr TLayerStnCfg::GetStreetLapCommTypeDisplay(std::int32_t CommType) {
  for (const TStreetLapCommTypeEntry& e : FStreetLapCommType)
    if (e.Code == CommType) return e.Display;
  return DefaultCommunicationTypeStyle;
}

void TLayerStnCfg::UpdateCommType() {
  std::vector<std::string> lines;
  if (const Ref<ILayerStnTexts> stn = StnLayerTexts()) lines = stn->CommunicationTypeList();
  FStreetLapCommType.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t eq = lines[i].find('=');
    std::int32_t code = 0;
    if (!TryStrToInt(Trim(lines[i].substr(0, eq)), code)) code = 0;
    FStreetLapCommType[i].Code = code;
    FStreetLapCommType[i].Name = eq == std::string::npos ? std::string() : lines[i].substr(eq + 1);
  }
}

TGrfDrawCfg TLayerStnCfg::GetDrawCfg(const std::string&, const TJivFullName& Table) {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Table = Table;
  cfg.Obj.LabelDisplayMode = ldmObject;
  cfg.Obj.LineLabel = llMappedSize;
  cfg.Obj.LineLabelStep = 1000.0;
  cfg.Obj.LineDirectionArrowStep = 100.0;
  cfg.Obj.LineDirectionArrowSize = FCfg.StreetlapArrowSize;
  return cfg;
}

void TLayerStnCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TLayerStnCfgRec& d = DefaultLayerStnCfg;
  UpdateCommType();
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FCfg.RenderQuality = quality <= lrqBest ? TLayerRenderQuality(quality) : lrqCommon;
  FCfg.AutoConnect = Cfg.ReadBool(Section, "AutoConnect", d.AutoConnect);
  FCfg.Draw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FCfg.Ident = Cfg.ReadMapWindowCheck(Section, "Ident", true);

  const std::string lap = Section + "\\Streetlap";
  FCfg.StreetlapDraw = Cfg.ReadMapWindowCheck(lap, "Draw", true);
  FCfg.StreetlapIdent = Cfg.ReadMapWindowCheck(lap, "Ident", true);
  FCfg.StreetlapLineDraw = Cfg.ReadMapWindowCheck(lap, "LineDraw", true);
  FCfg.StreetlapLabelDraw = Cfg.ReadMapWindowCheck(lap, "LabelDraw", true);
  FCfg.StreetlapLineScaleRange = Cfg.ReadMapScaleRange(lap, "LineScaleRange", d.StreetlapLineScaleRange);
  FCfg.StreetlapLabelScaleRange = Cfg.ReadMapScaleRange(lap, "LabelScaleRange", d.StreetlapLabelScaleRange);
  FCfg.StreetlapLabelShowNoname = Cfg.ReadBool(lap, "LabelShowNoname", d.StreetlapLabelShowNoname);
  const std::uint8_t highlight = Cfg.ReadByte(lap, "StreetlapTypeHighlight", shCommClass);
  FCfg.StreetLapTypeHighlight = highlight <= shCommType ? TStreetLapTypeHighlight(highlight) : shCommClass;
  FCfg.StreetlapLabelCompound =
      StreetLapCompoundFromText(Cfg.ReadString(lap, "LabelCompound", StreetLapCompoundText(d.StreetlapLabelCompound)));
  FCfg.StreetlapArrowSize = Cfg.ReadMapSize(lap, "ArrowSize", d.StreetlapArrowSize);
  FStreetlapDisplay[ctLap]->LoadConfiguration(Cfg, lap + "\\Streetlap");
  FStreetlapDisplay[ctNN]->LoadConfiguration(Cfg, lap + "\\StreetlapNN");
  FStreetlapLabelDisplay->LoadConfiguration(Cfg, lap + "\\Label");
  for (int c = 0; c < CommunicationClassCount; ++c)
    ReadStnStyle(Cfg, lap + "\\CommunicationClass", "Style" + std::to_string(c), FStreetlapClassDisplay[std::size_t(c)],
                 DefaultCommunicationClassStyles[std::size_t(c)]);
  for (TStreetLapCommTypeEntry& e : FStreetLapCommType)
    ReadStnStyle(Cfg, lap + "\\CommunicationType", "Style" + std::to_string(e.Code), e.Display,
                 DefaultCommunicationTypeStyle);

  const std::string cro = Section + "\\Crossing";
  FCfg.CrossingDraw = Cfg.ReadMapWindowCheck(cro, "Draw", true);
  FCfg.CrossingIdent = Cfg.ReadMapWindowCheck(cro, "Ident", true);
  FCfg.CrossingSymbolDraw = Cfg.ReadMapWindowCheck(cro, "SymbolDraw", true);
  FCfg.CrossingLabelDraw = Cfg.ReadMapWindowCheck(cro, "LabelDraw", true);
  FCfg.CrossingSymbolScaleRange = Cfg.ReadMapScaleRange(cro, "SymbolScaleRange", d.CrossingSymbolScaleRange);
  FCfg.CrossingLabelScaleRange = Cfg.ReadMapScaleRange(cro, "LabelScaleRange", d.CrossingLabelScaleRange);
  FCfg.CrossingLabelCompound =
      CrossingCompoundFromText(Cfg.ReadString(cro, "LabelCompound", CrossingCompoundText(d.CrossingLabelCompound)));
  FCrossingDisplay[ctCrossing]->LoadConfiguration(Cfg, cro + "\\Crossing");
  FCrossingDisplay[ctIntermediate]->LoadConfiguration(Cfg, cro + "\\Intermediate");
  FCrossingLabelDisplay->LoadConfiguration(Cfg, cro + "\\Label");

  const std::string own = Section + "\\OwnLabel";
  FCfg.OwnLabelDraw = Cfg.ReadMapWindowCheck(own, "Draw", false);
  FCfg.OwnLabelScaleRange = Cfg.ReadMapScaleRange(own, "ScaleRange", d.OwnLabelScaleRange);
  FOwnLabelDisplay->LoadConfiguration(Cfg, own + "\\Display");
}

void TLayerStnCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteByte(Section, "RenderQuality", FCfg.RenderQuality);
  Cfg.WriteBool(Section, "AutoConnect", FCfg.AutoConnect);
  Cfg.WriteMapWindowCheck(Section, "Draw", FCfg.Draw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FCfg.Ident);

  const std::string lap = Section + "\\Streetlap";
  Cfg.WriteMapWindowCheck(lap, "Draw", FCfg.StreetlapDraw);
  Cfg.WriteMapWindowCheck(lap, "Ident", FCfg.StreetlapIdent);
  Cfg.WriteMapWindowCheck(lap, "LineDraw", FCfg.StreetlapLineDraw);
  Cfg.WriteMapWindowCheck(lap, "LabelDraw", FCfg.StreetlapLabelDraw);
  Cfg.WriteMapScaleRange(lap, "LineScaleRange", FCfg.StreetlapLineScaleRange);
  Cfg.WriteMapScaleRange(lap, "LabelScaleRange", FCfg.StreetlapLabelScaleRange);
  Cfg.WriteBool(lap, "LabelShowNoname", FCfg.StreetlapLabelShowNoname);
  Cfg.WriteByte(lap, "StreetlapTypeHighlight", FCfg.StreetLapTypeHighlight);
  Cfg.WriteString(lap, "LabelCompound", StreetLapCompoundText(FCfg.StreetlapLabelCompound));
  Cfg.WriteMapSize(lap, "ArrowSize", FCfg.StreetlapArrowSize);
  FStreetlapDisplay[ctLap]->SaveConfiguration(Cfg, lap + "\\Streetlap");
  FStreetlapDisplay[ctNN]->SaveConfiguration(Cfg, lap + "\\StreetlapNN");
  FStreetlapLabelDisplay->SaveConfiguration(Cfg, lap + "\\Label");
  for (int c = 0; c < CommunicationClassCount; ++c)
    WriteStnStyle(Cfg, lap + "\\CommunicationClass", "Style" + std::to_string(c), FStreetlapClassDisplay[std::size_t(c)]);
  for (const TStreetLapCommTypeEntry& e : FStreetLapCommType)
    WriteStnStyle(Cfg, lap + "\\CommunicationType", "Style" + std::to_string(e.Code), e.Display);

  const std::string cro = Section + "\\Crossing";
  Cfg.WriteMapWindowCheck(cro, "Draw", FCfg.CrossingDraw);
  Cfg.WriteMapWindowCheck(cro, "Ident", FCfg.CrossingIdent);
  Cfg.WriteMapWindowCheck(cro, "SymbolDraw", FCfg.CrossingSymbolDraw);
  Cfg.WriteMapWindowCheck(cro, "LabelDraw", FCfg.CrossingLabelDraw);
  Cfg.WriteMapScaleRange(cro, "SymbolScaleRange", FCfg.CrossingSymbolScaleRange);
  Cfg.WriteMapScaleRange(cro, "LabelScaleRange", FCfg.CrossingLabelScaleRange);
  Cfg.WriteString(cro, "LabelCompound", CrossingCompoundText(FCfg.CrossingLabelCompound));
  FCrossingDisplay[ctCrossing]->SaveConfiguration(Cfg, cro + "\\Crossing");
  FCrossingDisplay[ctIntermediate]->SaveConfiguration(Cfg, cro + "\\Intermediate");
  FCrossingLabelDisplay->SaveConfiguration(Cfg, cro + "\\Label");

  const std::string own = Section + "\\OwnLabel";
  Cfg.WriteMapWindowCheck(own, "Draw", FCfg.OwnLabelDraw);
  Cfg.WriteMapScaleRange(own, "ScaleRange", FCfg.OwnLabelScaleRange);
  FOwnLabelDisplay->SaveConfiguration(Cfg, own + "\\Display");
}

Ref<IXmlDocument> TLayerStnCfg::SaveConfigToXMLDoc() {
  const Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("stn-config");
  const Ref<IXmlNode> root = doc->DocumentElement();
  const TLayerStnCfgRec& c = FCfg;
  root->WriteInteger("RenderQuality", c.RenderQuality);
  root->Write("AutoConnect", TVariant(c.AutoConnect));
  root->WriteStr("Draw", WindowDigits(c.Draw));
  root->WriteStr("Ident", WindowDigits(c.Ident));
  root->WriteStr("Streetlap-Draw", WindowDigits(c.StreetlapDraw));
  root->WriteStr("Streetlap-Ident", WindowDigits(c.StreetlapIdent));
  root->WriteStr("Streetlap-LineDraw", WindowDigits(c.StreetlapLineDraw));
  root->WriteStr("Streetlap-LabelDraw", WindowDigits(c.StreetlapLabelDraw));
  root->WriteStr("Streetlap-LineScaleRange", ScaleRangeText(c.StreetlapLineScaleRange));
  root->WriteStr("Streetlap-LabelScaleRange", ScaleRangeText(c.StreetlapLabelScaleRange));
  root->Write("Streetlap-LabelShowNoname", TVariant(c.StreetlapLabelShowNoname));
  root->WriteInteger("Streetlap-StreetlapTypeHighlight", c.StreetLapTypeHighlight);
  root->WriteStr("Streetlap-LabelCompound", StreetLapCompoundText(c.StreetlapLabelCompound));
  root->WriteStr("Streetlap-ArrowSize", SizeText(c.StreetlapArrowSize));
  const char* const lineSets[2] = {"Streetlap-Streetlap", "Streetlap-StreetlapNN"};
  for (int i = 0; i < 2; ++i) {
    const Ref<IXmlNode> n = root->Write(lineSets[i], TVariant());
    IObjLineCfg& l = *FStreetlapDisplay[std::size_t(i)];
    n->WriteInteger("DashStyle", l.DashStyle());
    n->WriteStr("Width", SizeText(l.Width()));
    n->WriteInteger("Color", l.Color());
    n->WriteInteger("Opacity", l.Opacity());
  }
  WriteTextSet(root->Write("Streetlap-Label", TVariant()), *FStreetlapLabelDisplay);
  TPalette palette;
  if (const Ref<ILayerStnTexts> stn = StnLayerTexts()) palette = stn->DrawPalette("");
  const Ref<IXmlNode> classes = root->Write("Streetlap-CommunicationClass", TVariant());
  for (int k = 1; k < CommunicationClassCount; ++k) {
    const Ref<IXmlNode> n = classes->Write("Class", TVariant());
    n->SetAttributes("Sign", TVariant(std::string(CommunicationClassSigns[std::size_t(k)])));
    WriteStyleNodes(n, FStreetlapClassDisplay[std::size_t(k)], palette);
  }
  if (!FStreetLapCommType.empty()) {
    const Ref<IXmlNode> types = root->Write("Streetlap-CommunicationType", TVariant());
    for (const TStreetLapCommTypeEntry& e : FStreetLapCommType) {
      const Ref<IXmlNode> n = types->Write("Type", TVariant());
      n->SetAttributes("Code", TVariant(std::to_string(e.Code)));
      WriteStyleNodes(n, e.Display, palette);
    }
  }
  root->WriteStr("Crossing-Draw", WindowDigits(c.CrossingDraw));
  root->WriteStr("Crossing-Ident", WindowDigits(c.CrossingIdent));
  root->WriteStr("Crossing-SymbolDraw", WindowDigits(c.CrossingSymbolDraw));
  root->WriteStr("Crossing-LabelDraw", WindowDigits(c.CrossingLabelDraw));
  root->WriteStr("OwnLabel-Draw", WindowDigits(c.OwnLabelDraw));
  root->WriteStr("Crossing-SymbolScaleRange", ScaleRangeText(c.CrossingSymbolScaleRange));
  root->WriteStr("Crossing-LabelScaleRange", ScaleRangeText(c.CrossingLabelScaleRange));
  root->WriteStr("Crossing-LabelCompound", CrossingCompoundText(c.CrossingLabelCompound));
  const char* const pointSets[2] = {"Crossing-Crossing", "Crossing-Intermediate"};
  for (int i = 0; i < 2; ++i) {
    const Ref<IXmlNode> n = root->Write(pointSets[i], TVariant());
    IObjPointCfg& p = *FCrossingDisplay[std::size_t(i)];
    n->WriteInteger("Color", p.Color());
    n->WriteInteger("Opacity", p.Opacity());
    n->WriteInteger("Rotation", p.Rotation());
    n->WriteStr("Height", FloatToStr(p.Height().Size, DotNumbers()));
  }
  WriteTextSet(root->Write("Crossing-Label", TVariant()), *FCrossingLabelDisplay);
  root->WriteStr("OwnLabel-ScaleRange", ScaleRangeText(c.OwnLabelScaleRange));
  WriteTextSet(root->Write("OwnLabel-Display", TVariant()), *FOwnLabelDisplay);
  return doc;
}

// --- the settings pages and the display tree ---

namespace {
constexpr const char* StnCaption = "Uliční síť";

// An attribute-list page of line styles only, over the layer's palette, with its default styles.
TOnActivateAttrListFrame StnStylePage(std::vector<std::string> Items, TPalette Palette,
                                      std::function<void(int, TPileAttr&)> Default) {
  return TOnActivateAttrListFrame([Items = std::move(Items), Palette = std::move(Palette),
                                   Default = std::move(Default)](ICfgAttrListFrame* F) {
    F->Items() = Items;
    if (auto* page = dynamic_cast<TCfgAttrListFrm*>(F)) {
      page->SetTypes(1u << ptDraw);
      page->SetPalette(Palette);
      page->SetOnDefault(Default);
    }
  });
}
}  // namespace

void TLayerStnCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  // The communication types are the street layer's as they are now.
  UpdateCommType();
  const Ref<ILayerStnTexts> stn = StnLayerTexts();
  const std::string& S = Section;
  const std::string& D = Description;
  const TLayerStnCfgRec& d = DefaultLayerStnCfg;

  Cfg->RegisterFrame(S, D, StnCaption, TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->Combo(1, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, d.RenderQuality);
    F->Check(2, 0, "AutoConnect", "Automatické připojení",
             "Nevyžadovat potvrzení pro připojení k ul. síti při tvorbě nebo editaci objektu", d.AutoConnect);
  }));
  Cfg->RegisterFrame(S + "\\Streetlap", D + "\\Úseky", "Úseky liniové sítě", TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení úseků", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace úseků", "", true);
    F->WindowCheck(1, 0, "LineDraw", "Kreslení spojnic", "", true);
    F->WindowCheck(2, 0, "LabelDraw", "Kreslení popisek", "", true);
    F->ScaleRange(3, 0, "LineScaleRange", "Zobrazovat spojnice v rozsahu", "", d.StreetlapLineScaleRange);
    F->ScaleRange(4, 0, "LabelScaleRange", "Zobrazovat popisky v rozsahu", "", d.StreetlapLabelScaleRange);
    F->Check(5, 0, "LabelShowNoname", "Zobrazovat popisky bezejmenných", "", d.StreetlapLabelShowNoname);
    F->Radio(6, 0, "StreetlapTypeHighlight", "Zvýrazňovat", "", {"Nezvýrazňovat", "Dle třídy", "Dle typu"},
             d.StreetLapTypeHighlight);
    F->CheckGroup(7, 0, "LabelCompound", "Popis úseků", "", {"Jméno ulice", "Číslo ulice", "Číslo komunikace"},
                  {"N", "C", "K"}, StreetLapCompoundText(d.StreetlapLabelCompound));
    F->MapSize(8, 0, "ArrowSize", "Velikost šipek směru dopravy", "", msrZeroPositive, d.StreetlapArrowSize);
  }));
  FStreetlapDisplay[ctLap]->RegisterConfiguration(Cfg, S + "\\Streetlap\\Streetlap", D + "\\Úseky\\Atributy spojnice");
  FStreetlapDisplay[ctNN]->RegisterConfiguration(Cfg, S + "\\Streetlap\\StreetlapNN",
                                                 D + "\\Úseky\\Atributy spojnice NN");

  const TPalette palette = stn ? stn->DrawPalette("") : TPalette{};
  std::vector<std::string> classes;
  for (int c = 0; c < CommunicationClassCount; ++c)
    classes.push_back(std::to_string(c) + "=" + CommunicationClassNames[std::size_t(c)]);
  Cfg->RegisterFrame(S + "\\Streetlap\\CommunicationClass", D + "\\Úseky\\Třída komunikace",
                     "Atributy třídy komunikace", StnStylePage(classes, palette, [](int Class, TPileAttr& Style) {
                       if (Class >= 0 && Class < CommunicationClassCount)
                         Style = DefaultCommunicationClassStyles[std::size_t(Class)];
                     }));
  std::vector<std::string> types;
  for (const TStreetLapCommTypeEntry& t : FStreetLapCommType) types.push_back(std::to_string(t.Code) + "=" + t.Name);
  Cfg->RegisterFrame(S + "\\Streetlap\\CommunicationType", D + "\\Úseky\\Typ komunikace", "Atributy typů komunikace",
                     StnStylePage(types, palette, [](int, TPileAttr& Style) { Style = DefaultCommunicationTypeStyle; }));

  FCrossingDisplay[ctCrossing]->RegisterConfiguration(Cfg, S + "\\Crossing\\Crossing", D + "\\Uzly\\Atributy křižovatky");
  FCrossingDisplay[ctIntermediate]->RegisterConfiguration(Cfg, S + "\\Crossing\\Intermediate",
                                                          D + "\\Uzly\\Atributy vloženého bodu");
  FStreetlapLabelDisplay->RegisterConfiguration(Cfg, S + "\\Streetlap\\Label", D + "\\Úseky\\Atributy popisek",
                                                "Atributy zobrazení textu");
  Cfg->RegisterFrame(S + "\\Crossing", D + "\\Uzly", "Uzly liniové sítě", TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení křižovatek", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace křižovatek", "", true);
    F->WindowCheck(1, 0, "SymbolDraw", "Kreslení uzlů", "", true);
    F->WindowCheck(2, 0, "LabelDraw", "Kreslení popisek", "", true);
    F->ScaleRange(3, 0, "SymbolScaleRange", "Zobrazovat uzly v rozsahu", "", d.CrossingSymbolScaleRange);
    F->ScaleRange(4, 0, "LabelScaleRange", "Zobrazovat popisky v rozsahu", "", d.CrossingLabelScaleRange);
    F->CheckGroup(5, 0, "LabelCompound", "Popis křižovatek tvoří", "", {"Jméno křižovatky", "Číslo uzlu", "Ramena"},
                  {"N", "C", "S"}, CrossingCompoundText(d.CrossingLabelCompound));
  }));
  FCrossingLabelDisplay->RegisterConfiguration(Cfg, S + "\\Crossing\\Label", D + "\\Uzly\\Atributy popisky",
                                               "Atributy popisky uzlu");
  if (stn && stn->ExistsOwnLabels()) {
    Cfg->RegisterFrame(S + "\\OwnLabel", D + "\\Vlastní popisky", "Vlastní popisky liniové sítě",
                       TOnActivateCfgUniFrame([d](ICfgUniFrame* F) {
                         F->WindowCheck(0, 0, "Draw", "Kreslení", "", false);
                         F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", d.OwnLabelScaleRange);
                       }));
    FOwnLabelDisplay->RegisterConfiguration(Cfg, S + "\\OwnLabel\\Display", D + "\\Vlastní popisky\\Atributy",
                                            "Atributy zobrazení textu");
  }
}

void TLayerStnCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  const Ref<ILayerStnTexts> stn = StnLayerTexts();
  const bool drawing = stn && stn->ExistsObjFile();
  auto handlers = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("STN")));
  layer->SetText(StnCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetChangeOrderEnabled(true);
  layer->SetDrawVisible(drawing);
  layer->SetIdentVisible(drawing);
  handlers(layer);
  layer->SetCfgFrame(LayerSection());
  if (!drawing) return;
  auto add = [&](const Ref<IldItem>& Parent, const char* Name, const char* Text, int Ident) {
    Ref<IldItem> item = Parent->AddItem(Name, TVariant(std::string()));
    item->SetText(Text);
    item->SetDrawVisible(true);
    // 1 shows the identification box, 0 hides it, -1 leaves it as the item has it.
    if (Ident >= 0) item->SetIdentVisible(Ident == 1);
    handlers(item);
    return item;
  };
  Ref<IldItem> lap = add(layer, "Streetlap", "úseky", 1);
  add(lap, "StreetlapLine", "spojnice", 0);
  add(lap, "StreetlapLabel", "názvy úseků", 0);
  Ref<IldItem> crossing = add(layer, "Crossing", "křižovatky", 1);
  add(crossing, "CrossingSymbol", "uzly", 0);
  add(crossing, "CrossingLabel", "popisky", 0);
  if (stn->ExistsOwnLabels()) add(layer, "OwnLabel", "Vlastní popis", -1);
}

TWindowCheck* TLayerStnCfg::WdaSwitch(TWdaActionType ActionType, const std::string& Name) {
  if (ActionType == atDraw) {
    if (Name == "Layer") return &FCfg.Draw;
    if (Name == "Streetlap") return &FCfg.StreetlapDraw;
    if (Name == "StreetlapLine") return &FCfg.StreetlapLineDraw;
    if (Name == "StreetlapLabel") return &FCfg.StreetlapLabelDraw;
    if (Name == "Crossing") return &FCfg.CrossingDraw;
    if (Name == "CrossingSymbol") return &FCfg.CrossingSymbolDraw;
    if (Name == "CrossingLabel") return &FCfg.CrossingLabelDraw;
    if (Name == "OwnLabel") return &FCfg.OwnLabelDraw;
  } else if (ActionType == atIdent) {
    if (Name == "Layer") return &FCfg.Ident;
    if (Name == "Streetlap") return &FCfg.StreetlapIdent;
    if (Name == "Crossing") return &FCfg.CrossingIdent;
  }
  return nullptr;
}

bool TLayerStnCfg::WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinID) {
  if (!Item || WinID < 0 || WinID > 3) return false;
  const TWindowCheck* sw = WdaSwitch(ActionType, Item->Name());
  return sw && (*sw)[std::size_t(WinID)];
}

void TLayerStnCfg::WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinID, bool Value) {
  if (!Item || WinID < 0 || WinID > 3) return;
  if (TWindowCheck* sw = WdaSwitch(ActionType, Item->Name())) (*sw)[std::size_t(WinID)] = Value;
}

}  // namespace korvi
