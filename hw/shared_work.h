// A frame's independent work shared among all processors. A job covers
// rows (or columns, or any count of items) 0 .. count-1; it is cut into
// pieces of whole rows, every processor takes the next piece until none
// is left, and the processor that shared the job waits at the end until
// every piece is done. One counter hands out the pieces and one counts
// those finished: no scheduler, no lock held while drawing.
//
// A job's pieces must not depend on one another: each writes only its own
// rows and reads only what no piece writes. What a frame draws in order
// stays with share_rows_in_order, or with one processor.
#pragma once
#include <stdint.h>

using RowJob = void (*)(void* context, int32_t first, int32_t end);

constexpr int32_t PIECES_PER_PROCESSOR = 8;  // uneven rows still even out
constexpr int32_t MOST_PIECES = 256;
constexpr int32_t MOST_ROWS = 1 << 20;  // a longer job runs whole, on one processor

// How many pieces share_rows would cut a job of `count` rows into here
// and now: 1 on one processor or inside a job.
int32_t shared_pieces(int32_t count, int32_t pieces_per_processor = PIECES_PER_PROCESSOR);

// Rows first .. end-1 of a count cut into `pieces`.
struct RowPiece {
    int32_t first, end;
};
// How many pieces a job of `count` rows is cut into for `processors`: one
// for one processor (the job runs as a plain loop), else up to
// pieces_per_processor each, never more than the rows.
int32_t piece_count(int32_t count, int32_t processors, int32_t pieces_per_processor);
// Piece i of n over count rows: the pieces cover the rows once, in order.
RowPiece row_piece(int32_t count, int32_t pieces, int32_t i);

// Runs job over rows 0 .. count-1 on every processor and returns when all
// are done. Called by the frame's processor; a job that shares a job of its
// own runs that one whole, on its processor.
void share_rows(RowJob job, void* context, int32_t count,
                int32_t pieces_per_processor = PIECES_PER_PROCESSOR);

// The same, and then, piece by piece in order, in_order over the same rows
// on the frame's processor, as soon as a piece's shared part is done
// (while the other processors go on with later pieces): for work that must
// visit the rows in order, fed by work that need not.
void share_rows_in_order(RowJob shared, RowJob in_order, void* context, int32_t count,
                         int32_t pieces_per_processor = PIECES_PER_PROCESSOR);

// One row at a time, handed out in the order of the rows and never
// scrambled: for a wavefront, whose rows wait on the rows before them
// (RowProgress below), so that a row is only taken once every row above it
// has been.
void share_rows_in_sequence(RowJob job, void* context, int32_t count);

// A wavefront's marks: how far each row has come, set by the processor
// drawing it and waited for by the one drawing the next.
inline void mark_progress(volatile int32_t* mark, int32_t value) {
    __atomic_store_n(mark, value, __ATOMIC_RELEASE);
}
void wait_for_progress(const volatile int32_t* mark, int32_t value);

// What every processor but the first runs once started: it waits for a
// job, takes pieces until none is left, and waits for the next.
[[noreturn]] void take_shared_work();

// The lambda forms: share_rows(count, [&](int32_t first, int32_t end) {...}).
template <typename Rows>
void share_rows(int32_t count, const Rows& rows, int32_t pieces_per_processor = PIECES_PER_PROCESSOR) {
    share_rows([](void* context, int32_t first, int32_t end) { (*static_cast<const Rows*>(context))(first, end); },
               const_cast<Rows*>(&rows), count, pieces_per_processor);
}

template <typename Rows>
void share_rows_in_sequence(int32_t count, const Rows& rows) {
    share_rows_in_sequence([](void* context, int32_t first, int32_t end) { (*static_cast<const Rows*>(context))(first, end); },
                           const_cast<Rows*>(&rows), count);
}

template <typename Shared, typename InOrder>
struct RowsInOrder {
    const Shared& shared;
    const InOrder& in_order;
};
template <typename Shared, typename InOrder>
void share_rows_in_order(int32_t count, const Shared& shared, const InOrder& in_order,
                         int32_t pieces_per_processor = PIECES_PER_PROCESSOR) {
    RowsInOrder<Shared, InOrder> both = {shared, in_order};
    using Both = RowsInOrder<Shared, InOrder>;
    share_rows_in_order([](void* c, int32_t first, int32_t end) { static_cast<Both*>(c)->shared(first, end); },
                        [](void* c, int32_t first, int32_t end) { static_cast<Both*>(c)->in_order(first, end); },
                        &both, count, pieces_per_processor);
}
