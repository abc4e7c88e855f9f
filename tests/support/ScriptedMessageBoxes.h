// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replaces the message-box handler for the life of the object: every box shown is recorded, and
// answered from a script (Ok for OK boxes; the next scripted answer, else No, for questions).

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

class ScriptedMessageBoxes {
 public:
  ScriptedMessageBoxes() {
    previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
      std::function<void()> onQuestion;
      platform::Answer a = platform::Answer::No;
      {
        std::lock_guard lock(mutex_);
        shown_.push_back(r);
        if (r.buttons == platform::Buttons::Ok) return platform::Answer::Ok;
        if (!answers_.empty()) {
          a = answers_.front();
          answers_.pop_front();
        }
        onQuestion = onQuestion_;
      }
      if (onQuestion) onQuestion();
      return a;
    });
  }
  ~ScriptedMessageBoxes() { platform::SetMessageBoxHandler(std::move(previous_)); }
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // Called after each question is answered, on the thread that asked it.
  void OnQuestion(std::function<void()> f) {
    std::lock_guard lock(mutex_);
    onQuestion_ = std::move(f);
  }
  void Answer(platform::Answer a) {
    std::lock_guard lock(mutex_);
    answers_.push_back(a);
  }
  std::vector<platform::MessageBoxRequest> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& r : shown_) texts.push_back(r.text);
    return texts;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<platform::Answer> answers_;
  std::vector<platform::MessageBoxRequest> shown_;
  std::function<void()> onQuestion_;
  platform::MessageBoxHandler previous_;
};
