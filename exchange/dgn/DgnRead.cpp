#include "exchange/dgn/DgnRead.h"

#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnSetters.h"
#include "rtl/Format.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

[[noreturn]] void RaiseReader(const std::string& Text) {
  throw EMsg("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", TVarRecs{std::string("tDgnReader"), Text});
}

}  // namespace

tDgnReader::tDgnReader(const std::string& FileName, tDgnOpenMode aMode)
    : tDGNFile(FileName), fSettings(std::make_unique<tDgnSettings>()) {
  if (!OpenFile(DgnModes(aMode))) RaiseReader("chyba otevření DGN souboru");
  FDgnLocations.LastByte = FileSize();
  fSettings->SetThreedimensional(Test3D());
  if (fSettings->Threedimensional()) RaiseReader("DGN soubor je 3D, tento formát není pro import podporován");
  SeekTopElement();
  // Every coordinate depends on the units of the control block: without one, or with units
  // that give no scale, nothing of the file could be placed.
  if (!fHdrValid || fHdr.Kind != 9 || fHdr.Deleted) RaiseReader("DGN soubor nezačíná řídicím blokem");
  tDgnData data;
  int count = 0;
  if (!ReadData(data, count, false)) RaiseReader("DGN soubor nezačíná řídicím blokem");
  tDgnSettings probe;
  tTcb tcb;
  try {
    tcb.Create(fHdr, &probe, data);
  } catch (const EDgnError&) {
    RaiseReader("DGN soubor má nulový poměr jednotek");
  }
  if (probe.Units().UorPerSub == 0 || probe.Units().SubPerMaster == 0 || probe.UnitsMultipilier() == 0)
    RaiseReader("DGN soubor má nulový poměr jednotek");
}

tDgnReader::~tDgnReader() = default;

bool tDgnReader::Test3D() {
  std::uint8_t b = 0;
  return ReadAt(0, &b, 1) == 1 && b == 200;
}

void tDgnReader::SeekTopElement() {
  FEof = false;
  FDgnLocations.Current = 0;
  FDgnLocations.Prev = 0;
  if (!ReadHeader()) {
    FEof = true;
    return;
  }
  FDgnLocations.Next = FDgnLocations.Current + 2 * static_cast<std::int64_t>(fHdr.Words) + 4;
}

bool tDgnReader::ReadHeader() {
  std::uint8_t b[DgnElementHdrSize] = {};
  const std::size_t n = ReadAt(FDgnLocations.Current, b, DgnElementHdrSize);
  // The end-of-design word, or a file cut short: no element begins here.
  fHdrValid = n == DgnElementHdrSize;
  fHdr = DecodeElementHdr(b);
  fHdr.FileOffset = static_cast<std::int32_t>(FDgnLocations.Current);
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFF) fHdrValid = false;
  return fHdrValid;
}

bool tDgnReader::NextLocation() {
  FDgnLocations.Next = FDgnLocations.Current + 2 * static_cast<std::int64_t>(fHdr.Words) + 4;
  return FDgnLocations.Next >= FDgnLocations.LastByte;
}

void tDgnReader::NextElement() {
  do {
    if (FEof || NextLocation()) {
      FEof = true;
      return;
    }
    FDgnLocations.Prev = FDgnLocations.Current;
    FDgnLocations.Current = FDgnLocations.Next;
    if (!ReadHeader()) {
      FEof = true;
      return;
    }
    FDgnLocations.Next = FDgnLocations.Current + 2 * static_cast<std::int64_t>(fHdr.Words) + 4;
  } while ((FMode & DgnModes(rmReadCellExpanding)) && fHdr.Kind == 2 && !FEof);
}

bool tDgnReader::ReadData(tDgnData& Data, int& ComponentCount, bool MakeComplex) {
  ComponentCount = 0;
  const std::int64_t next = FDgnLocations.Current + 2 * static_cast<std::int64_t>(fHdr.Words) + 4;
  // An element that runs past the file's end is not built from bytes that are not there.
  if (!fHdrValid || next > FDgnLocations.LastByte) return false;
  const std::int64_t size = next - FDgnLocations.Current - DgnElementHdrSize;
  if (size < 0) return false;
  Data.resize(static_cast<std::size_t>(size));
  if (ReadAt(FDgnLocations.Current + DgnElementHdrSize, Data.data(), Data.size()) != Data.size()) return false;
  if (MakeComplex && (fHdr.Kind == 12 || fHdr.Kind == 14) && Data.size() >= 12) {
    const std::uint16_t total = static_cast<std::uint16_t>(Data[8] | (Data[9] << 8));
    if (2 * static_cast<std::int64_t>(total) + 8 > size) ComponentCount = Data[10] | (Data[11] << 8);
  }
  return true;
}

std::unique_ptr<tDgnElement> tDgnReader::ReadElement(bool MakeComplex) {
  fNestingStop = false;
  return ReadElementAt(MakeComplex, 0);
}

std::unique_ptr<tDgnElement> tDgnReader::ReadElementAt(bool MakeComplex, int Depth) {
  std::unique_ptr<tDgnElement> element;
  int components = 0;
  const tElementHdr hdr = fHdr;
  const std::int64_t start = FDgnLocations.Current;
  if (FEof || !fHdrValid) {
    FEof = true;
    return nullptr;
  }
  const tDgnElementClass cls = DgnElementClassOf(hdr.Kind, hdr.Level, fSettings->Threedimensional());
  if (!hdr.Deleted && cls) {
    tDgnData data;
    if (ReadData(data, components, MakeComplex) && !data.empty()) {
      try {
        element = cls();
        element->Create(hdr, fSettings.get(), data);
      } catch (const std::exception&) {
        element.reset();
        components = 0;
      }
    }
  }
  NextElement();
  if (!element) return nullptr;

  if (hdr.Kind == 12 || hdr.Kind == 14) {
    auto* chain = dynamic_cast<tDgnComplexChains2d*>(element.get());
    for (int i = 0; i < components && !FEof && fHdrValid; ++i) {
      tDgnData data;
      int ignored = 0;
      if (ReadData(data, ignored, false) && chain) chain->AddElmLine(fHdr, data);
      NextElement();
    }
  } else if (auto* cell = dynamic_cast<tDgnComplexElement*>(element.get())) {
    const std::int64_t end = start + 2 * static_cast<std::int64_t>(hdr.Words) + 4 + cell->Size() - 4;
    while (!FEof && FDgnLocations.Current < end && !fNestingStop) {
      // Nesting deeper than the limit ends the collection of every cell around: the rest
      // arrive on their own.
      if (Depth + 1 >= DgnMaxCellNesting) {
        fNestingStop = true;
        break;
      }
      std::unique_ptr<tDgnElement> c = ReadElementAt(MakeComplex, Depth + 1);
      if (!c) break;
      if (auto* d = dynamic_cast<tDgnDisplayElement*>(c.get())) {
        c.release();
        cell->AddComponent(std::unique_ptr<tDgnDisplayElement>(d));
      }
    }
  }
  return element;
}

float tDgnReader::Progress() const {
  if (FDgnLocations.LastByte <= 0) return 100;
  if (FEof) return 100;
  return static_cast<float>(FDgnLocations.Current * 100.0 / FDgnLocations.LastByte);
}

TReadResult tDgnReader::Execute(const std::string& FileName, tDgnOpenMode Mode, bool MakeComplex, std::string& Error,
                                const tDgnCallBack& CallBack) {
  Error.clear();
  try {
    tDgnReader reader(FileName, Mode);
    bool abort = false;
    while (!reader.Eof() && !abort) {
      std::unique_ptr<tDgnElement> e = reader.ReadElement(MakeComplex);
      if (e && e->GetElementType() == 2)
        if (auto* cell = dynamic_cast<tDgnCellHdr2d*>(e.get())) cell->ComputeLevel();
      if (CallBack) CallBack(e.get(), reader.Progress(), abort, reader.Properties());
      e.reset();
      ProcessMessagesThrottled(100);
    }
    return abort ? lrAbort : lrOK;
  } catch (const Exception& ex) {
    Error = ex.Message();
    return lrError;
  }
}

}  // namespace korvi
