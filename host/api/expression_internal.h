// What an Expression holds of the driver: the expression object ENX_CALLBACK built, released
// when the Expression goes (unless a cursor's filter took it over).
#pragma once
#include "abi/expression_object.h"
#include "orval/expression.h"

namespace orval {

struct Expression::Object {
  ExpressionObject* object = nullptr;
};

}  // namespace orval
