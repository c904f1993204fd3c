#pragma once
// The map message log: warnings, notices, notifications and yes/no confirmations that the user
// may silence with "Příště nezobrazovat". A silenced message is not shown again and a silenced
// confirmation is answered with the remembered answer, as long as the user's configuration (the
// section "MapMessages" of the session's store) keeps the entry. Keys are free texts of the
// callers, compared exactly.
//
// In the thread's silent mode no dialog opens: messages go to the log only, and a confirmation
// that has no remembered answer answers no.

#include <string>

namespace korvi {

void MapMsgWarning(const std::string& Key, const std::string& Text);
void MapMsgNotice(const std::string& Key, const std::string& Text);
void MapMsgNotification(const std::string& Key, const std::string& Text);
bool MapMsgConfirm(const std::string& Key, const std::string& Text, bool DisableNoWhenChecked);
// Every silenced message is shown and asked again.
void MapMsgClear();

}  // namespace korvi
