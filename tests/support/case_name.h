// The name generator of the tests' tables of cases: each row carries a `name`, which becomes the
// case's name in the test list. Depends on GoogleTest. Test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

struct CaseName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

}  // namespace test_support
