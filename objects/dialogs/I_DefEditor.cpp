#include "objects/dialogs/I_DefEditor.h"

namespace korvi {

namespace {
IDefEditor* GDefEditor = nullptr;
}

IDefEditor* OpenDefEditor() { return GDefEditor; }
void SetOpenDefEditor(IDefEditor* Editor) { GDefEditor = Editor; }

}  // namespace korvi
