#include "main_frame_win32.h"

#include <gtest/gtest.h>
