#pragma once
// The archived form of a record: the record XML of the table as the archive stores it in the
// "OldRec" and "NewRec" texts. The archive reads back only what it wrote, but the texts lie in a
// table that others write too (synchronisation, imports), so they are checked before a record is
// built from them.

#include <string>

#include "base/T_Xml.h"

namespace korvi {

// The stored text is the record XML written through the ANSI code page: every byte of its UTF-8
// became one character, the form the XML document reads as text. Gives the parsed document, or none with the reason in Error when the
// text is no record: its root must be "record" and each field a leaf element named once, with a
// coding attribute only of the one known kind.
Ref<IXmlDocument> ReadArchivedRecord(const std::string& Text, std::string& Error);

}  // namespace korvi
