#pragma once

namespace tabulix::test {

// The environment variable that names the file the stand-in program writes its record to.
constexpr char kStandInRecord[] = "TABULIX_STAND_IN_RECORD";

} // namespace tabulix::test
