// The control kinds of the form library.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/Controls.h"

// Text on the form. Its place and size are the layout's; it is drawn at least as large as its
// caption needs, so a longer text is never cut. A label is no tab stop unless made one: then it
// shows a focus frame while it has the keyboard focus, and Space clicks it.
class TLabel : public TWinControl {
 public:
  explicit TLabel(TComponent* owner);
  // A label that is not transparent fills its rectangle with the colour its parent shows behind
  // it, so it looks the same, and a new caption repaints the label alone, not the parent.
  // Transparent by default.
  void SetTransparent(bool transparent);

  // Runs after each change of the caption.
  TNotifyEvent OnChange;

 protected:
  void CaptionChanged() override;
  void FontChanged() override;

 private:
  void Fit();
};

// A fixed line of text.
class TStaticText : public TLabel {
 public:
  using TLabel::TLabel;
};

// A push button; "&" in the caption marks the accelerator. Space and Enter press it while it has
// the keyboard focus.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);

 protected:
  void CaptionChanged() override;
};

// A check box. OnClick runs when the user toggles it or Click() is called, not on SetChecked.
class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const;
  void SetChecked(bool checked);
  // Toggles the box and runs OnClick.
  void Click() override;

 protected:
  void CaptionChanged() override;
};

// A radio button; of the radio buttons with the same parent exactly one is checked. OnClick runs
// when the user checks it (a click on it while it is checked runs nothing) or Click() is called,
// not on SetChecked.
class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* owner);
  bool Checked() const;
  void SetChecked(bool checked);
  // Checks the button and runs OnClick.
  void Click() override;

 protected:
  void CaptionChanged() override;

 private:
  bool settingChecked_ = false;
};

// A framed container with a caption on its frame.
class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);

 protected:
  void CaptionChanged() override;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A plain container.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  void SetBevelInner(TBevelCut bevel);
};

// A single-line edit field. With a password character every typed character shows as it.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);
  std::string Text() const;
  void SetText(const std::string& text);
  void SetPasswordChar(char c);
  void SetReadOnly(bool readOnly);
  void SetMaxLength(int length);
  // Whether the user changed the text since it was last set by the program (or SetModified).
  bool Modified() const;
  void SetModified(bool modified);
  // Selects the whole text, as the field shows it when it takes the focus from the keyboard.
  void SelectAll();
};

// A masked edit; the program uses it only as a password field.
class TMaskEdit : public TEdit {
 public:
  using TEdit::TEdit;
};

// A multi-line edit that wraps long lines at its width. Lines() are the lines as shown.
// MaxLength limits what the user types (a line break counts as one character), and MaxLines the
// lines it makes as shown: typing or pasting that would go beyond them is refused, as far as it
// goes beyond. Text the program sets is not limited.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* owner);
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  // Replaces line `index`, adding empty lines before it where the memo has fewer.
  void SetLine(std::size_t index, const std::string& text);
  std::string Text() const;
  void SetText(const std::string& text);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length) { maxLength_ = length; }
  int MaxLines() const { return maxLines_; }
  void SetMaxLines(int lines) { maxLines_ = lines; }

 private:
  int maxLength_ = 0;
  int maxLines_ = 0;
};

// A combo box with an editable text field and a list of items.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  std::string Text() const;
  void SetText(const std::string& text);
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  // Replaces the item at `index` in place; the edit text stays as it is.
  void SetItem(int index, const std::string& text);
  // Names the box and its edit field alike.
  void SetAccessibleName(const std::string& name) override;
};

// A picture.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  // Shows the picture in a Qt resource path or a file; it is read when the image is first shown.
  void LoadFromFile(const std::string& path);
};

enum TProgressBarOrientation { pbHorizontal, pbVertical };

// A progress bar; positions outside [Min, Max] are stored as the nearer bound.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);
  void SetOrientation(TProgressBarOrientation orientation);
  void SetRange(int min, int max);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetPosition(int position);
  void SetStep(int step) { step_ = step; }
  int Step() const { return step_; }

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
};

// A number field with up and down buttons.
// - Value() of a text that is not a whole number is MinValue(); a number outside the bounds
//   reads as the nearer bound (when the bounds differ). Reading the value, and leaving the
//   field, make its text that value.
// - SetValue stores the nearer bound for a value outside [MinValue, MaxValue].
// - Changing a bound leaves the text as it is.
// - With EditorEnabled off nothing can be typed; the buttons still step.
class TSpinEdit : public TWinControl {
 public:
  explicit TSpinEdit(TComponent* owner);
  int Value() const;
  // The value the text stands for, read as Value() reads it, without making the field show it.
  int TextValue() const;
  void SetValue(int value);
  int MinValue() const { return minValue_; }
  int MaxValue() const { return maxValue_; }
  void SetMinValue(int value) { minValue_ = value; }
  void SetMaxValue(int value) { maxValue_ = value; }
  int Increment() const { return increment_; }
  void SetIncrement(int increment) { increment_ = increment; }
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool enabled);
  std::string Text() const;
  void SetText(const std::string& text);

 private:
  int Clamp(int value) const;

  int minValue_ = 0;
  int maxValue_ = 100;
  int increment_ = 1;
  bool editorEnabled_ = true;
};

class TTabSheet;

// Pages with tabs; the pages are the TTabSheet children, in order of creation.
class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  QWidget* ClientWidget() const override;
  int PageCount() const;
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);

 private:
  friend class TTabSheet;
  void AddPage(TTabSheet* page);
  std::vector<TTabSheet*> pages_;
};

// One page of a TPageControl. Disabling it disables its contents; its tab stays selectable.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  TPageControl* PageControl() const { return pageControl_; }

 protected:
  void CaptionChanged() override;

 private:
  TPageControl* pageControl_;
};

// A timer: OnTimer runs every Interval milliseconds while it is enabled, with Qt's precise
// timer, whether windows are shown or not.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  // The next OnTimer comes after this many milliseconds instead of a whole interval; the ones
  // after it come every Interval again. Nothing happens while the timer is disabled.
  void SetNextTick(unsigned milliseconds);

  TNotifyEvent OnTimer;

 private:
  void Restart();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool enabled_ = true;
  unsigned interval_ = 1000;
};
