// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Mci.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/CdAudioMedium.h"
#include "platform/Mixer.h"

namespace platform {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Split(std::string_view s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) words.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// "mm:ss:ff", "mm:ss" or "mm" on the whole disc, to a sector number.
std::optional<int32_t> ParseMsf(const std::string& text) {
  std::array<int, 3> parts{0, 0, 0};
  size_t n = 0, i = 0;
  for (;;) {
    size_t j = std::min(text.find(':', i), text.size());
    std::string part = text.substr(i, j - i);
    if (n == 3 || part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    parts[n++] = std::stoi(part);
    if (j == text.size()) break;
    i = j + 1;
  }
  if (parts[1] > 59 || parts[2] >= kCdFramesPerSecond) return std::nullopt;
  return (parts[0] * 60 + parts[1]) * kCdFramesPerSecond + parts[2] - kCdLeadIn_sectors;
}

std::string FormatMsf(int32_t sector) {
  int32_t a = std::max(0, sector + kCdLeadIn_sectors);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", a / (60 * kCdFramesPerSecond),
                a / kCdFramesPerSecond % 60, a % kCdFramesPerSecond);
  return text;
}

struct Settings {
  std::mutex mutex;
  std::function<int64_t()> clock;
  MciPcmOutputFactory output;
  std::function<bool()> soundProbe;
  CdAudioMediumOpener opener;
  int imageTrayClose_ms = 1000;
};
Settings& Config() {
  static Settings settings;
  return settings;
}

int64_t Now_ms() {
  std::function<int64_t()> clock;
  {
    std::lock_guard lock(Config().mutex);
    clock = Config().clock;
  }
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads the play range sector after sector for the PCM output, at the compact-disc line's
// volume; unreadable sectors play as silence. The output pulls from the GUI thread, so a drive
// (whose reads can take long) is read ahead by a thread of the feed's own: a pull takes what
// has been read and never waits for the drive; what is not there yet plays as silence. An image's
// sectors are read at once, in the pull. When the feed goes, its reader is told to stop and left to
// finish the read it is in on its own.
class SectorFeed final : public MciPcmFeed {
 public:
  SectorFeed(std::shared_ptr<CdAudioMedium> medium, int32_t from, int32_t to)
      : range_(std::make_shared<Range>(std::move(medium), from, to)) {
    // The thread gets its own shared_ptr to the range. It is detached, so it may outlive the feed,
    // and must not touch the feed's members.
    if (range_->medium->ReadsWaitForDrive())
      std::thread([range = range_] { ReadAhead(*range); }).detach();
  }
  ~SectorFeed() override {
    // The reader does not hold this lock while it reads from the drive, so the destructor does not
    // wait for a slow read.
    std::lock_guard lock(range_->mutex);
    range_->stopping = true;
    range_->changed.notify_all();
  }

  size_t Read(uint8_t* out, size_t bytes) override {
    Range& r = *range_;
    std::unique_lock lock(r.mutex);
    if (r.medium->ReadsWaitForDrive()) {
      // Takes what the reader has read, without waiting for it.
      if (r.ready.empty() && r.readerDone) return 0;
      const size_t n = std::min(bytes, r.ready.size());
      std::copy(r.ready.begin(), r.ready.begin() + static_cast<std::ptrdiff_t>(n), out);
      r.ready.erase(r.ready.begin(), r.ready.begin() + static_cast<std::ptrdiff_t>(n));
      // Wakes the reader, which sleeps while enough is ready.
      r.changed.notify_all();
      if (n < bytes && !r.readerDone) {
        std::memset(out + n, 0, bytes - n);  // the drive is behind: silence meanwhile
        return bytes;
      }
      return n;
    }
    size_t done = 0;
    while (done < bytes) {
      // True at the first pull too, when both are 0. At the end of the range the chunk stays used
      // up, so later pulls return 0 again.
      if (pos_ == chunk_.size()) {
        if (!NextChunk(r, &chunk_)) break;
        pos_ = 0;
      }
      size_t n = std::min(bytes - done, chunk_.size() - pos_);
      std::memcpy(out + done, chunk_.data() + pos_, n);
      done += n;
      pos_ += n;
    }
    return done;
  }

 private:
  static constexpr int32_t kChunk_sectors = 8;
  static constexpr size_t kReadAhead_bytes =
      size_t{kCdFramesPerSecond} * 2 * base::kCdSector_bytes;  // 2 s

  // What the feed and its reader share; the reader keeps it (and the medium) while it runs.
  struct Range {
    Range(std::shared_ptr<CdAudioMedium> m, int32_t from, int32_t to)
        : medium(std::move(m)), next(from), end(to) {}
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<CdAudioMedium> medium;
    int32_t next;  // the reader's alone once it runs
    int32_t end;
    std::deque<uint8_t> ready;  // read ahead, not yet pulled
    // Tells an empty queue at the end of the range from one the drive has not filled yet.
    bool readerDone = false;
    bool stopping = false;
  };

  // The next chunk of the range, read and scaled; false at the end of the range.
  static bool NextChunk(Range& r, std::vector<uint8_t>* chunk) {
    if (r.next >= r.end) return false;
    uint32_t count = static_cast<uint32_t>(std::min<int32_t>(kChunk_sectors, r.end - r.next));
    chunk->assign(size_t{count} * base::kCdSector_bytes, 0);
    if (!r.medium->ReadAudio(r.next, count, chunk->data()))
      std::fill(chunk->begin(), chunk->end(), uint8_t{0});
    Scale(*chunk);
    r.next += static_cast<int32_t>(count);
    return true;
  }

  static void ReadAhead(Range& r) {
    std::vector<uint8_t> chunk;
    for (;;) {
      {
        std::unique_lock lock(r.mutex);
        r.changed.wait(lock, [&] { return r.stopping || r.ready.size() < kReadAhead_bytes; });
        if (r.stopping) return;
      }
      const bool more = NextChunk(r, &chunk);  // without the lock: this waits for the drive
      std::lock_guard lock(r.mutex);
      if (!more || r.stopping) {
        r.readerDone = true;
        r.changed.notify_all();
        return;
      }
      r.ready.insert(r.ready.end(), chunk.begin(), chunk.end());
      r.changed.notify_all();
    }
  }

  static void Scale(std::vector<uint8_t>& pcm) {
    mixer::CdLineGain gain = mixer::GetCdLineGain();
    // 65536 is full volume, at which the samples can stay as they are.
    if (gain.left == 65536 && gain.right == 65536) return;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      int16_t sample = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
      // Samples alternate left and right, and a chunk is made of whole sectors, so it starts with
      // a left one.
      uint32_t g = (i / 2) % 2 == 0 ? gain.left : gain.right;
      // The gain is unsigned, so a 32-bit product would lose the sign of negative samples. At gain
      // 32768 the sample -1000 becomes -500, stored as the bytes 0C FE.
      int32_t scaled = static_cast<int32_t>(int64_t{sample} * g / 65536);
      pcm[i] = static_cast<uint8_t>(scaled & 0xff);
      pcm[i + 1] = static_cast<uint8_t>((scaled >> 8) & 0xff);
    }
  }

  std::shared_ptr<Range> range_;
  std::vector<uint8_t> chunk_;  // an image's, read in the pull
  size_t pos_ = 0;
};

// One open "cdaudio" device. Playback is measured by the clock: the position is where the
// play command started plus the time since, 75 sectors a second, up to the end of the range.
class CdAudioDevice {
 public:
  explicit CdAudioDevice(std::shared_ptr<CdAudioMedium> medium) : medium_(std::move(medium)) {}

  std::string Mode() {
    // Brings the state up to now first; otherwise a range that has run out would still be reported
    // as playing.
    Advance();
    // Asked before the disc, since an open tray also means no disc and would answer "not ready".
    if (medium_->TrayOpen()) return "open";
    if (!medium_->HasDisc()) return "not ready";
    return playing_ ? "playing" : "stopped";
  }
  bool MediaPresent() { return medium_->HasDisc(); }

  uint32_t Position(std::string* msf) {
    Advance();
    if (!medium_->HasDisc()) return kMciErrDeviceNotReady;
    *msf = FormatMsf(position_);
    return kMciOk;
  }

  uint32_t Play(std::optional<int32_t> from, std::optional<int32_t> to) {
    Advance();
    auto range = AudioRange();
    if (!range) return kMciErrDeviceNotReady;
    auto [first, end] = *range;
    int32_t start = from.value_or(playing_ || position_ < end ? position_ : first);
    int32_t stop = to.value_or(end);
    if (start > end || stop > end || stop < first || (to && start > stop)) return kMciErrOutOfRange;
    start = std::max(start, first);
    StopOutput();
    playing_ = true;
    playFrom_ = start;
    playTo_ = stop;
    playStart_ms_ = Now_ms();
    position_ = start;
    MciPcmOutputFactory factory;
    {
      std::lock_guard lock(Config().mutex);
      factory = Config().output;
    }
    if (factory) output_ = factory(std::make_shared<SectorFeed>(medium_, start, stop));
    return kMciOk;
  }

  uint32_t Stop() {
    // Fixes the position at the moment of the stop, from which a later play without "from"
    // resumes.
    Advance();
    playing_ = false;
    StopOutput();
    return kMciOk;
  }

  uint32_t Seek(const std::string& target) {
    Advance();
    auto range = AudioRange();
    if (!range) return kMciErrDeviceNotReady;
    int32_t to;
    if (target == "start") {
      to = range->first;
    } else if (target == "end") {
      to = range->second;
    } else {
      auto sector = ParseMsf(target);
      if (!sector) return kMciErrOutOfRange;
      to = *sector;
      // The end itself is a valid target, the same place "seek to end" goes to; a plain play from
      // there starts over.
      if (to < range->first || to > range->second) return kMciErrOutOfRange;
    }
    playing_ = false;
    StopOutput();
    position_ = to;
    return kMciOk;
  }

  uint32_t Door(bool open) {
    Stop();
    bool ok = open ? medium_->OpenTray() : medium_->CloseTray();
    // The position is reset even when the tray refuses to move. With a disc readable afterwards it
    // becomes the first audio sector, which is not 0 when a data track comes first.
    position_ = 0;
    if (auto range = AudioRange()) position_ = range->first;
    return ok ? kMciOk : kMciErrHardware;
  }

  ~CdAudioDevice() { StopOutput(); }

 private:
  // The audio part of the disc: the first audio sector and the end (one past the last).
  std::optional<std::pair<int32_t, int32_t>> AudioRange() {
    std::vector<CdAudioTrack> tracks = medium_->Tracks();
    std::optional<std::pair<int32_t, int32_t>> range;
    for (const auto& t : tracks) {
      if (!t.audio) continue;
      if (!range) range = std::pair{t.firstSector, t.lastSector + 1};
      range->second = t.lastSector + 1;
    }
    return range;
  }

  void Advance() {
    if (!playing_) return;
    if (!medium_->HasDisc()) {
      playing_ = false;
      StopOutput();
      return;
    }
    int64_t elapsed = std::max<int64_t>(0, Now_ms() - playStart_ms_);
    int64_t p = playFrom_ + elapsed * kCdFramesPerSecond / 1000;
    if (p >= playTo_) {
      position_ = playTo_;
      playing_ = false;
      StopOutput();
    } else {
      position_ = static_cast<int32_t>(p);
    }
  }

  void StopOutput() { output_.reset(); }

  std::shared_ptr<CdAudioMedium> medium_;
  bool playing_ = false;
  int32_t position_ = 0;
  int32_t playFrom_ = 0;
  int32_t playTo_ = 0;
  int64_t playStart_ms_ = 0;
  std::unique_ptr<MciPcmOutput> output_;
};

// Aliases are stored in lower case. The mutex also protects the devices themselves, which have no
// lock of their own.
struct Devices {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<CdAudioDevice>> byAlias;
};
Devices& Table() {
  static Devices devices;
  return devices;
}

// The part of an "open" command after the verb: "<device> type cdaudio alias <alias>". The
// device name may hold blanks (an image path), so it is everything before the last " type ";
// quotes around it are dropped.
uint32_t OpenCommand(std::string_view rest, Devices& table) {
  std::string lower = Lower(rest);
  size_t at = lower.rfind(" type ");
  if (at == std::string::npos) return kMciErrMissingParameter;
  std::string name = Trim(rest.substr(0, at));
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  std::vector<std::string> words = Split(lower.substr(at + 6));
  std::erase_if(words, [](const std::string& w) { return w == "wait" || w == "shareable"; });
  if (words.empty()) return kMciErrMissingParameter;
  if (words[0] != "cdaudio") return kMciErrUnsupportedDeviceType;
  if (words.size() != 3 || words[1] != "alias") return kMciErrMissingParameter;
  const std::string& alias = words[2];
  if (table.byAlias.count(alias)) return kMciErrDuplicateAlias;
  int close_ms;
  CdAudioMediumOpener opener;
  {
    std::lock_guard lock(Config().mutex);
    close_ms = Config().imageTrayClose_ms;
    opener = Config().opener;
  }
  auto medium = opener ? opener(name, close_ms) : nullptr;
  if (!medium) return kMciErrInvalidDeviceName;
  table.byAlias[alias] = std::make_unique<CdAudioDevice>(std::move(medium));
  return kMciOk;
}

uint32_t Answer(const std::string& text, std::string* answer, size_t answerChars) {
  if (!answer) return kMciOk;
  // answerChars counts a final zero as well: "playing" has 7 characters and needs 8. On overflow
  // the answer stays empty, as MciSendString cleared it.
  if (text.size() >= answerChars) return kMciErrAnswerOverflow;
  *answer = text;
  return kMciOk;
}

}  // namespace

uint32_t MciSendString(std::string_view command, std::string* answer, size_t answerChars) {
  if (answer) answer->clear();
  Devices& table = Table();
  // Held until the command is done, even while a tray moves, so other commands wait. The opener,
  // the output factory and the clock run under it and must not send commands themselves.
  std::lock_guard lock(table.mutex);

  std::string trimmed = Trim(command);
  std::vector<std::string> words = Split(Lower(trimmed));
  if (words.empty()) return kMciErrUnrecognizedCommand;
  const std::string verb = words[0];
  // The unlowered text is passed on to keep the case of the path. The verb has 4 letters, so a
  // bare "open" leaves an empty rest and fails for its missing parameter.
  if (verb == "open") return OpenCommand(std::string_view(trimmed).substr(4), table);

  static const std::vector<std::string> kVerbs{"close", "status", "play", "stop", "seek", "set"};
  if (std::find(kVerbs.begin(), kVerbs.end(), verb) == kVerbs.end())
    return kMciErrUnrecognizedCommand;
  if (words.size() < 2) return kMciErrMissingParameter;
  auto it = table.byAlias.find(words[1]);
  if (it == table.byAlias.end()) return kMciErrInvalidAlias;
  CdAudioDevice& device = *it->second;
  std::vector<std::string> args(words.begin() + 2, words.end());
  std::erase_if(args, [](const std::string& w) { return w == "wait"; });

  if (verb == "close") {
    if (!args.empty()) return kMciErrUnrecognizedKeyword;
    // Destroys the device, which stops its output and gives up its share of the medium.
    table.byAlias.erase(it);
    return kMciOk;
  }
  if (verb == "status") {
    if (args.empty()) return kMciErrMissingParameter;
    if (args == std::vector<std::string>{"media", "present"})
      return Answer(device.MediaPresent() ? "true" : "false", answer, answerChars);
    if (args == std::vector<std::string>{"mode"}) return Answer(device.Mode(), answer, answerChars);
    if (args == std::vector<std::string>{"position"}) {
      std::string msf;
      uint32_t error = device.Position(&msf);
      return error ? error : Answer(msf, answer, answerChars);
    }
    return kMciErrUnrecognizedKeyword;
  }
  if (verb == "play") {
    std::optional<int32_t> from, to;
    // Takes the words in pairs, in either order; a keyword given twice keeps its last value.
    for (size_t i = 0; i < args.size(); i += 2) {
      if (args[i] != "from" && args[i] != "to") return kMciErrUnrecognizedKeyword;
      if (i + 1 >= args.size()) return kMciErrMissingParameter;
      auto sector = ParseMsf(args[i + 1]);
      if (!sector) return kMciErrOutOfRange;
      (args[i] == "from" ? from : to) = *sector;
    }
    return device.Play(from, to);
  }
  if (verb == "stop") return args.empty() ? device.Stop() : kMciErrUnrecognizedKeyword;
  if (verb == "seek") {
    if (args.size() != 2 || args[0] != "to")
      return args.empty() ? kMciErrMissingParameter : kMciErrUnrecognizedKeyword;
    return device.Seek(args[1]);
  }
  // set <alias> door open|closed
  if (args.size() != 2 || args[0] != "door")
    return args.empty() ? kMciErrMissingParameter : kMciErrUnrecognizedKeyword;
  if (args[1] == "open") return device.Door(true);
  if (args[1] == "closed") return device.Door(false);
  return kMciErrUnrecognizedKeyword;
}

bool MciGetErrorString(uint32_t error, std::string* text, size_t maxChars) {
  static const std::map<uint32_t, const char*> kTexts{
      {kMciErrInvalidAlias, "The device alias given is not open."},
      {kMciErrUnrecognizedKeyword, "The command holds a word the device does not understand."},
      {kMciErrUnrecognizedCommand, "The command is not one the media control interface knows."},
      {kMciErrHardware,
       "The drive reported a hardware error. Check that it works and that its "
       "tray can move."},
      {kMciErrInvalidDeviceName, "No CD drive or CD image of that name can be opened."},
      {kMciErrAnswerOverflow, "The answer is too long for the buffer given."},
      {kMciErrMissingParameter, "The command is missing a parameter."},
      {kMciErrDeviceNotReady,
       "The drive is not ready: there is no audio CD in it, or its tray "
       "is open."},
      {kMciErrOutOfRange, "The position given lies outside the audio tracks of the disc."},
      {kMciErrUnsupportedDeviceType, "Only CD audio devices (type cdaudio) can be opened."},
      {kMciErrDuplicateAlias, "The alias is already in use by an open device."},
  };
  if (text) text->clear();
  auto it = kTexts.find(error);
  if (it == kTexts.end()) return false;
  // Leaves room for a final zero. With maxChars 0 the text stays empty, but the code is still
  // reported as known.
  if (text && maxChars > 0) *text = std::string(it->second).substr(0, maxChars - 1);
  return true;
}

// Takes effect at the next play command; an output already running is kept.
void SetMciPcmOutputFactory(MciPcmOutputFactory factory) {
  std::lock_guard lock(Config().mutex);
  Config().output = std::move(factory);
}

bool MciSoundOutputAvailable() {
  std::function<bool()> probe;
  {
    std::lock_guard lock(Config().mutex);
    probe = Config().soundProbe;
  }
  // Without a probe the answer is false, even if an output factory is installed.
  return probe && probe();
}

void SetMciSoundOutputProbe(std::function<bool()> probe) {
  std::lock_guard lock(Config().mutex);
  Config().soundProbe = std::move(probe);
}

// An empty function brings back the steady clock. Changing it while a disc plays shifts the
// position, since the start time was taken from the old clock.
void SetMciClock(std::function<int64_t()> now_ms) {
  std::lock_guard lock(Config().mutex);
  Config().clock = std::move(now_ms);
}

void SetCdAudioMediumOpener(CdAudioMediumOpener opener) {
  std::lock_guard lock(Config().mutex);
  Config().opener = std::move(opener);
}

void SetMciImageTrayClose_ms(int ms) {
  std::lock_guard lock(Config().mutex);
  Config().imageTrayClose_ms = ms;
}

}  // namespace platform
