// Building expression objects through ENX_CALLBACK: the request buffers, the failures that
// leave no object behind, and the language driver an object keeps for itself.
#include <cstring>
#include <string>

#include "abi/dispatch_table.h"
#include "expr/eval_context.h"
#include "expression_fixture.h"

namespace {

// Writing each buffer to its last byte shows that the sizes are real; a memory checker would
// report a buffer that is too short.
TEST_F(ExpressionObjectTest, RequestBuffersHoldTheirWholeSize) {
  ExpressionRequest request{};
  request.fieldCount = 3;
  ASSERT_EQ(ENX_CALLBACK(kExprRequestBuffers, 0, &request), 0);
  ASSERT_NE(request.text, nullptr);
  ASSERT_NE(request.fields, nullptr);
  ASSERT_NE(request.langDriverName, nullptr);
  std::memset(request.text, 'x', kExpressionTextBytes);
  std::memset(static_cast<void*>(request.fields), 0, 3 * sizeof(FieldDesc));
  std::memset(request.langDriverName, 'y', kLangDriverNameBytes);
  // 221 bytes without a NUL: the object takes 220 of them, an unterminated string.
  request.text[0] = '\'';
  // The closing quote is the last of the 221 bytes. Only 220 are taken, so the quote is lost and
  // the build fails.
  request.text[kExpressionTextBytes - 1] = '\'';
  EXPECT_EQ(ENX_CALLBACK(kExprBuildObject, 0, &request), kExprCallbackFailed);
  EXPECT_EQ(request.object, nullptr);
}

// The buffer leaves 220 characters beside the NUL. Two of them are quotes, so the longest string
// constant has 218 letters, and its key is as long.
TEST_F(ExpressionObjectTest, TheLongestTextFitsTheBuffer) {
  const std::string text = "'" + std::string(kExpressionTextBytes - 3, 'x') + "'";
  ASSERT_EQ(text.size(), kExpressionTextBytes - 1);
  ExpressionObject* object = MustBuild(text);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(KeyLength(object), kExpressionTextBytes - 3);
  EXPECT_EQ(Key(object), std::string(kExpressionTextBytes - 3, 'x'));
}

// The limit is checked twice: when the buffers are requested, and again at the build, because the
// caller can change the count in between. The limit itself is still accepted.
TEST_F(ExpressionObjectTest, FieldCountsAboveTheLimitAreRefused) {
  ExpressionRequest request{};
  request.fieldCount = kMaxExpressionFields + 1;
  EXPECT_EQ(ENX_CALLBACK(kExprRequestBuffers, 0, &request), kExprCallbackFailed);
  EXPECT_EQ(request.text, nullptr);
  EXPECT_EQ(request.fields, nullptr);
  EXPECT_EQ(request.langDriverName, nullptr);

  request.fieldCount = kMaxExpressionFields;
  ASSERT_EQ(ENX_CALLBACK(kExprRequestBuffers, 0, &request), 0);
  std::memset(static_cast<void*>(request.fields), 0, kMaxExpressionFields * sizeof(FieldDesc));
  // A count raised after the buffers were sized would read past them.
  request.fieldCount = 0xFFFF;
  std::strcpy(request.text, "1");
  std::strcpy(request.langDriverName, "VL437US0");
  EXPECT_EQ(ENX_CALLBACK(kExprBuildObject, 0, &request), kExprCallbackFailed);
  EXPECT_EQ(request.object, nullptr);
  // A refused build takes the buffers back as well, so the caller has nothing to free.
  EXPECT_EQ(request.fields, nullptr);
}

// Kinds next to the two used ones, and the extremes 0 and 0xFFFF, answer success and leave the
// request untouched. The two real kinds fail on a null request, and a build also fails when no
// buffers were requested first.
TEST_F(ExpressionObjectTest, OtherKindsDoNothing) {
  ExpressionRequest request{};
  request.fieldCount = 2;
  for (uint16_t kind : {0, 13, 16, 0xFFFF}) {
    EXPECT_EQ(ENX_CALLBACK(kind, 0, &request), 0);
    EXPECT_EQ(request.text, nullptr);
    EXPECT_EQ(request.object, nullptr);
  }
  EXPECT_EQ(ENX_CALLBACK(kExprRequestBuffers, 0, nullptr), kExprCallbackFailed);
  EXPECT_EQ(ENX_CALLBACK(kExprBuildObject, 0, nullptr), kExprCallbackFailed);
  EXPECT_EQ(ENX_CALLBACK(kExprBuildObject, 0, &request), kExprCallbackFailed) << "no buffers";
}

struct FailingBuild {
  const char* name;
  const char* text;
  const char* langDriver;
  uint16_t exprError;  // 0: the failure is no error of the expression
};

class FailingBuilds : public ExpressionObjectTest, public ::testing::WithParamInterface<FailingBuild> {};

TEST_P(FailingBuilds, AnswerTwoAndLeaveNoObject) {
  ExpressionObject* object = nullptr;
  // Build fills this in only after the build call. If 0xFFFF is still there, the buffer request
  // had already failed.
  uint16_t exprError = 0xFFFF;
  EXPECT_EQ(Build(GetParam().text, true, GetParam().langDriver, &object, &exprError), kExprCallbackFailed);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(exprError, GetParam().exprError);
}

// The last two cases fix the order of the checks: UPPER(NOSUCH) alone reports 167, but with an
// unknown language driver the error number is 0, so the driver is looked up before the text is
// compiled. A memo field is refused with 32 both alone and inside a larger expression.
const FailingBuild kFailingBuilds[] = {
    {"MissingClose", "UPPER(NAME", "VL437US0", 62},
    {"UnknownField", "UPPER(NOSUCH)", "VL437US0", 167},
    {"EmptyText", "", "VL437US0", 63},
    {"MemoValue", "NOTES", "VL437US0", 32},
    {"MemoInAnExpression", "NOTES + NAME", "VL437US0", 32},
    {"ProbeError", "BORN + NAME", "VL437US0", 188},
    {"UnknownLanguageDriver", "NAME", "XX999XX0", 0},
    {"UnknownLanguageDriverBeforeCompiling", "UPPER(NOSUCH)", "XX999XX0", 0},
};

INSTANTIATE_TEST_SUITE_P(Exports, FailingBuilds, ::testing::ValuesIn(kFailingBuilds),
                         [](const ::testing::TestParamInfo<FailingBuild>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ExpressionObjectTest, AnObjectUnderAnotherLanguageDriverKeepsItsOwn) {
  // Byte 0x84 is a small a-umlaut in code page 437 and no letter in 1252; 0xE4 is a Greek
  // capital sigma in 437 and a small a-umlaut in 1252.
  ExpressionObject* western = MustBuild("UPPER(NAME)", false, "VL1252WE");
  ExpressionObject* us = MustBuild("UPPER(NAME)", false, "vl437us0");  // the driver's own
  ASSERT_NE(western, nullptr);
  ASSERT_NE(us, nullptr);
  const uint32_t before = g_eval.langDriver;
  // Two rounds alternate between the objects, so a driver left in place by one key would spoil the
  // next.
  for (int round = 0; round < 2; ++round) {
    SetField("NAME", "\x84\xe4");
    // Under 1252 only the second byte is a letter, and 0xE4 becomes 0xC4. Under 437 it is the
    // first that changes, 0x84 to 0x8E. The remaining 18 of the 20 bytes are blanks.
    EXPECT_EQ(Key(western), "\x84\xc4" + std::string(18, ' '));
    EXPECT_EQ(g_eval.langDriver, before) << "the language driver in use comes back after the key";
    EXPECT_EQ(Key(us), "\x8e\xe4" + std::string(18, ' '));
  }
  // Field names are upper-cased by the object's driver too.
  fields_[0] = RecordField("N\xe4ME", 0x201, 20, 0, 1, 1);
  ExpressionObject* named = MustBuild("n\xe4me", false, "VL1252WE");
  ASSERT_NE(named, nullptr);
  // The renamed field covers the same bytes of the record, which still hold the last text set, and
  // without UPPER they come out unchanged.
  EXPECT_EQ(Key(named), "\x84\xe4" + std::string(18, ' '));
}

// Build is used instead of MustBuild because the test releases the object itself; at tear-down it
// would be released a second time.
TEST_F(ExpressionObjectTest, ReleaseForgetsTheObjectsFieldNames) {
  ExpressionObject* object = nullptr;
  ASSERT_EQ(Build("NAME", false, "VL437US0", &object), 0);
  EXPECT_EQ(ENX_ISEXPREQUAL("name", "NAME"), 1) << "the names of the object built last";
  EXPECT_EQ(object->release(object), 0);
  EXPECT_EQ(ENX_ISEXPREQUAL("name", "NAME"), 0) << "no field names once it is gone";
  // Constants need no field names, so they still compare.
  EXPECT_EQ(ENX_ISEXPREQUAL("'a'", "'a'"), 1);
}

// An object may outlive the driver: its callbacks then fail instead of evaluating, and releasing
// it still works. The pointer is cleared so that tear-down does not shut the driver down again.
TEST_F(ExpressionObjectTest, AfterShutdownNothingIsBuiltOrEvaluated) {
  ExpressionObject* object = nullptr;
  ASSERT_EQ(Build("UPPER(NAME)", false, "VL1252WE", &object), 0);
  ASSERT_EQ(driver_->dispatchTable->Shutdown(driver_), 0);
  driver_ = nullptr;
  uint8_t key[20];
  EXPECT_EQ(object->keyGen(object, Record(), 1, key), kExprCallbackFailed);
  uint16_t holds = 9;
  EXPECT_EQ(object->recFilter(object, Record(), 1, &holds), kExprCallbackFailed);
  EXPECT_EQ(ENX_ISEXPREQUAL("1", "1"), 0);
  EXPECT_EQ(object->release(object), 0);
  ExpressionObject* late = nullptr;
  EXPECT_EQ(Build("1", false, "VL437US0", &late), kExprCallbackFailed);
  EXPECT_EQ(late, nullptr);
}

}  // namespace
