// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli demo-cd DIR: writes DIR/demo.cue and DIR/demo.bin, an audio-CD image of a few
// short pieces of synthesised music, so that ripping and burning can be tried without a CD.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/Command.h"
#include "cli/Interruption.h"
#include "kit/CdImageWriter.h"

namespace cli {
namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kSamplesPerSector = 588;

// One piece: a melody over a repeating chord, each with its own key, tempo, scale and timbre.
struct Piece {
  double seconds;
  double root_Hz;  // the key's root
  double beatsPerMinute;
  std::vector<int> scale;  // semitone steps above the root
  double brightness;       // weight of the upper harmonics, 0..1
  double pan;              // -1 left .. 1 right for the melody
  std::uint32_t seed;
};

const std::vector<Piece>& Pieces() {
  static const std::vector<Piece> pieces = {
      {8.0, 220.00, 120, {0, 2, 4, 7, 9, 12}, 0.30, -0.4, 11},        // A major pentatonic
      {6.0, 261.63, 96, {0, 3, 5, 7, 10, 12}, 0.55, 0.5, 23},         // C minor pentatonic
      {7.0, 196.00, 140, {0, 2, 4, 5, 7, 9, 11, 12}, 0.15, 0.0, 37},  // G major
      {5.0, 293.66, 80, {0, 2, 3, 5, 7, 8, 10, 12}, 0.70, -0.7, 41},  // D minor
      {9.0, 174.61, 108, {0, 4, 7, 11, 12, 14}, 0.40, 0.3, 53},       // F major seventh
  };
  return pieces;
}

double Voice(double hz, double t, double brightness) {
  double v = std::sin(2 * kPi * hz * t);
  v += brightness * 0.5 * std::sin(4 * kPi * hz * t);
  v += brightness * brightness * 0.33 * std::sin(6 * kPi * hz * t);
  return v;
}

// The melody note of beat n: a walk over the scale driven by the piece's seed.
int NoteOf(const Piece& p, std::uint32_t beat) {
  std::uint32_t x = p.seed * 2654435761u + beat * 40503u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return p.scale[x % p.scale.size()];
}

void FillSector(const Piece& p, std::uint32_t sectorIndex, std::uint8_t* out) {
  const double beat_seconds = 60.0 / p.beatsPerMinute;
  const double melodyLeft = 0.5 * (1 - p.pan), melodyRight = 0.5 * (1 + p.pan);
  for (std::uint32_t k = 0; k < kSamplesPerSector; ++k) {
    const double t = (static_cast<double>(sectorIndex) * kSamplesPerSector + k) / kRate;
    const auto beat = static_cast<std::uint32_t>(t / beat_seconds);
    const double inBeat = t - beat * beat_seconds;
    const double melody_Hz = p.root_Hz * 2 * std::pow(2.0, NoteOf(p, beat) / 12.0);
    const double envelope = std::min(1.0, inBeat * 200) * std::exp(-3.0 * inBeat / beat_seconds);
    const double melody = 0.35 * envelope * Voice(melody_Hz, t, p.brightness);
    // The chord changes every four beats between the root and the fourth above.
    const double chordRoot = p.root_Hz * ((beat / 4) % 2 ? std::pow(2.0, 5 / 12.0) : 1.0);
    const double chord = 0.12 * (std::sin(2 * kPi * chordRoot * t) +
                                 std::sin(2 * kPi * chordRoot * std::pow(2.0, 4 / 12.0) * t) +
                                 std::sin(2 * kPi * chordRoot * 1.5 * t));
    // Fade in and out over a tenth of a second so that tracks start and end in silence.
    const double fade = std::min({1.0, t * 10, (p.seconds - t) * 10});
    const double left = fade * (melody * melodyLeft + chord);
    const double right = fade * (melody * melodyRight + chord);
    const auto l = static_cast<std::int16_t>(std::lround(std::clamp(left, -1.0, 1.0) * 30000));
    const auto r = static_cast<std::int16_t>(std::lround(std::clamp(right, -1.0, 1.0) * 30000));
    std::uint8_t* s = out + k * 4;
    s[0] = static_cast<std::uint8_t>(l & 0xFF);
    s[1] = static_cast<std::uint8_t>((l >> 8) & 0xFF);
    s[2] = static_cast<std::uint8_t>(r & 0xFF);
    s[3] = static_cast<std::uint8_t>((r >> 8) & 0xFF);
  }
}

int Run(const GlobalOptions&, const std::vector<std::string>& args) {
  const std::string description =
      "Writes DIR/demo.cue and DIR/demo.bin: an audio-CD image of " +
      std::to_string(Pieces().size()) +
      " short pieces\nof synthesised music. Use it as a CD image drive: --cd-image "
      "DIR/demo.cue\n";
  OptionTable table{"demo-cd", "demo-cd DIR", description.c_str(), {}};
  table.minOperands = table.maxOperands = 1;
  table.operandsMissing = "DIR is missing";
  std::vector<std::string> operands;
  if (const auto exit = ParseCommandOptions(table, args, &operands)) return *exit;
  if (operands[0].empty()) return UsageError(table, "DIR is empty");
  const std::filesystem::path dir = operands[0];
  std::error_code ec;
  const bool created = !std::filesystem::exists(dir, ec);
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "merivox-cli demo-cd: cannot create %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::vector<kit::CdImageTrack> tracks;
  for (const Piece& p : Pieces()) {
    kit::CdImageTrack t;
    t.sectors = static_cast<std::uint32_t>(p.seconds * 75);
    t.fill = [&p](std::uint32_t index, std::uint8_t* sector) { FillSector(p, index, sector); };
    tracks.push_back(std::move(t));
  }
  const std::string cue = (dir / "demo.cue").string();
  Interruption interruption;
  const kit::Status s = kit::WriteCdImage(cue, tracks, [] { return Interruption::Requested(); });
  if (!s) {
    std::fprintf(stderr, "merivox-cli demo-cd: %s\n", s.text.c_str());
    if (created) std::filesystem::remove(dir, ec);  // only while it is still empty
    return 1;
  }
  std::printf("%s\n", cue.c_str());
  return 0;
}

const CommandRegistration registration{
    {"demo-cd", "demo-cd DIR", "write a demo audio-CD image (DIR/demo.cue, DIR/demo.bin)", &Run}};

}  // namespace
}  // namespace cli
