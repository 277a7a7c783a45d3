#include "page_file_win32.h"
