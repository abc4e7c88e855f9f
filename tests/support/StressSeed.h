// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The seed of a stress test's random timing: MERIVOX_STRESS_SEED when set, so that a failed
// run can be replayed, else a fresh one. The caller prints it with the test's trace.

#include <cstdlib>
#include <random>

namespace testing_support {

inline unsigned StressSeed() {
  const char* text = std::getenv("MERIVOX_STRESS_SEED");
  return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10))
                         : std::random_device{}();
}

}  // namespace testing_support
