// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/ui/CBurnDVDA.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTime>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <vector>

#include "advice/UserAdvice.h"
#include "burn/BurnThread.h"
#include "controls/ControlLookup.h"
#include "controls/ImageResources.h"
#include "pages/EtchedLine.h"
#include "platform/MessageBox.h"
#include "platform/ui/QtMessageBox.h"
#include "ui_149.h"

namespace burn {

namespace {

// The summary of a burn whose disc was read back identical to the compilation.
std::string VerifiedSummary(const std::string& summary) {
  const std::string written = "DVD-Audio disc written: ";
  if (summary.rfind(written, 0) == 0)
    return "DVD-Audio disc written and verified: " + summary.substr(written.size());
  return summary + " and verified";
}

std::atomic<int> g_workerWait_ms{kWorkerWait_ms};

// Workers left to finish on their own.
std::vector<std::unique_ptr<base::WorkerThread>>& Abandoned() {
  static std::vector<std::unique_ptr<base::WorkerThread>> workers;
  return workers;
}

void PruneAbandoned() {
  auto& workers = Abandoned();
  std::erase_if(workers,
                [](const std::unique_ptr<base::WorkerThread>& w) { return w->Finished(); });
}

// Stops a worker that still runs and leaves it to finish on its own with what it still holds
// (it shares the session): it is never killed, and nothing waits for it.
void Abandon(std::unique_ptr<base::WorkerThread> worker) {
  worker->Cancel();
  worker->Detach();
  Abandoned().push_back(std::move(worker));
}

}  // namespace

// The worker's side of the page. It lives as long as the worker holds the params (the params
// are a member, shared through an aliasing pointer) and reaches the page only while the page
// is attached; the page detaches itself when it goes.
struct BurnSession : base::WorkerView {
  BurnThreadParams params;
  void* messageOwner = nullptr;  // the frame window: owner of the worker's boxes

  void Attach(CBurnDVDA* page) {
    std::lock_guard lock(mutex);
    this->page = page;
  }
  void Detach() { Attach(nullptr); }

  // Whether the row is added is decided here, when the worker logs it; the row itself reaches
  // the page a moment later, also when the worker has set the flag meanwhile.
  void Log(const std::string& line) override {
    if (params.Finished()) return;
    Post([line](CBurnDVDA* p) { p->AppendLogRow(line); });
  }
  void Progress(const base::WorkerProgress& snapshot) override {
    Post([position = snapshot.overall](CBurnDVDA* p) { p->progressBar()->setValue(position); });
  }
  void Ask(const std::string& text) override {
    void* owner = nullptr;
    {
      std::lock_guard lock(mutex);
      if (page) owner = messageOwner;
    }
    platform::ShowMessageBox({.text = text,
                              .caption = platform::kAppTitle,
                              .buttons = platform::Buttons::Ok,
                              .icon = platform::Icon::Error,
                              .owner = owner});
  }
  void Finished(int) override {
    Post([](CBurnDVDA* p) { p->OnWorkerFinished(); });
  }

 private:
  // Queues f for the page on the GUI thread. Holding the lock keeps the page from going while
  // the call is queued; Qt drops calls queued for a page that is gone by the time they run.
  template <typename F>
  void Post(F f) {
    std::lock_guard lock(mutex);
    if (!page) return;
    QPointer<CBurnDVDA> target(page);
    QMetaObject::invokeMethod(
        page,
        [target, f] {
          if (target) f(target.data());
        },
        Qt::QueuedConnection);
  }

  std::mutex mutex;
  CBurnDVDA* page = nullptr;
};

CBurnDVDA::CBurnDVDA(pages::PageHost& host, QWidget* parent)
    : CPage(parent), m_host(host), m_ui(std::make_unique<Ui::Dialog149>()) {
  m_ui->setupUi(this);
  m_wait.setSingleShot(true);
  connect(&m_wait, &QTimer::timeout, this, &CBurnDVDA::OnWaitExpired);
  OnInitDialog();
}

CBurnDVDA::~CBurnDVDA() {
  if (m_session) m_session->Detach();
  if (m_thread && !m_thread->Finished()) {
    // Going while the worker runs (the frame is being destroyed): stop it and let it finish.
    Abandon(std::move(m_thread));
  }
}

void CBurnDVDA::SetWorkerWaitForTests(int ms) { g_workerWait_ms = ms; }

int CBurnDVDA::WorkersStillFinishing() {
  PruneAbandoned();
  return static_cast<int>(Abandoned().size());
}

bool CBurnDVDA::finished() const { return m_session && m_session->params.Finished(); }

bool CBurnDVDA::workerRunning() const { return m_thread && !m_thread->Finished(); }

void CBurnDVDA::OnInitDialog() {
  m_log = controls::FindControl<QTreeWidget>(this, 1043);
  m_bar = controls::FindControl<QProgressBar>(this, 1044);
  for (int id : {1046, 1047})
    if (QWidget* w = controls::FindControl(this, id))
      w->setAttribute(Qt::WA_TransparentForMouseEvents);

  // The event log: icon, "Time", "Event"; full rows selected.
  m_log->setColumnCount(3);
  m_log->setHeaderLabels({QString(), QStringLiteral("Time"), QStringLiteral("Event")});
  m_log->headerItem()->setTextAlignment(0, Qt::AlignCenter);
  m_log->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  m_log->headerItem()->setTextAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
  m_log->setColumnWidth(0, 25);
  m_log->setColumnWidth(1, 70);
  m_log->setColumnWidth(2, 100);
  m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_log->setIconSize(QSize(16, 16));
  m_log->header()->setStretchLastSection(false);
  m_log->clear();
  m_imageList = controls::LoadIconResource(133);

  m_bar->setRange(0, 1000);
  m_bar->setValue(0);
  m_prompt = new QLabel(this);
  m_prompt->setObjectName(QStringLiteral("DiscPrompt"));
  QFont bold = m_prompt->font();
  bold.setBold(true);
  m_prompt->setFont(bold);
  m_prompt->hide();

  connect(controls::FindControl<QPushButton>(this, 1034), &QPushButton::clicked, this,
          &CBurnDVDA::OnClose);

  StartWorker();
}

void CBurnDVDA::StartWorker() {
  m_session = std::make_shared<BurnSession>();
  // Tracks with holes from their rip go on the disc only when the user says so.
  if (m_host.GetCompilation().AnyDamaged() &&
      !platform::AskYesNo(kDamagedTracksQuestion, m_host.FrameWindow())) {
    m_session->params.MarkFinished();
    QMetaObject::invokeMethod(this, &CBurnDVDA::OnClose, Qt::QueuedConnection);
    return;
  }
  m_session->Attach(this);
  m_session->messageOwner = m_host.FrameWindow();
  BurnThreadParams& p = m_session->params;
  p.view = m_session.get();
  p.compilation = &m_host.GetCompilation();
  p.workingDirectory = m_host.WorkingDirectoryPath();
  p.verifyAfterBurning = m_host.VerifyAfterBurning();
  p.videoZone = m_host.VideoZone();
  bool started = false;
  try {
    p.drive = m_host.GetSelectedDrive();
    // The worker shares the whole session through its params.
    m_thread = std::make_unique<base::WorkerThread>();
    started = StartBurn(*m_thread, std::shared_ptr<BurnThreadParams>(m_session, &p));
  } catch (const std::exception&) {
  }
  if (!started) {
    m_thread.reset();
    platform::ShowMessageBox(
        {.text = advice::WithAdvice(kCreateThreadError, advice::AdviceForNoThread()),
         .icon = platform::Icon::Error,
         .owner = m_host.FrameWindow()});
    p.MarkFinished();
    QMetaObject::invokeMethod(this, &CBurnDVDA::OnClose, Qt::QueuedConnection);
  }
}

void CBurnDVDA::AddLogEvent(const std::string& text) {
  if (finished()) return;
  AppendLogRow(text);
}

void CBurnDVDA::AppendLogRow(const std::string& text) {
  auto* row = new QTreeWidgetItem;
  row->setIcon(0, m_imageList);
  row->setText(1, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
  row->setTextAlignment(1, Qt::AlignCenter);
  row->setText(2, QString::fromStdString(text));
  m_log->addTopLevelItem(row);
  m_log->scrollToItem(row);
  UpdateDiscPrompt();
}

void CBurnDVDA::UpdateDiscPrompt() {
  if (!m_prompt || !m_session) return;
  const QString drive = QString::fromStdString(m_session->params.drive.drive);
  switch (m_session->params.waitingFor.load()) {
    case BurnThreadParams::DiscWait::kDisc:
      m_prompt->setText(QStringLiteral("Insert a blank or erasable DVD into %1").arg(drive));
      m_prompt->show();
      break;
    case BurnThreadParams::DiscWait::kTrayClosed:
      m_prompt->setText(QStringLiteral("Close the tray of %1").arg(drive));
      m_prompt->show();
      break;
    case BurnThreadParams::DiscWait::kNone:
      m_prompt->hide();
      break;
  }
}

void CBurnDVDA::OnClose() {
  if (m_wait.isActive()) return;  // already waiting for the worker's end
  if (!finished()) {
    m_questionOpen = true;
    const bool yes = platform::AskYesNo(kAbortQuestion, this);
    m_questionOpen = false;
    if (!yes) return;
    if (m_thread) {
      m_thread->Cancel();
    } else {
      m_session->params.RequestStop();
    }
  }
  CloseWhenWorkerEnds();
}

void CBurnDVDA::CloseWhenWorkerEnds() {
  if (!m_thread) {
    PostCloseBurnPage();  // its end has come, or none ran
    return;
  }
  m_wait.start(g_workerWait_ms.load());
}

void CBurnDVDA::OnWorkerFinished() {
  if (!m_thread) return;
  // The worker returns right after reporting its end.
  m_thread->WaitFor(std::chrono::milliseconds(kWorkerWait_ms));
  if (!m_thread->Finished()) Abandon(std::move(m_thread));
  m_thread.reset();
  m_wait.stop();
  // The worker ended while the abort question was open: it closes as though No was chosen.
  if (m_questionOpen) platform::CloseOpenQuestions();
  // A written disc is announced in the frame's status bar, which outlives the page; a verified
  // one says so.
  if (!m_session->params.summary.empty())
    m_host.ShowStatusText(m_session->params.verification ==
                                  burn::WrittenDiscCheck::Result::kIdentical
                              ? VerifiedSummary(m_session->params.summary)
                              : m_session->params.summary);
  PostCloseBurnPage();
}

void CBurnDVDA::OnWaitExpired() {
  if (m_thread && !m_thread->Finished()) {
    Abandon(std::move(m_thread));
  }
  m_thread.reset();
  PostCloseBurnPage();
}

void CBurnDVDA::PostCloseBurnPage() {
  if (m_closePosted) return;
  m_closePosted = true;
  pages::PostPageMessage(m_host.FrameWindow(), pages::WM_CLOSE_BURN_PAGE);
}

void CBurnDVDA::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  pages::DrawEtchedLine(painter, palette(), m_host.FrameClientWidth());
}

void CBurnDVDA::LayoutControls() {
  const QRect A = m_host.GetPageArea();
  const QRect P = geometry();
  const int dW = A.width() - P.width();
  const int dH = A.height() - P.height();
  auto place = [](QWidget* w, const QRect& r) {
    if (!w) return;
    w->setGeometry(r);
    w->lower();
  };
  for (int id : {1046, 1043}) {
    QWidget* w = controls::FindControl(this, id);
    const QRect r = w->geometry();
    place(w, QRect(r.left(), r.top(), r.width() + dW, r.height() + dH));
  }
  m_log->setColumnWidth(0, 25);
  m_log->setColumnWidth(1, 70);
  m_log->setColumnWidth(2, A.width() - 95);
  for (int id : {1047, 1044}) {
    QWidget* w = controls::FindControl(this, id);
    const QRect r = w->geometry();
    place(w, QRect(r.left(), r.top() + dH, r.width() + dW, r.height()));
  }
  QWidget* close = controls::FindControl(this, 1034);
  const int dRight = (A.left() + A.width()) - (P.left() + P.width());
  place(close, close->geometry().translated(dRight, dH));
  // The disc prompt: left of Close, on its line.
  if (m_prompt) {
    const QRect c = close->geometry();
    const int left = m_log->geometry().left();
    m_prompt->setGeometry(left, c.top(), std::max(0, c.left() - left - 8), c.height());
  }
  setGeometry(A);
  lower();
  update();
}

}  // namespace burn
