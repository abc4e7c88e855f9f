// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

// Sends the requests of ShowError and AskYesNo through ShowMessageBox to one process-wide handler,
// which lives with its mutex in function-local statics so that both are ready at first use, even
// during static initialisation.
Answer DefaultHandler(const MessageBoxRequest& request) {
  std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
  return request.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler = DefaultHandler;
  return handler;
}

}  // namespace

Answer ShowMessageBox(const MessageBoxRequest& request) {
  MessageBoxHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    // Copied under the lock but called after its release, so a handler may itself show a box or
    // install another handler without deadlocking. A replaced handler can therefore still be
    // running when SetMessageBoxHandler returns.
    handler = Handler();
  }
  // An empty installed handler falls back to the default one.
  return handler ? handler(request) : DefaultHandler(request);
}

Answer ShowError(const std::string& text, void* owner) {
  return ShowMessageBox({.text = text,
                         .caption = kAppTitle,
                         .buttons = Buttons::Ok,
                         .icon = Icon::Error,
                         .owner = owner});
}

bool AskYesNo(const std::string& text, void* owner) {
  return ShowMessageBox({.text = text,
                         .caption = kAppTitle,
                         .buttons = Buttons::YesNo,
                         .icon = Icon::Question,
                         .owner = owner}) == Answer::Yes;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(HandlerMutex());
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace platform
