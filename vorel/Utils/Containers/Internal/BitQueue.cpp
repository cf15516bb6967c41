// Compiled parts of the bit queue.
