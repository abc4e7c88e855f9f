// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <vector>

namespace platform {

namespace {

// Boxes that are open now, GUI thread only.
std::vector<QPointer<QMessageBox>>& OpenBoxes() {
  static std::vector<QPointer<QMessageBox>> boxes;
  return boxes;
}

// The standard icon of the box's kind; a box that names none gets the one its buttons imply (a
// question, or a notice), never a bare box.
QMessageBox::Icon ToQtIcon(Icon icon, Buttons buttons) {
  switch (icon) {
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::None:
      break;
  }
  return buttons == Buttons::YesNo ? QMessageBox::Question : QMessageBox::Information;
}

Answer Unanswered(const MessageBoxRequest& request) {
  return request.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

Answer ShowOnGuiThread(const MessageBoxRequest& request) {
  // The pointer must have been stored as a QWidget*: a cast from void* neither checks nor adjusts
  // it.
  auto* owner = static_cast<QWidget*>(request.owner);
  QMessageBox box(
      ToQtIcon(request.icon, request.buttons), QString::fromStdString(request.caption),
      QString::fromStdString(request.text),
      request.buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
      owner ? owner->window() : nullptr);
  // Enter chooses Yes; Escape or closing the window counts as No.
  if (request.buttons == Buttons::YesNo) {
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  }
  // CloseOpenQuestions recognises questions by this name, so the literal must match the one there.
  box.setObjectName(request.buttons == Buttons::YesNo ? QStringLiteral("MerivoxQuestion")
                                                      : QStringLiteral("MerivoxMessage"));
  auto& open = OpenBoxes();
  // Listed before exec(), whose nested event loop can run code that counts or closes the open
  // boxes, or opens another.
  open.emplace_back(&box);
  const int result = box.exec();
  std::erase_if(open, [&](const QPointer<QMessageBox>& p) { return p.isNull() || p == &box; });
  // A notice answers Ok however it was closed; for a question, any result other than Yes is No.
  if (request.buttons == Buttons::Ok) return Answer::Ok;
  return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

Answer QtHandler(const MessageBoxRequest& request) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QCoreApplication::closingDown()) return Unanswered(request);
  // Shown directly, because a blocking queued call to the thread's own event loop would deadlock.
  if (QThread::currentThread() == app->thread()) return ShowOnGuiThread(request);
  // Holds the fallback answer in case the call below cannot be made. The lambda may refer to these
  // locals because this thread stays blocked until it has run.
  Answer answer = Unanswered(request);
  // The worker waits here; the GUI thread shows the box from its event loop.
  QMetaObject::invokeMethod(
      app, [&request, &answer] { answer = ShowOnGuiThread(request); },
      Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace

MessageBoxHandler InstallQtMessageBoxHandler() { return SetMessageBoxHandler(&QtHandler); }

int CloseOpenQuestions() {
  int closed = 0;
  // Walks a copy, since code run by done() may change the list.
  for (const QPointer<QMessageBox>& box : std::vector(OpenBoxes())) {
    if (box && box->objectName() == QLatin1String("MerivoxQuestion")) {
      // Ends the box's exec() with No, which ShowOnGuiThread turns into Answer::No. The box leaves
      // the list only once exec() has returned, so OpenMessageBoxCount can still include it right
      // after this call.
      box->done(QMessageBox::No);
      ++closed;
    }
  }
  return closed;
}

int OpenMessageBoxCount() {
  int count = 0;
  for (const auto& box : OpenBoxes())
    if (box) ++count;
  return count;
}

}  // namespace platform
