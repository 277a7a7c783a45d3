// The page file the view displays: in the temporary folder, replaced by each page, readable by
// the current user only.
#pragma once

#include <windows.h>
