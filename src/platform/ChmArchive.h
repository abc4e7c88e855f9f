// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Read access to a compiled HTML help file (.chm) through chmlib, and its table of contents.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct chmFile;

namespace platform {

struct HelpTopic {
  std::string name;
  std::string local;  // the page inside the help file, e.g. "rip.html"
  std::vector<HelpTopic> children;
};

// Parses a sitemap (the .hhc contents file): nested <UL> lists of <OBJECT type="text/sitemap">
// entries with "Name" and "Local" parameters. Tolerant of the loose HTML such files hold.
std::vector<HelpTopic> ParseSitemap(std::string_view html);

class ChmArchive {
 public:
  // Nothing when the file cannot be opened as a help file.
  static std::unique_ptr<ChmArchive> Open(const std::string& path);
  ~ChmArchive();
  ChmArchive(const ChmArchive&) = delete;
  ChmArchive& operator=(const ChmArchive&) = delete;

  // The object at `path` ("/index.html"; a leading '/' is added when missing).
  std::optional<std::string> Read(std::string_view path) const;
  std::vector<std::string> List() const;

  // From the file's system record: its title and default topic (empty when absent).
  const std::string& Title() const { return m_title; }
  const std::string& DefaultTopic() const { return m_defaultTopic; }
  // The table of contents, from the contents file the system record names (or the first
  // .hhc in the file).
  std::vector<HelpTopic> Contents() const;

 private:
  explicit ChmArchive(chmFile* file);
  void ReadSystemRecord();

  chmFile* m_file = nullptr;
  std::string m_title;
  std::string m_defaultTopic;
  std::string m_contentsFile;
};

}  // namespace platform
