/*
 * Runs the open-file dialog through the platform's file-dialog service, keeping the confirmed
 * choice.
 */
#include "platform/forms/Dialogs.h"

#include "platform/win/Services.h"

bool TOpenDialog::Execute() {
  platform::OpenDialogRequest request{"", fileName_, filter_, filterIndex_};
  // On cancel, FileName and FilterIndex keep their old values.
  if (!platform::Services().fileDialog->Execute(request)) return false;
  fileName_ = request.fileName;
  filterIndex_ = request.filterIndex;
  return true;
}
