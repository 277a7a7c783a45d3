#include "message_page.h"

#include <gtest/gtest.h>
