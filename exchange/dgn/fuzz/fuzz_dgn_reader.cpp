// The design-file reader over arbitrary bytes: the control block, linkages, colour table, level
// names, complex chains, nested cells and shared cells with their placements. The input is the
// file; every element the walk builds is looked at as its users would.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnSetters.h"

namespace {

void Look(korvi::tDgnElement* E, const korvi::tDgnSettings& S) {
  using namespace korvi;
  if (!E) return;
  (void)E->Name();
  if (auto* p = dynamic_cast<tDgnColorPalette*>(E)) (void)p->ConvertNonVisual();
  if (auto* l = dynamic_cast<tDgnLevelName*>(E)) (void)l->ConvertNonVisual();
  if (auto* d = dynamic_cast<tDgnDisplayElement*>(E)) {
    (void)d->ElmRect();
    (void)d->Attributes().FillColor();
  }
  if (auto* s = dynamic_cast<tDgnStringElement2d*>(E))
    for (int i = 0; i < s->PointCount(); ++i) (void)S.ConvertToMapCoord(s->GetPoint(i));
  if (auto* t = dynamic_cast<tDgnText2d*>(E)) (void)t->Text();
  if (auto* a = dynamic_cast<tDgnArc2d*>(E)) {
    double b = 0;
    double e = 0;
    a->MapAngles(b, e);
  }
  if (auto* i = dynamic_cast<tDgnCell2d*>(E)) {
    // A shared cell's placement, as the imports take it from the instance's matrix.
    (void)i->NameCell();
    (void)i->ValidInstance();
    tDgnTrans t;
    t.VlozeniMatice(i->TransMat(), i->Org());
    (void)t.Rotace();
  }
  if (auto* c = dynamic_cast<tDgnCellHdr2d*>(E)) {
    (void)c->CellName();
    for (int i = 0; i < c->ComponentCount(); ++i) Look(c->GetComponent(i), S);
    tDgnTrans t;
    t.VlozeniMatice(c->Transformation(), c->Origin());
    try {
      c->MakeTransformace(t);
    } catch (const korvi::EDgnError&) {
    }
  }
}

// The reader takes a file: each input goes into one of a private folder, removed when the run ends.
std::string InputFile() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvi_fuzz_dgn_XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) __builtin_trap();
  static std::string folder;
  folder = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return folder + "/input.dgn";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string path = InputFile();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (Size) std::fwrite(Data, 1, Size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  for (bool complex : {true, false}) {
    std::string error;
    korvi::tDgnReader::Execute(path, complex ? korvi::rmReadOnly : korvi::rmReadCellExpanding, complex, error,
                               [](korvi::tDgnElement* E, float, bool&, const korvi::tDgnSettings& S) { Look(E, S); });
  }
  return 0;
}
