// orval types: the driver's capabilities as readable tables and as JSON.
#include <gtest/gtest.h>

#include <fstream>

#include "run_orval.h"

namespace {

class TypesCommand : public ::testing::Test {
 protected:
  testenv::TempDir home_;
};

TEST_F(TypesCommand, ReadableTables) {
  OrvalRun r = RunOrval({"types"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* line : {
           "driver type VELLO: Vello driver (databases of type STANDARD)\n",
           "default extensions: data DBF, production index MDX, memo DBT\n",
           "  1   Vello5  Vello/Win    5      32767       1024        10\n",
           "  3   Vello3  VelloIII+    3      4000        128         10\n",
           "field types of Vello3 (table type 3):\n",
           "  9   BINARY     Typed Binary            0x209     binary    10     0\n",
           "  1   NDX     Simple Non maintained index      BTREE   NDX        no\n",
           "  2   MDXTAG  Group index - Can be Maintained  BTREE   MDX        yes\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
  // Level-3 tables offer no FLOAT fields.
  size_t level3 = r.out.find("field types of Vello3");
  ASSERT_NE(level3, std::string::npos);
  EXPECT_EQ(r.out.find("FLOAT", level3), std::string::npos);
}

TEST_F(TypesCommand, JsonIsValidAndComplete) {
  OrvalRun r = RunOrval({"types", "--json"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string path = home_.File("types.json");
  std::ofstream(path) << r.out;
  std::string err;
  int checked = RunPython(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "assert d['driver'] == {'name': 'VELLO', 'description': 'Vello driver', 'databaseType': 'STANDARD'}, d\n"
      "assert d['extensions'] == {'data': 'DBF', 'index': 'MDX', 'memo': 'DBT'}, d\n"
      "t = d['tableTypes']\n"
      "assert [x['name'] for x in t] == ['Vello5', 'Vello4', 'Vello3'], t\n"
      "assert [len(x['fieldTypes']) for x in t] == [9, 7, 5], t\n"
      "assert [x['maxFields'] for x in t] == [1024, 255, 128], t\n"
      "c = t[0]['fieldTypes'][0]\n"
      "assert c == {'number': 1, 'name': 'CHARACTER', 'description': 'Ascii Character String',\n"
      "             'physicalType': 513, 'logicalType': 'text', 'minWidth': 1, 'maxWidth': 254,\n"
      "             'maxDecimals': 0}, c\n"
      "i = d['indexTypes']\n"
      "assert [(x['name'], x['extension'], x['maintained']) for x in i] == "
      "[('NDX', 'NDX', False), ('MDXTAG', 'MDX', True)], i\n",
      path, home_, &err);
  if (checked < 0) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(checked, 0) << err << r.out;
}

// Every value of every descriptor, against the table the driver's records are defined by.
TEST_F(TypesCommand, JsonHoldsEveryDescriptorsValues) {
  OrvalRun r = RunOrval({"types", "--json"}, home_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string path = home_.File("types.json");
  std::ofstream(path) << r.out;
  std::string err;
  int checked = RunPython(
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "rows = [\n"
      "  ('CHARACTER', 'Ascii Character String', 0x201, 'text', 1, 254, 0),\n"
      "  ('NUMERIC', 'Numeric Ascii', 0x202, 'float', 1, 20, 19),\n"
      "  ('MEMO', 'Text Memo/User Blob', 0x203, 'memo', 10, 10, 0),\n"
      "  ('LOGICAL', 'Boolean', 0x204, 'boolean', 1, 1, 0),\n"
      "  ('DATE', 'Date', 0x205, 'date', 8, 8, 0),\n"
      "  ('FLOAT', 'Binary Float', 0x206, 'float', 1, 20, 19),\n"
      "  ('VELLOLOCK', 'Vello Lock Info', 0x207, 'lockinfo', 8, 24, 0),\n"
      "  ('OLE', 'Ole Object', 0x208, 'ole', 10, 10, 0),\n"
      "  ('BINARY', 'Typed Binary', 0x209, 'binary', 10, 10, 0)]\n"
      "tables = [(1, 'Vello5', 'Vello/Win', 5, 32767, 1024, 9),\n"
      "          (2, 'Vello4', 'VelloIV 2.0', 4, 4000, 255, 7),\n"
      "          (3, 'Vello3', 'VelloIII+', 3, 4000, 128, 5)]\n"
      "assert len(d['tableTypes']) == 3, d['tableTypes']\n"
      "for t, (no, name, desc, level, rec, fields, offered) in zip(d['tableTypes'], tables):\n"
      "  head = {k: v for k, v in t.items() if k != 'fieldTypes'}\n"
      "  want = {'number': no, 'name': name, 'description': desc, 'storage': 'HEAP', 'tableLevel': level,\n"
      "          'maxRecordLength': rec, 'maxFields': fields, 'maxFieldNameLength': 10}\n"
      "  assert head == want, (head, want)\n"
      "  got = t['fieldTypes']\n"
      "  assert len(got) == offered, (name, got)\n"
      "  for n, f in enumerate(got, 1):\n"
      "    fname, fdesc, phys, logical, lo, hi, dec = rows[n - 1]\n"
      "    if no == 3 and fname == 'MEMO': fdesc = 'Text Memo'\n"
      "    want = {'number': n, 'name': fname, 'description': fdesc, 'physicalType': phys,\n"
      "            'logicalType': logical, 'minWidth': lo, 'maxWidth': hi, 'maxDecimals': dec}\n"
      "    assert f == want, (name, f, want)\n"
      "i = d['indexTypes']\n"
      "assert i == [{'number': 1, 'name': 'NDX', 'description': 'Simple Non maintained index', 'method': 'BTREE',\n"
      "              'extension': 'NDX', 'maintained': False},\n"
      "             {'number': 2, 'name': 'MDXTAG', 'description': 'Group index - Can be Maintained',\n"
      "              'method': 'BTREE', 'extension': 'MDX', 'maintained': True}], i\n",
      path, home_, &err);
  if (checked < 0) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(checked, 0) << err << r.out;
}

}  // namespace
