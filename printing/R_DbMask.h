#pragma once
// A database mask: the form in which one record of a table is shown and edited, stored as the
// document "db-mask-file" (our XML, docs/db-mask.xsd):
//   <db-mask-file version="1" title=".." width=".." height="..">
//     <control kind="label|edit|number|date|check|combo|memo|company" [field=".."] [text=".."] (a label's or check box's text)
//              left= top= width= height= [readonly="1"] [min= max= decimals=] [items="k=text;..."]
//              [sql="SELECT key, text FROM ..."] [codebook=".."] (a company's code book)/>
//   </db-mask-file>
// Places are pixels of the mask at 100 %. The reader refuses, with a Czech reason, a control
// outside the mask, a kind it does not know, a control with a field where it needs one missing.

#include <string>
#include <utility>
#include <vector>

namespace korvi {

// A company control shows the name of the company whose number an integer field holds, from the
// company register of its code book, and chooses another there.
enum TMaskControlKind { mckLabel, mckEdit, mckNumber, mckDate, mckCheck, mckCombo, mckMemo, mckCompany };
constexpr int MaskControlKindCount = mckCompany + 1;
const char* MaskControlKey(TMaskControlKind Kind);

struct TMaskControl {
  TMaskControlKind Kind = mckEdit;
  std::string Field;
  std::string Caption;
  int Left = 0, Top = 0, Width = 100, Height = 22;
  bool ReadOnly = false;
  double Min = 0, Max = 0;  // a number's range; both 0: any
  int Decimals = 0;
  std::vector<std::pair<std::string, std::string>> Items;  // a combo's stored values and texts
  std::string Sql;  // or the statement that reads them (ExpandMaskCodeListSql)
  std::string CodeBook;  // a company control's code book of the company register
  bool operator==(const TMaskControl&) const = default;
};

struct TDbMask {
  std::string Title;
  int Width = 400, Height = 300;
  std::vector<TMaskControl> Controls;
  bool operator==(const TDbMask&) const = default;
};

inline constexpr const char* DbMaskRoot = "db-mask-file";
constexpr int DbMaskMaxControls = 1024;
constexpr int DbMaskMaxSize = 10000;

// A combo's items as one line "key=text;key=text", "\" escaping ";", "=" and "\", and back.
std::string DbMaskItemsText(const std::vector<std::pair<std::string, std::string>>& Items);
bool ParseDbMaskItems(const std::string& Text, std::vector<std::pair<std::string, std::string>>& Items,
                      std::string& Error);

std::string DbMaskToXml(const TDbMask& Mask);
bool DbMaskFromXml(const std::string& Xml, TDbMask& Mask, std::string& Error);
bool CheckDbMask(const TDbMask& Mask, std::string& Error);

}  // namespace korvi
