// Rows that draw random numbers, shared among the processors: the rows
// draw `draws_per_row` numbers each, in row order, so each band of rows
// takes a stream that starts where the generator would be after the rows
// above it (the jump of hw/random.h). The generator is left after the
// last row, as a plain loop over the rows leaves it, and every row sees the
// very numbers it would see there.
#pragma once
#include <stdint.h>

#include "hw/random.h"
#include "hw/shared_work.h"

// rows(first, end, stream) draws rows first .. end-1 from stream.
template <typename Rows>
void share_random_rows(int32_t count, uint32_t draws_per_row, const Rows& rows) {
    const uint32_t start = random_state;
    random_state = random_state_after(start, uint32_t(count) * draws_per_row);
    share_rows(count, [&](int32_t first, int32_t end) {
        RandomStream stream = {random_state_after(start, uint32_t(first) * draws_per_row)};
        rows(first, end, stream);
    });
}
