#include "path/failure.h"

#include "basic/error.h"

namespace path {

void Refuse(basic::ErrorNumber number, const std::string& why) {
  basic::Raise(static_cast<int>(number),
               std::string(basic::DescriptionOf(static_cast<int>(number))) + ": " + why);
}

Failure CurrentFailure() {
  const basic::RuntimeError e = basic::CurrentError();
  return {e.number(), e.description()};
}

}  // namespace path
