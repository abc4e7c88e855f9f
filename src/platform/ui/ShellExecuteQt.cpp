// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/ShellExecuteQt.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <mutex>

namespace platform {
namespace {

bool OpenWithDesktop(ShellExecuteInfo& info) {
  if (info.verb != "open") {
    info.instance = kShellNoAssociation;
    return false;
  }
  // fromUserInput turns "www.host" into an http URL and an absolute path into a file URL, as
  // the shell's "open" accepted both.
  const QUrl url = QUrl::fromUserInput(QString::fromStdString(info.file));
  if (!url.isValid() || url.isEmpty() || !QDesktopServices::openUrl(url)) {
    info.instance = kShellFileNotFound;
    return false;
  }
  info.instance = kShellOpened;
  return true;
}

std::mutex handlerMutex;
ShellHandler& Handler() {
  static ShellHandler handler;
  return handler;
}

}  // namespace

bool ShellExecuteEx(ShellExecuteInfo* info) {
  if (info == nullptr || info->size != sizeof(ShellExecuteInfo)) return false;
  ShellHandler handler;
  {
    std::lock_guard lock(handlerMutex);
    handler = Handler();
  }
  return handler ? handler(*info) : OpenWithDesktop(*info);
}

ShellHandler SetShellHandler(ShellHandler handler) {
  std::lock_guard lock(handlerMutex);
  return std::exchange(Handler(), std::move(handler));
}

}  // namespace platform
