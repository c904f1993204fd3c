#pragma once
// The small text forms of the vector layer's settings, apart from the configuration objects so
// that the fuzz targets reach them without the access layer: the font styles of a text set, the
// palette colour and opacity keys, the files' drawing order of a map window and the enciphered
// file password ("BPassword").

#include <cstdint>
#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "base/T_CfgStorage.h"
#include "base/T_GrfObject.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

// The signs "B", "I", "U", "S" of the styles present (bold, italic, underline, strike-out in this
// order) joined by ", "; the empty set is the empty text.
std::string MapFontStylesToCfgText(TMapFontStyles Styles);
// The reverse: items separated by ",", blanks around them ignored, signs in either case. Items
// that are no sign are skipped, so a damaged text keeps the styles it still names.
TMapFontStyles CfgTextToMapFontStyles(const std::string& Text);

// A palette colour kept as an integer key: a stored value outside 0..65535 (or no number) gives
// the default rather than a colour cut to another index.
TPaletteColor ReadPaletteColorKey(ICfgReadOnlyStorage& Cfg, const std::string& Section,
                                  const std::string& Ident, TPaletteColor Default);
// An opacity kept as an integer key: outside 0..255 gives the default.
TOpacity ReadOpacityKey(ICfgReadOnlyStorage& Cfg, const std::string& Section, const std::string& Ident,
                        TOpacity Default);
// A palette colour kept as a colour value ("$" and eight hexadecimal digits); also outside
// 0..65535 the default.
TPaletteColor ReadPaletteColorValue(ICfgStorage& Cfg, const std::string& Section, const std::string& Ident,
                                    TPaletteColor Default);

// The order in which a map window draws the files: first the stored positions that name a file
// in use (each once, in stored order), then every other file in use by ascending position. Use
// holds the use flag of each file of the list.
TIntegerDynArray EffectiveFileOrder(const TIntegerDynArray& Stored, const std::vector<bool>& Use);
// A window's stored order after the file at Index left the list: its position is dropped and the
// positions behind it move one forward, so every other position still names the same file.
TIntegerDynArray FileOrderWithout(const TIntegerDynArray& Stored, std::int32_t Index);

// Table names of attached files are the same when they differ only in the case of the ASCII
// letters (never by the collation's rules for other letters).
bool SameGrfTableName(const std::string& A, const std::string& B);

// The key of a file's stored password: the lower-case hexadecimal MD5 of the installation's
// constant, the table name and the user's name, so that only the same user reads it back for
// the same table.
std::string FilePasswordKey(const std::string& Constant, const std::string& TableName, const std::string& UserName);
// The "BPassword" text of a password (the base library's text cipher); empty stays empty.
std::string EncryptFilePassword(const std::string& Key, const std::string& Password);
// The password of a "BPassword" text. A text that is no cipher text gives the empty password
// and one log line that names the table, never the text.
std::string DecryptFilePassword(const std::string& Key, const std::string& Text, const std::string& TableName);

}  // namespace korvi
