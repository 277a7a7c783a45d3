#include "received_date.h"

#include <gtest/gtest.h>
