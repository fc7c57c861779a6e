// Tables of test cases whose rows carry a `name`, which becomes the case's name in the test list.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace sound_fixtures {

struct CaseName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

}  // namespace sound_fixtures
