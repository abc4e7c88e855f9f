// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/DriveSpec.h"

#include <charconv>
#include <string_view>

namespace simdrive {

namespace {

// Parses the text of one drive description into a DriveSpec, or gives up at the first problem with
// a message in *error. Options are peeled off the end of the text first, so that what remains is
// the medium alone, which is then split at its colons. Each fault is parsed on its own, before the
// medium is known; the rules that tie faults to the medium are therefore checked last, over the
// finished spec.
std::optional<std::uint32_t> Number(const std::string& text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be digits: from_chars stops at the x of "12x", so at differs from end, and
  // it reports an error for a sign or for a value above 4294967295.
  if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
  return value;
}

std::optional<Fault> ParseFault(const std::string& text, std::string* error) {
  const auto at = text.find('@');
  const auto eq = text.find('=');
  // npos is the largest size_t, so min picks whichever separator is present, and with neither the
  // name is the whole text.
  const std::string name = text.substr(0, std::min(at, eq));
  Fault f{};
  if (name == "flaky") {
    // flaky@LBA[-LBA]:K
    const auto colon = text.find(':');
    if (at == std::string::npos || colon == std::string::npos || colon < at) {
      *error = "flaky needs @LBA[-LBA]:TIMES";
      return std::nullopt;
    }
    const std::string range = text.substr(at + 1, colon - at - 1);
    const auto dash = range.find('-');
    // "100-103" gives 100 and 103, both inclusive; without a dash the single sector is both first
    // and last.
    auto first = Number(range.substr(0, dash));
    auto last = dash == std::string::npos ? first : Number(range.substr(dash + 1));
    auto times = Number(text.substr(colon + 1));
    if (!first || !last || *last < *first) {
      *error = "bad sector range in " + text;
      return std::nullopt;
    }
    if (!times || *times < 1 || *times > kMaxFlakyTimes) {
      *error = "flaky needs :TIMES from 1 to " + std::to_string(kMaxFlakyTimes) + " in " + text;
      return std::nullopt;
    }
    f.kind = Fault::Kind::Flaky;
    f.first = *first;
    f.last = *last;
    f.times = *times;
    return f;
  }
  if (name == "read-error" || name == "write-error") {
    if (at == std::string::npos) {
      *error = name + " needs @LBA";
      return std::nullopt;
    }
    f.kind = name == "read-error" ? Fault::Kind::ReadError : Fault::Kind::WriteError;
    const std::string range = text.substr(at + 1);
    const auto dash = range.find('-');
    auto first = Number(range.substr(0, dash));
    auto last = dash == std::string::npos ? first : Number(range.substr(dash + 1));
    // A write error takes exactly one sector, so a dash is refused even in "5-5".
    if (!first || !last || *last < *first ||
        (f.kind == Fault::Kind::WriteError && dash != std::string::npos)) {
      *error = "bad sector range in " + text;
      return std::nullopt;
    }
    f.first = *first;
    f.last = *last;
    return f;
  }
  if (name == "unit-attention") {
    // The name ends at the first @ or =, so any difference from the text means a value was
    // attached.
    if (text != name) {
      *error = "unit-attention takes no value";
      return std::nullopt;
    }
    f.kind = Fault::Kind::UnitAttention;
    return f;
  }
  static const std::pair<const char*, Fault::Kind> kTimed[] = {
      {"not-ready-for", Fault::Kind::NotReadyFor},
      {"slow", Fault::Kind::Slow},
      {"insert-after", Fault::Kind::InsertAfter},
      {"close-tray-after", Fault::Kind::CloseTrayAfter},
  };
  for (const auto& [timedName, kind] : kTimed) {
    if (name != timedName) continue;
    // The delay goes into first: "slow=200" gives first = 200 and last stays 0.
    auto ms = eq == std::string::npos ? std::nullopt : Number(text.substr(eq + 1));
    if (!ms) {
      *error = name + " needs =MILLISECONDS";
      return std::nullopt;
    }
    f.kind = kind;
    f.first = *ms;
    return f;
  }
  *error = "unknown fault " + text;
  return std::nullopt;
}

}  // namespace

// Returns the earliest fault of that kind, so later ones of the same kind are not seen here. The
// pointer refers into faults and is valid only while that vector is unchanged.
const Fault* DriveSpec::FindFault(Fault::Kind k) const {
  for (const auto& f : faults) {
    if (f.kind == k) return &f;
  }
  return nullptr;
}

std::optional<Profile> ProfileFromName(const std::string& name) {
  static const std::pair<const char*, Profile> kNames[] = {
      {"cd-r", Profile::CdR},
      {"cd-rw", Profile::CdRw},
      {"dvd-r", Profile::DvdR},
      {"dvd-r-dl", Profile::DvdRDl},
      {"dvd+r", Profile::DvdPlusR},
      {"dvd-rw", Profile::DvdRwSequential},
      {"dvd-rw-ro", Profile::DvdRwOverwrite},
      {"dvd+rw", Profile::DvdPlusRw},
      {"dvd-rom", Profile::DvdRom},
      {"cd-rom", Profile::CdRom},
  };
  for (const auto& [n, p] : kNames) {
    if (name == n) return p;
  }
  return std::nullopt;
}

// error must point to a string, as every failure writes to it or hands it to ParseFault.
std::optional<DriveSpec> ParseDriveSpec(const std::string& text, std::string* error) {
  DriveSpec spec;
  spec.text = text;
  // The options come last, each after ",fault=" or ",offset="; a file name may hold commas of
  // its own.
  static const std::string kFault = ",fault=", kOffset = ",offset=";
  std::string medium = text;
  std::vector<std::string> faults;
  std::optional<std::string> offset;
  // Each pass cuts off the rightmost option. "blank:dvd-r:a,b.img,fault=slow=5,offset=30" loses
  // the offset, then the fault, and leaves "blank:dvd-r:a,b.img" with the comma in its name
  // intact.
  for (;;) {
    const auto fault = medium.rfind(kFault), off = medium.rfind(kOffset);
    if (fault == std::string::npos && off == std::string::npos) break;
    if (off == std::string::npos || (fault != std::string::npos && fault > off)) {
      // Options are found last to first, so inserting at the front restores the order in which
      // they were written.
      faults.insert(faults.begin(), medium.substr(fault + kFault.size()));
      medium.resize(fault);
    } else {
      if (offset) {
        *error = "offset= given twice";
        return std::nullopt;
      }
      offset = medium.substr(off + kOffset.size());
      medium.resize(off);
    }
  }
  if (offset) {
    std::int32_t value = 0;
    const std::string_view number = *offset;
    const char* end = number.data() + number.size();
    // from_chars accepts a minus sign but not a plus, so a leading plus is skipped by hand.
    const char* begin = number.data() + (!number.empty() && number[0] == '+' ? 1 : 0);
    auto [at, ec] = std::from_chars(begin, end, value);
    // More than a few sectors of offset is no drive's.
    if (number.empty() || ec != std::errc() || at != end || value < -100000 || value > 100000) {
      *error = "offset=" + *offset + " is not a number of samples (e.g. offset=667 or offset=-30)";
      return std::nullopt;
    }
    spec.readOffset = value;
  }
  for (const auto& f : faults) {
    auto fault = ParseFault(f, error);
    if (!fault) return std::nullopt;
    spec.faults.push_back(*fault);
  }
  // Only the first colon separates the kind, and for blank and written the next one separates the
  // profile, so further colons belong to the file name.
  const auto colon = medium.find(':');
  const std::string kind = medium.substr(0, colon);
  const std::string rest = colon == std::string::npos ? std::string() : medium.substr(colon + 1);
  if (kind == "empty" || kind == "open") {
    // Even a bare colon, as in "empty:", is refused.
    if (colon != std::string::npos) {
      *error = kind + " takes no file";
      return std::nullopt;
    }
    spec.kind = kind == "empty" ? MediumKind::Empty : MediumKind::Open;
  } else if (kind == "audio-cd" || kind == "audio-cd-extra") {
    if (rest.empty()) {
      *error = kind + " needs :FILE.cue";
      return std::nullopt;
    }
    spec.kind = kind == "audio-cd" ? MediumKind::AudioCd : MediumKind::AudioCdExtra;
    spec.profile = Profile::CdRom;
    spec.file = rest;
  } else if (kind == "blank" || kind == "written") {
    const auto colon2 = rest.find(':');
    auto profile = ProfileFromName(rest.substr(0, colon2));
    // This covers an unknown profile, a missing second colon and an empty file name.
    if (!profile || colon2 == std::string::npos || colon2 + 1 == rest.size()) {
      *error = kind +
               " needs :PROFILE:FILE with PROFILE one of cd-r, cd-rw, dvd-r, dvd-r-dl, "
               "dvd+r, dvd-rw, dvd-rw-ro, dvd+rw, dvd-rom, cd-rom";
      return std::nullopt;
    }
    if (kind == "blank" && (*profile == Profile::CdRom || *profile == Profile::DvdRom)) {
      *error = "a pressed disc (" + rest.substr(0, colon2) + ") cannot be blank";
      return std::nullopt;
    }
    spec.kind = kind == "blank" ? MediumKind::Blank : MediumKind::Written;
    spec.profile = *profile;
    spec.file = rest.substr(colon2 + 1);
  } else {
    *error = "unknown medium " + kind;
    return std::nullopt;
  }
  // A timed tray fault starts a drive that holds a disc in the state the fault names: empty
  // until the disc is inserted, or with its tray open until it closes.
  const bool holdsDisc = spec.kind != MediumKind::Empty && spec.kind != MediumKind::Open;
  std::uint64_t flaky_sectors = 0;
  for (const auto& f : spec.faults) {
    // The range is inclusive, so 100-103 counts 4. The sum is 64 bits wide because 0-4294967295
    // alone covers 2^32 sectors, which would wrap to 0 in 32 bits. Overlapping ranges are counted
    // once for each fault.
    if (f.kind == Fault::Kind::Flaky) flaky_sectors += std::uint64_t{f.last} - f.first + 1;
    if (f.kind == Fault::Kind::InsertAfter && !holdsDisc) {
      *error = "insert-after needs a disc to insert (e.g. blank:dvd-r:FILE,fault=insert-after=500)";
      return std::nullopt;
    }
    // An open drive with no disc is accepted here, unlike for insert-after, since its tray can
    // still close.
    if (f.kind == Fault::Kind::CloseTrayAfter && spec.kind == MediumKind::Empty) {
      *error = "close-tray-after is for a drive whose tray is open";
      return std::nullopt;
    }
  }
  // The limit applies to all flaky faults together, so it is tested after the loop has added them
  // up.
  if (flaky_sectors > kMaxFlaky_sectors) {
    *error = "flaky faults cover more than " + std::to_string(kMaxFlaky_sectors) + " sectors";
    return std::nullopt;
  }
  return spec;
}

}  // namespace simdrive
