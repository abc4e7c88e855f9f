// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the program shows a message box. Qt-free, so that the engine, the workers and the
// command-line tool can report through it; the desktop program installs a handler that shows a
// real dialog, the command-line tool one that prints, and tests one that scripts the answers.

#include <functional>
#include <string>

namespace platform {

inline constexpr const char* kAppTitle = "Merivox";

enum class Buttons { Ok, YesNo };
enum class Icon { None, Error, Warning, Information, Question };
enum class Answer { Ok, Yes, No };

struct MessageBoxRequest {
  std::string text;
  std::string caption = kAppTitle;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  // Opaque owner window (a QWidget* in the desktop program), or null for none.
  void* owner = nullptr;
};

using MessageBoxHandler = std::function<Answer(const MessageBoxRequest&)>;

// Shows the box through the installed handler and returns the user's answer. May be called from
// any thread; the handler decides how to reach the user.
Answer ShowMessageBox(const MessageBoxRequest& request);

// Convenience for the common "caption Merivox, OK, error text" box.
Answer ShowError(const std::string& text, void* owner = nullptr);

// Convenience for a Yes/No question with the question icon; true only for Yes.
bool AskYesNo(const std::string& text, void* owner = nullptr);

// Installs a handler and returns the one it replaces. The default handler writes the text to
// standard error and answers Ok, or No to a question (so nothing is carried out unasked).
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
