// Resource numbers of the message viewer.
#pragma once

#define IDR_TIDEREAD 130  // menu, accelerators, tool bar, document strings, header pane
#define IDC_VIEWER_RECEIVED 2259
#define IDC_VIEWER_FROM 2261
#define IDC_VIEWER_TO 2271
#define IDC_VIEWER_SUBJECT 2272
#define IDC_VIEWER_CC 2273
