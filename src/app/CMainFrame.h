// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's only top-level window. From top to bottom: the menu, a tool bar band holding
// the dialog bar (six icon buttons and the drive selector), the page area and a one-pane status
// bar. The page area shows one page at a time: the compilation page, the grab page or the burn
// page. The frame owns the compilation, the working directory and the device list; it switches
// pages on the four page-switch messages, carries out the commands, greys those that could
// change the compilation while a page is shown, and orders start-up and close.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "compilation/Compilation.h"
#include "compilation/WorkingDirectory.h"
#include "controls/CIconButton.h"
#include "devices/DeviceEntry.h"
#include "devices/DeviceList.h"
#include "kit/StarBurn.h"
#include "pages/CPage.h"
#include "pages/PageHost.h"

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QStatusBar;
class QToolBar;
namespace Ui {
class Dialog128;
}

namespace pages {
class CompilationPage;
}

namespace app {

class CMainFrame : public QMainWindow, public pages::PageHost {
  Q_OBJECT

 public:
  // kitOptions: what the kit starts with (the image drives of --cd-image and --dvd-image).
  explicit CMainFrame(kit::StartOptions kitOptions);
  ~CMainFrame() override;

  // Creates the window's contents (OnCreate); false when the frame could not be created.
  bool LoadFrame();

  // --- PageHost ----------------------------------------------------------------------------
  QWidget* FrameWindow() override { return this; }
  QRect GetPageArea() const override;
  int FrameClientWidth() const override { return width(); }
  compilation::Compilation& GetCompilation() override { return m_compilation; }
  std::string WorkingDirectoryPath() const override { return m_workingDirectory.dirPath(); }

  // A copy of the selected drive's entry. Any thread may ask (the burn thread does).
  devices::DeviceEntry GetSelectedDrive() const override;
  void ShowStatusText(const std::string& text) override;
  void AddAudioFiles(const std::vector<std::string>& paths,
                     std::optional<std::uint32_t> group) override;
  void ChooseAudioFiles(std::optional<std::uint32_t> group) override;
  // The status bar's own text: "Ready", or what the last burn wrote.
  QString StatusText() const;
  bool VerifyAfterBurning() const override;
  dvdv::ZoneOptions VideoZone() const override;
  std::uint32_t VideoZone_megabytes() const override;
  const devices::DeviceList& deviceList() const { return m_devices; }

  // --- state, for the pages and for tests ---------------------------------------------------
  pages::CompilationPage* compilationPage() const { return m_compilationPage; }
  pages::CPage* grabPage() const { return m_grabPage; }
  pages::CPage* burnPage() const { return m_burnPage; }
  QAction* action(int id) const;
  QWidget* dialogBar() const { return m_dialogBar; }
  QToolBar* reBar() const { return m_reBar; }
  QComboBox* driveSelector() const { return m_driveSelector; }
  controls::CIconButton* iconButton(int id) const;
  bool IsSystemCloseEnabled() const { return m_systemCloseEnabled; }
  // Whether command id may be carried out now (the rule of OnUpdateCommands).
  bool IsCommandEnabled(int id) const;

  // The commands, as the menu, the dialog bar and the accelerators carry them out.
  void OnCommand(int id);

  // The About box, run modally (the dialog-bar button and the menu item).
  void OnAbout();

  // No context menu on the tool bar area: the dialog bar always stays.
  QMenu* createPopupMenu() override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;    // OnClose
  void resizeEvent(QResizeEvent* event) override;  // OnSize
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int OnCreate();
  void CreateMenuAndCommands();
  bool CreateDialogBar();
  void DiscoverDrivesIntoSelector(bool* failed);
  void OnSize(bool minimized);
  void OnUpdateCommands();
  void EnableSystemClose(bool enabled);
  void PostClose();

  void OnShowGrabPage();
  void OnCloseGrabPage();
  void OnShowBurnPage();
  void OnCloseBurnPage();
  void ShowWorkerPage(QPointer<pages::CPage>& page, const QPointer<pages::CPage>& other,
                      pages::CPage* (CMainFrame::*create)());
  void CloseWorkerPage(QPointer<pages::CPage>& page);
  void OnSelchangeDrive(int index);
  void OnNewCompilation();
  void OnGrab();
  void OnDeleteGroup();
  void OnBurn();
  void OnHelpContents();
  void RefreshCompilationPage();

  // The grab page's part of the frame, filled in with the grab page: its creation from dialog
  // 136, its refresh after a drive change, and whether a rip is running in it right now.
  pages::CPage* CreateGrabPage();
  void RefreshGrabPage();
  bool GrabPageBusy() const;
  // The burn page from dialog 149.
  pages::CPage* CreateBurnPage();

  kit::StartOptions m_kitOptions;
  QStatusBar* m_statusBar = nullptr;
  QLabel* m_statusText = nullptr;  // "Ready" under the menu prompts
  QToolBar* m_reBar = nullptr;
  QWidget* m_dialogBar = nullptr;
  std::unique_ptr<Ui::Dialog128> m_dialogBarUi;
  QComboBox* m_driveSelector = nullptr;
  QScrollArea* m_pageScroller = nullptr;  // scrolls the page area when the frame is smaller
  QWidget* m_pageArea = nullptr;          // the pages' parent, at least the largest template
  pages::CompilationPage* m_compilationPage = nullptr;
  QPointer<pages::CPage> m_grabPage;
  QPointer<pages::CPage> m_burnPage;
  devices::DeviceList m_devices;
  std::atomic<int> m_selectedDrive{-1};
  compilation::WorkingDirectory m_workingDirectory;
  compilation::Compilation m_compilation;
  std::array<controls::CIconButton, 6> m_iconButtons;
  std::map<int, QAction*> m_actions;
  bool m_systemCloseEnabled = true;
  bool m_kitStarted = false;
  bool m_wasMinimized = false;
};

}  // namespace app
