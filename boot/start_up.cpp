#include "boot/start_up.h"

#include "demo/sequencer.h"
#include "hw/acpi.h"
#include "hw/display.h"
#include "hw/interrupts.h"
#include "hw/processors.h"
#include "hw/random.h"
#include "hw/timer.h"
#include "hw/usb_keyboard.h"
#include "math/sine.h"
#include "tables/colour_ring.h"
#include "tables/random_points.h"
#include "tables/ripple.h"

void start_up() {
    // Interrupts are still off: the slow tables are built before the clock
    // starts, so their time never counts against the first scene.
    // What the machine is, first: the devices are chosen from it. Then the
    // other processors: the ripple fields are shared among them. Before
    // all, the exceptions' gates: a fault from here on shows its message.
    install_exception_gates();
    read_machine_tables();
    start_other_processors();
    seed_random();
    build_sin_table();
    build_ripple_fields();
    set_video_mode();
    start_usb_keyboard();
    setup_interrupts();
    // From here the tick runs; these two small tables count against scene 0.
    build_random_points();
    build_colour_ring();
}

void wait_for_presentation() {
    // A plain busy loop: frame_ready is volatile, so every pass reads memory.
    while (frame_ready != 0) {
    }
}

extern "C" void demo_main() {
    start_up();
    for (;;) {
        draw_frame();
        wait_for_presentation();
    }
}
