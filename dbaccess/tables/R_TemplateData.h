#pragma once
// What the template dialogs keep outside their editors: the chosen template of a tool in its
// configuration section, template files (import and export), and the list setup text of the
// list browsers (the columns shown, their order, captions, widths, alignment and decoding).
// Nothing here shows a window, so the readers can be fed any bytes.

#include <string>
#include <vector>

#include "base/T_JIV.h"
#include "base/T_Wizard.h"
#include "dbaccess/tables/S_Template.h"
#include "ui/I_MapCfg.h"

namespace korvi {

// The chosen template of a tool: keys "Access", "Name" and "Data" (the data text as Base64 of its
// ANSI bytes) of one section. Reading a section that was never written takes the store's common
// default, else its factory default; common and factory data are read again from the store.
TTemplateCfg TemplateLoadCfg(IMapCfgStorage& Cfg, const std::string& Section, TTemplateMode Mode,
                             const std::string& Group);
void TemplateSaveCfg(IMapCfgStorage& Cfg, const std::string& Section, const TTemplateCfg& Template);

// A template file: its bytes are ANSI text. Reading gives false with Error for a file that cannot
// be read or is empty ("Chyba při čtení souboru!"); writing replaces the file whole or not at all
// ("Chyba při zápisu souboru!"), never leaving half of it.
bool TemplateFileRead(const std::string& FileName, std::string& Data, std::string& Error);
bool TemplateFileWrite(const std::string& FileName, const std::string& Data, std::string& Error);
// The bytes of a template file as text, and back.
std::string TemplateFileText(const std::string& Bytes);
std::string TemplateFileBytes(const std::string& Text);
// The name an export writes: the mode's extension added when the name has none.
std::string TemplateExportFileName(const std::string& FileName, TTemplateMode Mode);

// One row of a list setup: a column of the list.
enum TBrowserSetupAlign : int { bsaLeft = 0, bsaRight = 1, bsaCenter = 2 };
struct TBrowserSetupRow {
  int Field = 0;  // index into the fields and their column definitions
  bool Visible = true;
  std::string Caption;
  int Width = 0;
  bool StoredWidth = false;  // the user's own width, not the definition's
  int Alignment = bsaLeft;
  bool TrueValue = false;  // the stored value shown, not decoded
};
using TBrowserSetupRows = std::vector<TBrowserSetupRow>;

// The default width and alignment of a column without its own.
int BrowserSetupDefaultWidth(const TjivField& Field);
int BrowserSetupDefaultAlignment(const TjivField& Field, TWizardAlignment Alignment);
// Reads a setup text into rows, in column order, without the columns never shown. False when the
// text is not a list setup (the rows then are the browser's default columns).
bool BrowserSetupRead(const std::string& Data, const TjivFields& Fields, const TWizardFields& Wizards,
                      TBrowserSetupRows& Rows);
// The setup text of rows, positions counted from 1 in row order.
std::string BrowserSetupWrite(const TBrowserSetupRows& Rows, const TjivFields& Fields);

}  // namespace korvi
