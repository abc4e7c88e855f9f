// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChmArchive.h"

#include <chm_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform {
namespace {

// Help pages are small; a larger object is not one of ours and is not read whole.
constexpr LONGUINT64 kMaxObject_bytes = 16u << 20;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Replaces the five named entities and numeric ones by UTF-8; what it does not know stays as
// written. "&#233;" has code 0xE9 and becomes the bytes C3 A9, while "&nbsp;" is copied through
// unchanged.
std::string DecodeEntities(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    const size_t semi = s.find(';', i);
    // A bare '&' in loose HTML may have its next ';' far away. More than 8 characters on, the '&'
    // counts as plain text, and the scan goes on with the character right after it.
    if (semi == std::string_view::npos || semi - i > 8) {
      out.push_back('&');
      continue;
    }
    const std::string name = Lower(s.substr(i + 1, semi - i - 1));
    unsigned long code = 0;
    if (name == "amp")
      code = '&';
    else if (name == "lt")
      code = '<';
    else if (name == "gt")
      code = '>';
    else if (name == "quot")
      code = '"';
    else if (name == "apos")
      code = '\'';
    else if (name.size() > 1 && name[0] == '#') {
      // The name is already in lower case, so "&#X41;" is read as hexadecimal too. Without digits
      // strtoul returns 0, which the check below treats as unknown.
      code = name[1] == 'x' ? std::strtoul(name.c_str() + 2, nullptr, 16)
                            : std::strtoul(name.c_str() + 1, nullptr, 10);
    }
    if (code == 0 || code > 0x10FFFF) {
      out.push_back('&');
      continue;
    }
    // UTF-8 of the character.
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    // Moves to the ';', and the loop's own step passes it. The branches that keep the '&' leave i
    // alone, so the text after it is copied normally.
    i = semi;
  }
  return out;
}

struct Tag {
  std::string name;  // lower case, with a leading '/' for a closing tag
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case

  // The first attribute of that name wins; a missing one and an empty one both give an empty
  // string.
  std::string Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return v;
    }
    return {};
  }
};

// Parses the inside of "<...>".
Tag ParseTag(std::string_view body) {
  Tag tag;
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
  };
  // Stops at a blank, '=', '>' or '/' and may return an empty word without moving, so the loop
  // below has to step forward by itself.
  auto word = [&] {
    const size_t start = i;
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) &&
           body[i] != '=' && body[i] != '>' && body[i] != '/') {
      ++i;
    }
    return Lower(body.substr(start, i - start));
  };
  skipSpace();
  if (i < body.size() && body[i] == '/') {
    tag.name = "/";
    ++i;
  }
  tag.name += word();
  while (i < body.size()) {
    skipSpace();
    if (i < body.size() && body[i] == '/') {
      ++i;
      continue;
    }
    std::string key = word();
    // A stray character such as a lone '=' gives no word; stepping over it keeps the loop from
    // standing still.
    if (key.empty()) {
      ++i;
      continue;
    }
    skipSpace();
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      skipSpace();
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        const char quote = body[i++];
        // Without a closing quote the value runs to the end of the tag. i may then be one past the
        // end, which the i < body.size() tests allow for.
        const size_t end = std::min(body.find(quote, i), body.size());
        value = DecodeEntities(body.substr(i, end - i));
        i = end + 1;
      } else {
        // An unquoted value ends only at a blank, so the slashes in value=a/b.html stay part of
        // it.
        const size_t start = i;
        while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        value = DecodeEntities(body.substr(start, i - start));
      }
    }
    tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  return tag;
}

}  // namespace

std::vector<HelpTopic> ParseSitemap(std::string_view html) {
  std::vector<HelpTopic> root;
  // These pointers lead into the children of entries already stored. They stay valid because new
  // entries go only to the innermost list: the vector holding an open list's parent entry does not
  // grow until that list is closed.
  std::vector<std::vector<HelpTopic>*> levels;  // the list each open <UL> adds to
  std::optional<HelpTopic> entry;
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
    if (html.substr(at, 4) == "<!--") {
      const size_t end = html.find("-->", at);
      at = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    const Tag tag = ParseTag(html.substr(at + 1, end - at - 1));
    at = end + 1;
    if (tag.name == "ul") {
      std::vector<HelpTopic>* parent = levels.empty() ? &root : levels.back();
      // A nested list belongs to the entry just before it; a list without one stays flat.
      levels.push_back(levels.empty() || parent->empty() ? parent : &parent->back().children);
    } else if (tag.name == "/ul") {
      // A closing tag too many is ignored, and entries then go to the root list again.
      if (!levels.empty()) levels.pop_back();
    } else if (tag.name == "object" && Lower(tag.Attribute("type")) == "text/sitemap") {
      // Starts an entry; it joins the tree at its closing tag. Parameters of other kinds of object
      // are skipped because entry is empty then.
      entry.emplace();
    } else if (tag.name == "param" && entry) {
      const std::string key = Lower(tag.Attribute("name"));
      if (key == "name")
        entry->name = tag.Attribute("value");
      else if (key == "local")
        entry->local = tag.Attribute("value");
    } else if (tag.name == "/object" && entry) {
      (levels.empty() ? root : *levels.back()).push_back(std::move(*entry));
      entry.reset();
    }
  }
  return root;
}

std::unique_ptr<ChmArchive> ChmArchive::Open(const std::string& path) {
  chmFile* file = chm_open(path.c_str());
  if (file == nullptr) return nullptr;
  // The archive owns the handle from here on. The private constructor is reached only with a file
  // that opened, so the destructor always has one to close.
  std::unique_ptr<ChmArchive> archive(new ChmArchive(file));
  archive->ReadSystemRecord();
  return archive;
}

ChmArchive::ChmArchive(chmFile* file) : m_file(file) {}

ChmArchive::~ChmArchive() { chm_close(m_file); }

std::optional<std::string> ChmArchive::Read(std::string_view path) const {
  std::string name(path);
  if (name.empty() || name[0] != '/') name.insert(name.begin(), '/');
  chmUnitInfo unit{};
  if (chm_resolve_object(m_file, name.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  if (unit.length > kMaxObject_bytes) return std::nullopt;
  std::string data(static_cast<size_t>(unit.length), '\0');
  if (unit.length == 0) return data;
  const LONGINT64 got =
      chm_retrieve_object(m_file, &unit, reinterpret_cast<unsigned char*>(data.data()), 0,
                          static_cast<LONGINT64>(unit.length));
  if (got != static_cast<LONGINT64>(unit.length)) return std::nullopt;
  return data;
}

std::vector<std::string> ChmArchive::List() const {
  std::vector<std::string> names;
  // The flags leave out directories and special objects such as "/#SYSTEM". chmlib takes a plain
  // function, so the vector travels through the context pointer.
  chm_enumerate(
      m_file, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
      [](chmFile*, chmUnitInfo* unit, void* context) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(unit->path);
        return CHM_ENUMERATOR_CONTINUE;
      },
      &names);
  return names;
}

void ChmArchive::ReadSystemRecord() {
  // "#SYSTEM": a 32-bit version, then entries of a 16-bit code, a 16-bit length and the data.
  const std::optional<std::string> system = Read("/#SYSTEM");
  if (!system) return;
  // Joins two bytes, low byte first. The casts keep bytes from 0x80 up from being extended as
  // negative numbers.
  const auto u16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>((*system)[at]) |
                               (static_cast<unsigned char>((*system)[at + 1]) << 8));
  };
  for (size_t at = 4; at + 4 <= system->size();) {
    const size_t code = u16(at), length = u16(at + 2);
    // An entry that claims more bytes than are left ends the scan; what was read before it is
    // kept. With length 6, an entry at 4 has its data at 8 and the next one starts at 14.
    if (at + 4 + length > system->size()) break;
    std::string value = system->substr(at + 4, length);
    value.resize(std::strlen(value.c_str()));  // zero-terminated text
    if (code == 0)
      m_contentsFile = value;
    else if (code == 2)
      m_defaultTopic = value;
    else if (code == 3)
      m_title = value;
    at += 4 + length;
  }
}

std::vector<HelpTopic> ChmArchive::Contents() const {
  std::string contents = m_contentsFile;
  if (contents.empty()) {
    for (const std::string& name : List()) {
      if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".hhc") {
        contents = name;
        break;
      }
    }
  }
  if (contents.empty()) return {};
  const std::optional<std::string> html = Read(contents);
  return html ? ParseSitemap(*html) : std::vector<HelpTopic>{};
}

}  // namespace platform
