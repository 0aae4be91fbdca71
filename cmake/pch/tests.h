// The test programs' precompiled headers: the common set plus the test framework.
#pragma once

#include "common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if __has_include(<QString>)
#include <QTemporaryDir>
#endif
