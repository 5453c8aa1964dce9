// A test fixture over the public API: an engine started with no configuration file (HOME is a
// fresh temporary directory) and a database over that directory, for one cursor at a time.
// Base is ::testing::Test or a ::testing::TestWithParam<T>.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "orval/database.h"
#include "test_env.h"

template <class Base>
class ApiFixture : public Base {
 protected:
  void SetUp() override {
    setenv("HOME", dir_.path().c_str(), 1);
    unsetenv("ORVAL_CONFIG");
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(orval::Engine::Start({}, &engine_).ok());
    ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &db_).ok());
  }
  void TearDown() override {
    cursor_.reset();
    db_.reset();
    engine_.reset();
  }

  testenv::TempDir dir_;
  std::unique_ptr<orval::Engine> engine_;
  std::unique_ptr<orval::Database> db_;
  std::unique_ptr<orval::Cursor> cursor_;
};
