// merivox-screenshots OUTPUT_DIR: takes pictures of the real program window (run it under an X
// server, for instance Xvfb through scripts/screenshots). Every shot is a small function below
// that brings the frame into a state and names the picture.

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <vector>

#include "app/CMainFrame.h"
#include "platform/QtMessageBox.h"
#include "tests/app/FrameFixture.h"

namespace {

struct Shot {
  const char* name;
  std::function<void(app::CMainFrame&)> prepare;
};

void Settle(int ms = 300) {
  frame_fixture::WaitFor([] { return false; }, ms);
}

bool Save(app::CMainFrame& frame, const QString& dir, const char* name) {
  Settle();
  QScreen* screen = frame.screen();
  const QPixmap picture = screen->grabWindow(frame.winId());
  const QString path = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
  const bool ok = picture.save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

void ThreeGroups(app::CMainFrame& frame) {
  const std::string dir = frame.WorkingDirectoryPath();
  // Sizes as the grab page records them for CDs of 12, 9 and 15 tracks (the WAV files here are
  // short; the records carry what full tracks would hold).
  const std::vector<int> tracks = {12, 9, 15};
  for (int g = 0; g < 3; ++g) {
    std::vector<std::uint32_t> data(tracks[g], 4096);
    std::vector<std::uint32_t> sizes(tracks[g], 52'000'000u + 1'000'000u * g);
    frame_fixture::AppendWavGroup(frame.GetCompilation(), dir, g + 1, data, sizes);
  }
  QCoreApplication::postEvent(&frame, new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: merivox-screenshots OUTPUT_DIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  platform::InstallQtMessageBoxHandler();
  QTemporaryDir scratch;
  kit::StartOptions options;
  options.sysfsRoot.clear();
  options.dvdImages.push_back(scratch.filePath(QStringLiteral("disc.iso")).toStdString());

  const std::vector<Shot> shots = {
      {"compilation-empty", [](app::CMainFrame&) {}},
      {"compilation-three-groups", ThreeGroups},
  };
  int failures = 0;
  for (const Shot& shot : shots) {
    app::CMainFrame frame(options);
    if (!frame.LoadFrame()) return 1;
    frame.resize(800, 600);
    frame.show();
    Settle();
    shot.prepare(frame);
    if (!Save(frame, out, shot.name)) ++failures;
    frame.close();
  }
  return failures == 0 ? 0 : 1;
}
