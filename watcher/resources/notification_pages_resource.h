// Dialog and control numbers of the notification pages and the "Notification Properties" sheet.
#pragma once

#define IDD_PROPERTIES_NOTIFICATION 114
#define IDD_PROPERTIES_CUSTOM_NOTIFICATIONS 1086
