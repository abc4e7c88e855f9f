// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/CueSheet.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/InputFile.h"

namespace kit {

namespace {

namespace fs = std::filesystem;

// Real sheets, CD-TEXT and remarks included, are a few kilobytes; libcdio reads lines of up to
// 4095 characters and splits longer ones, which would let a keyword hide inside a line.
constexpr std::size_t kMaxSheet_bytes = 1 << 20;
constexpr std::size_t kMaxLine_bytes = 4000;
constexpr long kMaxTrackNumber = 99;
constexpr long kSector_bytes = 2352;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string TwoDigits(long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%02ld", n);
  return text;
}

// "mm:ss:ff" as a sector count (75 frames a second); -1 when it is not such a time.
long MsfSectors(const std::string& text) {
  long parts[3] = {0, 0, 0};
  int part = 0;
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (parts[part] > 100000) return -1;
      parts[part] = parts[part] * 10 + (c - '0');
      digit = true;
    } else if (c == ':' && digit && part < 2) {
      ++part;
      digit = false;
    } else {
      return -1;
    }
  }
  if (part != 2 || !digit || parts[1] > 59 || parts[2] > 74) return -1;
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return words;
    const std::size_t end = line.find_first_of(" \t", at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return words;
    at = end;
  }
}

// The FILE line's name and type: FILE "name with spaces" TYPE, or FILE name TYPE.
void ParseFileLine(const std::string& line, std::string* name, std::string* type) {
  std::size_t at = line.find("FILE") + 4;
  at = line.find_first_not_of(" \t", at);
  name->clear();
  type->clear();
  if (at == std::string::npos) return;
  std::size_t end;
  if (line[at] == '"') {
    end = line.find('"', at + 1);
    if (end == std::string::npos) return;
    *name = line.substr(at + 1, end - at - 1);
    ++end;
  } else {
    end = line.find_first_of(" \t", at);
    *name = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  const std::vector<std::string> rest = Words(end == std::string::npos ? "" : line.substr(end));
  if (!rest.empty()) *type = rest.front();
}

// Whether the FILE line's file is the one libcdio will read.
std::string DataFileFault(const std::string& cuePath, const std::string& named) {
  const std::string read = CueDataFilePath(cuePath);
  if (read.empty()) return "the sheet's name must end in .cue";
  fs::path file(named);
  if (file.is_relative()) file = fs::path(cuePath).parent_path() / file;
  std::error_code error;
  if (!fs::exists(file, error)) return "its data file " + file.string() + " is missing";
  // libcdio would wait for ever on a FIFO and read a device or fail on a folder.
  if (const base::InputFile data = base::OpenInputFile(file.string()); !data)
    return "its data file " + file.string() + ": " + data.Reason();
  if (!fs::equivalent(file, read, error))
    return "its data file " + file.string() + " must be named like the sheet: " + read;
  return {};
}

}  // namespace

bool CueSheetHasByteOrderMark(const std::string& cuePath) {
  const base::InputFile sheet = base::OpenInputFile(cuePath);
  char head[3] = {};
  return sheet && ::pread(sheet.fd.get(), head, 3, 0) == 3 &&
         std::memcmp(head, kByteOrderMark, 3) == 0;
}

std::string CueDataFilePath(const std::string& cuePath) {
  if (cuePath.size() <= 3) return {};
  const std::string tail = cuePath.substr(cuePath.size() - 3);
  const std::string head = cuePath.substr(0, cuePath.size() - 3);
  if (tail == "cue") return head + "bin";
  if (tail == "CUE") return head + "BIN";
  return {};
}

std::string CueSheetFault(const std::string& cuePath) {
  base::InputFile sheet = base::OpenInputFile(cuePath);
  if (!sheet) return sheet.Reason();
  std::unique_ptr<std::FILE, FileCloser> f(::fdopen(sheet.fd.get(), "rb"));
  if (!f) return std::strerror(errno);
  sheet.fd.release();  // the stream owns it now

  std::size_t total = 0;
  long lineNumber = 0;
  long expectedTrack = 1;
  long lastIndexSector = -1;  // the time of the sheet's last INDEX, in sectors
  long lastIndexLine = 0;
  struct Index {
    long sector, line;
    std::string text;  // its number and time as the sheet gives them
  };
  std::vector<Index> indexes;
  int files = 0;
  std::string dataFile;
  bool more = true;
  while (more) {
    std::string line;
    int c;
    while ((c = std::getc(f.get())) != EOF && c != '\n') {
      if (c == '\0') return "line " + std::to_string(lineNumber + 1) + " holds a NUL byte";
      if (++total > kMaxSheet_bytes) return "larger than a CUE sheet can be";
      if (line.size() == kMaxLine_bytes)
        return "line " + std::to_string(lineNumber + 1) + " is too long for a CUE sheet";
      // libcdio takes a carriage return for a space between words, as on a Windows line end.
      line.push_back(c == '\r' ? ' ' : static_cast<char>(c));
    }
    more = c != EOF;
    ++total;
    if (lineNumber == 0 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
    ++lineNumber;
    const std::string at = "line " + std::to_string(lineNumber) + ": ";

    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "FILE") {
      if (++files > 1) return at + "a second FILE; a CD image is read from one data file";
      std::string type;
      ParseFileLine(line, &dataFile, &type);
      if (dataFile.empty()) return at + "FILE names no file";
      if (!type.empty() && type != "BINARY")
        return at + "the data file is " + type + ", not BINARY (raw CD sectors)";
    } else if (words[0] == "TRACK" && words.size() > 1) {
      // The number is read as libcdio reads it: leading digits, whatever follows them.
      char* end = nullptr;
      errno = 0;
      const long number = std::strtol(words[1].c_str(), &end, 10);
      if (end == words[1].c_str()) continue;  // libcdio refuses it itself
      if (number == expectedTrack && number > kMaxTrackNumber)
        return at + "track " + words[1] + ": a CD holds at most 99 tracks";
      if (errno == ERANGE || number != expectedTrack)
        return at + "track " + words[1] + " where track " + TwoDigits(expectedTrack) +
               " was expected (track numbers run 01, 02, 03, ... up to 99)";
      ++expectedTrack;
    } else if (words[0] == "INDEX" && words.size() > 2) {
      // The tracks of a BIN follow each other: an index before the one above it would give a
      // track a negative length, which no rip can read.
      const long sector = MsfSectors(words[2]);
      if (sector < 0) continue;  // libcdio refuses it itself
      if (sector < lastIndexSector)
        return at + "INDEX " + words[1] + " " + words[2] + " lies before the INDEX of line " +
               std::to_string(lastIndexLine) + " (times on a sheet run forward)";
      lastIndexSector = sector;
      lastIndexLine = lineNumber;
      indexes.push_back({sector, lineNumber, words[1] + " " + words[2]});
    }
  }
  if (std::ferror(f.get())) return std::strerror(errno);
  if (files == 0) return "the sheet names no data file (no FILE line)";
  if (std::string fault = DataFileFault(cuePath, dataFile); !fault.empty()) return fault;
  // A track that starts past the data file's last sector has no sectors to read.
  std::error_code error;
  const auto bytes = fs::file_size(CueDataFilePath(cuePath), error);
  const auto sectors = error ? 0 : static_cast<std::uintmax_t>(bytes / kSector_bytes);
  for (const Index& index : indexes)
    if (static_cast<std::uintmax_t>(index.sector) >= sectors)
      return "line " + std::to_string(index.line) + ": INDEX " + index.text +
             " points past the end of its data file " + CueDataFilePath(cuePath) +
             ", which holds " + std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors");
  return {};
}

}  // namespace kit
