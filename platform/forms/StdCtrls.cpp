#include "platform/forms/StdCtrls.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <memory>

#include "platform/base/SysUtils.h"
#include "platform/forms/QtBridge.h"
#include "platform/win/Services.h"

using platform::FromQ;
using platform::ToQ;

namespace {

QWidget* ParentWidget(TComponent* owner) {
  auto* parent = dynamic_cast<TWinControl*>(owner);
  return parent ? parent->ClientWidget() : nullptr;
}

}  // namespace

// ---- TLabel

namespace {

// The colour a widget's parent shows at the widget's centre, the parent drawn without its
// children.
QColor ColourBehind(const QWidget* widget) {
  QWidget* parent = widget->parentWidget();
  if (!parent) return widget->palette().color(QPalette::Window);
  QImage pixel(1, 1, QImage::Format_RGB32);
  const QPoint centre = widget->geometry().center();
  parent->render(&pixel, QPoint(), QRegion(centre.x(), centre.y(), 1, 1),
                 QWidget::DrawWindowBackground);
  return pixel.pixelColor(0, 0);
}

// A label that reports a click of the left mouse button released over it, or of Space while it
// has the keyboard focus, which it shows with a focus frame. An opaque one fills its rectangle
// with the colour its parent shows there (found once, again after a change of palette or
// style), so that a new caption repaints the label alone and not the parent behind it.
class ClickableLabel : public QLabel {
 public:
  ClickableLabel(QWidget* parent, TControl* control) : QLabel(parent), control_(control) {}

  void SetOpaque(bool opaque) {
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    fill_ = QColor();
    update();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      control_->Click();
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
      QLabel::keyPressEvent(event);
      return;
    }
    control_->Click();
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
      fill_ = QColor();
    QLabel::changeEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
      if (!fill_.isValid()) fill_ = ColourBehind(this);
      QPainter(this).fillRect(rect(), fill_);
    }
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
  }

 private:
  TControl* control_;
  QColor fill_;
};

}  // namespace

TLabel::TLabel(TComponent* owner) : TWinControl(owner) {
  auto* label = new ClickableLabel(ParentWidget(owner), this);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AttachWidget(label);
  SetTabStop(false);
}

void TLabel::CaptionChanged() {
  static_cast<QLabel*>(Widget())->setText(ToQ(Caption()));
  Fit();
  OnChange(this);
}

void TLabel::SetTransparent(bool transparent) {
  static_cast<ClickableLabel*>(Widget())->SetOpaque(!transparent);
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  Fit();
}

void TLabel::Fit() {
  QWidget* label = Widget();
  const QSize needed = label->sizeHint();
  label->setGeometry(WidgetRect(Left(), Top(), std::max(Width(), needed.width()),
                                std::max(Height(), needed.height())));
}

// ---- TButton

namespace {

// A push button that Enter presses while it has the keyboard focus, as Space does.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      QPushButton::keyPressEvent(event);
      return;
    }
    click();
  }
};

}  // namespace

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  auto* button = new PushButton(ParentWidget(owner));
  button->setAutoDefault(false);
  button->setDefault(false);
  QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
  AttachWidget(button);
}

void TButton::CaptionChanged() {
  static_cast<QPushButton*>(Widget())->setText(ToQ(Caption()));
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
  auto* box = new QCheckBox(ParentWidget(owner));
  QObject::connect(box, &QCheckBox::clicked, [this] { OnClick(this); });
  AttachWidget(box);
}

bool TCheckBox::Checked() const {
  return static_cast<QCheckBox*>(Widget())->isChecked();
}

void TCheckBox::SetChecked(bool checked) {
  static_cast<QCheckBox*>(Widget())->setChecked(checked);
}

void TCheckBox::Click() {
  SetChecked(!Checked());
  OnClick(this);
}

void TCheckBox::CaptionChanged() {
  static_cast<QCheckBox*>(Widget())->setText(ToQ(Caption()));
}

// ---- TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  auto* button = new QRadioButton(ParentWidget(owner));
  // The user's click or arrow key that checks the button; one that finds it checked is no
  // choice and runs nothing.
  QObject::connect(button, &QRadioButton::toggled, [this](bool checked) {
    if (checked && !settingChecked_) OnClick(this);
  });
  AttachWidget(button);
}

bool TRadioButton::Checked() const {
  return static_cast<QRadioButton*>(Widget())->isChecked();
}

void TRadioButton::SetChecked(bool checked) {
  auto* button = static_cast<QRadioButton*>(Widget());
  settingChecked_ = true;
  // An exclusive radio button cannot be unchecked on its own.
  button->setAutoExclusive(checked);
  button->setChecked(checked);
  button->setAutoExclusive(true);
  settingChecked_ = false;
}

void TRadioButton::Click() {
  SetChecked(true);
  OnClick(this);
}

void TRadioButton::CaptionChanged() {
  static_cast<QRadioButton*>(Widget())->setText(ToQ(Caption()));
}

// ---- TGroupBox, TPanel

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  AttachWidget(new QGroupBox(ParentWidget(owner)));
  SetTabStop(false);
}

void TGroupBox::CaptionChanged() {
  static_cast<QGroupBox*>(Widget())->setTitle(ToQ(Caption()));
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  auto* frame = new QFrame(ParentWidget(owner));
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  AttachWidget(frame);
  SetTabStop(false);
}

void TPanel::SetBevelInner(TBevelCut bevel) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameShadow(bevel == bvLowered ? QFrame::Sunken : QFrame::Raised);
  frame->setLineWidth(bevel == bvNone ? 1 : 2);
}

// ---- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  AttachWidget(new QLineEdit(ParentWidget(owner)));
}

std::string TEdit::Text() const {
  return FromQ(static_cast<QLineEdit*>(Widget())->text());
}

void TEdit::SetText(const std::string& text) {
  static_cast<QLineEdit*>(Widget())->setText(ToQ(text));
}

void TEdit::SetPasswordChar(char c) {
  auto* edit = static_cast<QLineEdit*>(Widget());
  edit->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
  if (c) {
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                            .arg(static_cast<int>(static_cast<unsigned char>(c))));
  }
}

bool TEdit::Modified() const {
  return static_cast<QLineEdit*>(Widget())->isModified();
}

void TEdit::SetModified(bool modified) {
  static_cast<QLineEdit*>(Widget())->setModified(modified);
}

void TEdit::SelectAll() {
  static_cast<QLineEdit*>(Widget())->selectAll();
}

void TEdit::SetReadOnly(bool readOnly) {
  static_cast<QLineEdit*>(Widget())->setReadOnly(readOnly);
}

void TEdit::SetMaxLength(int length) {
  static_cast<QLineEdit*>(Widget())->setMaxLength(length > 0 ? length : 32767);
}

// ---- TMemo

namespace {

constexpr int kMemoMargin = 2;

// Keeps what the user types within the memo's MaxLength and MaxLines.
class MemoEdit : public QPlainTextEdit {
 public:
  MemoEdit(QWidget* parent, const TMemo* memo) : QPlainTextEdit(parent), memo_(memo) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(kMemoMargin);
    connect(document(), &QTextDocument::contentsChange, this, &MemoEdit::Limit);
  }
  bool programmatic = false;

 private:
  void Limit(int position, int /*removed*/, int added) {
    if (programmatic || added <= 0) return;
    int end = position + added;
    const int limit = memo_->MaxLength();
    const int excess = limit > 0 ? document()->characterCount() - 1 - limit : 0;
    if (excess > 0) end = Remove(std::max(position, end - excess), end);
    // What goes beyond the last line allowed goes, from the end of what was added.
    const int lines = memo_->MaxLines();
    while (lines > 0 && end > position && memo_->Lines().size() > static_cast<std::size_t>(lines))
      end = Remove(end - 1, end);
  }
  // Removes the text from `from` to `to`; returns `from`.
  int Remove(int from, int to) {
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    programmatic = true;
    cursor.removeSelectedText();
    programmatic = false;
    return from;
  }
  const TMemo* memo_;
};

}  // namespace

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
  AttachWidget(new MemoEdit(ParentWidget(owner), this));
}

std::vector<std::string> TMemo::Lines() const {
  auto* edit = static_cast<MemoEdit*>(Widget());
  const QString text = edit->toPlainText();
  if (text.isEmpty()) return {};
  edit->ensurePolished();
  const qreal width = Width() - 2 * edit->frameWidth() - 2 * kMemoMargin;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  std::vector<std::string> lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, edit->font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
    }
    layout.endLayout();
    if (layout.lineCount() == 0) lines.emplace_back();
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      // A wrapped line ends with the blank it was broken at; the memo does not show it.
      QString shown = paragraph.mid(line.textStart(), line.textLength());
      if (i + 1 < layout.lineCount()) {
        while (shown.endsWith(QLatin1Char(' ')))
          shown.chop(1);
      }
      lines.push_back(FromQ(shown));
    }
  }
  return lines;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  SetText(text);
}

void TMemo::SetLine(std::size_t index, const std::string& text) {
  auto lines = Lines();
  if (lines.size() <= index) lines.resize(index + 1);
  lines[index] = text;
  SetLines(lines);
}

std::string TMemo::Text() const {
  return FromQ(static_cast<QPlainTextEdit*>(Widget())->toPlainText());
}

void TMemo::SetText(const std::string& text) {
  auto* edit = static_cast<MemoEdit*>(Widget());
  edit->programmatic = true;
  edit->setPlainText(ToQ(text));
  edit->programmatic = false;
}

// ---- TComboBox

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  auto* box = new QComboBox(ParentWidget(owner));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  AttachWidget(box);
}

std::string TComboBox::Text() const {
  return FromQ(static_cast<QComboBox*>(Widget())->currentText());
}

void TComboBox::SetText(const std::string& text) {
  static_cast<QComboBox*>(Widget())->setEditText(ToQ(text));
}

std::vector<std::string> TComboBox::Items() const {
  auto* box = static_cast<QComboBox*>(Widget());
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i)
    items.push_back(FromQ(box->itemText(i)));
  return items;
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  auto* box = static_cast<QComboBox*>(Widget());
  const QString text = box->currentText();
  box->clear();
  for (const auto& item : items)
    box->addItem(ToQ(item));
  box->setEditText(text);
}

void TComboBox::SetAccessibleName(const std::string& name) {
  TWinControl::SetAccessibleName(name);
  if (QLineEdit* edit = static_cast<QComboBox*>(Widget())->lineEdit())
    edit->setAccessibleName(ToQ(name));
}

void TComboBox::SetItem(int index, const std::string& text) {
  auto* box = static_cast<QComboBox*>(Widget());
  const QString editText = box->currentText();
  box->setItemText(index, ToQ(text));
  box->setEditText(editText);
}

// ---- TImage

namespace {

// A picture read when it is first shown: a window made at start but seldom opened costs
// nothing for its pictures until then.
class Picture : public QLabel {
 public:
  using QLabel::QLabel;

  void SetFile(const QString& file) {
    file_ = file;
    read_ = false;
    if (isVisible()) Read();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    Read();
    QLabel::showEvent(event);
  }

 private:
  void Read() {
    if (read_) return;
    read_ = true;
    setPixmap(QPixmap::fromImage(platform::ReadPicture(file_)));
  }

  QString file_;
  bool read_ = true;
};

}  // namespace

TImage::TImage(TComponent* owner) : TControl(owner) {
  auto* picture = new Picture(ParentWidget(owner));
  picture->setAlignment(Qt::AlignCenter);
  AttachWidget(picture);
}

void TImage::LoadFromFile(const std::string& path) {
  static_cast<Picture*>(Widget())->SetFile(ToQ(path));
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  auto* bar = new QProgressBar(ParentWidget(owner));
  bar->setTextVisible(false);
  bar->setRange(min_, max_);
  bar->setValue(position_);
  AttachWidget(bar);
  SetTabStop(false);
}

void TProgressBar::SetOrientation(TProgressBarOrientation orientation) {
  static_cast<QProgressBar*>(Widget())->setOrientation(orientation == pbVertical ? Qt::Vertical
                                                                                 : Qt::Horizontal);
}

void TProgressBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  static_cast<QProgressBar*>(Widget())->setRange(min, max);
  SetPosition(position_);
}

void TProgressBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  static_cast<QProgressBar*>(Widget())->setValue(position_);
}

// ---- TSpinEdit

namespace {

// A spin box that keeps whatever number-like text is typed and leaves reading it to TSpinEdit.
// Its value and bounds are properties under the names the toolkit's accessibility reads, so a
// screen reader hears the value with its range and can set it.
class SpinBox : public QAbstractSpinBox {
  Q_OBJECT
  Q_PROPERTY(int value READ Value WRITE SetValue)
  Q_PROPERTY(int minimum READ Minimum)
  Q_PROPERTY(int maximum READ Maximum)
  Q_PROPERTY(int singleStep READ Step)

 public:
  SpinBox(QWidget* parent, TSpinEdit* spin) : QAbstractSpinBox(parent), spin_(spin) {
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    // The editor fills its own background, the box's base colour under it anyway, so a new value
    // repaints the editor alone rather than the box and the group box behind it.
    lineEdit()->setAutoFillBackground(true);
  }
  QValidator::State validate(QString& input, int& /*pos*/) const override {
    for (const QChar c : input) {
      if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('+')) {
        return QValidator::Invalid;
      }
    }
    return QValidator::Acceptable;
  }
  void fixup(QString& /*input*/) const override {}
  void stepBy(int steps) override { spin_->SetValue(spin_->Value() + steps * spin_->Increment()); }
  void SetEditable(bool editable) { lineEdit()->setReadOnly(!editable); }
  QLineEdit* Editor() const { return lineEdit(); }

  int Value() const { return spin_->TextValue(); }
  void SetValue(int value) { spin_->SetValue(value); }
  int Minimum() const { return spin_->MinValue(); }
  int Maximum() const { return spin_->MaxValue(); }
  int Step() const { return spin_->Increment(); }

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  // Leaving the field shows the value it holds.
  void focusOutEvent(QFocusEvent* event) override {
    QAbstractSpinBox::focusOutEvent(event);
    spin_->Value();
  }

 private:
  TSpinEdit* spin_;
};

}  // namespace

TSpinEdit::TSpinEdit(TComponent* owner) : TWinControl(owner) {
  auto* box = new SpinBox(ParentWidget(owner), this);
  AttachWidget(box);
  SetText("0");
}

int TSpinEdit::Clamp(int value) const {
  if (maxValue_ == minValue_) return value;
  return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

int TSpinEdit::TextValue() const {
  int value = 0;
  return TryStrToInt(Text(), value) ? Clamp(value) : minValue_;
}

int TSpinEdit::Value() const {
  const std::string text = Text();
  const int value = TextValue();
  // The field shows the value it holds: what was typed outside the bounds (or is no number)
  // gives way to the value read.
  if (IntToStr(value) != text) {
    static_cast<SpinBox*>(Widget())->findChild<QLineEdit*>()->setText(ToQ(IntToStr(value)));
  }
  return value;
}

void TSpinEdit::SetValue(int value) {
  SetText(IntToStr(Clamp(value)));
}

void TSpinEdit::SetEditorEnabled(bool enabled) {
  editorEnabled_ = enabled;
  static_cast<SpinBox*>(Widget())->SetEditable(enabled);
}

std::string TSpinEdit::Text() const {
  return FromQ(static_cast<QAbstractSpinBox*>(Widget())->text());
}

void TSpinEdit::SetText(const std::string& text) {
  static_cast<SpinBox*>(Widget())->Editor()->setText(ToQ(text));
}

// ---- TPageControl, TTabSheet

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  auto* tabs = new QTabWidget(ParentWidget(owner));
  // Tab stops at the tab bar only: the tab widget itself, left in the focus chain after the
  // pages' controls, would lead Tab back to its tab bar instead of on round the window.
  // The tab bar takes Tab like any control, on every desktop.
  tabs->setFocusPolicy(Qt::NoFocus);
  tabs->tabBar()->setFocusPolicy(Qt::StrongFocus);
  AttachWidget(tabs);
}

QWidget* TPageControl::ClientWidget() const {
  return Widget();
}

int TPageControl::PageCount() const {
  return static_cast<int>(pages_.size());
}

TTabSheet* TPageControl::Pages(int index) const {
  return pages_.at(static_cast<std::size_t>(index));
}

TTabSheet* TPageControl::ActivePage() const {
  const int index = static_cast<QTabWidget*>(Widget())->currentIndex();
  return index < 0 ? nullptr : pages_.at(static_cast<std::size_t>(index));
}

void TPageControl::SetActivePage(TTabSheet* page) {
  static_cast<QTabWidget*>(Widget())->setCurrentWidget(page->Widget());
}

void TPageControl::AddPage(TTabSheet* page) {
  pages_.push_back(page);
  static_cast<QTabWidget*>(Widget())->addTab(page->Widget(), ToQ(page->Caption()));
}

TTabSheet::TTabSheet(TComponent* owner)
    : TWinControl(owner), pageControl_(dynamic_cast<TPageControl*>(owner)) {
  AttachWidget(new QWidget);
  SetTabStop(false);
  if (pageControl_) pageControl_->AddPage(this);
}

void TTabSheet::CaptionChanged() {
  if (!pageControl_) return;
  auto* tabs = static_cast<QTabWidget*>(pageControl_->Widget());
  tabs->setTabText(tabs->indexOf(Widget()), ToQ(Caption()));
}

// ---- TTimer

struct TTimer::Impl {
  QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>()) {
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    // After a shortened tick the timer goes back to its interval, counted from now.
    if (impl_->timer.interval() != static_cast<int>(interval_)) Restart();
    OnTimer(this);
  });
  Restart();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  Restart();
}

void TTimer::SetNextTick(unsigned milliseconds) {
  if (!enabled_ || interval_ == 0) return;
  platform::Services().clock->NextTickSet(milliseconds);
  impl_->timer.start(static_cast<int>(milliseconds));
}

void TTimer::Restart() {
  impl_->timer.stop();
  if (!enabled_ || interval_ == 0) return;
  platform::Services().clock->NextTickSet(interval_);
  impl_->timer.start(static_cast<int>(interval_));
}

#include "StdCtrls.moc"
