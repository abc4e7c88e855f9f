// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/ImageTray.h"

#include <map>
#include <mutex>

namespace kit {
namespace {

// Keeps one process-wide map from image path to tray state, which both functions reach through
// ImageTrays() and touch only under its mutex.
struct Trays {
  std::mutex mutex;
  std::map<std::string, bool> open;
};

Trays& ImageTrays() {
  static Trays trays;
  return trays;
}

}  // namespace

bool ImageTrayOpen(const std::string& imagePath) {
  Trays& trays = ImageTrays();
  std::lock_guard lock(trays.mutex);
  // Looked up with find, so asking adds no entry; an unknown path counts as closed.
  const auto it = trays.open.find(imagePath);
  return it != trays.open.end() && it->second;
}

void SetImageTrayOpen(const std::string& imagePath, bool open) {
  Trays& trays = ImageTrays();
  std::lock_guard lock(trays.mutex);
  trays.open[imagePath] = open;
}

}  // namespace kit
