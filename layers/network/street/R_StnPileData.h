#pragma once
// The application data that the street network's drawing store keeps with its elements. A lap's
// line and its direction arrows carry the lap's communication class (one byte) and type (a 32-bit
// integer); a lap's label carries the lap's length in thousandths of a metre (unsigned 32-bit),
// then the byte count and the bytes of the communication number in Windows-1250; a crossing's
// label carries the shoulders text, the whole stream in Windows-1250. Integers are little-endian.
//
// The readers never read past the bytes they are given: a stream too short for what it announces
// is refused with a report line naming what was missing, and the drawing skips the element.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvi {

struct TLapLineData {
  std::uint8_t CommunicationClass = 0;
  std::int32_t CommunicationType = 0;
};

struct TLapLabelData {
  // Thousandths of a metre.
  std::uint32_t Length = 0;
  // UTF-8 here, Windows-1250 in the stream.
  std::string CommunicationNumber;
};

// False, with the reason in Report, when the bytes do not hold the whole record; bytes after it
// are ignored.
bool ReadLapLineData(const std::uint8_t* Data, std::size_t Size, TLapLineData& Out, std::string& Report);
bool ReadLapLabelData(const std::uint8_t* Data, std::size_t Size, TLapLabelData& Out, std::string& Report);
// The shoulders text: every byte of the stream, trailing zero bytes left out.
std::string ReadCrossingLabelData(const std::uint8_t* Data, std::size_t Size);

std::vector<std::uint8_t> LapLineDataBytes(const TLapLineData& Value);
std::vector<std::uint8_t> LapLabelDataBytes(const TLapLabelData& Value);
std::vector<std::uint8_t> CrossingLabelDataBytes(const std::string& Shoulders);

}  // namespace korvi
