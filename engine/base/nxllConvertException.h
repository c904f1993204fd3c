#pragma once
// Turns any failure into an engine error code and message where a result crosses a boundary,
// remembers both as the calling thread's last converted exception and may log the event.

#include <cstdint>
#include <exception>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxllException.h"

namespace korvi {

// aVersion 0 means the client version the calling thread serves. aSource adds its exception
// data to the message; aLog, when given, gets the event at a priority derived from the code.
TnxErrorCode nxConvertException(const std::exception& E, TnxBaseLog* aLog = nullptr,
                                InxExceptionData* aSource = nullptr, std::uint32_t aVersion = 0);
// The same for the exception being handled (also for objects that are no std::exception).
TnxErrorCode nxConvertCurrentException(TnxBaseLog* aLog = nullptr, InxExceptionData* aSource = nullptr,
                                       std::uint32_t aVersion = 0);
// The log priority of an error code.
TnxLogPriority nxConvertedErrorPriority(TnxErrorCode aCode);

}  // namespace korvi
