// "Select Media File": the file a notification plays, with its parameters and starting
// folder. Windows only.
#pragma once

#include "dialog_base_win32.h"
#include "page_services_win32.h"

namespace tw {

class CNotification;

class CMediaFileDialog : public CDialogBase {
 public:
  // specialParameters offers the menu of message values for the parameters; records whose
  // parameters are never expanded go without it.
  CMediaFileDialog(CNotification& record, bool specialParameters, CPageServices& services);
  // True when OK stored the texts into the record.
  bool Run(HWND owner);

 protected:
  BOOL OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnHelpKey(const HELPINFO& info) override;

 private:
  void BrowseFile();
  void BrowseFolder();
  void Accept();

  CNotification& m_record;
  bool m_specialParameters;
  CPageServices& m_services;
};

}  // namespace tw
