#pragma once
// The document links of the graphic files over the documents library: the link table of a file
// is its own document store's ("<table>_Doc"; the links in "<table>_DocX"), which holds which
// documents of which store each object has. The table is opened at its first use, so that a file
// opens no further table until its links are asked for; a file whose store has no link table has
// no links (nothing to count, delete, move or copy), and gets one when documents are pasted to
// one of its objects.

#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/I_DocumentLinks.h"

namespace korvi {

// A document as a clip names it on the clipboard: its store's database and table and its number.
struct TGrfDocumentClip {
  std::string DatabaseName;
  std::string TableName;
  std::int32_t Id = 0;
};

// The text form of the program's document clips ("database;table;password;number" per document,
// joined by a backslash), with the password field always left empty: the clipboard is open to every
// program of the desktop.
std::string GrfDocumentClipsToStr(const std::vector<TGrfDocumentClip>& Clips);
// Reads the text form; a password given is passed over. A text that is not UTF-8 gives no clips;
// a piece whose last field is no number gives the number 0, which names no document.
std::vector<TGrfDocumentClip> StrToGrfDocumentClips(const std::string& Text);

Ref<IDocumentLinkFile> OpenGrfDocumentLinks(const std::string& SessionName, const std::string& DatabaseName,
                                            const std::string& Password, const std::string& TableName);

// Makes the graphic files attach their links through OpenGrfDocumentLinks.
void InstallGrfDocumentLinks();

}  // namespace korvi
