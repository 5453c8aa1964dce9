// The object registry: entries by name and class id in two lists, newest first, reached by the
// engine through the driver module's exported names.
#include "frame/object_registry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "test_env.h"

namespace {

// Registers handles under a name and a class id, then looks them up and removes them, first by
// direct calls and finally through the symbols of the built driver library. The entries outlive a
// single call and are shared between the tests, so each test removes what it registered; a
// leftover would answer the lookups without a name. A failed lookup gives 0, which therefore
// cannot serve as a handle.
TEST(ObjectRegistry, FindsByNameAndExactClass) {
  ASSERT_EQ(XBREGISTEROBJ("/d/T.DBF", 0x1234, kRegistryDbfFile), 0);
  EXPECT_EQ(XBFINDOBJ("/d/T.DBF", kRegistryDbfFile), 0x1234u);
  EXPECT_EQ(XBFINDOBJ("/d/T.DBF", kRegistryIndexTag), 0u);
  // Paths are keys: on Linux two spellings are two files.
  EXPECT_EQ(XBFINDOBJ("/d/t.dbf", kRegistryDbfFile), 0u);
  EXPECT_EQ(XBUNREGISTEROBJ("/d/T.DBF", kRegistryDbfFile), 0);
  EXPECT_EQ(XBFINDOBJ("/d/T.DBF", kRegistryDbfFile), 0u);
  EXPECT_EQ(XBUNREGISTEROBJ("/d/T.DBF", kRegistryDbfFile), ErrNotFound);
}

TEST(ObjectRegistry, ClassesOfHighByte0xCCHaveTheirOwnList) {
  ASSERT_EQ(XBREGISTEROBJ("/d/I.MDX", 7, 0xCC01), 0);
  ASSERT_EQ(XBREGISTEROBJ("/d/T.DBF", 8, kRegistryDbfFile), 0);
  // Without a name the low byte of the class does not count: 0xCC77 finds the entry registered as
  // 0xCC01. With a name the class must match exactly, as the 0xCC02 lookup shows.
  EXPECT_EQ(XBFINDOBJ(nullptr, 0xCC77), 7u);  // the first entry of the list
  EXPECT_EQ(XBFINDOBJ(nullptr, kRegistryDbfFile), 8u);
  EXPECT_EQ(XBFINDOBJ("/d/I.MDX", 0xCC01), 7u);
  EXPECT_EQ(XBFINDOBJ("/d/I.MDX", 0xCC02), 0u);
  EXPECT_EQ(XBFINDOBJ("/d/I.MDX", 0xAB01), 0u);
  EXPECT_EQ(XBUNREGISTEROBJ("/d/I.MDX", 0xAB01), ErrNotFound);
  EXPECT_EQ(XBUNREGISTEROBJ("/d/I.MDX", 0xCC01), 0);
  EXPECT_EQ(XBUNREGISTEROBJ("/d/T.DBF", kRegistryDbfFile), 0);
  EXPECT_EQ(XBFINDOBJ(nullptr, 0xCC01), 0u);
}

TEST(ObjectRegistry, TheNewestOfOneNameIsMetFirst) {
  ASSERT_EQ(XBREGISTEROBJ("/d/T.DBF", 1, kRegistryDbfFile), 0);
  ASSERT_EQ(XBREGISTEROBJ("/d/T.DBF", 2, kRegistryDbfFile), 0);
  EXPECT_EQ(XBFINDOBJ("/d/T.DBF", kRegistryDbfFile), 2u);
  // Removal takes the newest match only, so the older entry shows through again and needs a
  // removal of its own.
  EXPECT_EQ(XBUNREGISTEROBJ("/d/T.DBF", kRegistryDbfFile), 0);
  EXPECT_EQ(XBFINDOBJ("/d/T.DBF", kRegistryDbfFile), 1u);
  EXPECT_EQ(XBUNREGISTEROBJ("/d/T.DBF", kRegistryDbfFile), 0);
}

TEST(ObjectRegistry, TheDriverModuleExportsItByName) {
  std::string path = testenv::BuildDir() + "/lib/liborvdrv01.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  // Taking the types from the declarations keeps these pointers in step with the header, since
  // dlsym itself checks no signature.
  auto reg = reinterpret_cast<decltype(&XBREGISTEROBJ)>(dlsym(module, "XBREGISTEROBJ"));
  auto find = reinterpret_cast<decltype(&XBFINDOBJ)>(dlsym(module, "XBFINDOBJ"));
  auto unreg = reinterpret_cast<decltype(&XBUNREGISTEROBJ)>(dlsym(module, "XBUNREGISTEROBJ"));
  ASSERT_TRUE(reg && find && unreg);
  ASSERT_EQ(reg("/d/X.DBF", 42, kRegistryDbfFile), 0);
  EXPECT_EQ(find("/d/X.DBF", kRegistryDbfFile), 42u);
  EXPECT_EQ(unreg("/d/X.DBF", kRegistryDbfFile), 0);
  dlclose(module);
}

}  // namespace
