#pragma once
// The session of the dBase files the exchanges write beside their own files (the shapefiles'
// attribute tables, the DGN linkage's catalogue and level tables).

#include <string>

namespace korvi {

// A session of the dBase back end: one the program has, else one made now (the back end
// registered first: the program's start enters only the back ends of its own databases). Empty
// without the database manager or when the session cannot be opened.
std::string DbfSessionName();

}  // namespace korvi
