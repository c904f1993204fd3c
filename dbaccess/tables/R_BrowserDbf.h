#pragma once
// The dBase export of a list browser: one dBase field per visible column in display order, with
// the values as the list shows them; a multiple code-list column becomes one text field, or one
// logical field per code when asked to export by items.

#include <string>

namespace korvi {

class TjivBrowser;

// Reports through error boxes and the shared progress log; nothing is raised.
void ExportBrowserToDbf(const std::string& FileName, TjivBrowser* Browser, bool ByItems);

}  // namespace korvi
