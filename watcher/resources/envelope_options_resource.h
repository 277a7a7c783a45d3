// Dialog and control numbers of "Envelope Options".
#pragma once

#define IDD_ENVELOPE_OPTIONS 1139

#define IDC_ENVOPT_UP 2340
#define IDC_ENVOPT_DOWN 2341
#define IDC_ENVOPT_SORT_COLUMN 2342
#define IDC_ENVOPT_ASCENDING 2343
#define IDC_ENVOPT_DESCENDING 2344
#define IDC_ENVOPT_ON_TOP 2345
#define IDC_ENVOPT_SHOW_PANE 2346
#define IDC_ENVOPT_ONLY_NEW 2347
#define IDC_ENVOPT_FONT 2348
// The check boxes of the column list are numbered on from the list's number, so it is the last.
#define IDC_ENVOPT_COLUMNS 2349
