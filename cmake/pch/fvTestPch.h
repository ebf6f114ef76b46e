// The headers every test program reads, compiled once and shared by all of them: the test
// framework and Qt's test and widget headers cost more to parse than most tests' own code.
#pragma once

#include "fvLibraryPch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
