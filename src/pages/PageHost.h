// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the pages (compilation, grab and burn page) know of the main frame: the four page-switch
// messages they post to it, and the few services it offers them. Pages never call each other
// and never switch pages by a direct call; they post one of the messages.

#include <QCoreApplication>
#include <QEvent>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceEntry.h"
#include "dvdv/VideoZoneOptions.h"

namespace compilation {
class Compilation;
}
class QWidget;

namespace pages {

// Page-switch messages of the frame, posted as events of these types with no data.
inline constexpr int WM_SHOW_GRAB_PAGE = 0x401;
inline constexpr int WM_CLOSE_GRAB_PAGE = 0x402;
inline constexpr int WM_SHOW_BURN_PAGE = 0x403;
inline constexpr int WM_CLOSE_BURN_PAGE = 0x404;

inline QEvent::Type PageMessageType(int message) { return static_cast<QEvent::Type>(message); }

// Posts a page-switch message to the frame; the frame handles it from its event loop.
inline void PostPageMessage(QObject* frame, int message) {
  if (frame) QCoreApplication::postEvent(frame, new QEvent(PageMessageType(message)));
}

class PageHost {
 public:
  virtual ~PageHost() = default;
  // The frame window: the parent of every page and the receiver of the page-switch messages.
  virtual QWidget* FrameWindow() = 0;
  // The rectangle every page's LayoutControls fills, in the coordinates of the page's parent:
  // the client area below the dialog bar and above the status bar, or, when the frame is
  // smaller than the pages' templates, the scrolled area that stands in for it.
  virtual QRect GetPageArea() const = 0;
  // The width of the frame's client area (the etched line under the dialog bar spans it).
  virtual int FrameClientWidth() const = 0;
  virtual compilation::Compilation& GetCompilation() = 0;
  // Full path of this run's working directory (empty when none could be made).
  virtual std::string WorkingDirectoryPath() const = 0;
  // A copy of the drive selected in the dialog bar. Any thread may ask (the burn thread does).
  virtual devices::DeviceEntry GetSelectedDrive() const = 0;
  // Whether a burn reads the written disc back and compares it with the compilation (the
  // DVD-Audio menu's "Verify after burning").
  virtual bool VerifyAfterBurning() const { return false; }
  // The DVD-Video zone a burn adds (the DVD-Audio menu's "Also playable on DVD-Video players"),
  // and the megabytes the gauge counts for it.
  virtual dvdv::ZoneOptions VideoZone() const { return {}; }
  virtual std::uint32_t VideoZone_megabytes() const { return 0; }
  // The user's own audio files (files or folders) into group `group` (from 0), or into a new
  // group when it is empty: checked, refused with a message box, or added and shown. The frame
  // changes the compilation; the page only asks.
  virtual void AddAudioFiles(const std::vector<std::string>& /*paths*/,
                             std::optional<std::uint32_t> /*group*/) {}
  // The same after the user chose the files in a file dialog.
  virtual void ChooseAudioFiles(std::optional<std::uint32_t> /*group*/) {}
  // Shows a line in the frame's status bar until the next command (what a burn wrote).
  virtual void ShowStatusText(const std::string& /*text*/) {}
};

}  // namespace pages
