#pragma once
// The directory reader: lists the user accounts and groups of an organisation's directory and
// reads single accounts and the members of groups (nested groups followed, cycles cut), over
// LDAP. The directory's address and base are settings; binds go over TLS (ldaps:// or StartTLS)
// or a local socket (ldapi://) unless the caller allows a plain one for a loopback server.
// Values from outside never become filter syntax: every one is escaped (RFC 4515).

#include <memory>
#include <string>
#include <vector>

namespace korvi {

struct TLdapUser {
  std::string LogName;  // uid
  std::string Dn;
  std::string FullName;     // cn
  std::string FirstName;    // givenName
  std::string LastName;     // sn
  std::string Description;  // description
  std::string Department;   // departmentNumber
  std::string EmailAddress; // mail
};

struct TLdapSettings {
  std::string Uri;     // ldaps://host, ldap://host (with StartTLS) or ldapi://
  std::string BaseDn;  // where accounts and groups are searched
  std::string BindDn;  // empty: an anonymous bind
  std::string Password;
  bool StartTls = true;       // for ldap:// addresses
  bool AllowPlainLoopback = false;  // a plain bind to 127.0.0.1 (tests, a local directory)
  int TimeoutSeconds = 10;
};

// "*", "(", ")", "\" and NUL of a value as "\2a", "\28", "\29", "\5c", "\00".
std::string LdapEscapeFilterValue(const std::string& aValue);

class TLdapDirectory {
public:
  TLdapDirectory();
  ~TLdapDirectory();
  // False with the reason in LastError when the directory cannot be reached or the bind fails.
  bool Open(const TLdapSettings& aSettings);
  void Close();
  bool IsOpen() const { return FLd != nullptr; }
  const std::string& LastError() const { return FError; }

  // The account names (uid) of the persons below the base, sorted.
  std::vector<std::string> GetUsersName();
  // One account by name; false when there is none.
  bool GetUser(const std::string& aLogName, TLdapUser& aUser);
  // The names (cn) of the groups below the base, sorted.
  std::vector<std::string> GetGroupsName();
  // The account names of a group's members; with aRecurse the members of member groups too.
  std::vector<std::string> GetMembers(const std::string& aGroupName, bool aRecurse);
  bool IsMember(const std::string& aLogName, const std::string& aGroupName, bool aRecurse);

private:
  struct TEntry {
    std::string Dn;
    std::vector<std::pair<std::string, std::string>> Values;
    std::string Get(const std::string& aAttr) const;
    std::vector<std::string> All(const std::string& aAttr) const;
  };
  bool Search(const std::string& aBase, int aScope, const std::string& aFilter,
              const std::vector<std::string>& aAttrs, std::vector<TEntry>& aOut);
  void* FLd = nullptr;
  TLdapSettings FSettings;
  std::string FError;
};

}  // namespace korvi
