#include "burn/BurnThread.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "compilation/WorkingDirectory.h"
#include "dvda/AuthoringJob.h"
#include "kit/StarBurn.h"
#include "kit/StarBurnBurn.h"
#include "kit/StarBurnUdf.h"

namespace burn {
namespace {

constexpr std::uint32_t kMaxFileNodes = 100;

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

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

// One run of the worker: what exists so far, so that a failure or a stop undoes exactly that.
class BurnRun {
 public:
  explicit BurnRun(BurnThreadParams& p) : p_(p) {}
  int Run();

 private:
  bool Finished() const { return p_.finished->load(); }
  void Log(const std::string& text) {
    if (!Finished()) p_.page->AddLogEvent(text);
  }
  // Shows the failure (unless the user has stopped the burn; `always` shows it even then),
  // closes the page and ends.
  int Fail(const std::string& text, bool always = false);
  // Undoes what exists; exit code 1.
  int End();
  void ReleaseTree();
  bool WaitForMedia(int* exitCode);
  bool AddTracks(int* exitCode);
  void BuildTree();

  BurnThreadParams& p_;
  std::unique_ptr<dvda::AuthoringJob> job_;
  kit::Device* device_ = nullptr;
  bool locked_ = false;
  bool treeBuilt_ = false;
  AuthoringProgressContext authoring_;
  kit::UdfTreeItem root_, videoTs_, audioTs_;
  kit::UdfTreeItem fileNodes_[kMaxFileNodes];
  std::uint32_t fileNodeCount_ = 0;
  kit::UdfImage* image_ = nullptr;
};

int BurnRun::Fail(const std::string& text, bool always) {
  if (!Finished() || always) {
    p_.page->ShowMessage(text);
    p_.finished->store(true);
    p_.page->PostCloseCommand();
  }
  return End();
}

void BurnRun::ReleaseTree() {
  if (treeBuilt_) {
    StarBurn_UdfTree_ReleaseFileNodes(fileNodes_, fileNodeCount_);
    treeBuilt_ = false;
  }
  if (image_ != nullptr || root_.formatted) {
    StarBurn_UdfImage_Release(&root_, image_);
    image_ = nullptr;
  }
}

int BurnRun::End() {
  ReleaseTree();
  if (locked_) {
    StarBurn_CdvdBurnerGrabber_Lock(device_, nullptr, 0, nullptr, nullptr, false);
    locked_ = false;
  }
  // Withdrawn before it goes, so that a stop arriving now cannot reach a freed object.
  p_.PublishDevice(nullptr);
  StarBurn_CdvdBurnerGrabber_Destroy(&device_);
  job_.reset();
  return kBurnFailed;
}

bool BurnRun::WaitForMedia(int* exitCode) {
  Log(kLogWaitMedia);
  for (;;) {
    std::uint8_t present = 0, open = 0;
    if (StarBurn_CdvdBurnerGrabber_GetMediaTrayStatus(device_, nullptr, 0, nullptr, nullptr, &present, &open) != 0) {
      *exitCode = Fail(kErrorMediaTray);
      return false;
    }
    if (Finished()) {
      *exitCode = End();
      return false;
    }
    if (present != 0 && open == 0) return true;
    // Waits in short slices, so that a stop ends the wait at once.
    const auto until = std::chrono::steady_clock::now() + p_.mediaPollInterval;
    while (std::chrono::steady_clock::now() < until && !Finished())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Finished()) {
      *exitCode = End();
      return false;
    }
    Log(kLogWaitMedia);
  }
}

bool BurnRun::AddTracks(int* exitCode) {
  const compilation::Compilation& c = *p_.compilation;
  for (std::uint32_t g = 0; g < c.groupCount(); ++g) {
    authoring_.totalTracks += c.trackCount(g);
    for (const compilation::TrackFile& track : c.tracks(g)) {
      if (job_->AddTrack(g + 1, track.path) != 0) {
        // A refused track would silently drop it and, since a group can only follow the last
        // one, every later group: the disc would lack them.
        *exitCode = Fail(std::string(kErrorAddTrack) + "::" + track.path + "::" +
                         dvda::DescribeRefusal(job_->LastRefusal(), job_->SampleRate(), job_->BitsPerSample()));
        return false;
      }
    }
  }
  return true;
}

void BurnRun::BuildTree() {
  const std::string audioTs = p_.workingDirectory + "/" + kOutputSubdirectory + "/AUDIO_TS/";
  StarBurn_UdfTree_CreateDirectoryNode(&root_, 1, "", nullptr);
  StarBurn_UdfTree_CreateDirectoryNode(&videoTs_, 2, "VIDEO_TS", &root_);
  StarBurn_UdfTree_CreateDirectoryNode(&audioTs_, 3, "AUDIO_TS", &root_);
  std::uint32_t identifier = 4;
  auto addFile = [&](const std::string& name) {
    const std::string path = audioTs + name;
    if (!IsRegularFile(path) || fileNodeCount_ >= kMaxFileNodes) return;
    StarBurn_UdfTree_CreateFileNode(&fileNodes_[fileNodeCount_++], identifier++, name.c_str(), path.c_str(),
                                    &audioTs_);
  };
  for (const std::string& name : DiscFileNames()) addFile(name);
  treeBuilt_ = true;
}

int BurnRun::Run() {
  // 1. The job; the log's first line.
  job_ = std::make_unique<dvda::AuthoringJob>(44100, 16);
  p_.PublishJob(nullptr);
  Log(kLogStart);

  // 2, 3. The drive object, published for the page's stop.
  const devices::DeviceEntry& drive = p_.drive;
  if (StarBurn_CdvdBurnerGrabber_Create(&device_, nullptr, 0, nullptr, nullptr, &OnBurnProgress, &p_, drive.port,
                                        drive.bus, drive.target, drive.lun, 1) != 0) {
    return Fail(kErrorCreate);
  }
  if (Finished()) return End();
  p_.PublishDevice(device_);

  // 4. A disc, tray closed.
  int exitCode = kBurnFailed;
  if (!WaitForMedia(&exitCode)) return exitCode;

  // 5-8. The drive.
  Log(kLogLock);
  StarBurn_CdvdBurnerGrabber_Lock(device_, nullptr, 0, nullptr, nullptr, true);
  locked_ = true;
  Log(kLogTestUnitReady);
  if (StarBurn_CdvdBurnerGrabber_TestUnitReady(device_, nullptr, 0, nullptr, nullptr) != 0)
    return Fail(kErrorTestUnitReady);
  if (Finished()) return End();
  Log(kLogUnderrun);
  StarBurn_CdvdBurnerGrabber_SetBUP(device_, nullptr, 0, nullptr, nullptr, true);
  Log(kLogSpeed);
  if (StarBurn_CdvdBurnerGrabber_SetSpeeds(device_, nullptr, 0, nullptr, nullptr, kit::kSpeedMaximum,
                                           kit::kSpeedMaximum) != 0)
    return Fail(kErrorSetSpeeds, true);

  // 9-12. The disc: a writable DVD, erased when it holds data.
  Log(kLogDiscInformation);
  kit::DiscInformation disc;
  if (StarBurn_CdvdBurnerGrabber_GetDiscInformation(device_, nullptr, 0, nullptr, nullptr, &disc) != 0)
    return Fail(kErrorDiscInformation, true);
  if (!IsAcceptedDiscType(StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(device_, nullptr, 0, nullptr, nullptr)))
    return Fail(kErrorDiscType, true);
  kit::TrackInformation track;
  if (StarBurn_CdvdBurnerGrabber_GetTrackInformation(device_, nullptr, 0, nullptr, nullptr, 255, &track) != 0)
    return Fail(kErrorTrackInformation);
  if (Finished()) return End();
  if (track.nextWritableAddress > 0) {
    if (!disc.erasable) return Fail(kErrorNotErasable);
    Log(kLogErase);
    if (StarBurn_CdvdBurnerGrabber_Blank(device_, nullptr, 0, nullptr, nullptr, true) != 0) return Fail(kErrorBlank);
    if (Finished()) return End();
  }

  // 13. The output directory, emptied: files an earlier burn left there would otherwise reach
  // the disc, and a leftover .AOB would even shift every later file.
  Log(kLogCreateStructure);
  authoring_ = AuthoringProgressContext{};
  authoring_.params = &p_;
  job_->SetNotify(&OnAuthoringNotify, &authoring_);
  const std::string output = p_.workingDirectory + "/" + kOutputSubdirectory;
  compilation::DeleteTree(output);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(output, ec))) return Fail(kErrorEmptyOutput);
  ::mkdir(output.c_str(), 0700);
  p_.page->SetProgress(0);

  // 14. The tracks, group by group.
  if (!AddTracks(&exitCode)) return exitCode;

  // 15. The file set.
  p_.PublishJob(job_.get());
  const int authored = job_->CreateDVDAudio(output);
  p_.PublishJob(nullptr);
  if (authored != 0) return Fail(kErrorAuthoring);

  // 16, 17. The image of the file set.
  Log(kLogCreateTree);
  BuildTree();
  char reason[256] = {};
  if (StarBurn_UdfImage_Build(&root_, &videoTs_, &audioTs_, &image_, reason, sizeof reason, kVolumeLabel) != 0)
    return Fail(std::string(kErrorImage) + "::" + reason);

  // 18-20. Calibrate, write, close.
  Log(kLogOpc);
  if (StarBurn_CdvdBurnerGrabber_SendOPC(device_, nullptr, 0, nullptr, nullptr) != 0) return Fail(kErrorOpc);
  if (Finished()) return End();
  Log(kLogBurning);
  p_.page->SetProgress(0);
  if (StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile(device_, nullptr, 0, nullptr, nullptr, image_, 1, false, false,
                                                     1, 5) != 0)
    return Fail(kErrorWrite);
  if (Finished()) return End();
  if (StarBurn_CdvdBurnerGrabber_CloseSession(device_, nullptr, 0, nullptr, nullptr) != 0)
    return Fail(kErrorCloseSession);
  if (Finished()) return End();

  // 21. Done: the disc comes out, the page closes.
  ReleaseTree();
  StarBurn_CdvdBurnerGrabber_Lock(device_, nullptr, 0, nullptr, nullptr, false);
  locked_ = false;
  StarBurn_CdvdBurnerGrabber_Eject(device_, nullptr, 0, nullptr, nullptr);
  p_.PublishDevice(nullptr);
  StarBurn_CdvdBurnerGrabber_Destroy(&device_);
  p_.finished->store(true);
  p_.page->PostCloseCommand();
  job_.reset();
  return kBurnWritten;
}

}  // namespace

std::vector<std::string> DiscFileNames() {
  std::vector<std::string> names{"AUDIO_PP.IFO", "AUDIO_TS.IFO", "AUDIO_TS.BUP"};
  char name[32];
  for (int i = 1; i <= 9; ++i) {
    std::snprintf(name, sizeof name, "ATS_0%i_0.IFO", i);
    names.push_back(name);
    for (int k = 1; k <= 9; ++k) {
      std::snprintf(name, sizeof name, "ATS_0%i_%i.AOB", i, k);
      names.push_back(name);
    }
    std::snprintf(name, sizeof name, "ATS_0%i_0.BUP", i);
    names.push_back(name);
  }
  return names;
}

void BurnThreadParams::RequestStop() {
  std::lock_guard lock(mutex_);
  if (runningJob_ != nullptr) {
    runningJob_->abortRequested.store(true);
  } else if (device_ != nullptr) {
    StarBurn_CdvdBurnerGrabber_Cancel(device_);
  }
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

int BurnThread(BurnThreadParams* params) {
  if (params == nullptr || params->page == nullptr || params->finished == nullptr || params->compilation == nullptr)
    return kBurnFailed;
  // The run holds the image tree (a hundred nodes): on the heap rather than the thread's stack.
  auto run = std::make_unique<BurnRun>(*params);
  return run->Run();
}

void OnBurnProgress(std::uint32_t reason, void* context, void* data1, void* data2) {
  auto* params = static_cast<BurnThreadParams*>(context);
  if (params == nullptr || params->page == nullptr) return;
  int position = -1;
  switch (reason) {
    case kit::kReasonBurnImageSizeKnown: position = 14; break;
    case kit::kReasonBurnPaddingAnnounced: position = 28; break;
    case kit::kReasonBurnCacheFilling: position = 42; break;
    case kit::kReasonBurnWriteStarted: position = 57; break;
    case kit::kReasonBurnPaddingStarted: position = 957; break;
    case kit::kReasonBurnPaddingDone: position = 971; break;
    case kit::kReasonBurnTrackClosing: position = 985; break;
    case kit::kReasonBurnTrackClosed: position = 1000; break;
    case kit::kReasonBurnWriteProgress: {
      if (data1 == nullptr || data2 == nullptr) return;
      const std::int64_t total = *static_cast<const std::int64_t*>(data1);
      const std::int64_t written = *static_cast<const std::int64_t*>(data2);
      const std::int64_t percent = total > 0 ? written * 100 / total : 0;
      position = static_cast<int>((static_cast<double>(percent) * 62 * 0.01 + 4) * 14.285714285714286);
      break;
    }
    default: return;
  }
  params->page->SetProgress(position);
}

void OnAuthoringNotify(std::int32_t code, void* context, const void* data) {
  auto* ctx = static_cast<AuthoringProgressContext*>(context);
  if (ctx == nullptr || ctx->params == nullptr) return;
  BurnThreadParams& p = *ctx->params;
  auto log = [&](const std::string& text) {
    if (!p.finished->load()) p.page->AddLogEvent(text);
  };
  switch (code) {
    case dvda::GroupStarted:
      ++ctx->groupsStarted;
      ctx->trackInGroup = 0;
      log(Format(kLogCreateGroup, static_cast<int>(ctx->groupsStarted)));
      break;
    case dvda::TrackStarted: {
      ++ctx->tracksStarted;
      ++ctx->trackInGroup;
      const auto tracks = p.compilation->tracks(ctx->groupsStarted - 1);
      if (ctx->trackInGroup >= 1 && ctx->trackInGroup <= tracks.size())
        log(Format(kLogProcessing, tracks[ctx->trackInGroup - 1].path));
      break;
    }
    case dvda::TrackProgress: {
      const auto* info = static_cast<const dvda::TrackProgressInfo*>(data);
      if (info == nullptr || ctx->totalTracks == 0) return;
      const double share = 1000.0 / ctx->totalTracks;
      // A track of no audio bytes is complete from its start, rather than 0 / 0.
      const double done = info->trackSize == 0 ? 1.0 : static_cast<double>(info->trackDone) / info->trackSize;
      p.page->SetProgress(static_cast<int>(share * done + share * (ctx->tracksStarted - 1)));
      break;
    }
    default: break;
  }
}

BurnWorker::BurnWorker(std::shared_ptr<BurnThreadParams> params) : params_(std::move(params)) {}

BurnWorker::~BurnWorker() {
  if (!thread_.joinable()) return;
  if (state_->ended.load()) {
    thread_.join();
  } else {
    thread_.detach();  // it finishes on its own; it shares the params and its state
  }
}

void BurnWorker::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([params = params_, state = state_] {
    const int code = BurnThread(params.get());
    std::lock_guard lock(state->mutex);
    state->exitCode.store(code);
    state->ended.store(true);
    state->cv.notify_all();
  });
}

bool BurnWorker::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->cv.wait_for(lock, timeout, [&] { return state_->ended.load(); });
}

}  // namespace burn
