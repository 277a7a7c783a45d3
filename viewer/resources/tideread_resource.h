// Resource numbers of the message viewer.
#pragma once

#define IDR_TIDEREAD 130  // menu, accelerators, tool bar, document strings, header pane
#define IDC_VIEWER_RECEIVED 2259
#define IDC_VIEWER_FROM 2261
#define IDC_VIEWER_TO 2271
#define IDC_VIEWER_SUBJECT 2272
#define IDC_VIEWER_CC 2273

// The labels of the header pane.
#define IDC_VIEWER_FROM_LABEL 2280
#define IDC_VIEWER_RECEIVED_LABEL 2281
#define IDC_VIEWER_TO_LABEL 2282
#define IDC_VIEWER_CC_LABEL 2283
#define IDC_VIEWER_SUBJECT_LABEL 2284

// The strip of tool bar images (19 x 18 each).
#define IDB_VIEWER_TOOLBAR 131

// Commands: the message commands handed to the watcher, and the text sizes.
#define ID_VIEWER_RUN_MAIL 32771
#define ID_VIEWER_REPLY 32772
#define ID_VIEWER_REPLY_ALL 32773
#define ID_VIEWER_FORWARD 32774
#define ID_VIEWER_DELETE 32775
#define ID_VIEWER_PREVIOUS 32776
#define ID_VIEWER_NEXT 32777
#define ID_VIEWER_SIZE_DEFAULT 32780
#define ID_VIEWER_SIZE_LARGEST 32781
#define ID_VIEWER_SIZE_LARGER 32782
#define ID_VIEWER_SIZE_MEDIUM 32783
#define ID_VIEWER_SIZE_SMALLER 32784
#define ID_VIEWER_SIZE_SMALLEST 32785

// The usual numbers of the standard commands, so the menu and accelerators read as users know them.
#define ID_VIEWER_FILE_OPEN 57601
#define ID_VIEWER_FILE_SAVE_AS 57604
#define ID_VIEWER_FILE_PRINT_SETUP 57606
#define ID_VIEWER_FILE_PRINT 57607
#define ID_VIEWER_EDIT_COPY 57634
#define ID_VIEWER_EDIT_CUT 57635
#define ID_VIEWER_EDIT_PASTE 57637
#define ID_VIEWER_EDIT_SELECT_ALL 57642
#define ID_VIEWER_EDIT_UNDO 57643
#define ID_VIEWER_APP_ABOUT 57664
#define ID_VIEWER_APP_EXIT 57665
#define ID_VIEWER_VIEW_TOOLBAR 59392
#define ID_VIEWER_VIEW_STATUS_BAR 59393

// Status bar texts.
#define IDS_VIEWER_READY 57345
#define IDS_VIEWER_CAPS 59137
#define IDS_VIEWER_NUM 59138
#define IDS_VIEWER_SCRL 59139

// The bar above the page when remote content was left out, and its button.
#define IDC_VIEWER_REMOTE_BAR 2290
#define IDC_VIEWER_REMOTE_SHOW 2291
