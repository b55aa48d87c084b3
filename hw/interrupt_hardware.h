// Which chips deliver the tick and the keyboard's interrupts. The platform
// chooses once at start-up, from what the machine says, and setup_interrupts
// programs whichever it is through these few steps; the tick and the
// keyboard handlers are the same on every path.
#pragma once

struct InterruptHardware {
    // With interrupts off, before the gates are filled: the controllers.
    void (*start_controllers)();
    // The stubs on vector 32 (the tick) and 33 (the keyboard).
    void (*timer_entry)();
    void (*keyboard_entry)();
    // A vector of its own for the controller's spurious interrupts, or
    // none (null entry).
    int spurious_vector;
    void (*spurious_entry)();
    // Once the table is loaded: the 60 Hz tick.
    void (*start_timer)();
    // The stub on vector 44 for the mouse port's IRQ 12, or none (null):
    // the byte a mouse left streaming puts in the keyboard controller,
    // read and dropped there, or it would hold back every key.
    void (*mouse_entry)();
};

// The 8259 pair remapped to vectors 32-47 and the 8254 at 60 Hz
// (hw/legacy_interrupts.cpp).
extern const InterruptHardware LEGACY_INTERRUPT_HARDWARE;

// The platform's choice, made on its first call.
const InterruptHardware& choose_interrupt_hardware();
