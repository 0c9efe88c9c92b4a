// A fresh XDG_CONFIG_HOME for each test: an empty folder of its own, removed after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../lib/test_dir.hpp"

class ConfigHome : public ::testing::Test {
 protected:
  void SetUp() override {
    root = zelvo::test::fresh_test_dir("zelvo-mcp-").string();
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string root;
};
