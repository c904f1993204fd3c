#pragma once
// The vector layer's commands that open the code-book window and the link tables window: the
// program's start-up calls this once, and the commands "A_EditCodeBook", "A_EditObjLinkTable",
// "A_EditObjLinkDbTable", "A_EditObjLinkDocSite" and "A_EditStyleObjLinkTable" then show (a
// command without its opener stays hidden).

#include <string>

namespace korvi {

void InstallCodeBookWindows();

// The document stores registered for the active file ("A_EditObjLinkDocSite"): its document-link
// table (made when missing) edited in the link tables window and written back whole as one step
// of the change archive, "změna tabulky připojené dokumentace". False when not confirmed or not
// written (a failed write says "Chyba při zápisu tabulky připojené dokumentace").
bool EditActiveDocSiteTable();
// The same for the application file FileTable of DatabaseName opened with Password.
bool EditDocSiteTable(const std::string& DatabaseName, const std::string& FileTable, const std::string& Password);

}  // namespace korvi
