// Small helpers for table-driven tests.
//
// Cases of a table are structs with a `name`; PrintTo lets GoogleTest show
// that name for a failing case (bring it in with `using test::PrintTo;`
// beside the case type), and case_name names each instance of a table's
// test after its case (the last argument of INSTANTIATE_TEST_SUITE_P).  error_of tells which error
// number a piece of code raises.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/run_error.h"

namespace quarveld::test {

template <typename Case>
concept NamedCase = requires(const Case& c) {
  std::string_view(c.name);
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

struct CaseName {
  template <NamedCase Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};
inline constexpr CaseName case_name;

// The error number that `f` raises, or 0 when it raises none.
inline int error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace quarveld::test
