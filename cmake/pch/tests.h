// The test binaries: GoogleTest over the window headers.
#pragma once
#include "qtwidgets.h"
#include <gtest/gtest.h>
