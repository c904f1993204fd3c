#pragma once
// The document links of the graphic files over the documents library: the link table of a file
// is its own document store's ("<table>_Doc"; the links in "<table>_DocX"), which holds which
// documents of which store each object has. The table is opened at its first use, so that a file
// opens no further table until its links are asked for; a file whose store has no link table has
// no links (nothing to count, delete or move).

#include <string>

#include "layers/grf/I_DocumentLinks.h"

namespace korvi {

Ref<IDocumentLinkFile> OpenGrfDocumentLinks(const std::string& SessionName, const std::string& DatabaseName,
                                            const std::string& Password, const std::string& TableName);

// Makes the graphic files attach their links through OpenGrfDocumentLinks.
void InstallGrfDocumentLinks();

}  // namespace korvi
