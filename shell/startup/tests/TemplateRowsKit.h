#pragma once
// Rows of the templates' table as the running program sees it (the registry's database manager
// and client), for the tests that drive the program; this unit alone speaks the tables' template
// names, which the map view's contract also declares.

#include <cstdint>
#include <string>

namespace korvi::templatekit {

// A filter template in the templates' table; false when the table does not open or refuses it.
bool PutFilterTemplate(const std::string& Group, std::uint32_t User, const std::string& Name, const std::string& Data);
bool FilterTemplateExists(const std::string& Group, std::uint32_t User, const std::string& Name);
// The right key of filter templates, private or common.
std::string FilterRightKey(bool Private);

}  // namespace korvi::templatekit
