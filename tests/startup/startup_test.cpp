// Driver start-up: configuration entries, the language driver, identifier sets and shutdown.
#include "module/startup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config_entries.h"
#include "expr/expr_globals.h"
#include "frame/driver_globals.h"
#include "lgx01.h"
#include "module/dispatch_template.h"
#include "storage/lock/lock_manager.h"

namespace {

// Outcome of one start-up. The driver stays null unless XDRVINIT stores one.
struct Started {
  Result result = 0;
  DriverObject* driver = nullptr;
};

// Passes a null start info, so these tests run on the default engine module.
Started Start(const ConfigEntries& config) {
  Started s;
  s.result = XDRVINIT(config.count(), config.fields(), config.record(), nullptr, &s.driver);
  return s;
}

// Holds the one driver a test has running. TearDown shuts it down, so a test that calls Shutdown
// itself must then set started_.driver to null, or the same driver would be shut down twice.
class StartupTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (started_.driver) {
      EXPECT_EQ(started_.driver->dispatchTable->Shutdown(started_.driver), 0);
    }
  }
  // Overwrites started_, so an earlier driver has to be shut down first. The check on the result
  // does not stop the test, which is why callers assert that the returned pointer is not null.
  DriverObject* StartOk(const ConfigEntries& config) {
    started_ = Start(config);
    EXPECT_EQ(started_.result, 0);
    return started_.driver;
  }
  Started started_;
};

TEST_F(StartupTest, NoEntriesGivesTheDefaults) {
  DriverObject* d = StartOk({});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->self, d);
  EXPECT_EQ(d->dispatchTable, &kDispatchTable);
  EXPECT_STREQ(d->typeName, "VELLO");
  EXPECT_EQ(d->engineFixedWord2, 1);
  EXPECT_EQ(d->engineFixedWord1, 3);
  EXPECT_EQ(d->tableLevel, 5);
  // -1 tells "no LOCAL SHARE entry" apart from an explicit FALSE (0) or TRUE (1), and the lock
  // manager receives the same value.
  EXPECT_EQ(d->localShare, -1);
  EXPECT_EQ(d->mdxBlockSize, 4096);
  EXPECT_NE(d->langDriver, 0u);
  EXPECT_STREQ(d->langDriverName, "VL437US0");
  EXPECT_EQ(g_driver.current, d);
  EXPECT_EQ(g_driver.langDriver, d->langDriver);
  ASSERT_NE(g_driver.lockManager, nullptr);
  EXPECT_EQ(g_driver.lockManager->localShare, -1);
  EXPECT_EQ(g_driver.lockManager->flag, 1);
  EXPECT_EQ(g_driver.workBufferHigh, g_driver.workBuffer + 255);
}

TEST_F(StartupTest, ShutdownClearsTheModuleState) {
  DriverObject* d = StartOk({{"LANGDRIVER", "VL437US0"}});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
  started_.driver = nullptr;
  EXPECT_EQ(g_driver.current, nullptr);
  EXPECT_EQ(g_driver.lockManager, nullptr);
  EXPECT_EQ(g_driver.workBuffer, nullptr);
}

TEST_F(StartupTest, ExpressionAreasLiveFromStartToShutdown) {
  // The second round shows that shutdown leaves a state from which start-up can build both areas
  // again.
  for (int round = 0; round < 2; ++round) {
    DriverObject* d = StartOk({});
    ASSERT_NE(d, nullptr);
    ASSERT_NE(g_expr.valueStack, nullptr);
    ASSERT_NE(g_expr.stringPool, nullptr);
    EXPECT_EQ(g_expr.stringPool->size, kFirstPoolBlockBytes);
    EXPECT_EQ(g_expr.stringPool->next, nullptr);
    // The first and last bytes stand in for the whole stack, which is expected to begin zeroed.
    EXPECT_EQ(g_expr.valueStack[0], 0);
    EXPECT_EQ(g_expr.valueStack[kValueStackBytes - 1], 0);
    EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
    started_.driver = nullptr;
    EXPECT_EQ(g_expr.valueStack, nullptr);
    EXPECT_EQ(g_expr.stringPool, nullptr);
    EXPECT_EQ(g_expr.currentFields, nullptr);
  }
}

// A start-up refused over its configuration must leave both pointers null, just as a shutdown
// does.
TEST_F(StartupTest, FailedStartLeavesNoExpressionAreas) {
  started_ = Start({{"LANGDRIVER", "NOSUCHLD"}});
  EXPECT_NE(started_.result, 0);
  EXPECT_EQ(g_expr.valueStack, nullptr);
  EXPECT_EQ(g_expr.stringPool, nullptr);
}

// One LOCAL SHARE text and what it should give. The name becomes part of the test's name, so it
// must be unique and hold no blanks; localShare is read only when result is 0.
struct LocalShareCase {
  const char* name;
  const char* value;
  Result result;
  int16_t localShare;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added.
class LocalShareTest : public StartupTest, public ::testing::WithParamInterface<LocalShareCase> {};

TEST_P(LocalShareTest, Value) {
  const LocalShareCase& c = GetParam();
  // The entry name is in lower case on purpose: names match whatever their case.
  started_ = Start({{"local share", c.value}});
  EXPECT_EQ(started_.result, c.result) << "value '" << c.value << "'";
  if (c.result == 0) {
    ASSERT_NE(started_.driver, nullptr);
    EXPECT_EQ(started_.driver->localShare, c.localShare);
    EXPECT_EQ(g_driver.lockManager->localShare, c.localShare);
  } else {
    EXPECT_EQ(started_.driver, nullptr);
    EXPECT_EQ(g_driver.current, nullptr);
  }
}

// Trailing blanks are dropped before the value is judged, leading ones are not: "true " gives 1,
// while " TRUE" is a bad value. Three blanks shrink to nothing and get the same
// ErrInvalidParameter as an empty value.
INSTANTIATE_TEST_SUITE_P(Values, LocalShareTest,
                         ::testing::Values(LocalShareCase{"True", "TRUE", 0, 1},
                                           LocalShareCase{"LowerCaseTrailingBlank", "true ", 0, 1},
                                           LocalShareCase{"MixedCaseFalse", "False", 0, 0},
                                           LocalShareCase{"Empty", "", ErrInvalidParameter, 0},
                                           LocalShareCase{"AllBlank", "   ", ErrInvalidParameter, 0},
                                           LocalShareCase{"OtherWord", "yes", ErrBadConfigValue, 0},
                                           LocalShareCase{"LeadingBlank", " TRUE", ErrBadConfigValue, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, AsciiOrEmptyLangDriverOpensTheDefaultByName) {
  for (const char* value : {"ascii", "ASCII", "AsCiI", ""}) {
    DriverObject* d = StartOk({{"LANGDRIVER", value}});
    ASSERT_NE(d, nullptr) << value;
    EXPECT_STREQ(d->langDriverName, "VL437US0") << value;
    EXPECT_EQ(d->langDriverOwned, 1) << value;
    // Asks the opened language driver for its name, so the name noted in the driver object is not
    // the only evidence.
    EXPECT_STREQ(Lgx01Name(d->langDriver), "VL437US0");
    EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
    // The next StartOk replaces started_, and TearDown must not meet a driver that is already shut
    // down.
    started_.driver = nullptr;
  }
}

TEST_F(StartupTest, UnknownLangDriverFails) {
  started_ = Start({{"LANGDRIVER", "NOSUCHLD"}});
  EXPECT_EQ(started_.result, ErrBadConfigValue);
  EXPECT_EQ(started_.driver, nullptr);
}

TEST_F(StartupTest, LangDriverNameTooLongForItsFieldFails) {
  // Forty characters get the same error as a name that is merely unknown.
  started_ = Start({{"LANGDRIVER", std::string(40, 'V')}});
  EXPECT_EQ(started_.result, ErrBadConfigValue);
}

// Entries apply in list order and match without regard to case, so 32768 replaces 1024 and FALSE
// replaces TRUE. The unknown entry OTHER is passed over without failing the start-up.
TEST_F(StartupTest, LaterEntryWins) {
  DriverObject* d = StartOk({{"MDX BLOCK SIZE", "1024"},
                             {"OTHER", "x"},
                             {"Mdx Block Size", "32768"},
                             {"LOCAL SHARE", "TRUE"},
                             {"LOCAL SHARE", "FALSE"}});
  ASSERT_NE(d, nullptr);
  // 32768 is one more than an int16_t can hold, so this also fails if the size is ever kept in a
  // signed 16-bit field.
  EXPECT_EQ(d->mdxBlockSize, 32768);
  EXPECT_EQ(d->localShare, 0);
}

TEST_F(StartupTest, IdentifierSetsFollowTheLanguageDriver) {
  DriverObject* d = StartOk({{"LANGDRIVER", "VL437US0"}});
  ASSERT_NE(d, nullptr);
  // Both sets are NUL-terminated byte strings, which is why they can be copied this way and why
  // byte 0 can never be a member.
  std::string start(reinterpret_cast<const char*>(g_driver.identStart));
  std::string chars(reinterpret_cast<const char*>(g_driver.identChars));
  for (char c = 'A'; c <= 'Z'; ++c) {
    EXPECT_NE(start.find(c), std::string::npos) << c;
    // Adding 32 gives the lower-case ASCII letter: 'A' is 65 and 'a' is 97.
    EXPECT_NE(start.find(static_cast<char>(c + 32)), std::string::npos) << c;
  }
  EXPECT_EQ(start.find('_'), std::string::npos);
  EXPECT_EQ(start.find('1'), std::string::npos);
  // The second set holds just the additional characters, digits and underscore, and does not
  // repeat the letters of the start set.
  EXPECT_EQ(chars, "0123456789_");
  // Strictly ascending order also rules out duplicates. The casts matter where char is signed,
  // since bytes from 128 up would otherwise compare as negative.
  for (size_t i = 1; i < start.size(); ++i)
    EXPECT_LT(static_cast<uint8_t>(start[i - 1]), static_cast<uint8_t>(start[i])) << "ascending";
  // Every byte the language driver calls a letter is in the start set, high bytes included.
  size_t letters = 0;
  for (unsigned c = 1; c < 256; ++c) letters += lgx01::IsLetter(d->langDriver, static_cast<uint16_t>(c)) ? 1 : 0;
  EXPECT_EQ(start.size(), letters);
}

TEST_F(StartupTest, IdentifierSetsOfAnAnsiDriverHoldItsOwnLetters) {
  DriverObject* d = StartOk({{"LANGDRIVER", "VL1252WE"}});
  ASSERT_NE(d, nullptr);
  std::string start(reinterpret_cast<const char*>(g_driver.identStart));
  std::string chars(reinterpret_cast<const char*>(g_driver.identChars));
  // Code page 437 has e acute at 0x82 and code page 1252 has it at 0xE9. The two checks together
  // show that the set comes from the chosen language driver and not from a fixed table.
  EXPECT_NE(start.find('\xE9'), std::string::npos) << "e acute in code page 1252";
  EXPECT_EQ(start.find('\x82'), std::string::npos) << "a quotation mark in code page 1252";
  EXPECT_NE(start.find('Z'), std::string::npos);
  EXPECT_EQ(chars.back(), '_');
  size_t letters = 0;
  for (unsigned c = 1; c < 256; ++c) letters += lgx01::IsLetter(d->langDriver, static_cast<uint16_t>(c)) ? 1 : 0;
  // An equal count catches letters that are missing from the set or added to it, beyond the few
  // bytes looked up by name.
  EXPECT_EQ(start.size(), letters);
}

}  // namespace
