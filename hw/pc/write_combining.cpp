#include "hw/pc/write_combining.h"

#include "hw/pc/processor_registers.h"

uint32_t framebuffer_write_combining;

namespace {
constexpr uint32_t CPUID_FEATURES = 1;
constexpr uint32_t CPUID_MTRR = 1 << 12;          // EDX: memory type range registers
constexpr uint32_t CPUID_HIGHEST_EXTENDED = 0x80000000;
constexpr uint32_t CPUID_ADDRESS_SIZES = 0x80000008;  // EAX bits 7-0: physical address bits
constexpr uint32_t DEFAULT_PHYSICAL_BITS = 36;

constexpr uint32_t MSR_MTRR_CAPABILITIES = 0xFE;   // bits 7-0: variable ranges; bit 10: WC
constexpr uint32_t MSR_MTRR_DEFAULT_TYPE = 0x2FF;  // bit 11: MTRRs enabled
constexpr uint32_t MSR_MTRR_PHYSICAL_BASE = 0x200; // range n: base at 0x200 + 2n, mask at 0x201 + 2n
constexpr uint64_t CAPABILITY_WRITE_COMBINING = 1 << 10;
constexpr uint64_t MTRRS_ENABLED = 1 << 11;
constexpr uint64_t RANGE_VALID = 1 << 11;
constexpr uint64_t TYPE_WRITE_COMBINING = 0x01;
constexpr uint32_t CR0_CACHE_DISABLE = 1u << 30;
constexpr uint32_t CR0_NOT_WRITE_THROUGH = 1u << 29;
constexpr uint64_t PAGE_BYTES = 4096;
}  // namespace

void make_write_combining(uint64_t address, uint32_t bytes) {
    if (!(cpuid(CPUID_FEATURES).edx & CPUID_MTRR)) return;
    uint64_t capabilities = read_msr(MSR_MTRR_CAPABILITIES);
    if (!(capabilities & CAPABILITY_WRITE_COMBINING)) return;
    // A variable range is a power of two at least a page long, aligned to its size.
    uint64_t size = PAGE_BYTES;
    while (size < bytes) size <<= 1;
    if ((address & (size - 1)) != 0) return;
    uint32_t ranges = uint32_t(capabilities & 0xFF);
    uint32_t free_range = ranges;
    for (uint32_t n = 0; n < ranges && free_range == ranges; ++n) {
        if (!(read_msr(MSR_MTRR_PHYSICAL_BASE + 2 * n + 1) & RANGE_VALID)) free_range = n;
    }
    if (free_range == ranges) return;
    uint32_t physical_bits = DEFAULT_PHYSICAL_BITS;
    if (cpuid(CPUID_HIGHEST_EXTENDED).eax >= CPUID_ADDRESS_SIZES) {
        physical_bits = cpuid(CPUID_ADDRESS_SIZES).eax & 0xFF;
    }
    uint64_t address_mask = (uint64_t(1) << physical_bits) - 1;

    // The processor's own order for changing a memory type (Intel SDM
    // 11.11.7.2): caches off and empty, MTRRs off, the range, then back on.
    // Interrupts are off at start-up.
    uint32_t cr0 = read_cr0();
    write_cr0((cr0 | CR0_CACHE_DISABLE) & ~CR0_NOT_WRITE_THROUGH);
    flush_caches();
    uint64_t default_type = read_msr(MSR_MTRR_DEFAULT_TYPE);
    write_msr(MSR_MTRR_DEFAULT_TYPE, default_type & ~MTRRS_ENABLED);
    write_msr(MSR_MTRR_PHYSICAL_BASE + 2 * free_range, (address & address_mask) | TYPE_WRITE_COMBINING);
    write_msr(MSR_MTRR_PHYSICAL_BASE + 2 * free_range + 1, (~(size - 1) & address_mask) | RANGE_VALID);
    flush_caches();
    write_msr(MSR_MTRR_DEFAULT_TYPE, default_type);
    write_cr0(cr0);
    framebuffer_write_combining = 1;
}
