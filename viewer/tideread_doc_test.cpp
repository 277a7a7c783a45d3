#include "tideread_doc.h"

#include <gtest/gtest.h>
