#pragma once

// The allocator's policy while the HTTP view serves, so that the memory the view's manual
// states holds under any flood and is given back after it.
namespace rivo {

// Set once at start, before any thread: one arena for every thread (glibc gives each thread
// that meets a busy arena one of its own, up to eight a processor, and the answers that
// threads compute at once each grow one, never given back), and a fixed size from which a
// block is mapped on its own (a large answer's buffer then goes back whole when freed, where
// the dynamic threshold would keep raising it into the heap).
void hold_view_memory();

// What the allocator keeps free and unused goes back to the system; after a flood of costly
// requests ends (their workers find nothing more to do). At most once a second.
void give_view_memory_back();

}  // namespace rivo
