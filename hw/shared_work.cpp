#include "hw/shared_work.h"

#include "hw/processors.h"

namespace {
// The hand-out word: the job's number above PIECE_BITS, the next piece to
// take below. Taking a piece is one compare-and-swap of the whole word, so
// a processor still holding an earlier job's number can never take a
// piece of a later one: its swap fails once the number has moved on.
constexpr int32_t PIECE_BITS = 12;
constexpr uint32_t PIECE_MASK = (1u << PIECE_BITS) - 1;
constexpr uint32_t NUMBER_MASK = (1u << (32 - PIECE_BITS)) - 1;
static_assert(MOST_PIECES <= int32_t(PIECE_MASK), "a piece index and its end fit below the number");

// The job on offer. The frame's processor writes it only between jobs,
// when every piece of the last one is done; the others read it after the
// hand-out word names its number. Each field is read and written whole.
struct Job {
    RowJob shared;
    void* context;
    int32_t count, pieces;
    int32_t multiplier, offset;  // piece k handed out is piece (k * multiplier + offset) % pieces
    int32_t marks_finished;      // 1 for share_rows_in_order: each piece's mark is set when done
};
Job job;
volatile uint32_t hand_out;
volatile uint32_t pieces_done;
// The job number that last finished each piece (share_rows_in_order), or 0.
volatile uint32_t piece_finished[MOST_PIECES];
volatile int32_t sharing;  // a job is out: a job inside it runs whole
uint32_t last_number;      // the frame's processor's own

template <typename T>
T load_field(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
template <typename T>
void store_field(T& field, T value) {
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

Job read_job() {
    Job j;
    j.shared = load_field(job.shared);
    j.context = load_field(job.context);
    j.count = load_field(job.count);
    j.pieces = load_field(job.pieces);
    j.multiplier = load_field(job.multiplier);
    j.offset = load_field(job.offset);
    j.marks_finished = load_field(job.marks_finished);
    return j;
}

// The next piece of job `number`, or -1 when none is left or the job is
// no longer the one on offer; *seen is the hand-out word last read.
int32_t take_piece(uint32_t number, int32_t pieces, uint32_t* seen) {
    uint32_t word = __atomic_load_n(&hand_out, __ATOMIC_ACQUIRE);
    for (;;) {
        *seen = word;
        if ((word >> PIECE_BITS) != number || int32_t(word & PIECE_MASK) >= pieces) return -1;
        if (__atomic_compare_exchange_n(&hand_out, &word, word + 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE)) {
            return int32_t(word & PIECE_MASK);
        }
    }
}

void run_piece(const Job& j, uint32_t number, int32_t taken) {
    const int32_t i = (taken * j.multiplier + j.offset) % j.pieces;
    const RowPiece piece = row_piece(j.count, j.pieces, i);
    j.shared(j.context, piece.first, piece.end);
    if (j.marks_finished != 0) __atomic_store_n(&piece_finished[i], number, __ATOMIC_RELEASE);
    __atomic_add_fetch(&pieces_done, 1u, __ATOMIC_RELEASE);
}

int32_t common_divisor(int32_t a, int32_t b) {
    while (b != 0) {
        int32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

enum class Order { AS_GIVEN, MAY_SCRAMBLE };

// Puts the job on offer and returns its number.
uint32_t offer(RowJob shared, void* context, int32_t count, int32_t pieces, int32_t marks_finished,
               Order order = Order::MAY_SCRAMBLE) {
    int32_t multiplier = 1, offset = 0;
    const uint32_t key = order == Order::MAY_SCRAMBLE ? piece_order_key() : 0;
    if (key != 0) {
        // A multiplier prime to the count of pieces makes a permutation.
        multiplier = int32_t(key % uint32_t(pieces)) | 1;
        while (common_divisor(multiplier, pieces) != 1) multiplier += 1;
        offset = int32_t((key >> 8) % uint32_t(pieces));
    }
    if (marks_finished != 0) {
        for (int32_t i = 0; i < pieces; ++i) __atomic_store_n(&piece_finished[i], 0u, __ATOMIC_RELAXED);
    }
    last_number = (last_number + 1) & NUMBER_MASK;
    if (last_number == 0) last_number = 1;  // 0 is the word before any job
    store_field(job.shared, shared);
    store_field(job.context, context);
    store_field(job.count, count);
    store_field(job.pieces, pieces);
    store_field(job.multiplier, multiplier);
    store_field(job.offset, offset);
    store_field(job.marks_finished, marks_finished);
    __atomic_store_n(&pieces_done, 0u, __ATOMIC_RELAXED);
    __atomic_store_n(&sharing, 1, __ATOMIC_RELAXED);
    __atomic_store_n(&hand_out, last_number << PIECE_BITS, __ATOMIC_RELEASE);
    wake_waiting_processors(&hand_out);
    return last_number;
}

// The barrier: every piece done, and so every processor finished with it.
void wait_for_all_pieces(int32_t pieces) {
    while (int32_t(__atomic_load_n(&pieces_done, __ATOMIC_ACQUIRE)) != pieces) pause_processor();
    __atomic_store_n(&sharing, 0, __ATOMIC_RELAXED);
}

bool inside_a_job() { return __atomic_load_n(&sharing, __ATOMIC_RELAXED) != 0; }
}  // namespace

int32_t piece_count(int32_t count, int32_t processors, int32_t pieces_per_processor) {
    if (count <= 0) return 0;
    if (processors <= 1 || count > MOST_ROWS) return 1;
    if (processors > MOST_PIECES) processors = MOST_PIECES;
    if (pieces_per_processor < 1) pieces_per_processor = 1;
    if (pieces_per_processor > MOST_PIECES) pieces_per_processor = MOST_PIECES;
    int32_t pieces = processors * pieces_per_processor;
    if (pieces > count) pieces = count;
    if (pieces > MOST_PIECES) pieces = MOST_PIECES;
    return pieces;
}

int32_t shared_pieces(int32_t count, int32_t pieces_per_processor) {
    if (inside_a_job()) return count > 0 ? 1 : 0;
    return piece_count(count, sharing_processors(), pieces_per_processor);
}

RowPiece row_piece(int32_t count, int32_t pieces, int32_t i) {
    // count * pieces stays below 2^31: count is at most MOST_ROWS.
    return {count * i / pieces, count * (i + 1) / pieces};
}

namespace {
void share(RowJob job_rows, void* context, int32_t count, int32_t pieces_per_processor, Order order) {
    const int32_t pieces = piece_count(count, sharing_processors(), pieces_per_processor);
    if (pieces == 0) return;
    if (pieces == 1 || inside_a_job()) {
        job_rows(context, 0, count);
        return;
    }
    const uint32_t number = offer(job_rows, context, count, pieces, 0, order);
    const Job j = read_job();
    uint32_t seen;
    for (int32_t i; (i = take_piece(number, pieces, &seen)) >= 0;) run_piece(j, number, i);
    wait_for_all_pieces(pieces);
}
}  // namespace

void share_rows(RowJob job_rows, void* context, int32_t count, int32_t pieces_per_processor) {
    share(job_rows, context, count, pieces_per_processor, Order::MAY_SCRAMBLE);
}

void share_rows_in_sequence(RowJob job_rows, void* context, int32_t count) {
    share(job_rows, context, count, MOST_PIECES, Order::AS_GIVEN);
}

void wait_for_progress(const volatile int32_t* mark, int32_t value) {
    while (__atomic_load_n(mark, __ATOMIC_ACQUIRE) < value) pause_processor();
}

void share_rows_in_order(RowJob shared, RowJob in_order, void* context, int32_t count,
                         int32_t pieces_per_processor) {
    const int32_t pieces = piece_count(count, sharing_processors(), pieces_per_processor);
    if (pieces == 0) return;
    if (pieces == 1 || inside_a_job()) {
        shared(context, 0, count);
        in_order(context, 0, count);
        return;
    }
    const uint32_t number = offer(shared, context, count, pieces, 1);
    const Job j = read_job();
    // The ordered part goes first whenever its next piece is ready; else
    // this processor draws a shared piece too, so that one processor alone
    // still gets through.
    int32_t next = 0;
    uint32_t seen;
    while (next < pieces) {
        if (__atomic_load_n(&piece_finished[next], __ATOMIC_ACQUIRE) == number) {
            const RowPiece piece = row_piece(count, pieces, next);
            in_order(context, piece.first, piece.end);
            next += 1;
            continue;
        }
        const int32_t i = take_piece(number, pieces, &seen);
        if (i >= 0) {
            run_piece(j, number, i);
        } else {
            pause_processor();
        }
    }
    wait_for_all_pieces(pieces);
}

void take_shared_work() {
    uint32_t seen = 0;
    for (;;) {
        wait_while_unchanged(&hand_out, seen);
        const uint32_t word = __atomic_load_n(&hand_out, __ATOMIC_ACQUIRE);
        const uint32_t number = word >> PIECE_BITS;
        const Job j = read_job();
        seen = word;
        for (int32_t i; (i = take_piece(number, j.pieces, &seen)) >= 0;) run_piece(j, number, i);
    }
}
