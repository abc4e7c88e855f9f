// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compilation page: the compilation as two trees (the disc with one "Disc %i" item per
// group, and the tracks of the selected group), the disc-size choice and the capacity gauge
// along the bottom, and the two step buttons that open the grab and the burn page. The page
// only displays the compilation; it never changes it: files added through its context menu or
// dropped onto it go to the frame (PageHost::AddAudioFiles). Groups and tracks carry the names
// their CD gives ("Disc 1 - ALBUM", "Track 01 - TITLE") and their file's format; a track with
// damage from its rip is marked. A track's context menu plays its file through the audio output
// and stops it again.

#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pages/CPage.h"
#include "pages/PageHost.h"

class QComboBox;
class QLabel;
class QPainter;
class QTreeWidget;
class QTreeWidgetItem;
class QHideEvent;
namespace Ui {
class Dialog130;
}

namespace pages {

class TrackPreview;

inline constexpr std::uint32_t kDvd5CapacityMB = 4483;
inline constexpr std::uint32_t kDvd9CapacityMB = 8152;
inline constexpr std::uint32_t kGaugeStepMB = 250;  // one step of the scale
inline constexpr std::uint32_t kDvd5Steps = 19;     // steps across the gauge
inline constexpr std::uint32_t kDvd9Steps = 34;
inline constexpr float kDvd5CapacitySteps = 17.932f;  // capacity / 250
inline constexpr float kDvd9CapacitySteps = 32.608f;

class CompilationPage : public CPage {
  Q_OBJECT

 public:
  // Builds the page from dialog 130 as a child of the frame (not yet shown).
  CompilationPage(PageHost& host, QWidget* parent);
  ~CompilationPage() override;

  // m_totalMB := the compilation's TotalMegabytes; the gauge is drawn again.
  void RecalculateTotal();
  // Rebuilds both trees from the compilation and selects the first group.
  void RefreshTrees();
  // Position (from 0) of the selected item among the group items; the last one's when none is
  // selected; 0 when there are none.
  std::uint32_t GetSelectedGroupIndex() const;
  // Fills the frame's page area, the controls stretched as the page grows.
  void LayoutControls() override;
  // Draws the scale, the capacity marker and the fill bar inside static 1008.
  virtual void DrawCapacityGauge(QPainter& dc);

  // The group (from 0) whose item is highlighted, or none (no group, or the disc's item).
  std::optional<std::uint32_t> HighlightedGroup() const;

  int discType() const { return m_discType; }
  std::uint32_t totalMB() const { return m_totalMB; }
  QTreeWidget* groupTree() const { return m_groupTree; }
  QTreeWidget* trackTree() const { return m_trackTree; }

  // The group's rip log, in a window ("Show rip log") or copied elsewhere ("Save rip log...",
  // which asks where): the working directory that holds it goes when the program closes.
  void ShowRipLog(std::uint32_t group);
  void SaveRipLog(std::uint32_t group);
  // Copies the log to `path` through the safe output; empty, or why it failed.
  std::string SaveRipLogAs(std::uint32_t group, const std::string& path) const;

  // Plays track `track` (from 0) of the group shown in the track tree, or stops it when it is
  // the one playing; a file that cannot be played is said in a message box.
  void PlayOrStopTrack(std::uint32_t track);
  TrackPreview& preview() const { return *m_preview; }

 protected:
  void paintEvent(QPaintEvent* event) override;  // OnPaint
  // A page that goes (for the grab or the burn page) stops the preview.
  void hideEvent(QHideEvent* event) override;
  // Drops of files and folders onto the group tree.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void OnSelchangeDiscSize(int index);
  void OnSelchangedGroupTree();
  // Leaves the current group as the only selected item.
  void SelectCurrentGroupOnly();
  // "Add audio files...", "Show rip log" and "Save rip log..." on a group.
  void OnGroupContextMenu(const QPoint& at);
  // "Play" or "Stop" on a track.
  void OnTrackContextMenu(const QPoint& at);
  // The track (from 0, in the shown group) whose item this is, or none.
  std::optional<std::uint32_t> TrackAt(QTreeWidgetItem* item) const;
  // The shown tracks' icons: the playing one, a damaged one, the note.
  void UpdateTrackIcons();
  void OnGrabCdAudio();
  // The group whose item this is, or none.
  std::optional<std::uint32_t> GroupAt(QTreeWidgetItem* item) const;
  void OnBurnDvdAudio();
  void InvalidateGauge();
  QTreeWidgetItem* GroupTopItem() const;

  PageHost& m_host;
  std::unique_ptr<Ui::Dialog130> m_ui;
  int m_discType = 0;
  std::uint32_t m_totalMB = 0;
  QTreeWidget* m_groupTree = nullptr;
  QTreeWidget* m_trackTree = nullptr;
  QLabel* m_gauge = nullptr;
  QComboBox* m_discSize = nullptr;
  QIcon m_groupImages[2];  // 24 x 24: silver CD, red DVD
  QIcon m_trackImages[2];  // 16 x 16: note, silver CD
  TrackPreview* m_preview = nullptr;
};

}  // namespace pages
