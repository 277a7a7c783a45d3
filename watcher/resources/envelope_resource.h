// Dialog, control, bitmap and string numbers of the Envelope Information window.
#pragma once

#define IDD_ENVELOPE 106
#define IDC_ENVELOPE_LIST 2036
#define IDC_ENVELOPE_TREE 2220         // the accounts pane, never filled
#define IDC_ENVELOPE_PLACEHOLDER 2315  // hidden: its top is the list's top margin
#define IDC_ENVELOPE_LINE 2316         // hidden
#define IDC_ENVELOPE_TOOLBAR 2317      // made at run time

// The toolbar's images: 19 by 18 pixels each, in one strip.
#define IDB_ENVELOPE_TOOLBAR 104
#define ENVELOPE_TOOLBAR_IMAGE_WIDTH 19
#define ENVELOPE_TOOLBAR_IMAGE_HEIGHT 18

// The pop-up menus of IDR_MENUS, by position.
#define MENU_POSITION_TRAY 0
#define MENU_POSITION_ENVELOPE_CONTEXT 1
#define MENU_POSITION_ENVELOPE_COMMANDS 2
#define MENU_POSITION_SCHEDULE 5
