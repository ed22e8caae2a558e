#pragma once

#include <string>

#include <gtest/gtest.h>

namespace kovrin::testing {

// Names a row of a parameterised test after its `name` field.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

}  // namespace kovrin::testing
