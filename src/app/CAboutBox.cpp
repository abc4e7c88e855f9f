// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CAboutBox.h"

#include <QApplication>
#include <QBitmap>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <cstdio>

#include "controls/CVersionInfo.h"
#include "merivox/Version.h"
#include "platform/FileVersionInfo.h"
#include "platform/MessageBox.h"
#include "ui_100.h"

namespace {

// A font asked for the way the dialog was written: `height` is the character cell (ascent plus
// descent) in pixels, so the pixel size is scaled until the substitute font's cell matches.
QFont CellHeightFont(const char* family, int height, bool bold) {
  QFont font(QString::fromLatin1(family));
  font.setBold(bold);
  font.setPixelSize(height);
  const int cell = QFontMetrics(font).height();
  // Scales by the ratio of wanted to measured height: for 15 with a measured cell of 17, 15 * 15 /
  // 17 gives 13 pixels. The test for a positive cell prevents a division by zero, and the minimum
  // of 1 keeps the size valid for Qt.
  if (cell > 0 && cell != height) font.setPixelSize(std::max(1, height * height / cell));
  return font;
}

// Searches nested children too and returns null when none matches. A widget without the property
// reads as 0, so 0 cannot serve as an id.
QWidget* Control(QWidget* dialog, int id) {
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    if (child->property("id").toInt() == id) return child;
  }
  return nullptr;
}

}  // namespace

CAboutBox::CAboutBox(QWidget* parent, std::string programFile)
    : QDialog(parent ? parent : QApplication::activeWindow()),
      m_ui(std::make_unique<Ui::CAboutBoxTemplate>()),
      m_programFile(programFile.empty() ? platform::ModuleFileName() : std::move(programFile)) {
  m_ui->setupUi(this);
  // Must follow setupUi, which sets the size that is frozen here.
  setFixedSize(size());
  if (auto* close = qobject_cast<QPushButton*>(Control(this, 1))) {
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The box opens with the focus on Close, so that Enter closes it rather than opening the
    // first link.
    close->setFocus(Qt::OtherFocusReason);
  }
  OnInitDialog();
}

CAboutBox::~CAboutBox() = default;

QString CAboutBox::VersionLine(const std::string& programFile, const std::string& suffix) {
  CVersionInfo info;
  info.Open(programFile.c_str());
  char comments[256] = {};
  info.QueryString("Comments", comments, sizeof comments);
  const platform::FixedVersionInfo& fixed = info.FixedInfo();
  char line[512];
  std::snprintf(line, sizeof line, "%i.%i.%i.%i%s (x86) - %s", int(fixed.productVersionMS >> 16),
                int(fixed.productVersionMS & 0xFFFF), int(fixed.productVersionLS & 0xFFFF),
                int(fixed.productVersionLS >> 16), suffix.c_str(), comments);
  return QString::fromUtf8(line);
}

void CAboutBox::DoDataExchange() {
  m_webLink.SubclassDlgItem(1049, this);
  m_mailLink.SubclassDlgItem(1050, this);
  m_forumLink.SubclassDlgItem(1051, this);
}

bool CAboutBox::OnInitDialog() {
  QImage picture(QStringLiteral(":/bitmaps/%1.xpm").arg(kPictureId));
  if (!picture.isNull()) {
    m_picture = QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32));
    m_picture.setMask(m_picture.createMaskFromColor(QColor(kTransparentColor), Qt::MaskInColor));
  }
  setWindowTitle(QStringLiteral("About ") + platform::kAppTitle);
  if (auto* version = Control(this, 1056)) {
    // The running program's own git suffix, when the box shows the running program.
    const bool running = m_programFile == platform::ModuleFileName();
    static_cast<QLabel*>(version)->setText(
        VersionLine(m_programFile, running ? merivox::VersionSuffix() : ""));
  }
  if (auto* copyright = Control(this, 1055))
    static_cast<QLabel*>(copyright)->setText(QString::fromUtf8(kCopyrightLine));

  const std::string mailto = std::string("mailto:") + kMailAddress;
  m_webLink.SetText(kWebAddress);
  m_webLink.SetURL(kWebAddress);
  m_mailLink.SetText(kMailAddress);
  m_mailLink.SetURL(mailto.c_str());
  m_forumLink.SetText(kForumAddress);
  m_forumLink.SetURL(kForumAddress);
  DoDataExchange();

  m_textFont = CellHeightFont("Arial", 15, true);
  for (int id : {1049, 1050, 1051, 1052, 1053, 1055, 1056}) {
    if (QWidget* control = Control(this, id)) control->setFont(m_textFont);
  }
  // A line longer than its label (a git build's version, the licence) takes a smaller font
  // rather than being cut.
  for (int id : {1055, 1056}) {
    auto* label = static_cast<QLabel*>(Control(this, id));
    if (!label) continue;
    QFont font = m_textFont;
    while (font.pixelSize() > 8 &&
           QFontMetrics(font).horizontalAdvance(label->text()) > label->width())
      font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
  }
  m_titleFont = CellHeightFont("Arial", 25, true);
  if (auto* title = static_cast<QLabel*>(Control(this, 1054))) {
    title->setText(QString::fromLatin1(platform::kAppTitle));
    title->setFont(m_titleFont);
  }
  OnCtlColor();
  return true;
}

void CAboutBox::OnCtlColor() {
  // The title's text is pure blue on the dialog's own background.
  if (QWidget* title = Control(this, 1054)) {
    // Changes a copy of the title's palette, so its other colours stay as they were.
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    title->setPalette(palette);
  }
}

void CAboutBox::paintEvent(QPaintEvent*) {
  if (m_picture.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(10, 10, m_picture);
}
