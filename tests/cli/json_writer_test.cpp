// The JSON writer: layout of nested values and escaping of every byte, checked by a JSON parser.
#include "json_writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "run_orval.h"

namespace {

// Builds JSON text through calls in document order, where a key precedes its value and each Begin
// has its End, then checks the text. Layout and escapes are compared literally; the byte test lets
// Python parse the result instead. StringMember escapes a high byte as the code point of that
// value, while Utf8StringMember keeps it.
TEST(JsonWriter, NestedAndEmptyValues) {
  cli::JsonWriter j;
  j.BeginObject();
  j.IntMember("n", -5);
  j.Key("empty");
  j.BeginArray();
  j.EndArray();
  j.Key("list");
  j.BeginArray();
  j.Int(1);
  j.BeginObject();
  j.EndObject();
  j.Bool(false);
  j.EndArray();
  j.EndObject();
  EXPECT_EQ(j.text(), "{\n  \"n\": -5,\n  \"empty\": [],\n  \"list\": [\n    1,\n    {},\n    false\n  ]\n}\n");
}

TEST(JsonWriter, EveryByteGivesValidJson) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  cli::JsonWriter j;
  j.BeginObject();
  j.StringMember(all, all);
  j.EndObject();
  testenv::TempDir dir;
  // The temporary stream is closed at the end of this statement, so Python reads a complete file.
  std::ofstream(dir.File("all.json"), std::ios::binary) << j.text();
  std::string err;
  // High bytes come back as the code points of the same value.
  int checked = RunPython(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], 'rb'))\n"
      "want = ''.join(chr(c) for c in range(1, 256))\n"
      "assert d == {want: want}, d\n",
      dir.File("all.json"), dir, &err);
  if (checked < 0) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(checked, 0) << err << j.text();
}

TEST(JsonWriter, Utf8TextKeepsItsBytes) {
  cli::JsonWriter j;
  j.BeginObject();
  // The literal is split before the d, which would otherwise be read as another digit of the hex
  // escape.
  j.Utf8StringMember("name",
                     "\xC5\x81\xC3\xB3"
                     "d\xC5\xBA \"\x01\x7F");
  j.StringMember("latin", "\xE9");
  j.EndObject();
  EXPECT_EQ(j.text(),
            "{\n  \"name\": \"\xC5\x81\xC3\xB3"
            "d\xC5\xBA \\\"\\u0001\\u007F\",\n  \"latin\": \"\\u00E9\"\n}\n");
}

}  // namespace
