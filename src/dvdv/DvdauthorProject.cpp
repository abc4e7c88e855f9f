// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/DvdauthorProject.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace dvdv {

// Turns the list of titles into dvdauthor's XML project and runs the program on it. DvdauthorXml
// walks the titles in order, opening and closing a title set wherever the set number changes, and
// writes each chapter through ChapterTime. The XML must be saved in the working folder under the
// name given to RunDvdauthor before that is called. RunDvdauthor then waits for the child process
// and judges it by its exit status, taking the error text from the log.
std::string ChapterTime(uint64_t frame, VideoStandard standard) {
  const PictureFormat format = PictureFormatFor(standard);
  // Milliseconds rounded down: dvdauthor puts a chapter at the first group of pictures that
  // starts at or after its time.
  const uint64_t ms = frame * static_cast<uint64_t>(format.frameRateDen) * 1000 /
                      static_cast<uint64_t>(format.frameRateNum);
  char text[32];
  // Frame 100 at 30000/1001 frames a second is 3336 ms after rounding down, written as
  // 0:00:03.336.
  std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%03" PRIu64,
                ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

std::string DvdauthorXml(const std::vector<ProjectTitle>& titles, VideoStandard standard,
                         const std::string& dest) {
  const char* format = VideoStandardName(standard);
  // Title sets are taken to be numbered upwards from 1, so a last title in set 1 means that all
  // are in it.
  const bool oneSet = titles.empty() || titles.back().titleSet == 1;
  std::ostringstream xml;
  xml << "<dvdauthor dest=\"" << dest << "\">\n  <vmgm>\n";
  if (oneSet) {
    xml << "    <fpc>jump title 1;</fpc>\n  </vmgm>\n";
  } else {
    // g0 holds the title to play next; the menu only dispatches on it.
    xml << "    <fpc>g0 = 1; jump vmgm menu 1;</fpc>\n    <menus>\n      <video format=\"" << format
        << "\"/>\n      <pgc>\n        <pre>";
    for (size_t t = 1; t <= titles.size(); ++t)
      xml << "if (g0 eq " << t << ") jump title " << t << "; ";
    // Reached when g0 matches no title, as with the 0 that the last title leaves there.
    xml << "exit;</pre>\n      </pgc>\n    </menus>\n  </vmgm>\n";
  }
  for (size_t i = 0; i < titles.size(); ++i) {
    const ProjectTitle& title = titles[i];
    // Sets are told apart by comparing neighbours alone, so a set whose titles were not
    // consecutive would be opened twice.
    const bool firstOfSet = i == 0 || titles[i - 1].titleSet != title.titleSet;
    const bool lastOfSet = i + 1 == titles.size() || titles[i + 1].titleSet != title.titleSet;
    if (firstOfSet) {
      xml << "  <titleset>\n";
      if (!oneSet) xml << "    <menus>\n      <video format=\"" << format << "\"/>\n    </menus>\n";
      xml << "    <titles>\n      <video format=\"" << format << "\" aspect=\"4:3\"/>\n";
    }
    xml << "      <pgc>\n        <vob file=\"" << title.file << "\" chapters=\"";
    for (size_t c = 0; c < title.chapter_frames.size(); ++c)
      xml << (c ? "," : "") << ChapterTime(title.chapter_frames[c], standard);
    xml << "\"/>\n";
    if (i + 1 < titles.size()) {
      if (titles[i + 1].titleSet == title.titleSet) {
        // Title numbers within the set.
        size_t firstInSet = i;
        while (firstInSet > 0 && titles[firstInSet - 1].titleSet == title.titleSet) --firstInSet;
        // Inside a title set, a jump counts from the set's own first title. With titles 3 and 4 of
        // the disc in set 2, title 3 has i = 2 and firstInSet = 2, and jumps to title 2.
        xml << "        <post>jump title " << (i + 2 - firstInSet) << ";</post>\n";
      } else {
        // The menu counts titles over the whole disc from 1, so the one after index i is i + 2.
        xml << "        <post>g0 = " << (i + 2) << "; call vmgm menu 1;</post>\n";
      }
    } else if (!oneSet) {
      // With a single set no command is written here, and playback just ends after the last title.
      xml << "        <post>g0 = 0; call vmgm menu 1;</post>\n";
    }
    xml << "      </pgc>\n";
    if (lastOfSet) xml << "    </titles>\n  </titleset>\n";
  }
  xml << "</dvdauthor>\n";
  return xml.str();
}

bool RunDvdauthor(const std::string& workDir, const std::string& xmlName,
                  const std::string& logName, VideoStandard standard, std::string* error) {
  const std::string logPath = workDir + "/" + logName;
  // Opened before the child changes folder, so a relative workDir still holds. The descriptor
  // closes on exec, while its copies on 1 and 2 stay open for dvdauthor.
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) {
    *error = "cannot create " + logPath + ": " + std::strerror(errno);
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(log);
    *error = std::string("cannot start dvdauthor: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    ::dup2(log, 1);
    ::dup2(log, 2);
    // Keeps dvdauthor from reading the program's own standard input.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    // Done in the child, so the caller's working folder stays as it was. The child leaves through
    // _exit, which does not flush the stdio buffers it inherited a second time.
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    // The manager's default picture format, for a structure without menus.
    ::setenv("VIDEO_FORMAT", standard == VideoStandard::kNtsc ? "NTSC" : "PAL", 1);
    ::execlp("dvdauthor", "dvdauthor", "-x", xmlName.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(log);
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is taken up again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // The child exits with 127 when execlp returns, which it does only on failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    *error = "dvdauthor is not installed (the DVD-Video zone needs the dvdauthor package)";
    return false;
  }
  // The last lines dvdauthor wrote say why.
  std::ifstream in(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::string tail;
  // With ten non-empty lines in the log, the last three, 7 to 9 counted from 0, are joined with
  // semicolons.
  for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
    tail += (tail.empty() ? "" : "; ") + lines[i];
  *error = "dvdauthor failed" + (tail.empty() ? std::string() : ": " + tail);
  return false;
}

}  // namespace dvdv
