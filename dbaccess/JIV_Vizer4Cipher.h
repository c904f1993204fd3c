#pragma once
// The cipher of the engine back end's tables. Every table the back end makes (TableCreate,
// TableRestructure) is enciphered at rest by the system's own engine, whose name the table's header
// keeps, whatever its caller asks. The engine reads and writes plain tables as well (a header that
// names no engine); a benchmark that measures what the cipher costs a write makes its process's
// tables plain through this switch. The program never sets it.

namespace korvi {

// The encryption engine the back end names in every table it makes.
inline constexpr const char* VizerTableEncryptionEngine = "Qeld";

// Whether the tables made from now on in this process are plain (false unless set).
bool VizerPlainTables();
// Tables made from now on are plain (true) or enciphered (false); tables made keep their form.
// For benchmarks only.
void SetVizerPlainTables(bool Plain);

}  // namespace korvi
