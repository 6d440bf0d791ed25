// What tests and benchmarks use to watch and steer the platform layer: the
// count of live regions, failures armed for the nth region call, and a
// fixed clock. The program itself never calls these. Unarmed, they cost the
// region calls one comparison with a zero counter and the clock one test of
// a null pointer.
#pragma once

#include "platform/platform.h"

namespace platform {

// How many regions made by the region calls are alive now, including those
// a window owns. Leaks and double deletes show here.
int LiveRegionCount();

// The nth call from now of the kind (CreateRectRgn and ExtCreateRegion
// create, CombineRgn combines) fails as when the system runs out of memory;
// nth 0 disarms.
enum class RegionCall { create, combine };
void FailRegionCall(RegionCall call, int nth);

// The next WriteFileAtomically stops after writing and flushing its temporary
// file, before the rename, as if the program had been killed there, and
// reports a failure; the temporary file stays behind.
void StopNextWriteBeforeRename();

// Makes Now() and Date() read `time` instead of the system clock while the
// object lives.
class FixedClock {
public:
    explicit FixedClock(const LocalTime& time);
    ~FixedClock();
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    void set(const LocalTime& time) { m_time = time; }
    const LocalTime& time() const { return m_time; }

private:
    LocalTime m_time;
    FixedClock* m_previous;
};

// Makes GetLocalTime read the instant `utc_ms` (milliseconds since 1970 in
// UTC) through the time zone in use, instead of the system clock, while
// the object lives: the zone's own arithmetic, daylight saving included,
// at a chosen instant.
class FixedInstant {
public:
    explicit FixedInstant(int64_t utc_ms);
    ~FixedInstant();
    FixedInstant(const FixedInstant&) = delete;
    FixedInstant& operator=(const FixedInstant&) = delete;
};

}  // namespace platform
