#pragma once
// The password of an operating-system account, checked where the program locks itself for a user
// who logs in through that account: the application server never saw such a password, so only
// the system can tell whether the one typed is the account's own. The program asks through the
// contract below; the default checker asks PAM, tests give a double.

#include <string>

#include "rtl/Interfaces.h"

namespace korvi {

class IOsPasswordChecker : public virtual IInterface {
public:
  // Empty when the password of the account can be checked; otherwise why not, in Czech, for the
  // user (the lock is then not offered).
  virtual std::string Unavailable(const std::string& OsUser) = 0;
  // True when Password is the account's own password. An empty password is never taken. Error
  // tells why a refusal came, in Czech.
  virtual bool Check(const std::string& OsUser, const std::string& Password, std::string& Error) = 0;
};

// The checker over PAM with the given service (the system's console log-in by default, whose
// authentication stack every Debian system has).
Ref<IOsPasswordChecker> NewPamPasswordChecker(const std::string& Service = "login");

// The checker the program uses: PAM unless replaced; none given back restores PAM.
Ref<IOsPasswordChecker> OsPasswordChecker();
void SetOsPasswordChecker(Ref<IOsPasswordChecker> Checker);

}  // namespace korvi
