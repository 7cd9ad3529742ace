#pragma once

// The run-time failures of the track commands: how they raise one, and what a command logs
// for a failure it caught (the classic run-time error number and description). Host
// failures and the add-in's own run-time errors carry theirs; running out of memory is
// error 7; anything else is an internal error (51) with its message.

#include <memory>
#include <string>

#include "basic/error.h"

namespace path {

struct Failure {
  int number = 0;
  std::string description;
};

// The object itself; no object fails with 91 "Object variable or With block variable not set".
template <class T>
const std::shared_ptr<T>& Required(const std::shared_ptr<T>& object) {
  if (!object) basic::Raise(basic::ErrorNumber::kObjectNotSet);
  return object;
}

// Fails with the error's number and its description followed by ": " and why.
[[noreturn]] void Refuse(basic::ErrorNumber number, const std::string& why);

// The failure being handled; call only inside a catch block.
Failure CurrentFailure();

}  // namespace path
