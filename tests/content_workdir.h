// A test fixture for runs that read content: a temporary working directory, entered, with an empty assets/
// folder for the level files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/temp_workdir.h"

class ContentWorkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(std::filesystem::create_directory("assets"));
  }
  TempWorkDir dir_;
};
