#include "appserver/admin/R_Ldap.h"

#define LDAP_DEPRECATED 0
#include <ldap.h>

#include <algorithm>
#include <set>

namespace korvi {

namespace {

LDAP* LdapOf(void* p) { return static_cast<LDAP*>(p); }

bool LdapLoopback(const std::string& aUri) {
  return aUri.rfind("ldap://127.0.0.1", 0) == 0 || aUri.rfind("ldap://localhost", 0) == 0 ||
         aUri.rfind("ldap://[::1]", 0) == 0;
}

}  // namespace

std::string LdapEscapeFilterValue(const std::string& aValue) {
  std::string r;
  for (char c : aValue) {
    switch (c) {
      case '*': r += "\\2a"; break;
      case '(': r += "\\28"; break;
      case ')': r += "\\29"; break;
      case '\\': r += "\\5c"; break;
      case '\0': r += "\\00"; break;
      default: r += c;
    }
  }
  return r;
}

std::string TLdapDirectory::TEntry::Get(const std::string& aAttr) const {
  for (const auto& [k, v] : Values)
    if (strcasecmp(k.c_str(), aAttr.c_str()) == 0) return v;
  return std::string();
}

std::vector<std::string> TLdapDirectory::TEntry::All(const std::string& aAttr) const {
  std::vector<std::string> r;
  for (const auto& [k, v] : Values)
    if (strcasecmp(k.c_str(), aAttr.c_str()) == 0) r.push_back(v);
  return r;
}

TLdapDirectory::TLdapDirectory() = default;
TLdapDirectory::~TLdapDirectory() { Close(); }

void TLdapDirectory::Close() {
  if (FLd) ldap_unbind_ext_s(LdapOf(FLd), nullptr, nullptr);
  FLd = nullptr;
}

bool TLdapDirectory::Open(const TLdapSettings& aSettings) {
  Close();
  FSettings = aSettings;
  FError.clear();
  const std::string& uri = aSettings.Uri;
  bool secure = uri.rfind("ldaps://", 0) == 0 || uri.rfind("ldapi://", 0) == 0;
  bool plainAllowed = aSettings.AllowPlainLoopback && LdapLoopback(uri);
  if (!secure && !aSettings.StartTls && !plainAllowed) {
    FError = "Adresář je dostupný jen přes nechráněné spojení.";
    return false;
  }
  LDAP* ld = nullptr;
  if (ldap_initialize(&ld, uri.c_str()) != LDAP_SUCCESS || !ld) {
    FError = "Neplatná adresa adresáře: " + uri;
    return false;
  }
  FLd = ld;
  int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  timeval tv{aSettings.TimeoutSeconds, 0};
  ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
  ldap_set_option(ld, LDAP_OPT_TIMEOUT, &tv);
  if (!secure && aSettings.StartTls && !plainAllowed) {
    int rc = ldap_start_tls_s(ld, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) {
      FError = std::string("Šifrované spojení s adresářem nelze navázat: ") + ldap_err2string(rc);
      Close();
      return false;
    }
  }
  berval cred{static_cast<ber_len_t>(aSettings.Password.size()), const_cast<char*>(aSettings.Password.data())};
  int rc = ldap_sasl_bind_s(ld, aSettings.BindDn.empty() ? nullptr : aSettings.BindDn.c_str(), LDAP_SASL_SIMPLE,
                            &cred, nullptr, nullptr, nullptr);
  FSettings.Password.assign(FSettings.Password.size(), '\0');
  if (rc != LDAP_SUCCESS) {
    FError = std::string("Přihlášení k adresáři se nezdařilo: ") + ldap_err2string(rc);
    Close();
    return false;
  }
  return true;
}

bool TLdapDirectory::Search(const std::string& aBase, int aScope, const std::string& aFilter,
                            const std::vector<std::string>& aAttrs, std::vector<TEntry>& aOut) {
  aOut.clear();
  if (!FLd) return false;
  std::vector<char*> attrs;
  for (const std::string& a : aAttrs) attrs.push_back(const_cast<char*>(a.c_str()));
  attrs.push_back(nullptr);
  LDAPMessage* res = nullptr;
  timeval tv{FSettings.TimeoutSeconds, 0};
  int rc = ldap_search_ext_s(LdapOf(FLd), aBase.c_str(), aScope, aFilter.c_str(), attrs.data(), 0, nullptr, nullptr,
                             &tv, 10000, &res);
  if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED && rc != LDAP_NO_SUCH_OBJECT) {
    FError = std::string("Hledání v adresáři se nezdařilo: ") + ldap_err2string(rc);
    if (res) ldap_msgfree(res);
    return false;
  }
  for (LDAPMessage* e = ldap_first_entry(LdapOf(FLd), res); e; e = ldap_next_entry(LdapOf(FLd), e)) {
    TEntry entry;
    if (char* dn = ldap_get_dn(LdapOf(FLd), e)) {
      entry.Dn = dn;
      ldap_memfree(dn);
    }
    BerElement* ber = nullptr;
    for (char* a = ldap_first_attribute(LdapOf(FLd), e, &ber); a; a = ldap_next_attribute(LdapOf(FLd), e, ber)) {
      if (berval** vals = ldap_get_values_len(LdapOf(FLd), e, a)) {
        for (int i = 0; vals[i]; ++i) entry.Values.emplace_back(a, std::string(vals[i]->bv_val, vals[i]->bv_len));
        ldap_value_free_len(vals);
      }
      ldap_memfree(a);
    }
    if (ber) ber_free(ber, 0);
    aOut.push_back(std::move(entry));
  }
  if (res) ldap_msgfree(res);
  return true;
}

std::vector<std::string> TLdapDirectory::GetUsersName() {
  std::vector<TEntry> found;
  std::vector<std::string> names;
  if (!Search(FSettings.BaseDn, LDAP_SCOPE_SUBTREE, "(&(objectClass=inetOrgPerson)(uid=*))", {"uid"}, found))
    return names;
  for (const TEntry& e : found) names.push_back(e.Get("uid"));
  std::sort(names.begin(), names.end());
  return names;
}

bool TLdapDirectory::GetUser(const std::string& aLogName, TLdapUser& aUser) {
  std::vector<TEntry> found;
  std::string filter = "(&(objectClass=inetOrgPerson)(uid=" + LdapEscapeFilterValue(aLogName) + "))";
  if (!Search(FSettings.BaseDn, LDAP_SCOPE_SUBTREE, filter,
              {"uid", "cn", "givenName", "sn", "description", "departmentNumber", "mail"}, found) ||
      found.size() != 1)
    return false;
  const TEntry& e = found[0];
  aUser.LogName = e.Get("uid");
  aUser.Dn = e.Dn;
  aUser.FullName = e.Get("cn");
  aUser.FirstName = e.Get("givenName");
  aUser.LastName = e.Get("sn");
  aUser.Description = e.Get("description");
  aUser.Department = e.Get("departmentNumber");
  aUser.EmailAddress = e.Get("mail");
  return true;
}

std::vector<std::string> TLdapDirectory::GetGroupsName() {
  std::vector<TEntry> found;
  std::vector<std::string> names;
  if (!Search(FSettings.BaseDn, LDAP_SCOPE_SUBTREE, "(objectClass=groupOfNames)", {"cn"}, found)) return names;
  for (const TEntry& e : found) names.push_back(e.Get("cn"));
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TLdapDirectory::GetMembers(const std::string& aGroupName, bool aRecurse) {
  std::set<std::string> users;
  std::set<std::string> seenGroups;
  std::vector<std::string> pending;
  std::vector<TEntry> found;
  std::string filter = "(&(objectClass=groupOfNames)(cn=" + LdapEscapeFilterValue(aGroupName) + "))";
  if (!Search(FSettings.BaseDn, LDAP_SCOPE_SUBTREE, filter, {"member"}, found) || found.empty()) return {};
  for (const TEntry& g : found) {
    seenGroups.insert(g.Dn);
    for (const std::string& m : g.All("member")) pending.push_back(m);
  }
  // Every member is read by its DN: a person gives its account name, a group (followed only when
  // recursing, and once) its members; a cycle of groups ends at a group already seen.
  while (!pending.empty()) {
    std::string dn = pending.back();
    pending.pop_back();
    std::vector<TEntry> member;
    if (!Search(dn, LDAP_SCOPE_BASE, "(objectClass=*)", {"objectClass", "uid", "member"}, member) || member.empty())
      continue;
    const TEntry& m = member[0];
    bool isGroup = false;
    for (const std::string& oc : m.All("objectClass")) isGroup |= strcasecmp(oc.c_str(), "groupOfNames") == 0;
    if (isGroup) {
      if (aRecurse && seenGroups.insert(m.Dn).second)
        for (const std::string& sub : m.All("member")) pending.push_back(sub);
    } else if (!m.Get("uid").empty()) {
      users.insert(m.Get("uid"));
    }
  }
  return std::vector<std::string>(users.begin(), users.end());
}

bool TLdapDirectory::IsMember(const std::string& aLogName, const std::string& aGroupName, bool aRecurse) {
  std::vector<std::string> m = GetMembers(aGroupName, aRecurse);
  return std::find(m.begin(), m.end(), aLogName) != m.end();
}

}  // namespace korvi
