#pragma once
// The names of the pair of schedule tables taken from the file the user picks: its folder is the
// database of the embedded engine, its name the base of the pair.

#include <string>
#include <string_view>

namespace korvi {

// The name without folder and extension (the base of the pair on the way out).
std::string HmgChosenTableName(std::string_view FileName);
// The folder of the file, as the database of the embedded engine.
std::string HmgChosenFolder(std::string_view FileName);
// The base on the way back, where the user picks the file of the areas' table: the name without
// folder and extension, cut before its first "_UDR" (letter case aside, as table names are); a
// name without "_UDR" gives an empty base.
std::string HmgBaseName(std::string_view FileName);

}  // namespace korvi
