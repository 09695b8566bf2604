// The open-file dialog.
#pragma once

#include <string>

#include "platform/forms/Classes.h"

enum TOpenOption : unsigned { ofHideReadOnly = 1 };

// The desktop's open-file dialog. It opens on FileName with the filter FilterIndex (counted from
// 1) selected; a confirmed choice sets both, a cancel changes nothing.
class TOpenDialog : public TComponent {
 public:
  using TComponent::TComponent;

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  // "name|pattern|name|pattern..."
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& filter) { filter_ = filter; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  void SetOptions(unsigned options) { options_ = options; }
  unsigned Options() const { return options_; }

  // Runs the dialog; true when the user confirmed a file.
  bool Execute();

 private:
  std::string fileName_;
  std::string filter_;
  int filterIndex_ = 1;
  unsigned options_ = 0;
};
