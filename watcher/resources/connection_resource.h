// Dialog and control numbers of the account's Connection page.
#pragma once

#define IDD_CONNECTION_PAGE 119
