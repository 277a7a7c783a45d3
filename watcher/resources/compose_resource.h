// Dialog and control numbers of the Compose Message dialog.
#pragma once

#define IDD_COMPOSE 1079
#define IDC_COMPOSE_SUBJECT 2065
#define IDC_COMPOSE_BODY 2073
#define IDC_COMPOSE_TO 2187
#define IDC_COMPOSE_CC 2304
#define ID_COMPOSE_SEND 2001
#define IDC_COMPOSE_TOOLBAR 2319  // made at run time
