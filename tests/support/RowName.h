#pragma once

#include <ostream>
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

// Prints a row as its name, so test listings do not show the row's raw bytes.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

}  // namespace kovrin::testing
