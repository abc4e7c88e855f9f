// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON documents of --json: written a member at a time, commas and indentation kept by
// the writer, strings escaped (control characters as \u00XX; bytes that are not UTF-8 as
// U+FFFD, so that a file name in another encoding still gives a valid document).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cli {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next member of the object open now.
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view text);
  // Counts (sectors, samples, bytes): any unsigned or non-negative integer.
  template <class T>
  requires std::is_integral_v<T> JsonWriter& Number(T value) {
    return Count(static_cast<std::uint64_t>(value));
  }
  JsonWriter& Number(double value);  // with up to 6 decimals, no exponent
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // The document, ending in a newline once the outermost value is closed.
  const std::string& Text() const { return text_; }

  static std::string Quote(std::string_view text);

 private:
  JsonWriter& Count(std::uint64_t value);
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void Indent();

  std::string text_;
  struct Level {
    bool object;
    bool empty = true;
  };
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

}  // namespace cli
