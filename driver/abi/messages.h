// The numbers of the engine's messages the driver asks for (EngineGetMessage): the texts of
// its input requests (a message, then a keyword and a help text per choice) and of its
// progress reports.
#pragma once
#include <cstdint>

// The production index a table announces cannot be used.
constexpr uint16_t kMsgIndexUnusable = 0x200;
constexpr uint16_t kMsgIndexDamaged = 0x214;
constexpr uint16_t kMsgIndexVersion = 0x215;
constexpr uint16_t kMsgReadOnlyKeyword = 0x201;
constexpr uint16_t kMsgReadOnlyHelp = 0x202;
constexpr uint16_t kMsgNoIndexKeyword = 0x203;
constexpr uint16_t kMsgNoIndexHelp = 0x204;
constexpr uint16_t kMsgCancelKeyword = 0x205;
constexpr uint16_t kMsgCancelHelp = 0x206;
constexpr uint16_t kMsgRebuildFromCdxKeyword = 0x207;
constexpr uint16_t kMsgRebuildFromCdxHelp = 0x208;
constexpr uint16_t kMsgRebuildIndexKeyword = 0x216;
constexpr uint16_t kMsgRebuildIndexHelp = 0x217;

// The memo file of a table is missing or in the foreign form.
constexpr uint16_t kMsgMemoUnusable = 0x209;
constexpr uint16_t kMsgNoMemoKeyword = 0x20A;
constexpr uint16_t kMsgNoMemoHelp = 0x20B;
constexpr uint16_t kMsgEmptyMemoKeyword = 0x20C;
constexpr uint16_t kMsgEmptyMemoHelp = 0x20D;
constexpr uint16_t kMsgMemoCancelKeyword = 0x20E;
constexpr uint16_t kMsgMemoCancelHelp = 0x20F;
constexpr uint16_t kMsgConvertMemoKeyword = 0x210;
constexpr uint16_t kMsgConvertMemoHelp = 0x211;
constexpr uint16_t kMsgUseFptKeyword = 0x212;
constexpr uint16_t kMsgUseFptHelp = 0x213;

// Progress of a pack: the number of records read follows.
constexpr uint16_t kMsgPackProgress = 2053;
