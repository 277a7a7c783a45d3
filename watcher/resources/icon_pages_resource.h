// Dialog and control numbers of the icon's Security and Mouse Actions pages.
#pragma once

#define IDD_ICON_SECURITY_PAGE 1088
#define IDD_ICON_MOUSE_ACTIONS_PAGE 1138
