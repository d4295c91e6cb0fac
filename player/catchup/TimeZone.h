#pragma once
// The clock fields of an instant in some time zone: archive addresses name the start in the
// provider's local time, which is the viewer's own zone for a playlist and the server's for an
// Xtream account. Tests pass a fixed zone so that they never depend on the machine's.
#include <cstdint>

namespace norla {

struct CivilTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class TimeZone {
  public:
    virtual ~TimeZone() = default;
    // `utc` in seconds since the epoch as this zone's wall clock.
    virtual CivilTime Local(int64_t utc) const = 0;
};

// The machine's zone (TZ, else /etc/localtime).
class SystemTimeZone final : public TimeZone {
  public:
    CivilTime Local(int64_t utc) const override;
};

// A zone a fixed number of seconds east of UTC.
class FixedTimeZone final : public TimeZone {
  public:
    explicit FixedTimeZone(int64_t offsetSeconds) : offset_(offsetSeconds) {}
    CivilTime Local(int64_t utc) const override;

  private:
    int64_t offset_;
};

// UTC seconds as a civil time in UTC, for any instant (no range limit of time_t conversions).
CivilTime UtcCivil(int64_t utc);

}  // namespace norla
