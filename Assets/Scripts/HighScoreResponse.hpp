#pragma once

#include <cstdint>
#include <string>

// One row of the world table as the high-score service defines it. The high-score screen lays out the
// tab-separated text it receives (HighScoreTable) and does not decode it into these records.
struct HighScoreResponse {
    std::int64_t ID = 0;
    std::string Country;
    int Stars = 0;
    // The rank, from 1.
    int Order = 0;
    // The row of this device.
    bool Me = false;
};
