// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/BurnThread.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "advice/UserAdvice.h"
#include "base/Counted.h"
#include "burn/BurnChecks.h"
#include "burn/FileSetImage.h"
#include "compilation/WorkingDirectory.h"
#include "dvda/AuthoringJob.h"
#include "dvda/FileSetPlan.h"
#include "dvda/FileSetStream.h"
#include "dvdv/VideoZoneJob.h"
#include "kit/DriveHandle.h"
#include "kit/FailureAdvice.h"
#include "kit/ImageHandle.h"
#include "kit/Kit.h"
#include "kit/MediumLock.h"
#include "kit/StarBurn.h"
#include "kit/StarBurnBurn.h"

namespace burn {
namespace {

std::string Format(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The format's "%s" filled with the text.
std::string Format(const char* format, const std::string& value) {
  std::string text = format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

bool IsImageDrive(const devices::DeviceEntry& drive) {
  const auto found = kit::FindDrive(drive.Address());
  return found && found->kind == kit::DriveKind::DvdImage;
}

bool IsAcceptedDiscType(std::uint32_t type) {
  switch (type) {
    case kit::kDiscTypeDvdR:
    case kit::kDiscTypeDvdRam:
    case kit::kDiscTypeDvdRwOverwrite:
    case kit::kDiscTypeDvdRwSequential:
    case kit::kDiscTypeDvdPlusRw:
    case kit::kDiscTypeDvdPlusR:
    case kit::kDiscTypeDvdPlusRDualLayer:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<dvdv::ZoneGroup> ZoneGroupsOf(const compilation::Compilation& c) {
  std::vector<dvdv::ZoneGroup> groups;
  for (std::uint32_t g = 0; g < c.groupCount(); ++g) {
    dvdv::ZoneGroup group;
    group.name = c.group(g).albumTitle;
    for (const compilation::TrackFile& track : c.tracks(g))
      group.tracks.push_back({track.path, track.tags.title, track.range});
    groups.push_back(std::move(group));
  }
  return groups;
}

namespace {

// Where the DVD-Video zone's temporary folder goes: the working directory, else $TMPDIR, else
// /var/tmp.
std::string ZoneFolderBase(const std::string& workingDirectory) {
  if (!workingDirectory.empty()) return workingDirectory;
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/var/tmp";
}

// A folder made for the zone's files, removed with them when the run ends.
class ZoneFolder {
 public:
  ZoneFolder() = default;
  ~ZoneFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ZoneFolder(const ZoneFolder&) = delete;
  ZoneFolder& operator=(const ZoneFolder&) = delete;
  bool Make(const std::string& base) {
    std::string pattern = base + "/merivox-video-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    return true;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::uint64_t SectorsOf(std::uint64_t bytes) { return (bytes + 2047) / 2048; }

// Publishes the drive object for the page's stop while it lives, and withdraws it before the
// object goes, so that a stop arriving meanwhile never reaches a destroyed object.
class PublishedDevice {
 public:
  PublishedDevice(BurnThreadParams& p, kit::Device* device) : p_(p) { p_.PublishDevice(device); }
  ~PublishedDevice() { p_.PublishDevice(nullptr); }
  PublishedDevice(const PublishedDevice&) = delete;
  PublishedDevice& operator=(const PublishedDevice&) = delete;

 private:
  BurnThreadParams& p_;
};

// One run of the worker, as a list of stages (kStages below) that run in order until one ends
// the burn. What a run acquires is held by owners declared in the order it is acquired, so that
// a failure or a stop gives it back in reverse on the way out: the image, the streamed file set
// and the WAV files it reads, the medium lock, the published drive, the drive object, the job.
class BurnStages {
 public:
  explicit BurnStages(BurnThreadParams& p) : p_(p) {}
  int Run();

  // A stage: empty when the burn goes on, else the burn's exit code.
  using Outcome = std::optional<int>;
  struct Stage {
    const char* what;
    Outcome (BurnStages::*run)();
  };

 private:
  Outcome PlanTheFileSet();
  Outcome OpenTheDrive();
  Outcome WaitForADisc();
  Outcome PrepareTheDrive();
  Outcome CheckAndEraseTheDisc();
  Outcome BuildTheImage();
  Outcome WriteAndCloseTheDisc();
  Outcome VerifyTheDisc();
  Outcome EjectTheDisc();

  static const Stage kStages[];

  bool Finished() const { return p_.Finished(); }
  // The burn ends as stopped when the user has stopped it meanwhile.
  Outcome StopWhenFinished() const { return Finished() ? Outcome(kBurnFailed) : std::nullopt; }
  void Log(const std::string& text) {
    if (!Finished()) p_.view->Log(text);
  }
  // Shows the failure, its text with the plain advice under it (unless the user has stopped the
  // burn; `always` shows it even then), and sets the finished flag; exit code 1.
  int Fail(const std::string& text, const std::string& advice, bool always = false);
  // A failed kit step: the advice comes from what the kit reports, else `fallback`.
  int FailStep(const std::string& text, const kit::Status& failure, const std::string& fallback,
               bool always = false) {
    return Fail(text, kit::AdviceForFailure(failure, drivePath(), fallback), always);
  }
  const std::string& drivePath() const { return p_.drive.drive; }
  kit::Device* device() const { return device_.get(); }

  BurnThreadParams& p_;
  // Found by the stages for the ones after them.
  dvda::FileSetPlan plan_;
  std::uint64_t image_sectors_ = 0;
  std::string summary_;
  std::uint32_t discType_ = 0;
  // The DVD-Video zone: its job and estimate from the plan; its files outlive the image that
  // reads them.
  std::optional<dvdv::VideoZoneJob> zone_;
  dvdv::ZoneEstimate zoneEstimate_;
  ZoneFolder zoneFolder_;
  // Held while the burn runs.
  std::unique_ptr<dvda::AuthoringJob> job_;
  kit::DriveHandle device_;
  std::optional<PublishedDevice> published_;
  kit::MediumLock lock_;
  AuthoringProgressContext authoring_;
  std::unique_ptr<dvda::FileSetStream> stream_;
  std::optional<kit::ImageHandle> image_;
};

const BurnStages::Stage BurnStages::kStages[] = {
    {"check the tracks and plan the file set, before any drive is touched",
     &BurnStages::PlanTheFileSet},
    {"open the drive and publish it for a stop", &BurnStages::OpenTheDrive},
    {"wait for a disc with the tray closed", &BurnStages::WaitForADisc},
    {"lock the disc in, test that the drive is ready, set underrun protection and speed",
     &BurnStages::PrepareTheDrive},
    {"check that the disc is a writable DVD with room for the image; erase one that holds data",
     &BurnStages::CheckAndEraseTheDisc},
    {"build the image of the file set, its audio packed as the writer reads it",
     &BurnStages::BuildTheImage},
    {"calibrate the laser, write the image as one track, close the session",
     &BurnStages::WriteAndCloseTheDisc},
    {"read the disc back and compare it with the compilation, when asked",
     &BurnStages::VerifyTheDisc},
    {"eject the disc and give the drive back", &BurnStages::EjectTheDisc},
};

int BurnStages::Run() {
  for (const Stage& stage : kStages) {
    if (const Outcome ended = (this->*stage.run)()) return *ended;
  }
  return kBurnWritten;
}

int BurnStages::Fail(const std::string& text, const std::string& advice, bool always) {
  if (!Finished() || always) {
    p_.view->Ask(advice::WithAdvice(text, advice));
    p_.MarkFinished();
  }
  return kBurnFailed;
}

// The job and the log's first line; then what can be known before any drive is touched: the
// tracks, their number, the output, and the file set's plan (every file's size, so the
// image's).
BurnStages::Outcome BurnStages::PlanTheFileSet() {
  job_ = std::make_unique<dvda::AuthoringJob>(dvda::AuthoringJob::FormatPerGroup{});
  p_.PublishJob(nullptr);
  Log(kLogStart);
  if (const auto failed =
          CheckCompilation(*p_.compilation, *job_, p_.drive, &plan_, &image_sectors_))
    return Fail(failed->text, failed->advice);
  std::uint32_t tracks = 0;
  std::uint64_t duration_90kHz = 0;
  for (const dvda::TitleSetPlan& set : plan_.titleSets) {
    tracks += static_cast<std::uint32_t>(set.tracks.size());
    for (const dvda::TrackPlacement& t : set.tracks) duration_90kHz += t.duration;
  }
  summary_ =
      BurnSummary(static_cast<std::uint32_t>(plan_.titleSets.size()), tracks,
                  (duration_90kHz + 45'000) / 90'000, p_.drive.drive, IsImageDrive(p_.drive));
  // The DVD-Video zone's own check: a format it can carry.
  if (p_.videoZone.audio != dvdv::ZoneAudio::kNone) {
    zone_.emplace(p_.videoZone, ZoneGroupsOf(*p_.compilation));
    std::string why;
    if (!zone_->Check(&why))
      return Fail(std::string(kErrorVideoZone) + "::" + why,
                  "The DVD-Video zone cannot be made of this compilation (" + why +
                      "): burn without the DVD-Video zone.");
    zoneEstimate_ = zone_->Estimate();
  }
  return StopWhenFinished();
}

BurnStages::Outcome BurnStages::OpenTheDrive() {
  const devices::DeviceEntry& drive = p_.drive;
  if (const kit::Status s = kit::OpenDrive(drive.Address(), &device_, &OnBurnProgress, &p_); !s)
    return FailStep(kErrorCreate, s, {});
  if (Finished()) return kBurnFailed;
  published_.emplace(p_, device());
  return std::nullopt;
}

BurnStages::Outcome BurnStages::WaitForADisc() {
  Log(kLogWaitMedia);
  for (;;) {
    std::uint8_t present = 0, open = 0;
    if (const kit::Status s =
            kit::Call(StarBurn_CdvdBurnerGrabber_GetMediaTrayStatus, device(), &present, &open);
        !s)
      return FailStep(kErrorMediaTray, s, {});
    if (Finished()) return kBurnFailed;
    if (present != 0 && open == 0) {
      p_.waitingFor = BurnThreadParams::DiscWait::kNone;
      return std::nullopt;
    }
    p_.waitingFor =
        open != 0 ? BurnThreadParams::DiscWait::kTrayClosed : BurnThreadParams::DiscWait::kDisc;
    // Waits in short slices, so that a stop ends the wait at once.
    const auto until = std::chrono::steady_clock::now() + p_.mediaPollInterval;
    while (std::chrono::steady_clock::now() < until && !Finished())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Finished()) return kBurnFailed;
    Log(kLogWaitMedia);
  }
}

BurnStages::Outcome BurnStages::PrepareTheDrive() {
  Log(kLogLock);
  lock_ = kit::MediumLock(device());
  Log(kLogTestUnitReady);
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_TestUnitReady, device()); !s)
    return FailStep(
        kErrorTestUnitReady, s,
        "The drive " + drivePath() + " is not ready: check that a disc is in it, then try again.");
  if (Finished()) return kBurnFailed;
  Log(kLogUnderrun);
  (void)kit::Call(StarBurn_CdvdBurnerGrabber_SetBUP, device(), true);
  Log(kLogSpeed);
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_SetSpeeds, device(),
                                      kit::kSpeedMaximum, kit::kSpeedMaximum);
      !s)
    return FailStep(kErrorSetSpeeds, s,
                    "The drive " + drivePath() +
                        " did not accept its writing speed: try again, or restart the drive.",
                    true);
  return std::nullopt;
}

BurnStages::Outcome BurnStages::CheckAndEraseTheDisc() {
  Log(kLogDiscInformation);
  kit::DiscInformation disc;
  if (const kit::Status s =
          kit::Call(StarBurn_CdvdBurnerGrabber_GetDiscInformation, device(), &disc);
      !s)
    return FailStep(kErrorDiscInformation, s,
                    "The drive " + drivePath() +
                        " could not tell what disc is in it: insert a blank or erasable "
                        "DVD and try again.",
                    true);
  discType_ =
      StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(device(), nullptr, 0, nullptr, nullptr);
  if (!IsAcceptedDiscType(discType_))
    return Fail(kErrorDiscType, kit::AdviceForWrongMedium(drivePath(), discType_), true);
  kit::TrackInformation track;
  if (const kit::Status s =
          kit::Call(StarBurn_CdvdBurnerGrabber_GetTrackInformation, device(), 255, &track);
      !s)
    return FailStep(kErrorTrackInformation, s,
                    "The drive " + drivePath() +
                        " could not tell where the disc can be written: try another disc.");
  if (Finished()) return kBurnFailed;
  const bool holdsData = track.nextWritableAddress > 0;
  if (holdsData && !disc.erasable)
    return Fail(kErrorNotErasable, kit::AdviceForWrittenWriteOnce(drivePath(), discType_));
  // The last check before the disc is changed: the planned image must fit on it.
  MediumSpace medium;
  medium.discType = discType_;
  medium.willBeErased = holdsData;
  medium.free_sectors = track.free_sectors;
  medium.capacity_sectors = disc.capacity_sectors;
  medium.imageFile = IsImageDrive(p_.drive);
  const bool zoneIsLpcm = p_.videoZone.audio == dvdv::ZoneAudio::kLpcm;
  if (const auto failed = zone_
                              ? CheckZonesFit(image_sectors_, SectorsOf(zoneEstimate_.least_bytes),
                                              zoneIsLpcm, medium, p_.drive)
                              : CheckImageFits(image_sectors_, medium, p_.drive))
    return Fail(failed->text, failed->advice);
  // The DVD-Video zone is made now, while the disc is untouched, where there is room for its
  // temporary files, and must fit as it came out.
  if (zone_) {
    if (const auto failed = CheckZoneTemporarySpace(ZoneFolderBase(p_.workingDirectory),
                                                    zoneEstimate_.temporary_bytes))
      return Fail(failed->text, failed->advice);
    Log(kLogCreateVideoZone);
    std::string why;
    if (!zoneFolder_.Make(ZoneFolderBase(p_.workingDirectory)))
      return Fail(std::string(kErrorVideoZone) + "::" + std::strerror(errno),
                  "No folder for the DVD-Video zone could be made in " +
                      ZoneFolderBase(p_.workingDirectory) +
                      ": check that it exists and can be written, or burn without the zone.");
    p_.ResetProgress();
    zone_->progress = [this](double fraction, const std::string&) {
      if (Finished()) zone_->abortRequested = true;
      p_.AdvanceProgress(static_cast<int>(fraction * kBarRange));
    };
    if (!zone_->Author(zoneFolder_.path(), &why)) {
      if (Finished()) return kBurnFailed;
      return Fail(std::string(kErrorVideoZone) + "::" + why,
                  "The DVD-Video zone could not be made (" + why +
                      "): burn again, or burn without the DVD-Video zone.");
    }
    std::uint64_t zone_sectors = 0, zone_bytes = 0;
    for (const dvdv::ZoneFile& file : zone_->Files()) {
      zone_sectors += SectorsOf(file.size_bytes) + 1;
      zone_bytes += file.size_bytes;
    }
    char made[160];
    std::snprintf(made, sizeof made, "%s (encoding %.1f s, dvdauthor %.1f s)",
                  advice::ReadableSize(zone_bytes).c_str(), zone_->Encode_seconds(),
                  zone_->Structure_seconds());
    Log(std::string(kLogVideoZoneMade) + made);
    if (const auto failed =
            CheckZonesFit(image_sectors_, zone_sectors, zoneIsLpcm, medium, p_.drive))
      return Fail(failed->text, failed->advice);
    if (Finished()) return kBurnFailed;
  }
  if (holdsData) {
    Log(kLogErase);
    if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_Blank, device(), true); !s)
      return FailStep(kErrorBlank, s,
                      "The disc in " + drivePath() + " could not be erased: try another disc.");
    if (Finished()) return kBurnFailed;
  }
  return std::nullopt;
}

// Nothing is written anywhere: the disc's files were planned from the WAV files with the checks
// at the start, and their audio is packed, group by group, while the disc is written.
BurnStages::Outcome BurnStages::BuildTheImage() {
  Log(kLogCreateStructure);
  authoring_ = AuthoringProgressContext{};
  authoring_.params = &p_;
  job_->SetNotify(&OnAuthoringNotify, &authoring_);
  p_.view->Progress({});
  Log(kLogCreateTree);
  stream_ = std::make_unique<dvda::FileSetStream>(*job_, std::move(plan_));
  image_.emplace();
  std::vector<kit::ImageFile> imageFiles = ImageFilesOf(stream_->Files());
  if (zone_) {
    for (kit::ImageFile& file : ImageFilesOf(zone_->Files())) imageFiles.push_back(std::move(file));
  }
  if (const kit::Status built = BuildDiscImage(imageFiles, p_.recordingTime, &*image_); !built)
    return Fail(std::string(kErrorImage) + "::" + built.text,
                "The disc image of the DVD-Audio files could not be made (" + built.text +
                    "): burn again.");
  return StopWhenFinished();
}

BurnStages::Outcome BurnStages::WriteAndCloseTheDisc() {
  Log(kLogOpc);
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_SendOPC, device()); !s)
    return FailStep(kErrorOpc, s,
                    "The drive " + drivePath() +
                        " could not calibrate its laser for this disc: try another disc.");
  if (Finished()) return kBurnFailed;
  Log(kLogBurning);
  p_.ResetProgress();
  p_.PublishJob(job_.get());
  const kit::Status written = kit::Call(StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile, device(),
                                        image_->image(), 1, false, false, 1, 5);
  p_.PublishJob(nullptr);
  if (!written) {
    // A WAV file that changed under the burn is named: the disc's tables describe the old one.
    const std::string why = stream_->Failure();
    if (!why.empty() && !job_->abortRequested.load())
      return Fail(
          std::string(kErrorWrite) + "::" + why,
          "A track's WAV file could not be read as planned while the disc was written (" + why +
              "): leave the files alone during a burn and burn again on a blank or erased disc.");
    return FailStep(kErrorWrite, written,
                    "Writing the disc in " + drivePath() +
                        " failed: the disc may be unusable now; try another one.");
  }
  if (Finished()) return kBurnFailed;
  if (const kit::Status s = kit::Call(StarBurn_CdvdBurnerGrabber_CloseSession, device()); !s)
    return FailStep(kErrorCloseSession, s,
                    "The disc in " + drivePath() +
                        " was written but could not be closed: it may not play; burn "
                        "again on another disc.");
  return StopWhenFinished();
}

// Reads the closed disc back (the device node, or the image file of a DVD image drive) and
// compares it with the compilation, the progress bar running from 0 again. A stop during the
// comparison ends the burn as written, without calling the disc bad.
BurnStages::Outcome BurnStages::VerifyTheDisc() {
  if (!p_.verifyAfterBurning) return std::nullopt;
  Log(kLogVerifying);
  p_.ResetProgress();
  const WrittenDiscCheck check =
      CheckWrittenDisc(p_.drive.drive, *p_.compilation, p_.finishedFlag(),
                       [this](int position) { p_.AdvanceProgress(position); });
  switch (check.result) {
    case WrittenDiscCheck::Result::kIdentical:
      p_.verification = check.result;
      Log(Format(kLogVerified, base::Counted(check.tracks, "track", "tracks")));
      return StopWhenFinished() ? Outcome(kBurnWritten) : std::nullopt;
    case WrittenDiscCheck::Result::kStopped:
      return kBurnWritten;  // written; stopped before anything was found
    case WrittenDiscCheck::Result::kDiffers:
      p_.verification = check.result;
      return Fail(kErrorVerifyDiffers, check.detail);
    case WrittenDiscCheck::Result::kUnreadable:
      p_.verification = check.result;
      return Fail(kErrorVerifyUnreadable, check.detail);
  }
  return kBurnFailed;
}

// The disc comes out; the end is reported once the drive object is gone.
BurnStages::Outcome BurnStages::EjectTheDisc() {
  image_.reset();
  stream_.reset();
  lock_.Unlock();
  (void)kit::Call(StarBurn_CdvdBurnerGrabber_Eject, device());
  published_.reset();
  device_.reset();
  p_.summary = zone_ ? summary_ + ", also playable on DVD-Video players" : summary_;
  p_.MarkFinished();
  return kBurnWritten;
}

}  // namespace

std::string BurnSummary(std::uint32_t groups, std::uint32_t tracks, std::uint64_t seconds,
                        const std::string& where, bool imageFile) {
  char time[32];
  std::snprintf(time, sizeof time, "%llu:%02u:%02u",
                static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  const std::string what = std::to_string(groups) + (groups == 1 ? " group, " : " groups, ") +
                           std::to_string(tracks) + (tracks == 1 ? " track, " : " tracks, ") + time;
  return imageFile ? "DVD-Audio disc image of " + what + " written to " + where
                   : "DVD-Audio disc written: " + what + " on " + where;
}

void BurnThreadParams::RequestStop() {
  finished_.store(true);
  std::lock_guard lock(mutex_);
  // While the disc is written both run: the packing stops at its next read and the writer at
  // its next step.
  if (runningJob_ != nullptr) runningJob_->abortRequested.store(true);
  if (device_ != nullptr) StarBurn_CdvdBurnerGrabber_Cancel(device_);
}

void BurnThreadParams::ResetProgress() {
  std::lock_guard lock(progressMutex_);
  progressShown_ = 0;
  view->Progress({});
}

void BurnThreadParams::AdvanceProgress(int position) {
  std::lock_guard lock(progressMutex_);
  if (position <= progressShown_) return;
  progressShown_ = position;
  base::WorkerProgress progress;
  progress.overall = position;
  view->Progress(progress);
}

void BurnThreadParams::PublishDevice(kit::Device* device) {
  std::lock_guard lock(mutex_);
  device_ = device;
}

void BurnThreadParams::PublishJob(dvda::AuthoringJob* job) {
  std::lock_guard lock(mutex_);
  runningJob_ = job;
}

kit::Device* BurnThreadParams::device() const {
  std::lock_guard lock(mutex_);
  return device_;
}

dvda::AuthoringJob* BurnThreadParams::runningJob() const {
  std::lock_guard lock(mutex_);
  return runningJob_;
}

int RunBurn(BurnThreadParams* params) {
  if (params == nullptr || params->view == nullptr || params->compilation == nullptr)
    return kBurnFailed;
  int code = kBurnFailed;
  {
    BurnStages stages(*params);
    code = stages.Run();
  }
  params->view->Finished(code);
  return code;
}

namespace {

// The progress bar while the disc is written runs in 70 equal steps of its range: the kit's
// announcements before the data take the first four, the data the next 62 (by whole percent of
// the image written), and the end of the track the last four.
constexpr double kWritingSteps = 70;
constexpr double kStepsBeforeData = 4;
constexpr double kDataSteps = 62;

// The step each announcement of the kit puts the bar at.
struct WritingMilestone {
  std::uint32_t reason;
  int step;
};
constexpr WritingMilestone kWritingMilestones[] = {
    {kit::kReasonBurnImageSizeKnown, 1},  {kit::kReasonBurnPaddingAnnounced, 2},
    {kit::kReasonBurnCacheFilling, 3},    {kit::kReasonBurnWriteStarted, 4},
    {kit::kReasonBurnPaddingStarted, 67}, {kit::kReasonBurnPaddingDone, 68},
    {kit::kReasonBurnTrackClosing, 69},   {kit::kReasonBurnTrackClosed, 70},
};

constexpr double kPositionsPerStep = kBarRange / kWritingSteps;

int PositionOfStep(double step) { return static_cast<int>(step * kPositionsPerStep); }

int PositionOfData(std::int64_t percent) {
  return PositionOfStep(static_cast<double>(percent) * kDataSteps * 0.01 + kStepsBeforeData);
}

}  // namespace

void OnBurnProgress(std::uint32_t reason, void* context, void* data1, void* data2) {
  auto* params = static_cast<BurnThreadParams*>(context);
  if (params == nullptr || params->view == nullptr) return;
  if (reason == kit::kReasonBurnWriteProgress) {
    if (data1 == nullptr || data2 == nullptr) return;
    const std::int64_t total = *static_cast<const std::int64_t*>(data1);
    const std::int64_t written = *static_cast<const std::int64_t*>(data2);
    params->AdvanceProgress(PositionOfData(total > 0 ? written * 100 / total : 0));
    return;
  }
  for (const WritingMilestone& milestone : kWritingMilestones) {
    if (milestone.reason == reason) {
      params->AdvanceProgress(PositionOfStep(milestone.step));
      return;
    }
  }
}

void OnAuthoringNotify(std::int32_t code, void* context, const void* /*data*/) {
  auto* ctx = static_cast<AuthoringProgressContext*>(context);
  if (ctx == nullptr || ctx->params == nullptr) return;
  BurnThreadParams& p = *ctx->params;
  auto log = [&](const std::string& text) {
    if (!p.Finished()) p.view->Log(text);
  };
  switch (code) {
    case dvda::GroupStarted:
      ++ctx->groupsStarted;
      ctx->trackInGroup = 0;
      log(Format(kLogCreateGroup, static_cast<int>(ctx->groupsStarted)));
      break;
    case dvda::TrackStarted: {
      ++ctx->trackInGroup;
      const auto tracks = p.compilation->tracks(ctx->groupsStarted - 1);
      if (ctx->trackInGroup >= 1 && ctx->trackInGroup <= tracks.size())
        log(Format(kLogProcessing, tracks[ctx->trackInGroup - 1].path));
      break;
    }
    default:
      break;
  }
}

bool StartBurn(base::WorkerThread& worker, std::shared_ptr<BurnThreadParams> params) {
  return worker.Start([params] { return RunBurn(params.get()); },
                      [params] { params->RequestStop(); });
}

}  // namespace burn
