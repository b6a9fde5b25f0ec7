#pragma once

// What this process holds in memory, read from /proc/self/status, in KiB; -1 when unknown.
namespace ProcessMemory {

// A field of the status file, such as "VmRSS:" (now) or "VmHWM:" (the peak so far).
long statusKilobytes(const char* key);
// The peak resident memory so far.
long peakKilobytes();

} // namespace ProcessMemory
