#pragma once
// The vector layer's commands that open the code-book window and the link tables window: the
// program's start-up calls this once, and the commands "A_EditCodeBook", "A_EditObjLinkTable",
// "A_EditObjLinkDbTable", "A_EditObjLinkDocSite" and "A_EditStyleObjLinkTable" then show (a
// command without its opener stays hidden).

namespace korvi {

void InstallCodeBookWindows();

}  // namespace korvi
