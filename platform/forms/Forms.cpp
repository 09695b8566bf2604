#include "platform/forms/Forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/forms/Menus.h"
#include "platform/forms/QtBridge.h"
#include "platform/win/TitleBar.h"
#include "platform/win/Windows.h"

TApplication* Application = nullptr;

// ---- TForm

namespace {

// The font of a form and of the controls that keep their parent's.
constexpr const char* kFormFontName = "MS Sans Serif";
constexpr int kFormFontHeight = 11;

// The top-level window of a form: it reports closing and minimizing to the form library.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    platform::Dispatch([this] { form_->Close(); });
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !Application ||
        Application->MainForm() != form_) {
      return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = (change->oldState() & Qt::WindowMinimized) != 0;
    if (isMinimized() && !wasMinimized) Application->OnMinimize(Application);
    if (!isMinimized() && wasMinimized) Application->OnRestore(Application);
  }

 private:
  TForm* form_;
};

// Assistive technology sees a form as a window (the main form) or a dialog (the others), named
// by its title.
QAccessibleInterface* FormAccessibility(const QString& /*className*/, QObject* object) {
  auto* window = dynamic_cast<FormWindow*>(object);
  if (!window) return nullptr;
  const bool main = Application && Application->MainForm() &&
                    Application->MainForm()->Widget() == static_cast<QWidget*>(window);
  return new QAccessibleWidget(window, main ? QAccessible::Window : QAccessible::Dialog);
}

}  // namespace

struct TForm::Impl {
  FormWindow* frame = nullptr;
  QWidget* client = nullptr;
  // Around the client area while the screen is too small for the window.
  QScrollArea* scroller = nullptr;
};

TForm::TForm(TComponent* owner) : TWinControl(owner), impl_(std::make_unique<Impl>()) {
  static const bool accessibility = (QAccessible::installFactory(FormAccessibility), true);
  (void)accessibility;
  impl_->frame = new FormWindow(this);
  impl_->client = new QWidget(impl_->frame);
  impl_->frame->setAttribute(Qt::WA_QuitOnClose, false);
  AttachWidget(impl_->frame);
  SetTabStop(false);
  SetBorderStyle(bsSingle);
  SetColor(clBtnFace);
  Font()->Set(kFormFontName, kFormFontHeight);
}

TForm::~TForm() {
  // Controls and menus go first, while the frame that holds their widgets still exists.
  DestroyOwned();
}

QWidget* TForm::ClientWidget() const {
  return impl_->client;
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  UpdateFrameSize();
}

// The window is as large as its client area and menu bar, and at least as wide as its title
// needs; a wider window has its client area in the middle. Where the screen is smaller than
// that, the client area scrolls in a window that fits the screen.
void TForm::UpdateFrameSize() {
  QWidget* frame = impl_->frame;
  const int menuHeight = menu_ ? menu_->Bar()->sizeHint().height() : 0;
  const int width = std::max(clientWidth_, platform::TitleBarWidth(frame->windowTitle()));
  const QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, clientHeight_);
  // The window manager's frame: a title bar and a border on every side.
  const int border = platform::TitleBarHeight() / 4;
  const int roomWidth = area.width() - 2 * border;
  const int roomHeight = area.height() - platform::TitleBarHeight() - border - menuHeight;
  const bool fits = width <= roomWidth && clientHeight_ <= roomHeight;
  ScrollClientArea(!fits);
  int frameWidth = width;
  int clientAreaHeight = clientHeight_;
  if (!fits) {
    const int scrollBar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    frameWidth = std::min(width + (clientHeight_ > roomHeight ? scrollBar : 0), roomWidth);
    clientAreaHeight = std::min(clientHeight_ + (width > roomWidth ? scrollBar : 0), roomHeight);
  }
  if (menu_) menu_->Bar()->setGeometry(0, 0, frameWidth, menuHeight);
  QWidget* clientArea = impl_->scroller ? static_cast<QWidget*>(impl_->scroller) : impl_->client;
  const int left = impl_->scroller ? 0 : (frameWidth - clientWidth_) / 2;
  impl_->client->resize(clientWidth_, clientHeight_);
  clientArea->setGeometry(left, menuHeight, impl_->scroller ? frameWidth : clientWidth_,
                          clientAreaHeight);
  frame->setFixedSize(frameWidth, clientAreaHeight + menuHeight);
}

void TForm::ScrollClientArea(bool scroll) {
  if (scroll == (impl_->scroller != nullptr)) return;
  if (scroll) {
    impl_->scroller = new QScrollArea(impl_->frame);
    impl_->scroller->setFrameShape(QFrame::NoFrame);
    impl_->scroller->setWidget(impl_->client);
    impl_->scroller->show();
    return;
  }
  impl_->scroller->takeWidget();
  impl_->client->setParent(impl_->frame);
  impl_->client->show();
  delete impl_->scroller;
  impl_->scroller = nullptr;
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  // Every style is a normal top-level window, so that the program has a taskbar button; the
  // window manager is asked for a title bar with a close box only (no minimize or maximize
  // function in the Motif hints, and a fixed size).
  impl_->frame->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  if (menu_) menu_->Bar()->setParent(impl_->frame);
  UpdateFrameSize();
}

void TForm::SetIcon(const TIcon& icon) {
  impl_->frame->setWindowIcon(platform::IconImage(icon.Handle()));
}

void TForm::SetColor(TColor color) {
  QPalette palette = impl_->frame->palette();
  palette.setColor(QPalette::Window, platform::ToQColor(color));
  impl_->frame->setPalette(palette);
}

void TForm::CaptionChanged() {
  impl_->frame->setWindowTitle(platform::ToQ(Caption()));
  UpdateFrameSize();
}

bool TForm::Visible() const {
  return impl_->frame->isVisible();
}

void TForm::SetVisible(bool visible) {
  if (!visible) {
    impl_->frame->hide();
    return;
  }
  if (!Visible()) {
    platform::ApplyTabOrder(this);
    KeepWithTheMainForm();
    UpdateFrameSize();
    PlaceOnFirstShow();
    OnShow(this);
    impl_->frame->show();
    FocusFirstControl();
  }
  BringToFront();
}

void TForm::BringToFront() {
  // A window the window manager minimized comes back too.
  if (impl_->frame->isMinimized()) {
    impl_->frame->setWindowState(impl_->frame->windowState() & ~Qt::WindowMinimized);
  }
  impl_->frame->raise();
  impl_->frame->activateWindow();
}

// The other forms stay with the main form: transient for it (the window manager keeps them above
// it; hiding the main form leaves them as they are). The application's icon is every window's
// icon (message boxes and file dialogs too) unless it has one of its own.
void TForm::KeepWithTheMainForm() {
  if (!Application) return;
  // Setting it tells every widget of every window, so only a new icon is set.
  const QIcon icon = platform::IconImage(Application->Icon()->Handle());
  if (icon.cacheKey() != QApplication::windowIcon().cacheKey()) QApplication::setWindowIcon(icon);
  const TForm* main = Application->MainForm();
  if (!main || main == this || impl_->frame->parentWidget() == main->impl_->frame) return;
  // A dialog, so that the window system names the main form as the one it belongs to.
  const Qt::WindowFlags hints = impl_->frame->windowFlags() & ~Qt::WindowType_Mask;
  impl_->frame->setParent(main->impl_->frame, hints | Qt::Dialog);
}

// Gives the focus to the first control in tab order, as Tab would, unless one has it already; the
// control shows it from the start, not only after the first Tab.
void TForm::FocusFirstControl() {
  QWidget* frame = impl_->frame;
  frame->setAttribute(Qt::WA_KeyboardFocusChange);
  if (frame->focusWidget()) return;
  for (QWidget* next = frame->nextInFocusChain(); next && next != frame;
       next = next->nextInFocusChain()) {
    // The editor inside a spin box hands the focus to its box, so the box's tab stop counts.
    const QWidget* taker = next;
    while (taker->focusProxy())
      taker = taker->focusProxy();
    const bool tabStop =
        (next->focusPolicy() & Qt::TabFocus) && (taker->focusPolicy() & Qt::TabFocus);
    if (tabStop && next->isEnabled() && next->isVisibleTo(frame)) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TForm::Alert() {
  if (Visible()) QApplication::alert(impl_->frame);
}

void TForm::Close() {
  bool canClose = true;
  OnCloseQuery(this, canClose);
  if (!canClose) return;
  if (Application && Application->MainForm() == this) Application->Terminate();
  SetVisible(false);
}

// Centred where the layout says, but never with the title bar or the left edge off the screen.
void TForm::PlaceOnFirstShow() {
  if (placed_ || position_ == poDesigned) return;
  placed_ = true;
  QRect area;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  QRect around = area;
  if (position_ == poMainFormCenter && Application && Application->MainForm() &&
      Application->MainForm() != this && Application->MainForm()->Visible()) {
    around = Application->MainForm()->Widget()->frameGeometry();
  }
  const QSize size = impl_->frame->size();
  const int x = around.center().x() - size.width() / 2;
  const int y = around.center().y() - size.height() / 2;
  impl_->frame->move(std::max(x, area.left()), std::max(y, area.top()));
}

// ---- TApplication

namespace {

// Fusion with the compact tabs the layouts were drawn for: four page captions fit a 239-pixel
// page control without scroll arrows.
class FormStyle : public QProxyStyle {
 public:
  FormStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_TabBarTabHSpace) return 8;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

TApplication::TApplication() : TComponent(nullptr), handle_(AllocateHWnd([](TMessage&) {})) {
  // What a handler run by the system calls throws reaches the error box, as in any event.
  SetHandlerRunner(platform::Dispatch);
  SetWindowVisibility(handle_, {[this](int showCmd) {
                                  const bool wasShown = windowShown_;
                                  windowShown_ = showCmd != SW_HIDE;
                                  return wasShown;
                                },
                                [this] { return windowShown_ && platform::AnyFormVisible(); }});
}

TApplication::~TApplication() {
  DestroyForms();
  DeallocateHWnd(handle_);
  SetHandlerRunner(nullptr);
}

void TApplication::Initialize() {
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(new FormStyle);  // the application takes ownership
  // The layouts were drawn for fonts of Arial's widths; its metric twin keeps every caption
  // inside its control, where the wider default sans would cut some.
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  // The forms' font for the application too, before the first control exists: a control
  // measures with the application's font until its form's font reaches it, and a font of its
  // own would be one more to load. The menus and message boxes that open on their own use it.
  TFont formFont;
  formFont.Set(kFormFontName, kFormFontHeight);
  QApplication::setFont(platform::ToQFont(formFont));
}

void TApplication::SetToolkitLanguage(const std::string& language) {
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
  translator_.reset();
  if (language == "en") return;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qtbase_") + platform::ToQ(language), folder)) return;
  QCoreApplication::installTranslator(translator.get());
  translator_ = std::move(translator);
}

void TApplication::Run() {
  if (!mainForm_ || terminated_) return;
  running_ = true;
  mainForm_->Show();
  if (!terminated_) QApplication::exec();
  running_ = false;
}

void TApplication::Terminate() {
  terminated_ = true;
  if (running_) QApplication::exit(0);
}

void TApplication::ProcessMessages() {
  QApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleException(const std::exception& error) {
  ShowException(error.what());
}

void TApplication::ShowException(const std::string& message) {
  MessageBoxA(nullptr, message.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::Minimize() {
  if (mainForm_) mainForm_->Widget()->showMinimized();
}

void TApplication::Restore() {
  if (mainForm_) mainForm_->Widget()->showNormal();
}

void TApplication::DestroyForms() {
  mainForm_ = nullptr;
  DestroyOwned();
}

namespace platform {

QtRuntime::QtRuntime(int& argc, char** argv) {
  if (QApplication::instance()) return;
  // Forms repaint a few small controls at a time, a clock's field every second. On X11 a
  // shared-memory image costs a round trip to the server before each such repaint; the pixels
  // sent over the socket cost both sides less (23.7 and 25.8 % of a counting program's CPU in two
  // side-by-side runs, and less for the X server too). Qt reads the setting only while it
  // connects to the display, and programs started from here do not inherit it.
  const bool setHere = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
  if (setHere) qputenv("QT_XCB_NO_MITSHM", "1");
  app_ = std::make_unique<QApplication>(argc, argv);
  if (setHere) qunsetenv("QT_XCB_NO_MITSHM");
}

QtRuntime::~QtRuntime() = default;

namespace {
std::unique_ptr<TApplication> applicationHolder;
}  // namespace

void CreateApplication() {
  applicationHolder = std::make_unique<TApplication>();
  Application = applicationHolder.get();
}

void DestroyApplication() {
  if (applicationHolder) applicationHolder->DestroyForms();
  applicationHolder.reset();
  Application = nullptr;
}

bool AnyFormVisible() {
  if (!Application) return false;
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    auto* form = dynamic_cast<TForm*>(Application->Components(i));
    if (form && form->Visible()) return true;
  }
  return false;
}

}  // namespace platform
