// Dialog and control numbers of the Message Preview dialog.
#pragma once

#define IDD_PREVIEW 1077
#define IDC_PREVIEW_RECEIVED 2259
#define IDC_PREVIEW_BODY 2260
#define IDC_PREVIEW_FROM 2261
#define IDC_PREVIEW_TO 2271
#define IDC_PREVIEW_SUBJECT 2272
#define IDC_PREVIEW_CC 2273
#define IDC_PREVIEW_TOOLBAR 2318  // made at run time
