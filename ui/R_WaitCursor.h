#pragma once
// The program's wait cursor for the lifetime of a scope: Qt's override cursor, so that scopes nest
// and every window shows it, the cursor before coming back at the scope's end.

#include <QApplication>

namespace korvi {

class TWaitCursor {
public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace korvi
