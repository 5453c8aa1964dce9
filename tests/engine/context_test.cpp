// The per-session context record: the remembered answers, the lock-retry word, the
// credentials and the security file's path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sessions.h"

namespace {

TEST(Context, RememberedAnswersPerSession) {
  uint32_t a = host::CreateSession(), b = host::CreateSession();
  ASSERT_TRUE(host::SelectSession(a));
  uint8_t* context = nullptr;
  ASSERT_EQ(host::EngineGetContext(0, 0, &context), 0);
  // The driver writes the word in the record; the engine reads it back per session.
  uint32_t word = 0x4 | 0x1 | 0x8 | 0x80;
  std::memcpy(context + kContextRememberedAnswers, &word, 4);
  EXPECT_EQ(host::RememberedAnswers(a), word);
  EXPECT_EQ(host::RememberedAnswers(b), 0u);
  host::SetRememberedAnswers(a, 0);
  uint32_t cleared = 1;
  std::memcpy(&cleared, context + kContextRememberedAnswers, 4);
  EXPECT_EQ(cleared, 0u);
  host::DestroySession(a);
  host::DestroySession(b);
  EXPECT_EQ(host::RememberedAnswers(a), 0u);
}

TEST(Context, SettersWriteTheirFields) {
  uint32_t client = host::CreateSession();
  ASSERT_TRUE(host::SelectSession(client));
  uint8_t* c = host::CurrentContext();
  int16_t retry = 0;
  std::memcpy(&retry, c + kContextLockRetry, 2);
  EXPECT_EQ(retry, -1);  // waits without limit by default
  ASSERT_TRUE(host::SetLockRetry(client, 0));
  std::memcpy(&retry, c + kContextLockRetry, 2);
  EXPECT_EQ(retry, 0);

  ASSERT_TRUE(host::SetCredentials(client, "staff", "alice", "secret"));
  EXPECT_STREQ(reinterpret_cast<char*>(c + kContextGroupName), "staff");
  EXPECT_STREQ(reinterpret_cast<char*>(c + kContextUserName), "alice");
  EXPECT_STREQ(reinterpret_cast<char*>(c + kContextPassword), "secret");
  // A text that does not fit its field changes nothing.
  EXPECT_FALSE(host::SetCredentials(client, "g", std::string(32, 'u'), "p"));
  EXPECT_STREQ(reinterpret_cast<char*>(c + kContextUserName), "alice");
  ASSERT_TRUE(host::SetCredentials(client, "", "", ""));
  EXPECT_EQ(c[kContextPassword], 0);

  ASSERT_TRUE(host::SetSecurityPath(client, "/data/DBSYSTEM.DB"));
  EXPECT_STREQ(reinterpret_cast<char*>(c + kContextSecurityPath), "/data/DBSYSTEM.DB");
  EXPECT_FALSE(host::SetSecurityPath(client, std::string(kMaxPath + 1, 'p')));
  ASSERT_TRUE(host::SetSecurityPath(client, std::string(kMaxPath, 'p')));
  EXPECT_EQ(c[kContextSecurityPath + kMaxPath], 0);

  host::DestroySession(client);
  EXPECT_FALSE(host::SetLockRetry(client, 0));
  EXPECT_FALSE(host::SetSecurityPath(client, ""));
}

}  // namespace
