#pragma once
// The title a running progress shows. While a progress runs, the application's title (the start of
// every message caption) and the main window's title carry it ("35 % Import"); once the last
// progress that changed them has ended, both get back what they were before the first one began.
// Progress displays of either kind (the shared one of ui/R_Progress.h and the self-contained one
// of ui/T_Progress.h) nest inside each other and need not end in the order they began: the titles
// show the newest running one, and no display takes another one's progress title for the title to
// give back. It belongs to the user-interface thread.

#include <string>

namespace korvi {

// Shows Title for Owner (a running progress display), remembering the titles of before when no
// other progress shows one.
void ProgressTitleShow(const void* Owner, const std::string& Title);
// Owner's progress has ended: the titles show the newest progress still running, or what they were
// before the first. Nothing changes for an owner that showed no title.
void ProgressTitleEnd(const void* Owner);

}  // namespace korvi
