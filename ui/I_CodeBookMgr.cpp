#include "ui/I_CodeBookMgr.h"

namespace korvi {

namespace {
thread_local Ref<ICodeBookMgr> gCurrentCodeBookMgr;
}

Ref<ICodeBookMgr> CurrentCodeBookMgr() { return gCurrentCodeBookMgr; }
void SetCurrentCodeBookMgr(const Ref<ICodeBookMgr>& Value) { gCurrentCodeBookMgr = Value; }

}  // namespace korvi
