// Filled by the operations that use it.
