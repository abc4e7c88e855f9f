// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DiscWait.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "burn/BurnThread.h"
#include "cli/Interruption.h"

namespace cli {

namespace {

// The wait's line as the burn's log shows it: the time, then the text.
void SayWaiting() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char time[16];
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  std::fprintf(stderr, "%s  %s\n", time, burn::kLogWaitMedia);
}

}  // namespace

kit::Status WaitUntilReady(kit::Device* device, const std::string& drive) {
  const Interruption interruption;
  const auto limit = std::chrono::steady_clock::now() + kReadyLimit;
  for (;;) {
    const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_TestUnitReady, device);
    // NOT READY, "in the process of becoming ready" (or UNIT ATTENTION, a disc just changed).
    const bool becomingReady =
        (s.cdb.senseKey == 0x2 && s.cdb.asc == 0x04) || s.cdb.senseKey == 0x6;
    if (s || !becomingReady) return kit::Status::Ok();
    if (std::chrono::steady_clock::now() >= limit)
      return kit::Status::Fail(
          kit::kErrorNotReady,
          "The drive " + drive + " is not ready: check that a disc is in it, then try again.");
    SayWaiting();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until && !Interruption::Requested())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Interruption::Requested()) return kit::Status::Fail(kit::kErrorCancelled, "cancelled");
  }
}

}  // namespace cli
