// A slot that hands its arguments unchanged to the same operation of the adapter's
// TableCursor: Forward<&CursorOps::GetFieldDescs> and so on.
#pragma once
#include "adapter/adapter_open.h"
#include "cursor/table_cursor.h"

template <auto Member>
struct ForwardTo;

template <typename R, typename... Args, R (*CursorOps::*Member)(TableCursor*, Args...)>
struct ForwardTo<Member> {
  static R Call(CursorAdapter* a, Args... args) {
    TableCursor* c = a->tableCursor;
    return (c->ops->*Member)(c, args...);
  }
};

template <auto Member>
constexpr auto Forward = &ForwardTo<Member>::Call;

// The adapter's TableCursor's operations table.
CursorOps& Ops(CursorAdapter* a);
