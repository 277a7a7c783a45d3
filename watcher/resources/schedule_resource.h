// Dialog and control numbers of the "Schedule" page and its entry dialogs.
#pragma once

#define IDD_PROPERTIES_SCHEDULE 113
