#pragma once
// Two start-up checks that rest on the communication library: that it has the version the system
// expects, and that the fonts the user interface needs ("Tahoma,Verdana") are present.
//
// Fonts are never installed into the system. The fonts of the original platform are mapped to
// free fonts (DejaVu, Liberation) and loaded for this program only; a font that has no free
// counterpart is loaded, for this run only, from the font table of the resources ("TTF_TABLE",
// lines name=file,file,... with the files as resources "TTF_" + file).

#include <string>
#include <vector>

#include "base/T_Common.h"

namespace korvi {

// The version of the communication library the system expects: 0.3.
TVersion ExpectedCommLibraryVersion();

// False (with an error box) when the major numbers differ; a different minor number gives a
// warning box and true.
bool CheckCommLibraryVersion(TVersion Version);

// True when every named font (comma-separated) is present afterwards or none was missing.
bool InstallRequiredFonts(const std::string& Names);

// Whether a font family can be used: installed, loaded for this program or mapped to a free font.
bool FontInstalled(const std::string& Name);
// Maps the fonts of the original platform that are missing to free ones (loads the free fonts for
// this program when fontconfig does not know them); the names mapped.
std::vector<std::string> MapPlatformFonts(const std::vector<std::string>& Names);

// Removes the fonts loaded for this run (at program end).
void FreeRunFonts();

}  // namespace korvi
