#pragma once
// Registers the classes of the non-visual kinds with the object factory (objects/R_ObjFactory.h),
// so that rows, streams and XML elements of those kinds create their objects. Idempotent; every
// program that reads graphic files calls it once before it reads.

namespace korvi {

void RegisterNVObjectClasses();

}  // namespace korvi
