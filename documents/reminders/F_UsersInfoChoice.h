#pragma once
// The choice of several users of the application (the reminder offered to other users): the
// accounts the program can read, each with a check box; the users given as disabled are shown but
// cannot be chosen. Where the accounts come from is the program's to say (the server this program
// carries, or the users-info table of a server elsewhere).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace korvi {

struct TUsersInfoItem {
  std::uint32_t ID = 0;
  std::string Name;
};

// The accounts offered; false with the reason when they cannot be read.
using TUsersInfoSource = std::function<bool(std::vector<TUsersInfoItem>& Users, std::string& Error)>;
TUsersInfoSource& UsersInfoSource();

class TbrwUsersInfo {
public:
  // The chosen users' numbers into IDs, in the list's order (never one of Disabled); true when
  // confirmed with at least one user chosen. Without a source, or when it fails, its reason is
  // shown as a warning and the answer is false.
  static bool MultiSelectUser(std::vector<std::uint32_t>& IDs, const std::vector<std::uint32_t>& Disabled,
                              QWidget* Owner = nullptr);
  // The dialog's run, for the tests: it is built over Users and handed to Run, whose answer
  // (true: confirmed) stands for the modal run.
  static bool MultiSelectUser(const std::vector<TUsersInfoItem>& Users, std::vector<std::uint32_t>& IDs,
                              const std::vector<std::uint32_t>& Disabled, QWidget* Owner,
                              const std::function<bool(QWidget& Dialog)>& Run);
  // One user chosen from the same accounts, ID's user focused at the start: true with the chosen
  // user's number (a double click or OK), false when cancelled or when the accounts cannot be
  // read (said as above).
  static bool SelectUser(std::uint32_t& ID, QWidget* Owner = nullptr);
  static bool SelectUser(const std::vector<TUsersInfoItem>& Users, std::uint32_t& ID, QWidget* Owner,
                         const std::function<bool(QWidget& Dialog)>& Run);
};

}  // namespace korvi
